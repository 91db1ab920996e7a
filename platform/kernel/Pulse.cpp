#include "Pulse.h"

#include "Futex.h"
#include "RunCell.h"
#include "RunFolder.h"

#include "platform/win/Sync.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kPulseName = ".pulse";

// Threads that reap children may still notify while the program exits: never destroyed.
struct Pulses {
    std::mutex mutex;
    std::map<std::string, RunCell*> byPath; // null when run/ cannot be used
    std::atomic<uint32_t> processOnly {0};
};
Pulses& ThePulses()
{
    static auto* pulses = new Pulses;
    return *pulses;
}

} // namespace

std::atomic<uint32_t>& MachinePulse()
{
    Pulses& pulses = ThePulses();
    const std::string path = RunFolder() + "/" + kPulseName;
    std::lock_guard<std::mutex> lock(pulses.mutex);
    const auto found = pulses.byPath.find(path);
    RunCell* cell = found == pulses.byPath.end() ? nullptr : found->second;
    // A lost pulse is this process's alone: its file is mapped afresh, and the lost memory stays for
    // the waits that still look at it.
    if (found == pulses.byPath.end() || (cell && cell->Lost())) {
        bool created = false;
        const int fd = OpenRunFolder().OpenSharedFile(kPulseName, created);
        cell = fd < 0 ? nullptr : RunCell::Map(fd, sizeof(std::atomic<uint32_t>));
        if (fd >= 0)
            close(fd);
        pulses.byPath[path] = cell;
    }
    return cell ? *static_cast<std::atomic<uint32_t>*>(cell->Memory()) : pulses.processOnly;
}

void Bump(std::atomic<uint32_t>& pulse)
{
    pulse.fetch_add(1);
    FutexWakeAll(pulse);
}

void NotifyWaiters() { Bump(MachinePulse()); }

} // namespace platform
