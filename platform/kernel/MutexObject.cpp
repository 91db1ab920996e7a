#include "MutexObject.h"

#include "Futex.h"

#include "platform/win/Errors.h"

#include <cerrno>
#include <csignal>
#include <linux/futex.h>
#include <unistd.h>

namespace platform {

namespace {

// The mutex's word as the kernel's robust futexes define it: the owner's thread id, with a bit for
// sleepers and one for an owner that died, which the kernel sets and wakes a sleeper for.
std::atomic<uint32_t>& LockWord(pthread_mutex_t& mutex)
{
    return *reinterpret_cast<std::atomic<uint32_t>*>(&mutex.__data.__lock);
}

// Sleeps while the mutex is owned, at most timeoutMs, until its owner releases it or dies. The C
// library's own sleep on a robust mutex ends the process when the kernel finds no page behind the
// word, as it does when another user of the machine cuts the cell's file in the instant before the
// sleep; this one returns then, and the next look at the cell finds it lost.
void SleepWhileOwned(pthread_mutex_t& mutex, DWORD timeoutMs)
{
    std::atomic<uint32_t>& word = LockWord(mutex);
    uint32_t seen = word.load();
    if (seen == 0 || (seen & FUTEX_OWNER_DIED) != 0)
        return;
    // the owner's release wakes a sleeper only where the word says one sleeps
    if ((seen & FUTEX_WAITERS) == 0 && !word.compare_exchange_strong(seen, seen | FUTEX_WAITERS))
        return;
    FutexWait(word, seen | FUTEX_WAITERS, timeoutMs);
}

} // namespace

IWaitable::Take MutexObject::Taken(int rc)
{
    // a cell lost during the take held no owner any more
    if (Damaged())
        return Take::Abandoned;
    SyncCell& cell = Cell();
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&cell.mutex);
        cell.depth = 1;
        cell.ownerThread = gettid();
        cell.abandoned = 0;
        return Take::Abandoned;
    }
    if (rc != 0)
        return Take::No;
    if (++cell.depth == 1) {
        cell.ownerThread = gettid();
        if (cell.abandoned != 0) {
            cell.abandoned = 0;
            return Take::Abandoned;
        }
    }
    return Take::Yes;
}

DWORD MutexObject::Wait(DWORD timeoutMs)
{
    if (Damaged())
        return WAIT_ABANDONED;
    pthread_mutex_t& mutex = Cell().mutex;
    const Deadline deadline(timeoutMs);
    bool slept = false;
    int rc;
    while ((rc = pthread_mutex_trylock(&mutex)) == EBUSY && !deadline.Passed()) {
        SleepWhileOwned(mutex, deadline.Remaining(kLookAtCellMs));
        slept = true;
        if (Damaged())
            return WAIT_ABANDONED;
    }
    // A take clears the sleepers' bit: others may still sleep, and this thread's release wakes them.
    if (slept && (rc == 0 || rc == EOWNERDEAD))
        LockWord(mutex).fetch_or(FUTEX_WAITERS);
    switch (Taken(rc)) {
    case Take::Yes: return WAIT_OBJECT_0;
    case Take::Abandoned: return WAIT_ABANDONED;
    case Take::No: break;
    }
    if (rc == EBUSY)
        return WAIT_TIMEOUT;
    SetLastError(ErrorFromErrno(rc));
    return WAIT_FAILED;
}

IWaitable::Take MutexObject::TryTake()
{
    return Damaged() ? Take::Abandoned : Taken(pthread_mutex_trylock(&Cell().mutex));
}

bool MutexObject::Untake()
{
    if (Damaged())
        return true; // nobody else shares it now
    SyncCell& cell = Cell();
    if (cell.ownerThread != gettid() || cell.depth == 0)
        return false;
    if (--cell.depth == 0)
        cell.ownerThread = 0;
    return pthread_mutex_unlock(&cell.mutex) == 0;
}

void MutexObject::GiveBack() { Untake(); }

bool MutexObject::Release()
{
    if (!Untake()) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    NotifyWaiters();
    return true;
}

bool MutexObject::LetGo(SyncCell& cell)
{
    const int rc = pthread_mutex_trylock(&cell.mutex);
    if (rc == EBUSY) {
        // owned by a live thread: of this process (its robust list leads here), or of another
        const pid_t owner = cell.ownerThread;
        return owner == 0 || tgkill(getpid(), owner, 0) != 0;
    }
    // the levels this thread holds now: a dead owner's are not handed on
    const uint32_t levels = rc == EOWNERDEAD ? 1 : cell.depth + 1;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&cell.mutex);
        cell.abandoned = 1;
    } else if (rc == 0 && cell.depth > 0) {
        cell.abandoned = 1; // this thread owned it
    } else if (rc != 0) {
        return true;
    }
    cell.depth = 0;
    cell.ownerThread = 0;
    // Waiters are not told through the machine's pulse: this may run as the process ends, after the
    // pulse's statics are gone, and a waiter sees an abandoned mutex as it sees one whose owner died.
    for (uint32_t level = 0; level < levels && pthread_mutex_unlock(&cell.mutex) == 0; ++level) {
    }
    return true;
}

} // namespace platform
