#include "CellLock.h"

#include "Futex.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Where the kernel finds a held lock's word from its link: the offset the C library gives every
// thread's list, as its own robust mutexes keep the two in a pthread_mutex_t.
constexpr long kWordFromLink =
    static_cast<long>(offsetof(pthread_mutex_t, __data.__lock)) - static_cast<long>(offsetof(pthread_mutex_t, __data.__list.__next));

robust_list* LinkOf(pthread_mutex_t& lock) { return reinterpret_cast<robust_list*>(&lock.__data.__list.__next); }

// Locks one thread holds at once whose owner's end the kernel marks; a thread that holds more has
// its further ones unmarked.
constexpr size_t kMarkedLocks = 64;

// What the calling thread holds, kept in its own memory: the kernel's list is written from it. It
// has nothing to destroy, since a mutex may be let go of while the process ends.
struct HeldLocks {
    uint32_t thread = static_cast<uint32_t>(gettid());
    robust_list_head* head = nullptr; // the thread's list as the kernel walks it when the thread ends
    std::array<pthread_mutex_t*, kMarkedLocks> locks {};
    size_t count = 0;

    HeldLocks()
    {
        size_t length = 0;
        if (syscall(SYS_get_robust_list, 0, &head, &length) != 0 || !head || head->futex_offset != kWordFromLink)
            head = nullptr; // the kernel could not find the words: an owner's end goes unmarked
    }

    void Pending(robust_list* link)
    {
        if (head)
            head->list_op_pending = link;
    }

    void Relink()
    {
        if (!head)
            return;
        robust_list* next = &head->list;
        for (size_t i = 0; i < count; ++i) {
            LinkOf(*locks[i])->next = next;
            next = LinkOf(*locks[i]);
        }
        head->list.next = next;
    }

    void Add(pthread_mutex_t* lock)
    {
        if (count < locks.size())
            locks[count++] = lock;
        Relink();
    }

    void Remove(pthread_mutex_t* lock)
    {
        count = static_cast<size_t>(std::remove(locks.begin(), locks.begin() + count, lock) - locks.begin());
        Relink();
    }
};

thread_local HeldLocks t_held;

// A forked child's one thread is another thread, which holds none of its parent's locks.
void ForgetParentsLocks()
{
    t_held.thread = static_cast<uint32_t>(gettid());
    t_held.count = 0;
}

HeldLocks& Held()
{
    static const int registered = pthread_atfork(nullptr, nullptr, ForgetParentsLocks);
    (void)registered;
    return t_held;
}

} // namespace

std::atomic<uint32_t>& LockWord(pthread_mutex_t& lock)
{
    return *reinterpret_cast<std::atomic<uint32_t>*>(&lock.__data.__lock);
}

CellTake TryTakeCellLock(pthread_mutex_t& lock)
{
    HeldLocks& held = Held();
    std::atomic<uint32_t>& word = LockWord(lock);
    // The kernel marks the word of a lock being taken as well, should the thread end meanwhile.
    held.Pending(LinkOf(lock));
    CellTake took = CellTake::Busy;
    uint32_t seen = word.load();
    while ((seen & FUTEX_TID_MASK) == 0) {
        if (word.compare_exchange_weak(seen, held.thread | (seen & FUTEX_WAITERS))) {
            took = (seen & FUTEX_OWNER_DIED) != 0 ? CellTake::OwnerDied : CellTake::Taken;
            held.Add(&lock);
            break;
        }
    }
    held.Pending(nullptr);
    return took;
}

void ReleaseCellLock(pthread_mutex_t& lock)
{
    HeldLocks& held = Held();
    held.Pending(LinkOf(lock));
    held.Remove(&lock);
    std::atomic<uint32_t>& word = LockWord(lock);
    if ((word.exchange(0) & FUTEX_WAITERS) != 0)
        FutexWakeAll(word);
    held.Pending(nullptr);
}

bool HoldsCellLock(pthread_mutex_t& lock) { return (LockWord(lock).load() & FUTEX_TID_MASK) == Held().thread; }

} // namespace platform
