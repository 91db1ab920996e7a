#include "MutexObject.h"

#include "CellLock.h"
#include "Futex.h"

#include "platform/win/Errors.h"

#include <unistd.h>

namespace platform {

IWaitable::Take MutexObject::TakeOnce(bool& busy, bool lookAtOwner)
{
    busy = false;
    SyncCell& cell = Cell();
    if (HoldsCellLock(cell.lock) && cell.depth > 0) {
        ++cell.depth;
        return Take::Yes;
    }
    const CellTake took = TryTakeCellLock(cell.lock, lookAtOwner);
    // a cell lost during the take held no owner any more
    if (Damaged())
        return Take::Abandoned;
    if (took == CellTake::Busy) {
        busy = true;
        return Take::No;
    }
    cell.depth = 1;
    cell.ownerThread = gettid();
    if (took == CellTake::OwnerEnded || cell.abandoned != 0) {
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
    bool lookAtOwner = false;
    for (;;) {
        bool busy = false;
        const Take take = TakeOnce(busy, lookAtOwner);
        if (!busy)
            return take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED;
        if (deadline.Passed()) {
            if (lookAtOwner)
                return WAIT_TIMEOUT;
            lookAtOwner = true; // a wait that ends finds an owner that ended, as one that runs on does
            continue;
        }
        lookAtOwner = SleepWhileHeld(Cell().lock, deadline.Remaining(kLookAtOwnerMs));
        if (Damaged())
            return WAIT_ABANDONED;
    }
}

IWaitable::Take MutexObject::TryTake()
{
    bool busy = false;
    return Damaged() ? Take::Abandoned : TakeOnce(busy, true);
}

bool MutexObject::Untake()
{
    if (Damaged())
        return true; // nobody else shares it now
    SyncCell& cell = Cell();
    if (!HoldsCellLock(cell.lock) || cell.depth == 0)
        return false;
    if (--cell.depth == 0) {
        cell.ownerThread = 0;
        ReleaseCellLock(cell.lock);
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

void MutexObject::LetGo(SyncCell& cell)
{
    CellLock& lock = cell.lock;
    if (HoldsCellLock(lock)) {
        cell.abandoned = cell.depth > 0 ? 1 : cell.abandoned; // this thread owned it
    } else {
        switch (TryTakeCellLock(lock, true)) {
        case CellTake::Busy: return; // a live thread owns it: its end is its waiters' to notice
        case CellTake::OwnerEnded: cell.abandoned = 1; break;
        case CellTake::Taken: break;
        }
    }
    cell.depth = 0;
    cell.ownerThread = 0;
    // Waiters are not told through the machine's pulse: this may run as the process ends, after the
    // pulse's statics are gone, and a waiter sees an abandoned mutex as it sees one whose owner died.
    ReleaseCellLock(lock);
}

} // namespace platform
