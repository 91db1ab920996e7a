// The lock of a mutex's cell: the layer's own, resting on nothing the C library keeps private.
//
// The word holds the owner's thread id and a bit that tells that a thread sleeps on it: an
// uncontended take is one compare-and-swap, a release one exchange, and a release wakes sleepers
// only where one sleeps. Beside the word the owner leaves its stamp: its thread id and when the host
// started the thread, as the layer tells processes apart (ProcessRecord.h). A thread is the owner
// only by both: a thread that got the id of an owner that ended finds a stamp not its own and takes
// the lock as abandoned, never as its own again. The start time counts the host's clock ticks (10 ms):
// a thread that gets the id within the tick its namesake started in cannot be told from it.
//
// An owner may end while it holds the lock, killed with its process or as its thread returns, and
// nothing marks that: a waiter whose sleep ran a whole step with the same owner looks the owner up,
// and where no thread of its id and start time runs any more, it marks the word ended (the host's
// own mark, which it set on earlier versions' locks) and then takes it; whoever takes a marked word
// takes it as abandoned. The mark replaces the ended owner's id only where the word still holds it,
// so that of several waiters one has the lock.
//
// The word is set before the stamp and the stamp cleared before the word: a stamp that names another
// thread than the word is an earlier owner's, or none, and the word's owner is amid its take or its
// release, or ended in between. Such an owner counts as ended only once no thread of its id exists.
// What cannot be looked up (a /proc that hides other users' threads, no descriptor left) counts as
// running: a lock is never had by two threads at once. A thread whose own start time cannot be read
// takes nothing, and its waits wait on.
//
// Why not the host's robust-futex list, which would mark an owner's end at once: the host keeps one
// such list per thread, which the C library registers as the thread starts and links, for its own
// robust mutexes, through private fields of pthread_mutex_t. Sharing it either rewrites the C
// library's list, so that its robust mutexes (a library's, or the process's own) lose the mark of
// their owner's end and an endless wait on one never ends, or has the C library follow links into
// cells that another user of the machine may cut, which ends the process. The stamp costs a thread
// one look at /proc before its first take, and a waiter one look per step of a long wait; an owner's
// end is noticed within a step.
//
// Ids and start times mean the same to every process of a machine only where all see the host's
// threads alike: one boot, one process-id namespace with its /proc mounted, one time namespace. So
// the first mutex that a process makes, opens or inherits checks that /proc shows the calling thread
// under its id, and that its namespaces are those of the machine's processes that use mutexes now
// (ThreadView.h); where not, a line on standard error says so, and making or opening a mutex fails
// with ERROR_NOT_SUPPORTED: a process that cannot see an owner is refused, never lets it pass for dead. Another user of the machine may rewrite a cell at any instant: a word that names a running
// thread keeps its waiters waiting, as a live owner does, and nothing read from a cell is ever
// followed.
#pragma once

#include "platform/win/Types.h"

#include <atomic>
#include <cstdint>

namespace platform {

// Where earlier versions of the layer kept a pthread_mutex_t, whose size and word offset it keeps:
// processes of both versions share a mutex while an update runs.
struct CellLock {
    std::atomic<uint32_t> word;  // the owner's thread id and the sleepers' bit; 0 when free
    uint32_t unused;
    std::atomic<uint64_t> stamp; // the owner's thread id, and the low half of its start time above it
    uint64_t reserved[3];
};
static_assert(sizeof(CellLock) == 40 && alignof(CellLock) == 8, "a cell's lock keeps its place and size");
static_assert(std::atomic<uint64_t>::is_always_lock_free, "a stamp is one word shared across processes");

enum class CellTake { Taken, OwnerEnded, Busy };

// Whether the calling process and thread can take cells' locks (see above); says why not on standard
// error, once, and sets ERROR_NOT_SUPPORTED, or the error that kept the thread's start time unread.
bool CellLocksUsable();

// Takes the free lock for the calling thread; Busy while a thread holds it, the calling one included.
// With lookAtOwner, a held lock whose owner ended is taken over (OwnerEnded): for a waiter whose
// owner kept the lock for a step, or that is about to give up.
CellTake TryTakeCellLock(CellLock& lock, bool lookAtOwner = false);
// Lets go of a lock the calling thread holds and wakes its sleepers.
void ReleaseCellLock(CellLock& lock);
// Whether the calling thread holds the lock: the word has its id and the stamp is its own.
bool HoldsCellLock(const CellLock& lock);
// Sleeps while the lock is held, at most timeoutMs (may return early). True when it was held by
// one owner throughout, whose end then is worth a look.
bool SleepWhileHeld(CellLock& lock, DWORD timeoutMs);

} // namespace platform
