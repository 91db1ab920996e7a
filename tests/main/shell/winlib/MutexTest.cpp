#include "winlib/LockGuard.h"
#include "winlib/Mutex.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Starts a thread that takes the lock and marks when it got it.
class Contender {
public:
    explicit Contender(IMyLock& lock)
        : thread_([this, &lock] {
              threadId_ = gettid();
              const CLockGuard guard(&lock);
              acquired_ = true;
          })
    {
    }
    ~Contender() { thread_.join(); }

    bool Acquired() const { return acquired_; }
    // Whether it waits for the lock now, as it does only once it tried and was kept out.
    bool Waits() const { return threadId_ && testing_support::AsleepInWait(getpid(), threadId_); }

private:
    std::atomic<pid_t> threadId_{0};
    std::atomic<bool> acquired_{false};
    std::thread thread_;
};

TEST(Mutex, IsRecursiveForItsOwnerAndKeepsOthersOutUntilFullyReleased)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    {
        Contender other(mutex);
        EXPECT_TRUE(testing_support::WaitUntil([&] { return other.Waits(); }));
        EXPECT_FALSE(other.Acquired());
        // A release that let it in would have woken it before returning.
        mutex.Unlock();
        EXPECT_TRUE(testing_support::WaitUntil([&] { return other.Waits(); }));
        EXPECT_FALSE(other.Acquired());
        mutex.Unlock();
    }
}

TEST(Mutex, GuardsNestAndRelease)
{
    Mutex mutex;
    {
        const CLockGuard outer(&mutex);
        const CLockGuard inner(&mutex);
    }
    Contender other(mutex);
    EXPECT_TRUE(testing_support::WaitUntil([&] { return other.Acquired(); }));
}

} // namespace
