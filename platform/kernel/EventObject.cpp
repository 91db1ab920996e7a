#include "EventObject.h"

#include "Futex.h"

namespace platform {

DWORD EventObject::Wait(DWORD timeoutMs)
{
    SyncCell& cell = Cell();
    const Deadline deadline(timeoutMs);
    for (;;) {
        if (Damaged())
            return WAIT_ABANDONED;
        const uint32_t seen = cell.sequence.load();
        const Take take = TryTake();
        if (take != Take::No)
            return take == Take::Yes ? WAIT_OBJECT_0 : WAIT_ABANDONED;
        if (deadline.Passed())
            return WAIT_TIMEOUT;
        FutexWait(cell.sequence, seen, deadline.Remaining(kLookAtCellMs));
    }
}

IWaitable::Take EventObject::TryTake()
{
    if (Damaged())
        return Take::Abandoned;
    SyncCell& cell = Cell();
    if (cell.manualReset)
        return cell.signaled.load() ? Take::Yes : Take::No;
    uint32_t signaled = 1;
    return cell.signaled.compare_exchange_strong(signaled, 0) ? Take::Yes : Take::No;
}

void EventObject::GiveBack()
{
    if (!Damaged() && !Cell().manualReset)
        Signal();
}

void EventObject::Signal()
{
    SyncCell& cell = Cell();
    cell.signaled.store(1);
    cell.sequence.fetch_add(1);
    FutexWakeAll(cell.sequence);
}

bool EventObject::Set()
{
    if (Damaged())
        return false;
    Signal();
    NotifyWaiters();
    return true;
}

bool EventObject::Reset()
{
    if (Damaged())
        return false;
    Cell().signaled.store(0);
    return true;
}

} // namespace platform
