// Waiting for what a test expects to come: from another thread, another process or a timer.
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace testing_support {

// How long a test waits for something that should come: far longer than it takes on a machine
// loaded far beyond its cores, since only a failing test waits that long.
constexpr std::chrono::milliseconds kPatience {180000};

// Checks the condition until it holds or the deadline has passed; whether it held.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kPatience)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether the thread of the process sleeps in a wait on a lock or an event (a futex), as one
// blocked in a wait does: false while it runs, and once it or its process has ended.
inline bool AsleepInWait(pid_t process, pid_t thread)
{
    std::ifstream channel("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/wchan");
    std::string name;
    return std::getline(channel, name) && name.find("futex") != std::string::npos;
}

// How many threads this process has: back to an earlier count once every thread started since
// has ended.
inline size_t ThreadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 8, "Threads:") == 0)
            return std::stoul(line.substr(8));
    return 0;
}

} // namespace testing_support
