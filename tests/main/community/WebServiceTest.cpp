/*
 * Tests the web service client against a local scripted service: MD5 digests, request URLs signed
 * with the time and a salted signature, POSTs through libcurl, reply collection and the failure
 * codes that come back. The fixture installs the test server's address on a temporary machine
 * before each case. PostScripted tells the server how to answer the next sign-up request and then
 * posts one, so each case scripts a reply and reads what PostMsg returns and keeps. Transfer
 * timeouts and certificate stores are process-wide settings, so cases that change them put them
 * back.
 */
#include "CommunityTestServer.h"
#include "MD5Encryption.h"
#include "SelfSignedServer.h"
#include "WebService.h"
#include "main/shell/program/ProgramLog.h"

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "support/SilentResolver.h"
#include "support/TempMachine.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <ctime>
#include <regex>
#include <string>

using community_test::CCommunityTestServer;
using community_test::RequestKind;
using community_test::ScriptedReply;

namespace {

// Each case gets a fresh temporary machine whose update settings name the test server's address.
class WebServiceTest : public testing::Test {
protected:
    // Install must run before any request, or GetWebSite would find no address to build URLs from.
    void SetUp() override { server_.Install(machine_); }
    // The transfer limit is process-wide; restoring 60 s here keeps a case that lowered it from
    // timing out the next ones.
    void TearDown() override { SetTransferTimeoutMs(60 * 1000); }

    // Posts a sign-up request with the reply the service is told to give.
    int PostScripted(const ScriptedReply& reply, std::string& received)
    {
        // The script applies to the next sign-up request the server sees.
        server_.Script(RequestKind::Register, reply);
        return PostMsg(MakeRequestUrl(REQUEST_REGISTER) + "/name/ann@example.com", &received);
    }

