/*
 * Tests the platform's Windows-style mutexes, events, WaitForSingleObject and
 * WaitForMultipleObjects against the Win32 rules for ownership, abandonment, signalling, naming
 * and error codes. WaitElsewhere runs a wait on a short-lived thread, so a test can see how an
 * object looks to a thread that does not own it. Several tests let a thread end while it owns a
 * mutex, which abandons the mutex on purpose. The KernelObjectLife tests check that objects and
 * the host resources behind them (descriptors in /proc/self/fd, files in the machine's run
 * directory) go with the last handle. They also check that truncating those files from outside, or
 * filling the disk, ends waits or refuses creation without ending the process.
 */
#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/SmallDisk.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, truncated by duration_cast; the timeout checks compare
// against 115 for a 120 ms wait to leave slack for that truncation.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A wait on another thread, for what a second owner sees.
DWORD WaitElsewhere(HANDLE handle, DWORD timeoutMs, bool release = true)
{
    // result is captured by reference and read only after join, so it needs no atomic. With
    // release set, a granted or abandoned acquisition is released on the same thread before it
    // ends, because that thread's exit would otherwise abandon the mutex for the caller. Callers
    // pass release=false for events, where ReleaseMutex does not apply.
    DWORD result = WAIT_FAILED;
    std::thread([&] {
        result = WaitForSingleObject(handle, timeoutMs);
        if (release && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED))
            ReleaseMutex(handle);
    }).join();
    return result;
}

TEST(KernelMutex, OwnershipIsRecursivePerThread)
{
    // Created owned (bInitialOwner TRUE), so this thread already holds one level; the zero wait
    // that follows adds a second, and another thread times out until both are released.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(nullptr, mutex);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitElsewhere(mutex, 50));

    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WAIT_TIMEOUT, WaitElsewhere(mutex, 0)); // acquired twice, released once
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WAIT_OBJECT_0, WaitElsewhere(mutex, 0));

    // The ownership count is now zero, so a third release fails with ERROR_NOT_OWNER instead of
    // going below zero.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), GetLastError());
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(KernelMutex, OnlyTheOwnerReleases)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    BOOL released = TRUE;
    DWORD error = 0;
    // A release from a non-owner must fail without touching the count; the owner's release
    // afterwards still succeeding shows the count was untouched.
    std::thread([&] {
        released = ReleaseMutex(mutex);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_OWNER), error);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelMutex, AnOwnerThreadThatEndsAbandonsIt)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // The thread takes the mutex and returns without releasing it, so its end abandons the mutex.
    // The next wait reports WAIT_ABANDONED but still grants ownership, which is why the release
    // after it succeeds and another thread can then take the mutex cleanly.
    std::thread([&] { EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(mutex, INFINITE)); }).join();
    EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(mutex, 1000));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WAIT_OBJECT_0, WaitElsewhere(mutex, 0));
    CloseHandle(mutex);
}

size_t OpenDescriptors()
{
    // Counts this process's open descriptors by listing /proc/self/fd. Any descriptor the listing
    // itself holds is counted alike in every call, so before/after comparisons cancel it.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Closing the last handle ends the mutex even while it is owned, by the closing thread or by a thread
// that ended: nothing of it stays, and a name is free again.
TEST(KernelMutex, AnOwnedMutexGoesWithItsLastHandle)
{
    const std::vector<const wchar_t*> names = {nullptr, L"Global\\KernelTest Owned Close"};
    // the process holds the machine's record of how it sees threads from its first mutex on
    CloseHandle(CreateMutexW(nullptr, FALSE, nullptr));
    for (const wchar_t* name : names) {
        // Taken after the warm-up create and close, so the per-process record made by the first
        // mutex is already in the count and not mistaken for a leak.
        const size_t before = OpenDescriptors();
        // Closed while this thread still owns it from the initial-owner flag.
        CloseHandle(CreateMutexW(nullptr, TRUE, name));
        // The name is free again here, so this makes a new mutex; the two zero waits leave this
        // thread owning it twice when it is closed.
        HANDLE twice = CreateMutexW(nullptr, FALSE, name);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(twice, 0));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(twice, 0));
        CloseHandle(twice);
        HANDLE dead = CreateMutexW(nullptr, FALSE, name);
        // The thread ends owning dead, so the mutex is abandoned when its last handle is closed.
        std::thread([&] { EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(dead, INFINITE)); }).join();
        CloseHandle(dead);
        EXPECT_EQ(before, OpenDescriptors());
        if (name) {
            // ERROR_FILE_NOT_FOUND shows that closing an owned or abandoned mutex removed its
            // name.
            EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, name));
            EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
        }
    }
}

