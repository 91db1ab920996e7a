// The lock of a mutex's cell, taken and released by the kernel's robust-futex rules: the word holds
// the owner's thread id, and the owner's list of held locks lets the kernel mark the word when the
// owner ends. Another user of the machine may cut or rewrite the cell at any instant, so the list's
// links in the cell are only ever written, from the thread's own record of what it holds, never
// followed: a cut cell may cost the mark of its owner's end, never the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace platform {

enum class CellTake { Taken, OwnerDied, Busy };

// The lock's word: the owner's thread id, with a bit for sleepers and one the kernel sets for an
// owner that died.
std::atomic<uint32_t>& LockWord(pthread_mutex_t& lock);

// Takes the free lock for the calling thread (Taken, or OwnerDied where its owner ended holding it);
// Busy while a thread holds it, the calling one included.
CellTake TryTakeCellLock(pthread_mutex_t& lock);
// Lets go of a lock the calling thread holds and wakes its sleepers.
void ReleaseCellLock(pthread_mutex_t& lock);
// Whether the calling thread holds the lock.
bool HoldsCellLock(pthread_mutex_t& lock);

} // namespace platform
