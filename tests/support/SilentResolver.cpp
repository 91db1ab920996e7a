#include "support/SilentResolver.h"

#include "support/WaitUntil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Every query waits this long for an answer that never comes, longer than any transfer of a test
// may take.
const char kResolvConf[] = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";

// Marks a failed setup step, as opposed to a body that found something wrong.
constexpr int kNoNetwork = 77;

// Loops over partial writes and stops quietly on an error or a zero-length write.
void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

// Sends the step with the text of the current errno, such as "loopback: Operation not permitted",
// and exits with kNoNetwork.
[[noreturn]] void Refuse(int report, const char* step)
{
    WriteAll(report, std::string(step) + ": " + std::strerror(errno));
    _exit(kNoNetwork);
}

// In the child: the namespaces, the loopback up, a name server on it that reads and never
// answers (its socket returned), and the host's resolv.conf covered, within the child's mount namespace alone, by one
// that names it.
int MakeSilentNetwork(int report)
{
    // A fresh network namespace holds only a loopback interface, and it is down.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        Refuse(report, "unshare");
    // Private mounts keep the bind over resolv.conf inside the child's mount namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Refuse(report, "private mounts");
    char conf[] = "/tmp/quarnel-resolv-XXXXXX";
    const int file = mkstemp(conf);
    if (file < 0)
        Refuse(report, "resolv.conf");
    WriteAll(file, kResolvConf);
    close(file);
    const bool covered = mount(conf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    // The name can go at once: the bind mount keeps the file's content reachable.
    unlink(conf);
    if (!covered)
        Refuse(report, "bind mount over /etc/resolv.conf");
    // One socket serves both for the interface ioctls and as the name server. SOCK_CLOEXEC keeps
    // it out of programs the body executes.
    const int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback {};
    std::strcpy(loopback.ifr_name, "lo");
    if (server < 0 || ioctl(server, SIOCGIFFLAGS, &loopback) != 0)
        Refuse(report, "loopback");
    // The flags are read first and IFF_UP is added to them, so the interface's other flags stay as
    // they were.
    loopback.ifr_flags |= IFF_UP;
    if (ioctl(server, SIOCSIFFLAGS, &loopback) != 0)
        Refuse(report, "loopback up");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        Refuse(report, "name server");
    return server;
}

} // namespace

SilentResolverRun WithSilentResolver(const std::function<std::string(int nameServer)>& body)
{
    SilentResolverRun run;
    int report[2];
    // O_CLOEXEC keeps the write end out of programs the body starts, which would otherwise hold
    // the parent's read open past the child's end.
    if (pipe2(report, O_CLOEXEC) != 0) {
        run.why = "no pipe";
        return run;
    }
    const pid_t child = fork();
    // A failed fork (-1) falls through to the parent's path with child below zero, and the child >
    // 0 tests below cover it.
    if (child == 0) {
        close(report[0]);
        const int nameServer = MakeSilentNetwork(report[1]);
        // Only a completed setup gets here, because Refuse always exits. The body's result becomes
        // the failure text.
        WriteAll(report[1], body(nameServer));
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    // Polls without blocking until waitpid reports this child or the patience runs out.
    const bool ended = child > 0 && WaitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        // The killed child is reaped with a blocking wait, so no zombie is left.
        waitpid(child, &status, 0);
    }
    std::string said;
    char piece[512];
    for (ssize_t got; (got = read(report[0], piece, sizeof piece)) > 0;)
        said.append(piece, static_cast<size_t>(got));
    close(report[0]);
    // Only a child that ended by itself with 77 counts as a setup failure. Its text, such as
    // "unshare: ...", goes into why.
    if (child > 0 && ended && WIFEXITED(status) && WEXITSTATUS(status) == kNoNetwork) {
        run.why = "no network of the test's own can be made here (" + said + ")";
        return run;
    }
    run.ran = true;
    // A killed child or a nonzero exit is reported with the raw status (a SIGKILL gives 9),
    // followed by whatever the child wrote.
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.failure = "the child did not end by itself (status " + std::to_string(status) + ")" + said;
    else
        run.failure = said;
    return run;
}

} // namespace testing_support