TEST(KernelMutex, NamedMutexesExistWhileAHandleIsOpen)
{
    // Seeding last-error with an unrelated code proves that a successful create sets ERROR_SUCCESS
    // itself.
    SetLastError(ERROR_INVALID_DATA);
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest Mutex");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());

    // Creating an existing name returns a new handle with ERROR_ALREADY_EXISTS, and its TRUE
    // initial-owner flag is ignored.
    HANDLE second = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest Mutex");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(WAIT_TIMEOUT, WaitElsewhere(second, 0)); // the initial owner did not apply to the second
    EXPECT_TRUE(ReleaseMutex(second));                 // ownership is the object's, whichever handle
    // After the release through second, another thread can take the object through first.
    EXPECT_EQ(WAIT_OBJECT_0, WaitElsewhere(first, 0));

    HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\KernelTest Mutex");
    EXPECT_NE(nullptr, opened);
    CloseHandle(opened);
    CloseHandle(first);
    CloseHandle(second);

    // With every handle to the name closed, including the opened one, opening fails with
    // ERROR_FILE_NOT_FOUND, and a new create reports ERROR_SUCCESS rather than
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\KernelTest Mutex"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    HANDLE again = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Mutex");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    CloseHandle(again);
}

TEST(KernelMutex, NamesKeepTheirNamespacesAndKinds)
{
    HANDLE global = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Space");
    HANDLE local = CreateMutexW(nullptr, FALSE, L"Local\\KernelTest Space");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    HANDLE plain = CreateMutexW(nullptr, FALSE, L"KernelTest Space");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Slashes, percent signs, dots, spaces and non-ASCII letters are accepted after the prefix. A
    // further backslash is refused with ERROR_PATH_NOT_FOUND.
    HANDLE odd = CreateMutexW(nullptr, FALSE, L"Global\\a/b%c.d \u00fc");
    EXPECT_NE(nullptr, odd);

    // A name held by a mutex can be neither created nor opened as an event; both fail with
    // ERROR_INVALID_HANDLE, the Win32 code for a kind mismatch.
    EXPECT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, L"Global\\KernelTest Space"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, L"Global\\KernelTest Space"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());

    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, L"Global\\a\\b"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    // MAX_PATH + 1 characters is refused with ERROR_FILENAME_EXCED_RANGE. MAX_PATH characters of a
    // non-ASCII letter are accepted and found again by name, so the bound counts characters.
    EXPECT_EQ(nullptr, CreateMutexW(nullptr, FALSE, std::wstring(MAX_PATH + 1, L'x').c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
    const std::wstring longName(MAX_PATH, L'\u00e9');
    HANDLE longOne = CreateMutexW(nullptr, FALSE, longName.c_str());
    EXPECT_NE(nullptr, longOne);
    HANDLE longTwo = CreateMutexW(nullptr, FALSE, longName.c_str());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());

    for (HANDLE handle : {global, local, plain, odd, longOne, longTwo})
        CloseHandle(handle);
}

TEST(KernelEvent, ManualResetStaysSignalledUntilReset)
{
    // Manual reset: each successful wait, here and on another thread, leaves the event signalled,
    // and only ResetEvent clears it.
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WAIT_OBJECT_0, WaitElsewhere(event, 0, false));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(KernelEvent, AutoResetWakesOneWaiter)
{
    // Auto reset: one SetEvent satisfies exactly one waiter and clears the event again.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> woken {0};
    std::thread a([&] { woken += WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; });
    std::thread b([&] { woken += WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; });
    SetEvent(event);
    // A waiter may not be blocked yet when SetEvent runs; the signal then stays set until the
    // first waiter arrives and takes it, so the count still reaches exactly one.
    ASSERT_TRUE(testing_support::WaitUntil([&] { return woken.load() > 0; }));
    // The one woken took the signal with it: the other waits on, and the next set releases it.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    EXPECT_EQ(1, woken.load());
    // The second set releases the remaining waiter, which lets both joins return.
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));
    CloseHandle(event);
}

