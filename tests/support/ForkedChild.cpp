/*
 * Runs a test body in a forked child and carries its outcome back to the test. The child writes
 * each failed check as one line into a pipe. The parent collects that text until no write end is
 * left open, then reaps the child and turns its exit status and the text into a skip or into
 * expectations. EnterOwnMounts is one enter step a caller can pass: it gives the child a private
 * mount namespace, inside a user namespace of its own when it does not run as root.
 */
#include "support/ForkedChild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Exit code by which the child tells the parent that enter failed, so the parent skips instead of
// failing. A body that itself exits with 77 reads the same way.
constexpr int kCannotEnter = 77;

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// InForkedChild, whose failed assertions and skip return from here alone.
void RunInForkedChild(const std::function<bool()>& enter, const std::function<void(const ChildCheck& check)>& body,
                      const std::string& whyNot)
{
    int report[2];
    // In this void helper a failed ASSERT returns from the helper alone; InForkedChild reads the
    // outcome afterwards.
    ASSERT_EQ(0, pipe(report));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        if (!enter())
            _exit(kCannotEnter);
        // The count strlen(what)+1 covers the text plus its newline: "bad" writes the 4 bytes
        // "bad\n".
        const ChildCheck check = [&](bool ok, const char* what) {
            if (!ok)
                (void)!write(report[1], (std::string(what) + "\n").c_str(), std::strlen(what) + 1);
        };
        try {
            body(check);
        } catch (const std::exception& error) {
            // A throwing body still exits 0 and fails the test through the pipe with the
            // exception's message.
            check(false, error.what());
        }
        _exit(0);
    }
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(report[1]);
    std::string failures;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) > 0;)
        failures.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    int status = 0;
    // The child is reaped only after the pipe is drained, so a child blocked on a full pipe can
    // still finish.
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotEnter)
        GTEST_SKIP() << whyNot;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended abnormally";
    EXPECT_EQ("", failures);
}

} // namespace

bool InForkedChild(const std::function<bool()>& enter, const std::function<void(const ChildCheck& check)>& body,
                   const std::string& whyNot)
{
    RunInForkedChild(enter, body, whyNot);
    // Reads a skip or fatal failure for the whole current test, so one raised earlier in the test
    // also gives false.
    return !::testing::Test::IsSkipped() && !::testing::Test::HasFatalFailure();
}

bool EnterOwnMounts()
{
    // The ids are read before unshare, because the maps written below must name the ids from
    // outside the new user namespace.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        // setgroups must be denied before the process may write its gid_map. With uid 1000 the map
        // is "0 1000 1": root inside is the caller outside.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Every mount becomes private, so mounts made after this do not propagate to the host's
    // namespace.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace testing_support
