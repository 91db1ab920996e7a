#include "CellLock.h"

#include "Futex.h"
#include "ProcessRecord.h"
#include "ThreadView.h"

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
// Set with no owner's id on a lock whose owner ended: by a waiter that found the owner ended, and by
// the host on earlier versions' locks. Whoever takes such a lock takes it abandoned.
constexpr uint32_t kOwnerEnded = 0x40000000u;
// Thread ids stay below 2^22.
constexpr uint32_t kOwner = 0x3fffffffu;

uint32_t StampedThread(uint64_t stamp) { return static_cast<uint32_t>(stamp); }
uint32_t StampedStart(uint64_t stamp) { return static_cast<uint32_t>(stamp >> 32); }

// The calling thread as cells name it: its id, and its stamp once its start time could be read
// (0 until then: it takes nothing, since it could not tell its own hold from a dead namesake's).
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

// /proc names the calling thread so as /proc's own namespace numbers it. Checked once per process:
// a forked child may see another namespace than its parent checked.
bool ProcShowsOwnThreads()
{
    static std::atomic<pid_t> shownTo {0};
    const pid_t process = getpid();
    if (shownTo.load(std::memory_order_relaxed) == process)
        return true;
    char link[64] {};
    const ssize_t length = readlink("/proc/thread-self", link, sizeof(link) - 1);
    if (length > 0 && link == std::to_string(process) + "/task/" + std::to_string(gettid())) {
        shownTo.store(process, std::memory_order_relaxed);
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

} // namespace

bool CellLocksUsable()
{
    if (!ProcShowsOwnThreads() || !SharesMachinesThreadView())
        return false;
    if (Me().stamp != 0)
        return true;
    SetLastErrorFromErrno();
    return false;
}

CellTake TryTakeCellLock(CellLock& lock, bool lookAtOwner)
{
    const Self& self = Me();
    if (self.stamp == 0)
        return CellTake::Busy;
    uint32_t seen = lock.word.load(std::memory_order_relaxed);
    for (;;) {
        if (const uint32_t owner = seen & kOwner) {
            const uint64_t stamp = lock.stamp.load(std::memory_order_acquire);
            // A word of the caller's id whose stamp is not the caller's is a namesake's that ended
            // before the caller got its id.
            if (owner == self.thread ? stamp == self.stamp : !lookAtOwner || !Ended(owner, stamp))
                return CellTake::Busy;
            // The owner's id gives way to the mark first, so that of all who found it ended, the caller
            // of that id included, one takes the lock.
            if (!lock.word.compare_exchange_weak(seen, kOwnerEnded | (seen & kSleepers), std::memory_order_relaxed))
                continue;
            seen = kOwnerEnded | (seen & kSleepers);
        }
        if (lock.word.compare_exchange_weak(seen, self.thread | (seen & kSleepers), std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            lock.stamp.store(self.stamp, std::memory_order_release);
            return (seen & kOwnerEnded) != 0 ? CellTake::OwnerEnded : CellTake::Taken;
        }
    }
}

void ReleaseCellLock(CellLock& lock)
{
    lock.stamp.store(0, std::memory_order_relaxed);
    if ((lock.word.exchange(0, std::memory_order_release) & kSleepers) != 0)
        FutexWakeAll(lock.word);
}

bool HoldsCellLock(const CellLock& lock)
{
    const Self& self = Thread();
    return self.stamp != 0 && (lock.word.load(std::memory_order_relaxed) & kOwner) == self.thread &&
           lock.stamp.load(std::memory_order_relaxed) == self.stamp;
}

bool SleepWhileHeld(CellLock& lock, DWORD timeoutMs)
{
    std::atomic<uint32_t>& word = lock.word;
    uint32_t seen = word.load();
    if ((seen & kOwner) == 0) {
        // a thread that takes nothing (see Self) waits its step rather than spin
        if (Thread().stamp == 0)
            FutexWait(word, seen, timeoutMs);
        return false;
    }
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