TEST(KernelEvent, TimedWaitsTimeOut)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Owned by this thread from creation, so WaitElsewhere on it must time out on the other
    // thread.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 120));
    EXPECT_GE(MillisecondsSince(start), 115);
    start = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitElsewhere(mutex, 120));
    EXPECT_GE(MillisecondsSince(start), 115);
    start = Clock::now();
    // The same handle twice is accepted for a wait-any; with bWaitAll TRUE it is refused (see
    // RefusesBadArguments).
    HANDLE both[] = {event, event};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 120));
    EXPECT_GE(MillisecondsSince(start), 115);
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST(KernelEvent, NamedEventsAreSharedByName)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"Global\\KernelTest Event");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    // Creating the existing name ignores the new auto-reset flag and initial TRUE state; same sees
    // the event as it already is, unsignalled.
    HANDLE same = CreateEventW(nullptr, FALSE, TRUE, L"Global\\KernelTest Event");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(same, 0)); // the existing event's state and kind
    HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Global\\KernelTest Event");
    ASSERT_NE(nullptr, opened);
    // Set through a third handle opened with only EVENT_MODIFY_STATE. The event is manual-reset,
    // so the waits through event and through same both succeed; an auto-reset event would satisfy
    // only the first.
    SetEvent(opened);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(same, 0));
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\KernelTest Event"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // SetEvent on a mutex handle fails with ERROR_INVALID_HANDLE, the same kind-mismatch code as
    // opening by name.
    EXPECT_FALSE(SetEvent(CreateMutexW(nullptr, FALSE, nullptr)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    for (HANDLE handle : {event, same, opened})
        CloseHandle(handle);
}

TEST(KernelWaitForMultiple, WaitForAnyTellsWhichObject)
{
    HANDLE events[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    SetEvent(events[1]);
    // A wait-any returns WAIT_OBJECT_0 plus the index of the signalled handle. The auto-reset
    // event is consumed by that wait, so the repeat times out.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, events, FALSE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, events, FALSE, 0));

    // The setter signals after 50 ms, so the INFINITE wait must wake on a later signal; the 2000
    // ms bound only catches a wait that never wakes.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SetEvent(events[0]);
    });
    const auto start = Clock::now();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, events, FALSE, INFINITE));
    EXPECT_LT(MillisecondsSince(start), 2000);
    setter.join();

    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    // The thread ends owning the mutex, so it is abandoned; index 1 is reported as
    // WAIT_ABANDONED_0 + 1, and the wait still grants ownership, hence the ReleaseMutex after it.
    std::thread([&] { WaitForSingleObject(mutex, INFINITE); }).join();
    HANDLE mixed[] = {events[0], mutex};
    EXPECT_EQ(WAIT_ABANDONED_0 + 1, WaitForMultipleObjects(2, mixed, FALSE, 1000));
    ReleaseMutex(mutex);
    for (HANDLE handle : {events[0], events[1], mutex})
        CloseHandle(handle);
}

TEST(KernelWaitForMultiple, WaitForAllTakesEverythingOrNothing)
{
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE both[] = {event, mutex};

    DWORD result = WAIT_FAILED;
    // The thread already owns the mutex, which counts as available to it, so the wait-all succeeds
    // and consumes the auto-reset event along with the mutex.
    std::thread([&] {
        WaitForSingleObject(mutex, INFINITE);
        result = WaitForMultipleObjects(2, both, TRUE, 0);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(WAIT_OBJECT_0, result);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)); // consumed together with the mutex

    SetEvent(event);
    std::atomic<bool> held {false}, done {false};
    // owner holds the mutex on another thread until done is set; held tells the main thread that
    // it has the mutex.
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        held = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ReleaseMutex(mutex);
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The mutex cannot be taken, so the wait-all times out after 100 ms without consuming the
    // event, which is still signalled.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, TRUE, 100));
    EXPECT_EQ(WAIT_OBJECT_0, WaitElsewhere(event, 0, false)); // given back, still signalled
    // The check above consumed the auto-reset event, so it is set again before the owner lets go.
    SetEvent(event);
    done = true;
    // Returns once owner releases the mutex. This thread then owns the mutex, hence the
    // ReleaseMutex after the join.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 2000));
    owner.join();
    ReleaseMutex(mutex);
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST(KernelWaitForMultiple, RefusesBadArguments)
{
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE handles[] = {event, event};
    // A count of zero is refused with ERROR_INVALID_PARAMETER, and so is a wait-all that names the
    // same handle twice.
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, handles, FALSE, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, handles, FALSE, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, handles, TRUE, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // A handle value that no call in this test returned makes the whole wait fail with
    // ERROR_INVALID_HANDLE, even though the other handle is signalled.
    HANDLE bad[] = {event, reinterpret_cast<HANDLE>(0x1234)};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, bad, FALSE, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    CloseHandle(event);
}

} // namespace

