/*
 * Keeps one file per published window in run/windows, named "pid-start-id" and holding the visible
 * flag, thread id and title on three lines. PublishWindow writes the file through PutFile and
 * hands back its path, which WithdrawWindow later removes. PublishedWindows parses every name in
 * the folder and deletes the files of processes that no longer run with that start time. Message
 * ports, named "pid-start.port", share the folder and are pruned in the same way but are never
 * read as records. PublishedWindow builds one record's name from the host's current start time for
 * the pid.
 */
#include "WindowRecords.h"

#include "../kernel/ProcessRecord.h"
#include "../kernel/RunFolder.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// ReadRecord reads at most this many bytes, and PublishWindow cuts the UTF-8 title to half of it
// so that the flag and the id still fit.
constexpr size_t kLongestRecord = 64 * 1024;

std::string RecordName(pid_t pid, uint64_t startTime, uint32_t localId)
{
    return std::to_string(pid) + "-" + std::to_string(startTime) + "-" + std::to_string(localId);
}

constexpr const char* kWindowsFolder = "windows";

// "pid-start-id" (a record) or "pid-start.port" (a port): decimal numbers and nothing else.
bool ParseName(const std::string& name, WindowRecord& record, bool& port)
{
    // For "12-345-6" the numbers become 12, 345 and 6; for "12-345.port" the loop stops after the
    // second number with `port` set, and numbers[2] stays 0.
    unsigned long long numbers[3] = {};
    const char* at = name.c_str();
    int count = 0;
    for (port = false; count < 3 && !port; ++count) {
        // Requires a digit at the start of each number, which rejects the signs and spaces that
        // strtoull would otherwise accept.
        if (*at < '0' || *at > '9')
            return false;
        char* end = nullptr;
        numbers[count] = std::strtoull(at, &end, 10);
        // Only the second number may end in ".port", and only when that suffix ends the name;
        // otherwise the first two numbers must end in '-' and the third in the string's end.
        port = count == 1 && std::string(end) == ".port";
        if (!port && *end != (count < 2 ? '-' : '\0'))
            return false;
        // Steps past the separator; after the third number this points past the terminator but is
        // never read.
        at = end + 1;
    }
    // Rejects pid 0 and any pid above the positive 32-bit range, and a local id that does not fit
    // 32 bits.
    if (numbers[0] == 0 || numbers[0] > 0x7FFFFFFFull || numbers[2] > 0xFFFFFFFFull)
        return false;
    record.pid = static_cast<pid_t>(numbers[0]);
    record.startTime = numbers[1];
    record.localId = static_cast<uint32_t>(numbers[2]);
    return true;
}

// The record's text: visible flag, thread id, title, one a line (the title last, whatever it holds).
// Only what root or this process's user wrote is taken: an elevated process never takes a
// less-privileged user's word for a window.
bool ReadRecord(const CRunFolder& folder, const std::string& name, WindowRecord& record)
{
    // A negative descriptor, including one refused for its writer, counts as no record.
    const int fd = folder.OpenFile(name, false, RunWriters::OwnRights);
    if (fd < 0)
        return false;
    // A single read; a longer file is cut to kLongestRecord bytes.
    std::string text(kLongestRecord, '\0');
    const ssize_t got = read(fd, text.data(), text.size());
    close(fd);
    if (got <= 0)
        return false;
    text.resize(static_cast<size_t>(got));
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    // Both line breaks must be present; the title after the second may be empty.
    if (second == std::string::npos)
        return false;
    // Only a first line of exactly "1" means visible; "0" or any other text means hidden.
    record.visible = text.compare(0, first, "1") == 0;
    // strtoul stops at the second line break; a line without digits gives thread id 0.
    record.threadId = static_cast<DWORD>(std::strtoul(text.c_str() + first + 1, nullptr, 10));
    record.title = FromUtf8(text.substr(second + 1));
    return true;
}

// An empty optional never equals a value, so a process that is gone counts as not running.
bool Running(const WindowRecord& record) { return HostStartTime(record.pid) == record.startTime; }

} // namespace

std::string PublishWindow(const WindowRecord& record)
{
    const CRunFolder folder = OpenRunSubfolder(kWindowsFolder);
    if (!folder.IsOpen())
        return {};
    const std::string name = RecordName(record.pid, record.startTime, record.localId);
    const std::string text = std::string(record.visible ? "1" : "0") + "\n" + std::to_string(record.threadId) +
                             "\n" + ToUtf8(record.title).substr(0, kLongestRecord / 2);
    // Readers see the old record or the new one, never a part of either.
    const int fd = folder.PutFile(name, text);
    if (fd < 0)
        return {};
    close(fd);
    // This path is what WithdrawWindow expects back.
    return folder.Path() + "/" + name;
}

void WithdrawWindow(const std::string& path)
{
    std::string name;
    // An empty path, which is what a failed PublishWindow returns, removes nothing.
    if (!path.empty())
        OpenRunFolderOf(path, name).Remove(name);
}

std::vector<WindowRecord> PublishedWindows()
{
    std::vector<WindowRecord> records;
    const CRunFolder folder = OpenRunSubfolder(kWindowsFolder);
    for (const std::string& name : folder.Names()) {
        WindowRecord record;
        bool port = false;
        if (!ParseName(name, record, port))
            continue;
        // This applies to ports too, so a dead process's port is deleted along with its records.
        if (!Running(record)) {
            // The name holds the start time: no running process can own it again.
            folder.Remove(name);
            continue;
        }
        // An unreadable record is skipped for this call but left in place.
        if (!port && ReadRecord(folder, name, record))
            records.push_back(record);
    }
    return records;
}

std::optional<WindowRecord> PublishedWindow(pid_t pid, uint32_t localId)
{
    WindowRecord record;
    record.pid = pid;
    record.localId = localId;
    // A pid with no start time is not running, so it has no record to read.
    const std::optional<uint64_t> startTime = HostStartTime(pid);
    if (!startTime)
        return std::nullopt;
    record.startTime = *startTime;
    if (!ReadRecord(OpenRunSubfolder(kWindowsFolder), RecordName(pid, *startTime, localId), record))
        return std::nullopt;
    return record;
}

CRunFolder OpenWindowsFolder() { return OpenRunSubfolder(kWindowsFolder); }

// Must stay in the form that ParseName recognises as a port.
std::string PortName(pid_t pid, uint64_t startTime)
{
    return std::to_string(pid) + "-" + std::to_string(startTime) + ".port";
}

} // namespace platform
