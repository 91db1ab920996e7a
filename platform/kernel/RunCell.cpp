#include "RunCell.h"

#include "platform/win/Errors.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

// The cells of this process, in slots that are never freed, so that the signal handler walks
// them without a lock.
struct RunCellChunk {
    static constexpr size_t kSlots = 256;
    RunCell slots[kSlots];
    std::atomic<RunCellChunk*> next {nullptr};
};

namespace {

std::mutex g_slots; // taking and freeing slots
std::atomic<RunCellChunk*> g_chunks {nullptr};
struct sigaction g_previous {}; // what handled SIGBUS before the guard
std::once_flag g_guarded;
size_t g_page = 4096; // the host's, once guarded

size_t Pages(size_t length) { return (length + g_page - 1) / g_page * g_page; }

void OnBusError(int signal, siginfo_t* info, void* context)
{
    if (TakeLostCell(info))
        return; // the access runs again on the private zeroes
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    // not a cell's: the signal takes its default course once this handler returns
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void Guard()
{
    g_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}

RunCell* FreeSlot()
{
    RunCellChunk* last = nullptr;
    for (RunCellChunk* chunk = g_chunks.load(); chunk; chunk = chunk->next.load()) {
        for (RunCell& slot : chunk->slots)
            if (slot.Memory() == nullptr)
                return &slot;
        last = chunk;
    }
    auto* chunk = new RunCellChunk;
    (last ? last->next : g_chunks).store(chunk);
    return &chunk->slots[0];
}

// Gives the file a block behind each of its first size bytes, keeping what they hold; 0 or errno.
int Reserve(int fd, size_t size)
{
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return errno;
    const auto wanted = static_cast<off_t>(size);
    if (file.st_size >= wanted && file.st_blocks * 512 >= wanted)
        return 0; // a cell whose blocks are there, as one joined again is
    if (file.st_size == 0) {
        // An empty file holds nothing to keep, and written zeroes cost a fraction of an allocation.
        const std::vector<char> zeroes(size);
        size_t written = 0;
        while (written < size) {
            const ssize_t rc = pwrite(fd, zeroes.data() + written, size - written, static_cast<off_t>(written));
            if (rc == 0)
                return ENOSPC;
            if (rc < 0 && errno != EINTR)
                return errno;
            written += rc > 0 ? static_cast<size_t>(rc) : 0;
        }
        return 0;
    }
    int rc;
    do
        rc = posix_fallocate(fd, 0, wanted);
    while (rc == EINTR);
    return rc;
}

} // namespace

RunCell* RunCell::Map(int fd, size_t size)
{
    if (const int rc = Reserve(fd, size); rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    std::call_once(g_guarded, Guard);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_slots);
    RunCell* cell = FreeSlot();
    cell->length_.store(size);
    cell->lost_.store(false);
    cell->start_.store(reinterpret_cast<uintptr_t>(memory), std::memory_order_release);
    return cell;
}

bool RunCell::Replace()
{
    void* start = Memory();
    return mmap(start, Pages(length_.load()), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
           start;
}

void RunCell::Lose()
{
    // a thread that faults here meanwhile finds the cell lost and waits for the new page
    if (!lost_.exchange(true))
        Replace();
}

void RunCell::Unmap()
{
    std::lock_guard<std::mutex> lock(g_slots);
    munmap(Memory(), length_.load());
    start_.store(0, std::memory_order_release);
    lost_.store(false);
}

bool TakeLostCell(const siginfo_t* info)
{
    // only a page that the kernel found missing, never a signal someone sent
    if (!info || info->si_code != BUS_ADRERR)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (RunCellChunk* chunk = g_chunks.load(std::memory_order_acquire); chunk; chunk = chunk->next.load()) {
        for (RunCell& cell : chunk->slots) {
            const uintptr_t start = cell.start_.load(std::memory_order_acquire);
            if (start == 0 || at < start || at >= start + Pages(cell.length_.load()))
                continue;
            if (cell.lost_.exchange(true))
                return true; // another thread puts the zeroes in place
            return cell.Replace();
        }
    }
    return false;
}

} // namespace platform
