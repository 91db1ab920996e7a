/*
 * Implements the Win32 mutex and event calls on SyncBlock. Each create or open call gets a block,
 * by name through run/ or unnamed, and wraps it in a MutexObject or EventObject whose handle is
 * returned. Later calls find the object again by handle and check its kind before acting.
 * WaitForMultipleObjects keeps every handle's object alive for the whole wait. It gives a single
 * handle to that object's own Wait; with more than one, it tries each object's TryTake in rounds
 * and sleeps on the machine's pulse word between rounds.
 */
#include "platform/win/Sync.h"

#include "CellLock.h"
#include "EventObject.h"
#include "Futex.h"
#include "MutexObject.h"
#include "Pulse.h"

#include "platform/win/Errors.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The handle of a new or existing object, with the last error telling which.
template <class Object>
HANDLE Created(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, platform::SyncSetup setup)
{
    const bool named = name && *name;
    // Only a named object takes its security from the attributes, since only a name lets another
    // process open it; an unnamed block keeps whatever security the setup already carries.
    if (named)
        setup.security = platform::SecurityOfNewObject(attributes, platform::FullAccess(setup.kind));
    bool existed = false;
    platform::SyncBlock* block = platform::SyncBlock::Create(name, setup, existed);
    if (!block)
        return nullptr;
    // This is set on success too, because callers read GetLastError after a successful create to
    // learn whether the name was taken. For a block that existed, the setup's owner and state are
    // not applied.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    // The handle's inherit flag comes from the attributes; null attributes mean not inheritable.
    return platform::HandleOf(new Object(block, attributes && attributes->bInheritHandle));
}

template <class Object>
HANDLE Opened(LPCWSTR name, platform::SyncKind kind, DWORD access, BOOL inheritHandle)
{
    platform::SyncBlock* block = platform::SyncBlock::Open(name, kind, access);
    // Kind and access are checked inside SyncBlock::Open; the inherit flag belongs to this new
    // handle only.
    return block ? platform::HandleOf(new Object(block, inheritHandle != FALSE)) : nullptr;
}

template <class Object>
std::shared_ptr<Object> ObjectOfKind(HANDLE handle)
{
    // A handle of the other kind, or none at all, fails the cast: a mutex handle passed to
    // SetEvent gets ERROR_INVALID_HANDLE.
    auto object = std::dynamic_pointer_cast<Object>(platform::HoldObject(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Whether a change of an event's state took; an event whose cell is damaged is gone.
bool Changed(bool changed)
{
    if (!changed)
        SetLastError(ERROR_INVALID_HANDLE);
    return changed;
}

// A time-out slice for waits on several objects: a mutex whose owner dies and a process this one
// did not start end without a word, so such waits look again at least this often.
constexpr DWORD kLookAgainMs = 50;

} // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name)
{
    // Mutexes rest on the cell lock, so when CellLocksUsable says no, the call fails before any
    // block is made; events skip this check.
    if (!platform::CellLocksUsable())
        return nullptr;
    return Created<platform::MutexObject>(attributes, name,
                                          {platform::SyncKind::Mutex, initialOwner != FALSE, false, false, {}});
}

HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    if (!platform::CellLocksUsable())
        return nullptr;
    return Opened<platform::MutexObject>(name, platform::SyncKind::Mutex, desiredAccess, inheritHandle);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    const auto object = ObjectOfKind<platform::MutexObject>(mutex);
    return object && object->Release() ? TRUE : FALSE;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    return Created<platform::EventObject>(
        attributes, name, {platform::SyncKind::Event, false, manualReset != FALSE, initialState != FALSE, {}});
}

HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name)
{
    return Opened<platform::EventObject>(name, platform::SyncKind::Event, desiredAccess, inheritHandle);
}

BOOL SetEvent(HANDLE event)
{
    const auto object = ObjectOfKind<platform::EventObject>(event);
    return object && Changed(object->Set()) ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE event)
{
    const auto object = ObjectOfKind<platform::EventObject>(event);
    return object && Changed(object->Reset()) ? TRUE : FALSE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    using Take = platform::IWaitable::Take;
    // At least one handle and at most MAXIMUM_WAIT_OBJECTS, with a non-null array.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<platform::KernelObject>> held; // alive for the wait, whatever is closed meanwhile
    std::vector<platform::IWaitable*> objects;
    for (DWORD i = 0; i < count; ++i) {
        held.push_back(platform::HoldObject(handles[i]));
        // Every handle must name a waitable object; one bad handle fails the whole call before
        // anything is taken.
        auto* object = dynamic_cast<platform::IWaitable*>(held.back().get());
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // With waitAll, the same object twice would be taken twice in one round, so a repeat is
        // refused with ERROR_INVALID_PARAMETER.
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(object);
    }
    // A single object waits by its own means, without the polling below.
    if (count == 1)
        return held.front()->Wait(milliseconds);

    std::atomic<uint32_t>& pulse = platform::MachinePulse();
    const platform::Deadline deadline(milliseconds);
    for (;;) {
        // Read before the tries: a pulse that comes after this load makes the futex wait below
        // return at once, so a change between a failed try and the sleep is not slept past.
        const uint32_t seen = pulse.load();
        if (!waitAll) {
            // Objects are tried in order and the first one that can be taken wins. For example,
            // with only the third of four takeable, the result is WAIT_OBJECT_0 + 2, or
            // WAIT_ABANDONED_0 + 2 when that take was abandoned.
            for (DWORD i = 0; i < count; ++i) {
                const Take take = objects[i]->TryTake();
                if (take != Take::No)
                    return (take == Take::Abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            }
        } else {
            std::vector<Take> taken;
            // The round stops at the first object that cannot be taken, since it has already
            // failed.
            for (auto* object : objects) {
                taken.push_back(object->TryTake());
                if (taken.back() == Take::No)
                    break;
            }
            // Only a round in which every object was taken succeeds, and the index reported is
            // that of the first abandoned one. For example, takes of yes, abandoned, yes give
            // WAIT_ABANDONED_0 + 1.
            if (taken.size() == count && taken.back() != Take::No) {
                const auto abandoned = std::find(taken.begin(), taken.end(), Take::Abandoned);
                return abandoned == taken.end() ? WAIT_OBJECT_0
                                                : WAIT_ABANDONED_0 + static_cast<DWORD>(abandoned - taken.begin());
            }
            // The last entry is the No that ended the round, so only the entries before it are
            // given back. For example, with A taken and B refused out of A, B, C, only A is given
            // back and C was never tried.
            for (size_t i = 0; i + 1 < taken.size(); ++i)
                objects[i]->GiveBack();
        }
        // This is checked only after a failed round, so a zero time-out still tries every object
        // once.
        if (deadline.Passed())
            return WAIT_TIMEOUT;
        // The sleep ends when the pulse word moves or the remaining time runs out, and it lasts no
        // longer than the slice.
        platform::FutexWait(pulse, seen, deadline.Remaining(kLookAgainMs));
    }
}
