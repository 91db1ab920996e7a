/*
 * Tests that named mutexes and events of the layer work between processes: a killed owner leaves
 * its mutex abandoned (also beside a host robust pthread mutex), a reused thread id gives no
 * ownership back, a holder in another pid namespace is never taken for ended, a named mutex lives
 * while a process holds it, and events wake waiters elsewhere. Other processes are helpers started
 * through `HelperCommand` and read line by line through `PipedChild`, forked children reporting
 * through pipes, or lambdas run by `InOwnPidNamespace` with a `check` callback. Each test waits
 * for the other side's report that it holds or waits before acting, so kills and sets never race
 * the setup.
 */
#include "KernelTestSupport.h"
#include "ProcessRecord.h"

#include "support/OwnPidNamespace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using kernel_test::HelperCommand;
using kernel_test::PipedChild;

TEST(KernelCrossProcess, AMutexWhoseOwnerProcessIsKilledIsAbandoned)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Killed Owner");
    ASSERT_NE(nullptr, mutex);
    PipedChild child;
    kernel_test::Start(child, HelperCommand(L"hold-mutex \"Global\\KernelTest Killed Owner\""));
    ASSERT_TRUE(child.started);
    ASSERT_EQ("owned", child.ReadLine());
    // The helper reported "owned", so a short wait must time out; this proves the child holds the
    // mutex before it is killed.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mutex, 50));

    ASSERT_TRUE(TerminateProcess(child.info.hProcess, 9));
    // An abandoned wait still grants ownership to this thread, which is why the `ReleaseMutex`
    // below must succeed.
    EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(mutex, 10000));
    EXPECT_TRUE(ReleaseMutex(mutex));
    // `Finish` gives the child's exit code, the 9 passed to `TerminateProcess`.
    EXPECT_EQ(9u, child.Finish());
    CloseHandle(mutex);
}

// The layer's mutexes leave the host's robust mutexes to the host: a process killed while one of its
// threads holds both kinds hands each to its next taker as its owner's end.
TEST(KernelCrossProcess, AKilledOwnerOfANamedAndAHostRobustMutexAbandonsBoth)
{
    // A shared anonymous mapping survives `fork`, so parent and child lock the same
    // `pthread_mutex_t`.
    void* memory = mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, memory);
    auto* robust = static_cast<pthread_mutex_t*>(memory);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    ASSERT_EQ(0, pthread_mutex_init(robust, &attributes));
    pthread_mutexattr_destroy(&attributes);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Beside A Robust Mutex");
    ASSERT_NE(nullptr, mutex);
    int holding[2];
    ASSERT_EQ(0, pipe(holding));

    const pid_t child = fork();
    if (child == 0) {
        // The `&&` chain stops at the first failure, so the child reports "y" only when it ends up
        // holding both the robust mutex and the named one.
        const bool held = pthread_mutex_lock(robust) == 0 && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 &&
                          ReleaseMutex(mutex) && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0;
        (void)!write(holding[1], held ? "y" : "n", 1);
        // The child never unlocks or exits by itself; only the SIGKILL below ends it, so both
        // locks are dropped by its death alone.
        for (;;)
            pause();
    }
    ASSERT_LT(0, child);
    char held = 0;
    EXPECT_EQ(1, read(holding[0], &held, 1));
    EXPECT_EQ('y', held);
    close(holding[0]);
    close(holding[1]);
    ASSERT_EQ(0, kill(child, SIGKILL));
    int status = 0;
    // Reaping the child before locking makes sure its death is complete when ownership is judged.
    ASSERT_EQ(child, waitpid(child, &status, 0));

    timespec deadline {};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    // `pthread_mutex_timedlock` takes an absolute `CLOCK_REALTIME` deadline, set 10 s ahead.
    // `EOWNERDEAD` hands the lock to this thread, but it must be marked consistent before
    // unlocking, or the mutex becomes unrecoverable.
    ASSERT_EQ(EOWNERDEAD, pthread_mutex_timedlock(robust, &deadline));
    EXPECT_EQ(0, pthread_mutex_consistent(robust));
    EXPECT_EQ(0, pthread_mutex_unlock(robust));
    EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(mutex, 10000));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
    pthread_mutex_destroy(robust);
    munmap(memory, sizeof(pthread_mutex_t));
}

