// The right to change the program folder for an install: to set the start-up block, to make,
// undo or remove the staging folder. One process at a time has it, whether it installs or undoes an
// install that was cut short, and it has it before it reads the block or touches the staging
// folder, so that two installs started at once never both set the block, and none takes another's
// live staging folder for a leftover.
//
// It is a named mutex taken without waiting: of processes that try at once, the kernel lets one
// win. A hold ends with its holder, however that ends: the mutex looks whether its owner still
// runs (a waiter within about 50 ms, a take without waiting at once), so a killed install leaves it
// abandoned, which the next taker holds as any free one, and then mends what the install left.
#pragma once

#include "platform/Windows.h"

class CInstallLock {
public:
    enum class State {
        Held,   // this process has the right until this goes
        Busy,   // another process has it now
        Failed, // the mutex cannot be had (Error() tells why)
    };

    CInstallLock();
    ~CInstallLock();
    CInstallLock(const CInstallLock&) = delete;
    CInstallLock& operator=(const CInstallLock&) = delete;

    State GetState() const { return state_; }
    DWORD Error() const { return error_; }

private:
    HANDLE mutex_ = nullptr;
    State state_ = State::Failed;
    DWORD error_ = ERROR_SUCCESS;
};
