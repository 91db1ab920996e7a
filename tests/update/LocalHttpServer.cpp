/*
 * Runs a one-thread HTTP/1.1 test server on a loopback port. The constructor binds the socket and
 * starts Run, which polls the listener every 50 ms, accepts one client at a time and hands it to
 * Answer. Answer reads the request path and looks up the reply that Serve registered for it,
 * falling back to 404. It sends a head and a body shaped by the reply's flags, then tallies
 * whether the client cut the answer off or took it whole. The mutex guards the reply table, the
 * request log and both tallies, which tests read from their own thread; the destructor sets
 * stopping_, joins the thread and only then closes the listener.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace update_test {

namespace {

// Gives the reason phrase for each status the tests use; any other status goes out with "Status"
// as its phrase.
const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool SendAll(int socket, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a send to a client that has hung up fail with an error rather than
        // raise SIGPIPE, which would end the whole test process; send may take only part of the
        // data, so the loop resumes from the count already sent.
        const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        // Zero or an error, for instance once the peer has closed, ends the attempt; Answer counts
        // that as the client cutting the answer off.
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Waits up to the pause for the client to hang up; whether it did.
bool HungUpWithin(int socket, int pauseMs)
{
    // POLLRDHUP is asked for so that a peer shutting down its writing side shows up, while POLLHUP
    // and POLLERR are always reported; a timeout (poll returns 0) or a poll error gives false, so
    // the trickle goes on.
    pollfd peer = {socket, POLLRDHUP, 0};
    return poll(&peer, 1, pauseMs) > 0 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The path of the request line "GET /path HTTP/1.1", after the whole header arrived.
std::string ReadRequestPath(int socket)
{
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the header. The 64 KiB cap keeps a header that never
    // ends from growing the buffer without bound, and each wait is limited to 5 s, so a silent
    // client yields an empty path instead of holding the server thread.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd ready = {socket, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0)
            return std::string();
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::string();
        request.append(buffer, static_cast<size_t>(n));
    }
    // Example: in "GET /pack.zip HTTP/1.1" the spaces are at 3 and 13, giving 9 characters from 4,
    // "/pack.zip"; without two spaces the path is empty, finds no reply and gets 404.
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                    : request.substr(start + 1, end - start - 1);
}

} // namespace

LocalHttpServer::LocalHttpServer()
{
    // The requests go to loopback; a proxy named by the host's environment must not take them.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0 by the zero fill, so the kernel picks a free one; getsockname then
    // reads back which one was picked.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listener_ and port_ are set, because Run uses them at once.
    thread_ = std::thread([this] { Run(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Set first so that Run's 50 ms poll loop and any endless or trickling answer notice it and
    // return, letting join finish; the listener is closed only once the thread no longer polls it.
    stopping_ = true;
    thread_.join();
    close(listener_);
}

void LocalHttpServer::Serve(const std::string& path, const HttpReply& reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A later Serve for the same path replaces the earlier reply; an answer already under way
    // keeps the copy it took under the lock.
    replies_[path] = reply;
}

std::string LocalHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::wstring LocalHttpServer::WideUrl(const std::string& path) const
{
    const std::string url = Url(path);
    // Widens each char to one wchar_t, which keeps the text unchanged only for ASCII paths.
    return std::wstring(url.begin(), url.end());
}

std::vector<std::string> LocalHttpServer::RequestedPaths() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller can read it while the server thread keeps appending.
    return requested_;
}

void LocalHttpServer::Run()
{
    while (!stopping_) {
        pollfd ready = {listener_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0)
            continue;
        // Clients are served one at a time on this thread; other connections wait in the listen
        // backlog of 16 until the current answer ends.
        Answer(client);
        close(client);
    }
}

void LocalHttpServer::Answer(int client)
{
    const std::string path = ReadRequestPath(client);
    HttpReply reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every request is logged, including one whose path could not be read, which is logged as
        // empty.
        requested_.push_back(path);
        const auto found = replies_.find(path);
        if (found != replies_.end())
            reply = found->second;
        else
            reply = HttpReply(404, "not found");
    }
    // With cutShort a 50000-byte body is announced as 100100 bytes, so the client sees the
    // connection close before the announced end.
    const size_t announced = reply.cutShort ? reply.body.size() * 2 + 100 : reply.body.size();
    // Endless and unframed replies carry no Content-Length, so the client can find the end only by
    // the close that "Connection: close" announces.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n" +
                       (reply.endless || reply.unframed ? "" : "Content-Length: " + std::to_string(announced) + "\r\n") +
                       "Connection: close\r\n";
    if (!reply.location.empty())
        head += "Location: " + reply.location + "\r\n";
    // Whether the client took it all; false once it hung up; nothing when the server stopped first.
    bool taken = SendAll(client, head + "\r\n");
    size_t sent = 0;
    if (reply.endless) {
        // Resends the body until a send fails or the server stops; in the second case taken stays
        // true, so the answer counts as neither cut nor whole.
        while (taken && !stopping_)
            taken = SendAll(client, reply.body);
    } else if (reply.trickleMs > 0) {
        // Sends one byte per pause and stops before sending if the client hung up during the
        // pause; sent counts the bytes that went out.
        for (; taken && sent < reply.body.size() && !stopping_; ++sent)
            taken = !HungUpWithin(client, reply.trickleMs) && SendAll(client, reply.body.substr(sent, 1));
    } else if ((taken = taken && SendAll(client, reply.body))) {
        sent = reply.body.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed send counts the answer as cut; otherwise it counts as whole only if it was not
    // endless and every body byte was sent, so a trickle stopped by the server counts as neither.
    if (!taken)
        ++cutByClient_;
    else if (!reply.endless && sent == reply.body.size())
        ++sentWhole_;
}

int LocalHttpServer::AnswersCutByClient() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cutByClient_;
}

int LocalHttpServer::AnswersSentWhole() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sentWhole_;
}

} // namespace update_test