TEST(KernelObjectLife, AnObjectOutlivesTheHandleClosedUnderItsWaiter)
{
    // Two handles to one named manual-reset event, so closing waited still leaves other to set the
    // object later.
    HANDLE waited = CreateEventW(nullptr, TRUE, FALSE, L"CloseUnderWaiter");
    HANDLE other = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"CloseUnderWaiter");
    ASSERT_NE(nullptr, other);
    std::atomic<DWORD> single {WAIT_FAILED}, multiple {WAIT_FAILED};
    std::atomic<pid_t> firstThread {0}, secondThread {0};
    // Polls until the thread has published its id and AsleepInWait reports it blocked, so the
    // closes below land while both waits are in progress.
    const auto waiting = [](const std::atomic<pid_t>& thread) {
        return testing_support::WaitUntil([&] { return thread && testing_support::AsleepInWait(getpid(), thread); });
    };
    HANDLE timer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread first([&] {
        firstThread = gettid();
        single = WaitForSingleObject(waited, INFINITE);
    });
    std::thread second([&] {
        secondThread = gettid();
        HANDLE both[] = {timer, waited};
        multiple = WaitForMultipleObjects(2, both, FALSE, INFINITE);
    });
    ASSERT_TRUE(waiting(firstThread));
    ASSERT_TRUE(waiting(secondThread));
    EXPECT_TRUE(CloseHandle(waited));
    EXPECT_TRUE(CloseHandle(timer));
    // Each handle was closed once already; closing waited a second time fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(waited));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // A signal would have woken it before the close returned.
    EXPECT_TRUE(waiting(firstThread));
    EXPECT_EQ(WAIT_FAILED, single.load()); // still waiting: closing a handle signals nothing
    EXPECT_TRUE(SetEvent(other));
    first.join();
    second.join();
    EXPECT_EQ(WAIT_OBJECT_0, single.load());
    // The multiple wait reports index 1, the named event, because timer was never set; closing
    // both of its handles did not fail that wait.
    EXPECT_EQ(WAIT_OBJECT_0 + 1, multiple.load());
    CloseHandle(other);

    // the last handle of an unnamed event, closed while the memory around it is taken again
    HANDLE lone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD loneResult = WAIT_FAILED;
    std::atomic<pid_t> waiterThread {0};
    std::thread waiter([&] {
        waiterThread = gettid();
        loneResult = WaitForSingleObject(lone, 1000);
    });
    ASSERT_TRUE(waiting(waiterThread));
    // Closes the only handle while the waiter sleeps on it. The 200 signalled events made right
    // after may take up the freed place, yet the waiter must time out after 1000 ms rather than
    // see one of them as its event.
    EXPECT_TRUE(CloseHandle(lone));
    std::vector<HANDLE> signalled;
    for (int i = 0; i < 200; ++i)
        signalled.push_back(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    waiter.join();
    EXPECT_EQ(WAIT_TIMEOUT, loneResult);
    for (HANDLE event : signalled)
        CloseHandle(event);
}

