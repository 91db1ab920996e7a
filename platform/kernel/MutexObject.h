// A mutex handle: ownership is the lock of its block (CellLock.h), held by the owning thread, whose
// end its waiters notice; the block counts the owner's takes.
#pragma once

#include "SyncObject.h"

namespace platform {

class MutexObject : public SyncObject {
public:
    using SyncObject::SyncObject;

    DWORD Wait(DWORD timeoutMs) override;
    Take TryTake() override;
    void GiveBack() override;
    bool Release();

    // Called as the last handle of this process to the mutex closes: abandons it when the closing
    // thread, or a thread that ended, owns it.
    static void LetGo(SyncCell& cell);

private:
    // How long a waiter sleeps before it looks whether the owner still runs: an owner that ends
    // holding the mutex wakes no one.
    static constexpr DWORD kLookAtOwnerMs = 50;

    // One take without waiting, kept in the cell's owner and depth; busy tells a mutex that another
    // thread owns. With lookAtOwner, a mutex whose owner ended is taken as abandoned.
    Take TakeOnce(bool& busy, bool lookAtOwner);
    // Undoes one take by the calling thread; false when it does not own the mutex.
    bool Untake();
};

} // namespace platform