// Sleeps until the host's clock, in the ticks since its start that thread start times count, is past
// the tick.
void SleepPastTick(uint64_t tick)
{
    // Clock ticks per second, e.g. 100.
    const auto perSecond = static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
    const uint64_t next = tick + 1;
    const timespec at {static_cast<time_t>(next / perSecond),
                       static_cast<long>(next % perSecond * 1000000000 / perSecond)};
    // The absolute `CLOCK_BOOTTIME` sleep is simply restarted when a signal cuts it short, until
    // the deadline is reached.
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// A thread that got the id of an owner that ended is not that owner: it takes the mutex as abandoned,
// never as its own again, and no other waiter holds the mutex with it.
TEST(KernelMutexOwner, AThreadWithAnEndedOwnersIdTakesItsMutexAbandonedAndAlone)
{
    // A pid namespace of its own lets the test ask for the ended thread's id to be handed out
    // again.
    testing_support::InOwnPidNamespace([](const testing_support::ChildCheck& check) {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Namesake");
        pid_t ended = 0;
        uint64_t started = 0;
        std::thread([&] {
            ended = gettid();
            started = platform::HostTaskOf(ended).value_or(platform::HostTask {}).startTime;
            // The thread takes the mutex without waiting and ends still holding it; `ended` is
            // cleared if it could not take it, which fails the check below.
            if (WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0)
                ended = 0;
        }).join();
        check(mutex && ended != 0 && started != 0, "a thread takes the mutex and ends");
        // a thread started within its namesake's tick could not be told from it
        SleepPastTick(started);
        pid_t namesake = 0;
        DWORD took = WAIT_FAILED, other = WAIT_FAILED;
        // a hand-out that the host's freeing of the id still overtook is made again
        for (int tries = 0; namesake != ended && tries < 100; ++tries) {
            check(testing_support::HandOutNext(ended), "the namespace hands the id out again");
            std::thread([&] {
                namesake = gettid();
                // A thread that got some other id does nothing, and the loop forks off another
                // hand-out.
                if (namesake != ended)
                    return;
                took = WaitForSingleObject(mutex, 0);
                // A second thread of the same process waits 200 ms; while the namesake holds the
                // abandoned mutex this must time out.
                std::thread([&] { other = WaitForSingleObject(mutex, 200); }).join();
                ReleaseMutex(mutex);
            }).join();
        }
        check(namesake == ended, "the next thread has the ended owner's id");
        check(took == WAIT_ABANDONED, "it takes the mutex as abandoned");
        check(other == WAIT_TIMEOUT, "no other waiter holds it meanwhile");
    });
}

// Processes that see the host's threads in other process-id namespaces cannot judge each other's
// owners: a mutex held in one is never taken in the other for its owner's end.
TEST(KernelMutexOwner, AHolderInAnotherPidNamespaceIsNeverTakenForEnded)
{
    int held[2], done[2];
    ASSERT_EQ(0, pipe(held));
    ASSERT_EQ(0, pipe(done));
    DWORD waited = WAIT_FAILED, error = ERROR_SUCCESS;
    // This thread stays in the test's own namespace and only tries the mutex once the holder has
    // reported holding it.
    std::thread outside([&] {
        char byte = 0;
        if (read(held[0], &byte, 1) == 1) {
            const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\KernelTest Other Namespace");
            error = GetLastError();
            // The holder is alive and holding throughout this 200 ms wait; a create refused with
            // `ERROR_NOT_SUPPORTED` is also accepted below.
            waited = mutex ? WaitForSingleObject(mutex, 200) : WAIT_FAILED;
            CloseHandle(mutex);
        }
        (void)!write(done[1], "x", 1);
    });
    // `ran` is false when no own pid namespace could be made, in which case the result is not
    // judged.
    const bool ran = testing_support::InOwnPidNamespace([&](const testing_support::ChildCheck& check) {
        const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest Other Namespace");
        check(mutex != nullptr, "the holder makes and takes the mutex");
        (void)!write(held[1], "x", 1);
        char byte = 0;
        (void)!read(done[0], &byte, 1);
    });
    // Closing the write end makes the outside thread's read return 0 if the holder never wrote, so
    // the join below cannot hang.
    close(held[1]);
    outside.join();
    for (const int fd : {held[0], done[0], done[1]})
        close(fd);
    if (!ran)
        return;
    EXPECT_TRUE(waited == WAIT_TIMEOUT || (waited == WAIT_FAILED && error == ERROR_NOT_SUPPORTED))
        << "waited " << waited << ", error " << error;
}

// A sandbox that used the machine's mutexes first binds nobody once it has ended.
TEST(KernelMutexOwner, AnEndedFirstUserInAnotherPidNamespaceLeavesTheMachineItsMutexes)
{
    const bool ran = testing_support::InOwnPidNamespace([](const testing_support::ChildCheck& check) {
        const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest First User");
        check(mutex != nullptr && ReleaseMutex(mutex) && CloseHandle(mutex), "the sandbox takes a mutex");
    });
    if (!ran)
        return;
    // The host, in its own namespace, must be able to create and take the mutex the ended sandbox
    // used.
    const HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest First User");
    ASSERT_NE(nullptr, mutex) << "error " << GetLastError();
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelCrossProcess, ANamedMutexLivesWhileAnyProcessHoldsIt)
{
    PipedChild child;
    kernel_test::Start(child, HelperCommand(L"hold-mutex \"Global\\KernelTest Held\""));
    ASSERT_EQ("owned", child.ReadLine());
    // The helper still holds the mutex, so this opens the existing object: initial ownership is
    // not granted and a zero wait times out.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest Held");
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(mutex, 0));
    CloseHandle(mutex);

    TerminateProcess(child.info.hProcess, 1);
    child.Finish();
    // With its only holder dead and the last handle here closed, the name is gone, so opening
    // fails and the next create is fresh.
    EXPECT_EQ(nullptr, OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\KernelTest Held"));
    mutex = CreateMutexW(nullptr, TRUE, L"Global\\KernelTest Held");
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelCrossProcess, AnEventSetInOneProcessWakesAWaiterInAnother)
{
    // An auto-reset event: one satisfied wait clears it again.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"Global\\KernelTest Ping");
    ASSERT_NE(nullptr, event);

    const kernel_test::Outcome setter = kernel_test::RunToEnd(HelperCommand(L"set-event \"Global\\KernelTest Ping\""));
    ASSERT_TRUE(setter.started);
    EXPECT_EQ(0u, setter.exitCode);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 10000));
    // The wait above consumed the setter's signal.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0));

    PipedChild waiter;
    kernel_test::Start(waiter, HelperCommand(L"wait-event \"Global\\KernelTest Ping\" 20000"));
    // The helper prints "waiting" first, so the set below happens while it waits.
    ASSERT_EQ("waiting", waiter.ReadLine());
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(0u, waiter.Finish());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 0)); // the other process took the signal

    const kernel_test::Outcome timedOut = kernel_test::RunToEnd(HelperCommand(L"wait-event \"Global\\KernelTest Ping\" 100"));
    // A helper whose 100 ms wait times out exits with 1.
    EXPECT_EQ(1u, timedOut.exitCode);
    CloseHandle(event);
}

TEST(KernelCrossProcess, WaitForAnyWakesOnAnEventOfAnotherProcess)
{
    // Manual-reset events; index 1 of the wait result is the second event, the one the helper
    // sets.
    HANDLE events[] = {CreateEventW(nullptr, TRUE, FALSE, L"Global\\KernelTest Any 1"),
                       CreateEventW(nullptr, TRUE, FALSE, L"Global\\KernelTest Any 2")};
    PipedChild setter;
    kernel_test::Start(setter, HelperCommand(L"set-event \"Global\\KernelTest Any 2\""));
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, events, FALSE, 10000));
    EXPECT_EQ(0u, setter.Finish());
    CloseHandle(events[0]);
    CloseHandle(events[1]);
}

} // namespace