TEST(KernelObjectLife, NamedObjectsLeaveNothingBehindTheirLastHandle)
{
    // Counts this process's open descriptors, as OpenDescriptors does.
    const auto openDescriptors = [] {
        const std::filesystem::directory_iterator descriptors("/proc/self/fd");
        return std::distance(descriptors, std::filesystem::directory_iterator());
    };
    const auto runFiles = [] {
        const std::string run = platform::MachinePath("run");
        long count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(run))
            count += entry.path().filename().string().rfind("local.", 0) == 0;
        return count;
    };
    const auto before = openDescriptors();
    // Ten thousand create, open and close cycles of distinct unprefixed names must leave no
    // descriptors and no local.* files behind.
    for (int i = 0; i < 10000; ++i) {
        const std::wstring name = L"Defrag run " + std::to_wstring(i);
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(nullptr, event) << i;
        HANDLE again = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
        ASSERT_NE(nullptr, again);
        CloseHandle(event);
        CloseHandle(again);
    }
    EXPECT_EQ(before, openDescriptors());
    EXPECT_EQ(0, runFiles());
    // A name used in the loop is gone once both of its handles are closed.
    EXPECT_EQ(nullptr, OpenEventW(SYNCHRONIZE, FALSE, L"Defrag run 7"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    // Opening a name that was never made must not create a file either.
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, L"Never made"));
    EXPECT_EQ(0, runFiles());

    // a name comes back fresh once its last handle went
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Defrag run 7");
    // The name last used by an event comes back as a new mutex with ERROR_SUCCESS and no kind
    // mismatch.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(0, runFiles());
}

TEST(KernelObjectLife, OnAFullDiskNamedObjectsAreMadeOrRefusedAndTheProcessLives)
{
    const std::string root = platform::MachinePath("small-disk");
    std::filesystem::create_directories(root);
    // Runs in a child on a small file system; QUARNEL_MACHINE is overwritten and the machine
    // reloaded, so the named objects' files land on that disk.
    testing_support::OnSmallDisk(root, [&](const testing_support::DiskCheck& check) {
        setenv("QUARNEL_MACHINE", root.c_str(), 1);
        platform::ReloadMachine();
        const HANDLE before = CreateEventW(nullptr, FALSE, FALSE, L"Global\\made before");
        check(before != nullptr, "an event is made while there is room");
        testing_support::FillDisk(root);
        for (int i = 0; i < 20; ++i) {
            const std::wstring name = L"Global\\full disk " + std::to_wstring(i);
            // Cleared first so that an ERROR_DISK_FULL left by an earlier call cannot satisfy the
            // check for a create that failed in some other way.
            SetLastError(ERROR_SUCCESS);
            const HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
            check(mutex || GetLastError() == ERROR_DISK_FULL, "a mutex is made or refused with ERROR_DISK_FULL");
            if (mutex) {
                check(ReleaseMutex(mutex) && CloseHandle(mutex), "a mutex made works");
            }
            SetLastError(ERROR_SUCCESS);
            const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, (name + L" event").c_str());
            check(event || GetLastError() == ERROR_DISK_FULL, "an event is made or refused with ERROR_DISK_FULL");
            if (event) {
                check(SetEvent(event) && WaitForSingleObject(event, 0) == WAIT_OBJECT_0 && CloseHandle(event),
                      "an event made works");
            }
        }
        // waits on several objects and every release tell the machine through its pulse
        const HANDLE unnamed[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), before};
        // Only before is set, so index 1 must come back from the wait-any.
        check(SetEvent(before) && WaitForMultipleObjects(2, unnamed, FALSE, 0) == WAIT_OBJECT_0 + 1,
              "the event made before still works");
        CloseHandle(unnamed[0]);
        CloseHandle(before);
    });
}

