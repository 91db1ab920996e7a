// A cell of run/ mapped shared: memory that every process of the machine maps from one file. Each
// named mutex and event maps one (SyncBlock, which maps an unnamed one's memory file the same way),
// and so does the machine's change counter (Pulse); nothing else maps a file of run/.
//
// The machine's user owns these files and may truncate one at any time, also under an elevated
// process, and a sparse cell on a full disk has no block for its first store. Either would make the
// next touch of the mapping a SIGBUS, and a named object never ends a process. So a cell gets its
// blocks before it is mapped (a create on a full disk fails with ERROR_DISK_FULL), and a guard on
// SIGBUS watches every mapped cell: a fault in one puts private zeroes in its place and marks the
// cell lost, and the faulting access runs again on them. A cell cut and grown again holds zeroes
// without a fault; its users find its kind gone and take it from its file the same way. Its objects
// then answer every wait as abandoned, and their users let go of them and make them afresh.
//
// Why a guard: a memory file sealed against resizing would need a broker that hands it from process
// to process (objects are found by name, by processes of different users), and cells only root
// could change would need a second way for the user's processes to signal; either changes how every
// object is found and reached. The guard leaves that as it is and costs a wait one look at a flag.
// It chains to whatever handled SIGBUS before it (the crash filter, or AddressSanitizer's handler,
// which lets a program put its own first), and the crash filter asks it first when installed later.
// A cell cut in the instant before a sleep on one of its words makes the kernel refuse the sleep
// (EFAULT), which the C library's own sleeps take for a fatal error: every sleep on a cell is the
// layer's own (Futex.h), and returns then. The C library's robust mutexes follow links that they
// keep in the cell, which a cut turns into null pointers: a mutex's lock is the layer's own
// (CellLock.h), which follows nothing it reads from a cell.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform {

// Whether the SIGBUS was a fault in a mapped cell, whose page is private zeroes now: what a handler
// of SIGBUS asks first, before it treats the signal as a crash.
bool TakeLostCell(const siginfo_t* info);

class RunCell {
public:
    // Maps size bytes of the file shared, growing the file to size when shorter, after every block
    // of them is given to the file; null with the last error set (ERROR_DISK_FULL when the disk has
    // no room for them).
    static RunCell* Map(int fd, size_t size);

    void* Memory() const { return reinterpret_cast<void*>(start_.load(std::memory_order_relaxed)); }
    // Whether the cell's memory is no longer the file's: its page was lost, or its user found it
    // damaged. Its memory is private zeroes then.
    bool Lost() const { return lost_.load(std::memory_order_acquire); }
    // Takes the cell from its file for good, as a lost page would: for a cell whose content its user
    // found damaged.
    void Lose();
    // Lets go of the cell, lost or not.
    void Unmap();

private:
    friend struct RunCellChunk;
    friend bool TakeLostCell(const siginfo_t* info);
    RunCell() = default;
    // Puts private zeroes in the cell's place; false when it cannot.
    bool Replace();

    std::atomic<uintptr_t> start_ {0}; // 0 while the slot is free
    std::atomic<size_t> length_ {0};
    std::atomic<bool> lost_ {false};
};

} // namespace platform
