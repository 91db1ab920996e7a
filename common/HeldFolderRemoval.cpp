#include "common/HeldFolderRemoval.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A deletion mostly waits: for the file system to free the file's blocks, and on volumes that ask
// for it for the device to discard them. A folder of many entries is emptied on a few threads,
// no more than this many helping in all folders at once.
constexpr size_t kManyEntries = 64;
constexpr int kMostHelpers = 3;
std::atomic<int> g_helpers {0};

bool TakeHelper()
{
    int now = g_helpers.load();
    while (now < kMostHelpers && !g_helpers.compare_exchange_weak(now, now + 1)) {
    }
    return now < kMostHelpers;
}

} // namespace

void ClearReadOnly(HANDLE entry, const BY_HANDLE_FILE_INFORMATION& information)
{
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return;
    FILE_BASIC_INFO basic {};
    const DWORD rest = information.dwFileAttributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
    basic.FileAttributes = rest ? rest : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof(basic));
}

void EmptyHeldFolder(const CHeldFolder& folder)
{
    std::vector<std::wstring> names;
    folder.ForEachEntry([&names](const FILE_ID_BOTH_DIR_INFO& found) {
        names.push_back(EntryName(found));
        return true;
    });
    std::atomic<size_t> next {0};
    const auto removeRest = [&] {
        for (size_t i = next++; i < names.size(); i = next++)
            RemoveHeldEntry(folder, names[i]);
    };
    std::vector<std::thread> helpers;
    while (names.size() >= kManyEntries && static_cast<int>(helpers.size()) < kMostHelpers && TakeHelper()) {
        try {
            helpers.emplace_back([&] {
                removeRest();
                --g_helpers;
            });
        } catch (const std::system_error&) {
            --g_helpers;
            break;
        }
    }
    removeRest();
    for (std::thread& helper : helpers)
        helper.join();
}

CHeldFolder::Deletion RemoveHeldEntry(const CHeldFolder& folder, const std::wstring& name)
{
    return folder.DeleteEntry(name, 0, FILE_WRITE_ATTRIBUTES,
                              [&](HANDLE entry, const BY_HANDLE_FILE_INFORMATION& information) {
        if (IsRealFolder(information.dwFileAttributes))
            EmptyHeldFolder(CHeldFolder(folder, name, information.dwVolumeSerialNumber, FileIndexOf(information)));
        ClearReadOnly(entry, information);
        return true;
    });
}
