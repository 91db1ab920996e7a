#include "MutexObject.h"

#include "CellLock.h"
#include "Futex.h"

#include "platform/win/Errors.h"

#include <csignal>
#include <linux/futex.h>
#include <unistd.h>

namespace platform {

namespace {

// Sleeps while the mutex is owned, at most timeoutMs, until its owner releases it or dies. The kernel
// refuses the sleep where it finds no page behind the word, as when another user of the machine cut
// the cell's file in the instant before; the sleep returns then, and the next look at the cell finds
// it lost.
void SleepWhileOwned(pthread_mutex_t& lock, DWORD timeoutMs)
{
    std::atomic<uint32_t>& word = LockWord(lock);
    uint32_t seen = word.load();
    if ((seen & FUTEX_TID_MASK) == 0)
        return;
    // the owner's release wakes a sleeper only where the word says one sleeps
    if ((seen & FUTEX_WAITERS) == 0 && !word.compare_exchange_strong(seen, seen | FUTEX_WAITERS))
        return;
    FutexWait(word, seen | FUTEX_WAITERS, timeoutMs);
}

} // namespace

IWaitable::Take MutexObject::TakeOnce(bool& busy)
{
    busy = false;
    SyncCell& cell = Cell();
    if (HoldsCellLock(cell.mutex) && cell.depth > 0) {
        ++cell.depth;
        return Take::Yes;
    }
    const CellTake took = TryTakeCellLock(cell.mutex);
    // a cell lost during the take held no owner any more
    if (Damaged())
        return Take::Abandoned;
    if (took == CellTake::Busy) {
        busy = true;
        return Take::No;
    }
    cell.depth = 1;
    cell.ownerThread = gettid();
    if (took == CellTake::OwnerDied || cell.abandoned != 0) {
        cell.abandoned = 0;
        return Take::Abandoned;
    }
    return Take::Yes;
}

DWORD MutexObject::Wait(DWORD timeoutMs)
{
    if (Damaged())
        return WAIT_ABANDONED;
    const Deadline deadline(timeoutMs);
    for (;;) {
        bool busy = false;
        const Take take = TakeOnce(busy);
        if (!busy)
            return take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED;
        if (deadline.Passed())
            return WAIT_TIMEOUT;
        SleepWhileOwned(Cell().mutex, deadline.Remaining(kLookAtCellMs));
        if (Damaged())
            return WAIT_ABANDONED;
    }
}

IWaitable::Take MutexObject::TryTake()
{
    bool busy = false;
    return Damaged() ? Take::Abandoned : TakeOnce(busy);
}

bool MutexObject::Untake()
{
    if (Damaged())
        return true; // nobody else shares it now
    SyncCell& cell = Cell();
    if (cell.ownerThread != gettid() || cell.depth == 0)
        return false;
    if (--cell.depth == 0) {
        cell.ownerThread = 0;
        ReleaseCellLock(cell.mutex);
    }
    return true;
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
    pthread_mutex_t& lock = cell.mutex;
    if (HoldsCellLock(lock)) {
        cell.abandoned = cell.depth > 0 ? 1 : cell.abandoned; // this thread owned it
    } else {
        switch (TryTakeCellLock(lock)) {
        case CellTake::Busy: {
            // owned by a live thread: of this process (its list of held locks leads here), or of another
            const pid_t owner = cell.ownerThread;
            return owner == 0 || tgkill(getpid(), owner, 0) != 0;
        }
        case CellTake::OwnerDied: cell.abandoned = 1; break;
        case CellTake::Taken: break;
        }
    }
    cell.depth = 0;
    cell.ownerThread = 0;
    // Waiters are not told through the machine's pulse: this may run as the process ends, after the
    // pulse's statics are gone, and a waiter sees an abandoned mutex as it sees one whose owner died.
    ReleaseCellLock(lock);
    return true;
}

} // namespace platform
