// A mutex handle: ownership is the lock of its block (CellLock.h), held by the owning thread, so that
// the host marks it when the owner ends; the block counts the owner's takes.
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
    // thread, or a thread that ended, owns it. False when a live thread of this process owns it, so
    // that its block must stay mapped.
    static bool LetGo(SyncCell& cell);

private:
    // One take without waiting, kept in the cell's owner and depth; busy tells a mutex that another
    // thread owns.
    Take TakeOnce(bool& busy);
    // Undoes one take by the calling thread; false when it does not own the mutex.
    bool Untake();
};

} // namespace platform
