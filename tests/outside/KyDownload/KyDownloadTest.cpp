// The download library against a server of the test's own: only whole answers of http(s)
// addresses, within the session's bounds, reach the destination file.
#include "KyDownload.h"
#include "LocalHttpServer.h"
#include "UnzipFixture.h"

#include "platform/Machine.h"
#include "support/SilentResolver.h"
#include "support/TempMachine.h"

#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

using namespace update_test;
using testing_support::ReadFile;

namespace {

template <class Function>
Function Bind(HMODULE module, const char* name)
{
    // Casts through a plain function pointer, the usual route from GetProcAddress's result to a
    // typed pointer; a missing export gives nullptr.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loads the download library and opens one session per test, which TearDown closes again.
class KyDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Points the program folder at the build output so the library can be loaded from there by
        // name.
        platform::SetProgramFolder(testing_support::BuildProgramFolder());
        const HMODULE module = LoadLibraryW(L"KyDownload.dll");
        ASSERT_NE(nullptr, module);
        init_ = Bind<decltype(&kyd_init)>(module, "kyd_init");
        download_ = Bind<decltype(&kyd_download)>(module, "kyd_download");
        uninit_ = Bind<decltype(&kyd_uninit)>(module, "kyd_uninit");
        setLimits_ = Bind<decltype(&kyd_set_limits)>(module, "kyd_set_limits");
        cancel_ = Bind<decltype(&kyd_cancel)>(module, "kyd_cancel");
        // Only init, download and uninit are required here; the tests that call setLimits_ and
        // cancel_ rely on those exports themselves.
        ASSERT_NE(nullptr, init_);
        ASSERT_NE(nullptr, download_);
        ASSERT_NE(nullptr, uninit_);
        ASSERT_EQ(KYD_OK, init_(&session_));
        ASSERT_NE(nullptr, session_);
    }

    void TearDown() override
    {
        // Skipped when SetUp stopped before a session was opened.
        if (session_) {
            EXPECT_EQ(KYD_OK, uninit_(session_));
        }
    }

    // Every download goes through the one session, with the destination widened; the trailing 0,
    // 0, 1 arguments are the same in every test.
    int Download(const std::wstring& url, const std::string& dest) { return download_(session_, url.c_str(), Wide(dest).c_str(), 0, 0, 1); }
    // Every destination sits under drive_c/files of the temporary machine, the folder Files lists.
    std::string Path(const std::string& name) const { return machine_.Root() + "/drive_c/files/" + name; }
    // Nothing but the given files in the download folder: no partial file stays behind.
    std::set<std::string> Files() const { return Listing(machine_.Root() + "/drive_c/files"); }

    testing_support::TempMachine machine_;
    LocalHttpServer server_;
    decltype(&kyd_init) init_ = nullptr;
    decltype(&kyd_download) download_ = nullptr;
    decltype(&kyd_uninit) uninit_ = nullptr;
    decltype(&kyd_set_limits) setLimits_ = nullptr;
    decltype(&kyd_cancel) cancel_ = nullptr;
    void* session_ = nullptr;
};

TEST_F(KyDownloadTest, AWholeAnswerReplacesTheDestination)
{
    // 3 << 20 is 3145728 bytes that do not compress; the destination first holds "older", which
    // must be replaced whole.
    const std::string body = Incompressible(3 << 20);
    server_.Serve("/big.bin", {200, body});
    machine_.WriteFile("drive_c/files/big.bin", "older");
    EXPECT_EQ(KYD_OK, Download(server_.WideUrl("/big.bin"), Path("big.bin")));
    EXPECT_EQ(body, ReadFile(Path("big.bin")));
    // The same session serves several downloads; an upper-case scheme is still http.
    server_.Serve("/empty", {200, ""});
    std::wstring upper = server_.WideUrl("/empty");
    upper.replace(0, 4, L"HTTP");
    EXPECT_EQ(KYD_OK, Download(upper, Path("empty")));
    EXPECT_EQ((std::set<std::string>{"big.bin", "empty"}), Files());
}

TEST_F(KyDownloadTest, RedirectsAreFollowedBetweenWebAddressesOnly)
{
    // A 302 to a server address is followed; one to a file: address must fail and leave no passwd
    // file behind.
    server_.Serve("/moved", {302, "", server_.Url("/target")});
    server_.Serve("/target", {200, "arrived"});
    server_.Serve("/to-file", {302, "", "file:///etc/passwd"});
    // Creates the folder; .keep is the only file expected besides the downloads that succeed.
    machine_.WriteFile("drive_c/files/.keep", "");
    EXPECT_EQ(KYD_OK, Download(server_.WideUrl("/moved"), Path("moved.txt")));
    EXPECT_EQ("arrived", ReadFile(Path("moved.txt")));
    EXPECT_NE(KYD_OK, Download(server_.WideUrl("/to-file"), Path("passwd")));
    EXPECT_EQ((std::set<std::string>{".keep", "moved.txt"}), Files());
}

