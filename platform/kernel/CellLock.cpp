#include "CellLock.h"

#include "Futex.h"
#include "ProcessRecord.h"

#include "platform/win/Errors.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

constexpr uint32_t kSleepers = 0x80000000u;
// Thread ids stay below 2^22. The bit between is never set here; earlier versions had the host set it
// as an owner ended, clearing the owner's id, which leaves such a lock free.
constexpr uint32_t kOwner = 0x3fffffffu;

uint32_t StampedThread(uint64_t stamp) { return static_cast<uint32_t>(stamp); }
uint32_t StampedStart(uint64_t stamp) { return static_cast<uint32_t>(stamp >> 32); }

// The calling thread as cells name it: its id, and its stamp once its start time could be read
// (0 until then: its takes go unstamped).
struct Self {
    uint32_t thread = static_cast<uint32_t>(gettid());
    uint64_t stamp = 0;
};

thread_local Self t_self;

// A forked child's one thread is another thread, which holds none of its parent's locks.
void ForgetParentsThread() { t_self = Self(); }

Self& Thread()
{
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetParentsThread);
    (void)registered;
    return t_self;
}

const Self& Me()
{
    Self& self = Thread();
    if (self.stamp == 0)
        if (const std::optional<HostTask> task = HostTaskOf(static_cast<pid_t>(self.thread)))
            self.stamp = static_cast<uint64_t>(static_cast<uint32_t>(task->startTime)) << 32 | self.thread;
    return self;
}

// Whether the owner that the word names has ended, judged by the stamp where the stamp is its own.
bool Ended(uint32_t owner, uint64_t stamp)
{
    const auto id = static_cast<pid_t>(owner);
    if (kill(id, 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<HostTask> task = HostTaskOf(id);
    if (!task)
        return false; // hidden from this process, or not readable now
    // a thread of the id that ended is the owner, whose id no other thread has meanwhile
    return task->ended || (StampedThread(stamp) == owner && StampedStart(stamp) != static_cast<uint32_t>(task->startTime));
}

} // namespace

bool CellLocksUsable()
{
    static std::atomic<bool> usable {false};
    if (usable.load(std::memory_order_relaxed))
        return true;
    // /proc names the calling thread so as /proc's own namespace numbers it
    char link[64] {};
    const ssize_t length = readlink("/proc/thread-self", link, sizeof(link) - 1);
    if (length > 0 && link == std::to_string(getpid()) + "/task/" + std::to_string(gettid())) {
        usable.store(true, std::memory_order_relaxed);
        return true;
    }
    static std::once_flag told;
    std::call_once(told, [] {
        std::fputs("Mutexes are refused: the host's /proc does not show this process's threads by their ids "
                   "(no /proc, or one of another process-id namespace)\n",
                   stderr);
    });
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
}

CellTake TryTakeCellLock(CellLock& lock, bool lookAtOwner)
{
    const Self& self = Me();
    uint32_t ended = 0; // an owner found ended, whose lock this thread takes over
    uint32_t seen = lock.word.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t owner = seen & kOwner;
        if (owner != 0 && owner != ended) {
            if (!lookAtOwner || owner == self.thread || !Ended(owner, lock.stamp.load(std::memory_order_acquire)))
                return CellTake::Busy;
            ended = owner;
            lookAtOwner = false;
        }
        if (lock.word.compare_exchange_weak(seen, self.thread | (seen & kSleepers), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            if (self.stamp != 0)
                lock.stamp.store(self.stamp, std::memory_order_release);
            return owner != 0 ? CellTake::OwnerEnded : CellTake::Taken;
        }
    }
}

void ReleaseCellLock(CellLock& lock)
{
    lock.stamp.store(0, std::memory_order_relaxed);
    if ((lock.word.exchange(0, std::memory_order_release) & kSleepers) != 0)
        FutexWakeAll(lock.word);
}

bool HoldsCellLock(const CellLock& lock) { return (lock.word.load(std::memory_order_relaxed) & kOwner) == Thread().thread; }

bool SleepWhileHeld(CellLock& lock, DWORD timeoutMs)
{
    std::atomic<uint32_t>& word = lock.word;
    uint32_t seen = word.load();
    if ((seen & kOwner) == 0)
        return false;
    // the owner's release wakes a sleeper only where the word says one sleeps
    if ((seen & kSleepers) == 0 && !word.compare_exchange_strong(seen, seen | kSleepers))
        return false;
    // The host refuses the sleep where it finds no page behind the word, as when another user of the
    // machine cut the cell's file in the instant before: the sleep returns, and the caller's next
    // look at the cell finds it lost.
    FutexWait(word, seen | kSleepers, timeoutMs);
    return word.load() == (seen | kSleepers);
}

} // namespace platform