TEST(KernelObjectLife, ANamedObjectWhoseFileIsCutEndsItsWaitsAsAbandonedAndIsMadeAfresh)
{
    // The mutex is owned by this thread and the event is manual-reset and unsignalled, so the
    // waiter blocks until the cut.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\cut mutex");
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"Global\\cut event");
    ASSERT_NE(nullptr, mutex);
    ASSERT_NE(nullptr, event);
    ASSERT_TRUE(SetEvent(event) && ResetEvent(event)); // the machine's pulse is mapped too
    DWORD waited = WAIT_FAILED;
    std::thread waiter([&] { waited = WaitForSingleObject(event, INFINITE); });
    // what another user of the machine may do to the files behind them at any time
    for (const char* cell : {"global.cut mutex", "global.cut event", ".pulse"}) {
        const std::string path = platform::MachinePath("run") + "/" + cell;
        // Truncating to zero cuts each file behind the objects, including the machine's pulse.
        EXPECT_EQ(0, truncate(path.c_str(), 0)) << cell;
    }
    waiter.join();
    // The cut ends the blocked event wait as WAIT_ABANDONED; afterwards the mutex wait also
    // reports abandoned, yet ReleaseMutex still succeeds, while SetEvent on the cut event fails.
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), waited);
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED), WaitForSingleObject(mutex, 0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(SetEvent(event));
    const HANDLE both[] = {mutex, event};
    // In a wait-any, the mutex at index 0 is reported first as WAIT_ABANDONED_0.
    EXPECT_EQ(static_cast<DWORD>(WAIT_ABANDONED_0), WaitForMultipleObjects(2, both, FALSE, 0));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_TRUE(CloseHandle(event));

    // once their handles went, the names start afresh, and signals cross the machine again
    const HANDLE again = CreateEventW(nullptr, FALSE, FALSE, L"Global\\cut event");
    ASSERT_NE(nullptr, again);
    // ERROR_SUCCESS shows the cut objects went with their handles and the name is built afresh.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    const HANDLE owned = CreateMutexW(nullptr, TRUE, L"Global\\cut mutex");
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitElsewhere(owned, 0));
    std::thread setter([&] { SetEvent(again); });
    const HANDLE pair[] = {owned, again};
    // A wait-all on the mutex this thread owns and the event another thread sets. The wait takes
    // the mutex a second time, so two releases follow.
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForMultipleObjects(2, pair, TRUE, 5000));
    setter.join();
    EXPECT_TRUE(ReleaseMutex(owned) && ReleaseMutex(owned));
    CloseHandle(owned);
    CloseHandle(again);
}

TEST(KernelObjectLife, AContendedMutexWhoseFileIsCutNeverEndsTheProcess)
{
    // Threads that take turns with a mutex sleep on its cell over and over; a cut may come in the
    // instant before a sleep, where the host refuses the sleep. It ends their waits, never the
    // process. Each round's cut lands somewhere else.
    for (int round = 0; round < 50; ++round) {
        // A separate name and file each round, so each round starts with a new mutex.
        const std::string cell = platform::MachinePath("run") + "/global.contended " + std::to_string(round);
        int contending[2];
        ASSERT_EQ(0, pipe(contending));
        // The contention runs in a forked child, so if a cut ends a process it is the child, and
        // its exit status shows it.
        const pid_t child = fork();
        if (child == 0) {
            const HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Global\\contended " + std::to_wstring(round)).c_str());
            std::atomic<int> takes {0};
            std::atomic<bool> lost {false};
            auto takeTurns = [&] {
                while (!lost) {
                    const DWORD result = WaitForSingleObject(mutex, INFINITE);
                    // On the thousandth successful take the child writes one byte to the pipe; the
                    // parent's read blocks until then, so the cuts start while the threads are
                    // busy.
                    if (result == WAIT_OBJECT_0 && ++takes == 1000)
                        (void)!write(contending[1], "", 1);
                    // Any result other than WAIT_OBJECT_0, such as abandonment after a cut, stops
                    // all three loops through the shared lost flag.
                    lost = result != WAIT_OBJECT_0;
                    ReleaseMutex(mutex);
                }
            };
            std::thread first(takeTurns), second(takeTurns), third(takeTurns);
            first.join();
            second.join();
            third.join();
            // _exit leaves the forked child without running exit handlers or static destructors;
            // status 1 only if the create failed.
            _exit(mutex ? 0 : 1);
        }
        char ready;
        ASSERT_EQ(1, read(contending[0], &ready, 1));
        close(contending[0]);
        close(contending[1]);
        // Each cut truncates the file to zero and grows it back, 200 times while the child's
        // threads contend.
        for (int cut = 0; cut < 200; ++cut)
            EXPECT_TRUE(truncate(cell.c_str(), 0) == 0 && truncate(cell.c_str(), 4096) == 0);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // The child must exit with 0. A signal means a cut ended the process, and the message says
        // which signal or exit code.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "round " << round << " ended with " << (WIFSIGNALED(status) ? "signal " : "exit ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        // Removes this round's file, since nothing else deletes it.
        unlink(cell.c_str());
    }
}