    // Declared before server_, so it is built first and the server installs into a machine that
    // exists.
    testing_support::TempMachine machine_;
    CCommunityTestServer server_;
};

// Builds a scripted reply with only a status and a body; every other option keeps its default.
ScriptedReply Body(const std::string& body, int status = 200)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

TEST(Md5Test, DigestsAreUpperCaseHexWithoutTerminatorAndBadArgumentsWriteNothing)
{
    // Room for far more than the 32 hex digits, so a terminator can be seen to be absent.
    char out[260] = {};
    GetMd5String("abc", 3, out, sizeof out);
    EXPECT_EQ(std::string(out), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(GetMd5LowerHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(GetMd5LowerHex(""), "");

    // Every call below has a bad argument (zero length, null input, a 31-byte buffer one short of
    // 32 digits, negative length), and none may touch the buffer.
    char untouched[40];
    std::fill(std::begin(untouched), std::end(untouched), 'x');
    GetMd5String("abc", 0, untouched, sizeof untouched);
    GetMd5String(nullptr, 3, untouched, sizeof untouched);
    GetMd5String("abc", 3, untouched, 31);
    GetMd5String("abc", -1, untouched, sizeof untouched);
    EXPECT_EQ(std::string(untouched, sizeof untouched), std::string(40, 'x'));
    // A null output buffer is only required not to crash.
    GetMd5String("abc", 3, nullptr, 32);

    // 33 bytes filled with 'y' but only 32 offered: the digest must fill exactly 32 and leave the
    // last 'y' in place.
    char exact[33] = {};
    std::fill(exact, exact + 33, 'y');
    // Empty input writes nothing, so after the next call the buffer holds only the second digest.
    GetMd5String("", 0, exact, 32);
    GetMd5String("The quick brown fox jumps over the lazy dog", 43, exact, 32);
    EXPECT_EQ(std::string(exact, 33), "9E107D9D372BB6826BD81D3542A419D6y");

    // Instance hands out one object; the same address comes back on each call.
    auto& md5 = Md5CheckProc::CMD5Encryption::Instance();
    EXPECT_EQ(&md5, &Md5CheckProc::CMD5Encryption::Instance());
    // A null first argument with real data must simply return.
    md5.Update(nullptr, reinterpret_cast<const unsigned char*>("abc"), 3);
}

TEST_F(WebServiceTest, BaseAddressComesFromTheProgramFoldersUpdateSettingsAndAnEmptyOneIsReadAgain)
{
    // The fixture's Install put the server's address into the settings, and it is read back
    // unchanged.
    EXPECT_EQ(GetWebSite(), server_.WebSite());

    community_test::InstallWebSite("", machine_);
    EXPECT_EQ(GetWebSite(), "");
    // With no base address the URL is only the path and signature, so it begins with a slash.
    EXPECT_EQ(MakeRequestUrl(REQUEST_LOGIN).rfind("/quarnel_login/sign/", 0), 0u);
    std::string reply;
    // A URL without scheme or host cannot be posted, so PostMsg returns a libcurl code, not 0.
    EXPECT_NE(PostMsg(MakeRequestUrl(REQUEST_LOGIN), &reply), 0);

    // Still empty, so the next request reads the settings again and finds the address.
    machine_.UseProgramFolder();
    const std::string settings = platform::ToUtf8(platform::Machine().programFolder + L"\\kyphtupdate.ini");
    WritePrivateProfileStringA("update", "website", "http://127.0.0.1:1/x", settings.c_str());
    // An empty address is not cached, so this call reads the settings file again.
    EXPECT_EQ(GetWebSite(), "http://127.0.0.1:1/x");
    WritePrivateProfileStringA("update", "website", "http://127.0.0.1:2/y", settings.c_str());
    // Once a non-empty address was found it is kept for the process; the rewritten setting is not
    // seen.
    EXPECT_EQ(GetWebSite(), "http://127.0.0.1:1/x");
}

TEST_F(WebServiceTest, UrlsAreSignedWithTheTimeAndTheSaltAndTheMessageRequestDropsFourCharacters)
{
    const std::string base = server_.WebSite();
    // The message request drops the last four characters of the base address and builds on what is
    // left.
    const std::string host = base.substr(0, base.size() - 4);
    const struct {
        ERequestType kind;
        std::string start;
    } cases[] = {
        {REQUEST_REGISTER, base + "/email_reg"},
        {REQUEST_LOGIN, base + "/quarnel_login"},
        {REQUEST_CHANGE_PWD, base + "/email_wjmm"},
        {REQUEST_MESSAGES, host + "/Msg/msg_push"},
        {static_cast<ERequestType>(9), base},
    };
    for (const auto& c : cases) {
        // The time field must fall between the clock read before and after the URL is built.
        const long long before = std::time(nullptr);
        const std::string url = MakeRequestUrl(c.kind);
        const long long after = std::time(nullptr);
        std::smatch match;
        // Every URL ends in /sign/, 32 lowercase hex digits, /time/ and a positive count of
        // seconds.
        ASSERT_TRUE(std::regex_match(url, match, std::regex("(.*)/sign/([0-9a-f]{32})/time/([1-9][0-9]*)"))) << url;
        EXPECT_EQ(match[1].str(), c.start);
        // The signature is checked against the helper's own computation from the same time string.
        EXPECT_EQ(match[2].str(), community_test::ExpectedSignature(match[3].str()));
        EXPECT_GE(std::stoll(match[3].str()), before);
        EXPECT_LE(std::stoll(match[3].str()), after);
    }

    community_test::InstallWebSite("http://svc.example/service", machine_);
    EXPECT_EQ(MakeRequestUrl(REQUEST_MESSAGES).rfind("http://svc.example/ser/Msg/msg_push/sign/", 0), 0u);
    community_test::InstallWebSite("abc", machine_);
    // A base shorter than four characters is kept whole.
    EXPECT_EQ(MakeRequestUrl(REQUEST_MESSAGES).rfind("abc/Msg/msg_push/sign/", 0), 0u);
    community_test::InstallWebSite("abcd", machine_);
    // A base of exactly four characters leaves nothing, so the URL starts at the path.
    EXPECT_EQ(MakeRequestUrl(REQUEST_MESSAGES).rfind("/Msg/msg_push/sign/", 0), 0u);
}

TEST_F(WebServiceTest, RequestIsAPostWithAnEmptyBodyThatTheServiceAccepts)
{
    std::string reply;
    // Without a script the test server answers a sign-up with {"state":107}.
    ASSERT_EQ(PostMsg(MakeRequestUrl(REQUEST_REGISTER) + "/name/ann@example.com", &reply), 0);
    EXPECT_EQ(reply, "{\"state\":107}");

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.signatureValid);
    EXPECT_EQ(request.body, "");
    // The empty body is sent with an explicit zero length, without an Expect header or chunked
    // encoding.
    EXPECT_EQ(request.headers.at("content-length"), "0");
    EXPECT_EQ(request.headers.count("expect"), 0u);
    EXPECT_EQ(request.headers.count("transfer-encoding"), 0u);
}

TEST_F(WebServiceTest, ReplyIsKeptFromItsFirstBraceOnAndWholeAcrossManyChunks)
{
    std::string reply;
    // The bytes, blanks and line breaks before the first brace are dropped.
    ASSERT_EQ(PostScripted(Body("\xEF\xBB\xBF \r\n\t{\"state\":107}"), reply), 0);
    EXPECT_EQ(reply, "{\"state\":107}");

    // Text that holds no brace at all is kept whole.
    reply.clear();
    ASSERT_EQ(PostScripted(Body("<html>Service busy</html>"), reply), 0);
    EXPECT_EQ(reply, "<html>Service busy</html>");

    // Braces and text in every later chunk stay where they are.
    std::string content;
    // Over 3 MiB of text full of braces, sent below in 1000-byte pieces, so many chunks reach the
    // receiver after the first.
    while (content.size() < 3 * 1024 * 1024)
        content += "text {x} more }{ ";
    const std::string big = "{\"state\":107,\"content\":\"" + content + "\"}";
    ScriptedReply pieces = Body("  " + big);
    pieces.pieceBytes = 1000;
    reply.clear();
    ASSERT_EQ(PostScripted(pieces, reply), 0);
    // Compared with == rather than EXPECT_EQ so a mismatch reports only sizes instead of printing
    // megabytes.
    EXPECT_TRUE(reply == big) << "reply of " << reply.size() << " bytes differs";

    // Chunked encoding with one byte per piece and 2 ms between pieces: the braces inside the JSON
    // arrive as chunks of their own.
    ScriptedReply chunked = Body("ab{\"state\":{\"x\":\"}{\"},\"y\":1}");
    chunked.chunked = true;
    chunked.pieceBytes = 1;
    chunked.pieceDelayMs = 2;
    reply.clear();
    ASSERT_EQ(PostScripted(chunked, reply), 0);
    // Only "ab" before the first brace is gone; everything after it stays.
    EXPECT_EQ(reply, "{\"state\":{\"x\":\"}{\"},\"y\":1}");
}

TEST(ReplyCollectionTest, ChunksBeforeTheFirstBraceAreDroppedAndLaterOnesKeptWhole)
{
    std::string reply;
    // The arguments follow libcurl's write callback: data, item size, item count and the reply
    // string.
    EXPECT_EQ(OnRecvData("ab", 1, 2, &reply), 2u);
    // A chunk with no brace, while none has been seen yet, is stored as it is.
    EXPECT_EQ(reply, "ab");
    EXPECT_EQ(OnRecvData("c{d", 1, 3, &reply), 3u);
    // When a brace first arrives, the text stored so far and the text before the brace are both
    // dropped: "ab" then "c{d" leaves "{d".
    EXPECT_EQ(reply, "{d");
    EXPECT_EQ(OnRecvData("e{f", 1, 3, &reply), 3u);
    // After the first brace every chunk is appended whole, braces and all.
    EXPECT_EQ(reply, "{de{f");

    std::string single;
    EXPECT_EQ(OnRecvData("{", 1, 1, &single), 1u);
    EXPECT_EQ(single, "{");
    // With no reply string nothing is consumed, which tells libcurl to stop the transfer.
    EXPECT_EQ(OnRecvData("x", 1, 1, nullptr), 0u);

    // One byte below the cap: the next byte still fits, the one after is refused and the reply
    // stays at MAX_REPLY_BYTES.
    std::string full(MAX_REPLY_BYTES - 1, '{');
    EXPECT_EQ(OnRecvData("{", 1, 1, &full), 1u);
    EXPECT_EQ(OnRecvData("{", 1, 1, &full), 0u);
    EXPECT_EQ(full.size(), MAX_REPLY_BYTES);
}

TEST_F(WebServiceTest, FailedTransfersGiveLibcurlsCode)
{
    std::string reply;
    ScriptedReply silent;
    silent.noReply = true;
    // A server that accepts the connection and sends nothing gives libcurl's empty-reply code.
    EXPECT_EQ(PostScripted(silent, reply), CURLE_GOT_NOTHING);

    ScriptedReply garbage = Body("garbage without any head\r\n\r\n");
    garbage.rawBody = true;
    EXPECT_NE(PostScripted(garbage, reply), 0);

    // One byte over the cap makes the receiver refuse a chunk, which libcurl reports as a write
    // error.
    EXPECT_EQ(PostScripted(Body(std::string(MAX_REPLY_BYTES + 1, 'x')), reply), CURLE_WRITE_ERROR);

    reply.clear();
    // 200 ms against a reply held back 5 s: the timeout must end the transfer well before the
    // reply would come.
    SetTransferTimeoutMs(200);
    ScriptedReply slow = Body("{\"state\":107}");
    slow.delayMs = 5000;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PostScripted(slow, reply), CURLE_OPERATION_TIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // A transfer that timed out keeps nothing.
    EXPECT_EQ(reply, "");

    community_test::InstallWebSite("http://127.0.0.1:" + std::to_string(community_test::ClosedPort()) + "/api",
                                   machine_);
    // A port with no listener fails at connect time.
    EXPECT_EQ(PostMsg(MakeRequestUrl(REQUEST_REGISTER), &reply), CURLE_COULDNT_CONNECT);
}

// A service whose name never resolves holds a request no longer than its limit, however long the
// system's resolver would go on waiting.
TEST_F(WebServiceTest, ANameThatNeverResolvesEndsAtTheRequestsLimit)
{
    // A name under the reserved example domain, to be looked up only through the silent resolver
    // below.
    community_test::InstallWebSite("http://service.quarnel.example/api", machine_);
    // The lambda runs with a resolver that never answers and returns an empty string when all its
    // checks hold; run tells whether it could run and why not.
    const testing_support::SilentResolverRun run = testing_support::WithSilentResolver([](int) {
        SetTransferTimeoutMs(1000);
        std::string reply;
        const auto start = std::chrono::steady_clock::now();
        const int result = PostMsg(MakeRequestUrl(REQUEST_LOGIN), &reply);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::string failure;
        if (result != CURLE_OPERATION_TIMEDOUT)
            failure += "the request ended with " + std::to_string(result) + "; ";
        // Twice the 1 s limit leaves room for a slow machine while still catching a resolver wait
        // of its own.
        if (took > 2000)
            failure += "the request with a limit of 1 s took " + std::to_string(took) + " ms";
        return failure;
    });
    if (!run.ran)
        GTEST_SKIP() << run.why;
    EXPECT_EQ("", run.failure);
}

TEST_F(WebServiceTest, OnlyHttpAndHttpsAreSpokenAndAReplyWithAnErrorStatusIsAFailure)
{
    // A root-only file outside the machine's drives, which a rewritten base address might name.
    const std::string secret = machine_.WriteFile("outside/secret.json", "{\"state\":107,\"secret\":\"s3cr3t-line\"}");
    // Readable only by its owner, so reading it would take the process's own rights.
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    for (const char* end : {"?", "#"}) {
        community_test::InstallWebSite("file://" + secret + end, machine_);
        std::string reply;
        EXPECT_EQ(PostMsg(MakeRequestUrl(REQUEST_REGISTER), &reply), CURLE_UNSUPPORTED_PROTOCOL) << end;
        EXPECT_EQ(reply, "") << end;
    }

    // Redirects are not followed, to a file least of all; every status outside 2xx fails with its
    // own code, whatever JSON its body holds.
    server_.Install(machine_);
    ScriptedReply moved = Body("{\"state\":107}", 302);
    moved.location = "file://" + secret;
    std::string reply;
    // A redirect is not followed; its 3xx status alone makes the request fail.
    EXPECT_EQ(PostScripted(moved, reply), HTTP_STATUS_FAILURE);
    EXPECT_EQ(reply.find("s3cr3t"), std::string::npos);
    for (const int status : {404, 500, 503}) {
        reply.clear();
        EXPECT_EQ(PostScripted(Body("{\"state\":107}", status), reply), HTTP_STATUS_FAILURE) << status;
    }
    ScriptedReply created = Body("{\"state\":107}", 201);
    reply.clear();
    // 201 is inside 2xx, so it counts as success and its body is kept.
    EXPECT_EQ(PostScripted(created, reply), 0);
    EXPECT_EQ(reply, "{\"state\":107}");

    const std::string log = ReadProgramLog();
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos);
    // The log names the status of a failed reply and holds nothing read from the secret file.
    EXPECT_NE(log.find("PostMsg : the service answered with HTTP status 503"), std::string::npos);
}

// Write callback for the raw libcurl transfer below: takes every byte into the string and reports
// them all consumed.
size_t Collect(char* data, size_t size, size_t nmemb, void* reply)
{
    static_cast<std::string*>(reply)->append(data, size * nmemb);
    return size * nmemb;
}

TEST(TlsTest, AServiceWithASelfSignedCertificateIsRefusedAndAMissingCertificateStoreIsLoggedPlainly)
{
    testing_support::TempMachine machine;
    CSelfSignedServer server;

    // The service itself answers once the checks are off, so the refusal below is the checks'.
    CURL* curl = curl_easy_init();
    std::string unchecked;
    curl_easy_setopt(curl, CURLOPT_URL, server.Url().c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &unchecked);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_EQ(unchecked, "{\"state\":1}");

    std::string reply;
    // With checks on, the self-signed certificate fails verification and nothing of the reply is
    // kept.
    EXPECT_EQ(PostMsg(server.Url(), &reply), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(reply, "");
    EXPECT_NE(ReadProgramLog().find("PostMsg : the service's certificate is not trusted"), std::string::npos);

    // A machine without the certificate authorities: the transfer still fails, and the log says why.
    const std::string missing = machine.Root() + "/no-such-store/ca-certificates.crt";
    // The certificate store path is process-wide; it is cleared right after the one call, before
    // any check, so a failing check cannot leave it set.
    SetCertificateAuthorities(missing);
    const int result = PostMsg(server.Url(), &reply);
    SetCertificateAuthorities("");
    EXPECT_EQ(result, CURLE_SSL_CACERT_BADFILE);
    EXPECT_EQ(reply, "");
    EXPECT_NE(ReadProgramLog().find("PostMsg : the certificate store (" + missing +
                                    ") is missing or cannot be read, so no HTTPS service can be reached"),
              std::string::npos);
}

} // namespace