TEST_F(KyDownloadTest, ErrorStatusesAndCutConnectionsLeaveTheDestinationAsItWas)
{
    server_.Serve("/error", {500, "trouble"});
    server_.Serve("/cut", {200, std::string(100000, 'c'), "", true});
    machine_.WriteFile("drive_c/files/kept.txt", "kept");
    // /missing was never served and so answers with an error status. Neither error statuses nor
    // the cut reply change kept.txt, and the cut download to new.txt leaves no file behind.
    EXPECT_EQ(KYD_HTTP_ERROR, Download(server_.WideUrl("/missing"), Path("kept.txt")));
    EXPECT_EQ(KYD_HTTP_ERROR, Download(server_.WideUrl("/error"), Path("kept.txt")));
    EXPECT_EQ(KYD_TRANSFER_FAILED, Download(server_.WideUrl("/cut"), Path("kept.txt")));
    EXPECT_EQ(KYD_TRANSFER_FAILED, Download(server_.WideUrl("/cut"), Path("new.txt")));
    EXPECT_EQ("kept", ReadFile(Path("kept.txt")));
    EXPECT_EQ((std::set<std::string>{"kept.txt"}), Files());
}

// A server that sends without end, or trickles just fast enough never to stall, holds the caller
// only as long as the session's bounds allow; the caller can end a transfer from another thread.
TEST_F(KyDownloadTest, ATransferEndsAtItsSizeItsDeadlineOrItsCancelAndLeavesNothing)
{
    ASSERT_NE(nullptr, setLimits_);
    ASSERT_NE(nullptr, cancel_);
    machine_.WriteFile("drive_c/files/kept.txt", "kept");
    server_.Serve("/exact", {200, std::string(1000, 'x')});
    server_.Serve("/announced", {200, std::string(1001, 'a')});
    server_.Serve("/endless", HttpReply::Endless(std::string(4096, 'e')));
    server_.Serve("/trickle", HttpReply::Trickle(std::string(100000, 't'), 20));

    // Limits of 1000 bytes and 60000 ms: the 1000-byte answer fits exactly, while the 1001-byte
    // and endless answers are refused with KYD_TOO_LARGE and ERROR_FILE_TOO_LARGE.
    ASSERT_EQ(KYD_OK, setLimits_(session_, 1000, 60000));
    EXPECT_EQ(KYD_OK, Download(server_.WideUrl("/exact"), Path("exact.txt")));
    EXPECT_EQ(KYD_TOO_LARGE, Download(server_.WideUrl("/announced"), Path("kept.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_TOO_LARGE), GetLastError());
    EXPECT_EQ(KYD_TOO_LARGE, Download(server_.WideUrl("/endless"), Path("kept.txt")));

    // With 1 MiB and 300 ms, the trickle runs past its deadline.
    ASSERT_EQ(KYD_OK, setLimits_(session_, 1 << 20, 300));
    EXPECT_EQ(KYD_TIMED_OUT, Download(server_.WideUrl("/trickle"), Path("kept.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_TIMEOUT), GetLastError());

    // A deadline of 600000 ms leaves the cancel as the only thing that ends this transfer.
    ASSERT_EQ(KYD_OK, setLimits_(session_, 1 << 20, 600000));
    std::thread caller([this] {
        const auto trickles = [this] {
            const std::vector<std::string> paths = server_.RequestedPaths();
            return std::count(paths.begin(), paths.end(), "/trickle");
        };
        // The first /trickle request belongs to the timed-out download, so a count of two means
        // the download below is under way before it is cancelled.
        testing_support::WaitUntil([&] { return trickles() == 2; });
        cancel_(session_);
    });
    EXPECT_EQ(KYD_CANCELLED, Download(server_.WideUrl("/trickle"), Path("kept.txt")));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
    caller.join();
    // The session's later downloads end before they start.
    EXPECT_EQ(KYD_CANCELLED, Download(server_.WideUrl("/exact"), Path("kept.txt")));
    // The exact.txt from the first download and the untouched kept.txt are all that remain.
    EXPECT_EQ(std::string(1000, 'x'), ReadFile(Path("exact.txt")));
    EXPECT_EQ("kept", ReadFile(Path("kept.txt")));
    EXPECT_EQ((std::set<std::string>{"exact.txt", "kept.txt"}), Files());
}

// A name that never resolves holds a download no longer than its deadline, and a cancel ends it
// within a second, however long the system's resolver would go on waiting.
TEST_F(KyDownloadTest, ANameThatNeverResolvesEndsAtTheDeadlineOrTheCancel)
{
    ASSERT_NE(nullptr, setLimits_);
    ASSERT_NE(nullptr, cancel_);
    machine_.WriteFile("drive_c/files/kept.txt", "kept");
    using Clock = std::chrono::steady_clock;
    const auto milliseconds = [](Clock::duration span) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    };
    // Runs the body against a name server that never answers, passing its socket. Failures are
    // gathered into one string, which is empty when all went well; run.ran is false when the
    // server could not be set up.
    const testing_support::SilentResolverRun run = testing_support::WithSilentResolver([&](int nameServer) {
        std::string failure;
        // A 1 s deadline must end the lookup with KYD_TIMED_OUT, with 2 s allowed.
        setLimits_(session_, 1 << 20, 1000);
        const Clock::time_point start = Clock::now();
        const int timedOut = Download(L"http://updates.quarnel.example/kyphtupdate.ini", Path("kept.txt"));
        if (timedOut != KYD_TIMED_OUT)
            failure += "the download ended with " + std::to_string(timedOut) + "; ";
        if (const auto took = milliseconds(Clock::now() - start); took > 2000)
            failure += "the download with a deadline of 1 s took " + std::to_string(took) + " ms; ";

        setLimits_(session_, 1 << 20, 600000);
        // Once the next query has reached the name server, the name is being resolved.
        char query[512];
        // Drains queries left from the first download, so the poll below wakes only on a query of
        // the second.
        while (recv(nameServer, query, sizeof query, MSG_DONTWAIT) > 0) {
        }
        Clock::time_point cancelled;
        std::thread caller([&] {
            // Waits up to 60 s for that query, then cancels; from that moment to the download's
            // end may take at most 1000 ms.
            pollfd asked {nameServer, POLLIN, 0};
            poll(&asked, 1, 60000);
            cancelled = Clock::now();
            cancel_(session_);
        });
        const int ended = Download(L"http://updates.quarnel.example/Draviels.zip", Path("kept.txt"));
        const Clock::time_point end = Clock::now();
        caller.join();
        if (ended != KYD_CANCELLED)
            failure += "the cancelled download ended with " + std::to_string(ended) + "; ";
        if (const auto took = milliseconds(end - cancelled); took > 1000)
            failure += "the download ended " + std::to_string(took) + " ms after its cancel; ";
        if (ReadFile(Path("kept.txt")) != "kept" || Files() != std::set<std::string> {"kept.txt"})
            failure += "the download left files; ";
        return failure;
    });
    // Skipped rather than failed where a silent name server cannot be set up.
    if (!run.ran)
        GTEST_SKIP() << run.why;
    EXPECT_EQ("", run.failure);
}

TEST_F(KyDownloadTest, OnlyHttpAndHttpsAddressesAreFetched)
{
    machine_.WriteFile("drive_c/files/.keep", "");
    // None of these has an http or https scheme, counting the empty address, the misspelled scheme
    // and a single slash after http:; each must be refused and leave no file.
    for (const wchar_t* url : {L"file:///etc/hostname", L"ftp://127.0.0.1/x", L"gopher://127.0.0.1/", L"127.0.0.1/x",
                               L"", L"httpx://127.0.0.1/", L"http:/127.0.0.1/"})
        EXPECT_EQ(KYD_BAD_SCHEME, Download(url, Path("out"))) << url;
    EXPECT_EQ((std::set<std::string>{".keep"}), Files());
}

TEST_F(KyDownloadTest, BadArgumentsAndUnwritableDestinationsAreRefused)
{
    server_.Serve("/a", {200, "a"});
    // Null sessions, addresses and destinations are refused, and so are zero size or time limits.
    EXPECT_EQ(KYD_BAD_ARGUMENT, init_(nullptr));
    EXPECT_EQ(KYD_BAD_ARGUMENT, download_(nullptr, L"http://127.0.0.1/", L"x", 0, 0, 1));
    EXPECT_EQ(KYD_BAD_ARGUMENT, download_(session_, nullptr, L"x", 0, 0, 1));
    EXPECT_EQ(KYD_BAD_ARGUMENT, download_(session_, L"http://127.0.0.1/", nullptr, 0, 0, 1));
    EXPECT_EQ(KYD_BAD_ARGUMENT, uninit_(nullptr));
    EXPECT_EQ(KYD_BAD_ARGUMENT, setLimits_(nullptr, 1, 1));
    EXPECT_EQ(KYD_BAD_ARGUMENT, setLimits_(session_, 0, 1));
    EXPECT_EQ(KYD_BAD_ARGUMENT, setLimits_(session_, 1, 0));
    EXPECT_EQ(KYD_BAD_ARGUMENT, cancel_(nullptr));
    // A destination in a folder that does not exist fails with KYD_FILE_ERROR.
    EXPECT_EQ(KYD_FILE_ERROR, Download(server_.WideUrl("/a"), Path("no/such/folder/a")));
}

} // namespace
