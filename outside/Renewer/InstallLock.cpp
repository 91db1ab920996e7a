/*
 * Takes the named install mutex without waiting and records whether this process now holds it. An
 * abandoned mutex counts as held.
 */
#include "InstallLock.h"

namespace {

const wchar_t kMutexName[] = L"Global\\ORVANE Renewer installs";

} // namespace

CInstallLock::CInstallLock()
{
    mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!mutex_) {
        error_ = GetLastError();
        return;
    }
    switch (WaitForSingleObject(mutex_, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: state_ = State::Held; break;
    case WAIT_TIMEOUT: state_ = State::Busy; break;
    default: error_ = GetLastError(); break;
    }
}

CInstallLock::~CInstallLock()
{
    if (!mutex_)
        return;
    // Only a held mutex is released; a busy or failed one is just closed.
    if (state_ == State::Held)
        ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}
