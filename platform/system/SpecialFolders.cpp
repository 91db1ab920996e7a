/*
 * Answers the Windows calls that name special, temporary, Windows and system folders on the
 * emulated machine. A table maps each CSIDL to a base folder of the machine's WindowsFolders plus
 * a suffix, and PathOf joins the two. SHGetFolderPathW strips the flag bits, finds the entry, and
 * lays out every table folder on the host once per machine description. It then applies the create
 * and verify flags before copying the path out. The other calls read single folders from
 * FoldersOf(Machine()) and copy them with CopyOrMeasure.
 */
#include "platform/win/ShellFolders.h"

#include "core/FileIdentity.h"

#include "platform/Machine.h"
#include "platform/win/Files.h"
#include "platform/win/Environment.h"

#include "BufferRules.h"
#include "WindowsFolders.h"

#include <cerrno>
#include <filesystem>
#include <mutex>

using platform::WindowsFolders;

namespace {

// The folder a special folder lies in; Virtual for the shell's folders that have no path.
enum class Base { Virtual, Profile, Roaming, Local, ProgramData, Public, Windows, System, SystemX86, ProgramFiles, CommonFiles };

// The suffix is empty or starts with a backslash, so an empty suffix names the base folder itself.
// Virtual entries carry an empty suffix and never get a path.
struct FolderEntry {
    int csidl;
    Base base;
    const wchar_t* below;
};

// The folders of Windows 10 (older names such as CSIDL_ALTSTARTUP answer the folder that took
// their place).
const FolderEntry kFolders[] = {
    {CSIDL_DESKTOP, Base::Profile, L"\\Desktop"},
    {CSIDL_INTERNET, Base::Virtual, L""},
    {CSIDL_PROGRAMS, Base::Roaming, L"\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_CONTROLS, Base::Virtual, L""},
    {CSIDL_PRINTERS, Base::Virtual, L""},
    {CSIDL_PERSONAL, Base::Profile, L"\\Documents"},
    {CSIDL_FAVORITES, Base::Profile, L"\\Favorites"},
    {CSIDL_STARTUP, Base::Roaming, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_RECENT, Base::Roaming, L"\\Microsoft\\Windows\\Recent"},
    {CSIDL_SENDTO, Base::Roaming, L"\\Microsoft\\Windows\\SendTo"},
    {CSIDL_BITBUCKET, Base::Virtual, L""},
    {CSIDL_STARTMENU, Base::Roaming, L"\\Microsoft\\Windows\\Start Menu"},
    {0x000c, Base::Profile, L"\\Documents"}, // the desktop's "My Documents" item
    {CSIDL_MYMUSIC, Base::Profile, L"\\Music"},
    {CSIDL_MYVIDEO, Base::Profile, L"\\Videos"},
    {CSIDL_DESKTOPDIRECTORY, Base::Profile, L"\\Desktop"},
    {CSIDL_DRIVES, Base::Virtual, L""},
    {CSIDL_NETWORK, Base::Virtual, L""},
    {CSIDL_NETHOOD, Base::Roaming, L"\\Microsoft\\Windows\\Network Shortcuts"},
    {CSIDL_FONTS, Base::Windows, L"\\Fonts"},
    {CSIDL_TEMPLATES, Base::Roaming, L"\\Microsoft\\Windows\\Templates"},
    {CSIDL_COMMON_STARTMENU, Base::ProgramData, L"\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_COMMON_PROGRAMS, Base::ProgramData, L"\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_COMMON_STARTUP, Base::ProgramData, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, Base::Public, L"\\Desktop"},
    {CSIDL_APPDATA, Base::Roaming, L""},
    {CSIDL_PRINTHOOD, Base::Roaming, L"\\Microsoft\\Windows\\Printer Shortcuts"},
    {CSIDL_LOCAL_APPDATA, Base::Local, L""},
    {CSIDL_ALTSTARTUP, Base::Roaming, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_ALTSTARTUP, Base::ProgramData, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_FAVORITES, Base::Profile, L"\\Favorites"},
    {CSIDL_INTERNET_CACHE, Base::Local, L"\\Microsoft\\Windows\\INetCache"},
    {CSIDL_COOKIES, Base::Local, L"\\Microsoft\\Windows\\INetCookies"},
    {CSIDL_HISTORY, Base::Local, L"\\Microsoft\\Windows\\History"},
    {CSIDL_COMMON_APPDATA, Base::ProgramData, L""},
    {CSIDL_WINDOWS, Base::Windows, L""},
    {CSIDL_SYSTEM, Base::System, L""},
    {CSIDL_PROGRAM_FILES, Base::ProgramFiles, L""},
    {CSIDL_MYPICTURES, Base::Profile, L"\\Pictures"},
    {CSIDL_PROFILE, Base::Profile, L""},
    {CSIDL_SYSTEMX86, Base::SystemX86, L""},
    {CSIDL_PROGRAM_FILESX86, Base::ProgramFiles, L""},
    {CSIDL_PROGRAM_FILES_COMMON, Base::CommonFiles, L""},
    {CSIDL_PROGRAM_FILES_COMMONX86, Base::CommonFiles, L""},
    {CSIDL_COMMON_TEMPLATES, Base::ProgramData, L"\\Microsoft\\Windows\\Templates"},
    {CSIDL_COMMON_DOCUMENTS, Base::Public, L"\\Documents"},
    {CSIDL_COMMON_ADMINTOOLS, Base::ProgramData, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
    {CSIDL_ADMINTOOLS, Base::Roaming, L"\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
    {CSIDL_CONNECTIONS, Base::Virtual, L""},
    {CSIDL_COMMON_MUSIC, Base::Public, L"\\Music"},
    {CSIDL_COMMON_PICTURES, Base::Public, L"\\Pictures"},
    {CSIDL_COMMON_VIDEO, Base::Public, L"\\Videos"},
    {CSIDL_RESOURCES, Base::Windows, L"\\Resources"},
    {CSIDL_RESOURCES_LOCALIZED, Base::Windows, L"\\Resources\\0409"},
    {CSIDL_COMMON_OEM_LINKS, Base::ProgramData, L"\\OEM Links"},
    {CSIDL_CDBURN_AREA, Base::Local, L"\\Microsoft\\Windows\\Burn\\Burn"},
    {CSIDL_COMPUTERSNEARME, Base::Virtual, L""},
};

// Linear search in table order, so the first entry with that value wins. The caller must clear the
// flag bits first. An unknown value gives nullptr, which SHGetFolderPathW reports as E_INVALIDARG.
const FolderEntry* Find(int csidl)
{
    for (const auto& entry : kFolders)
        if (entry.csidl == csidl)
            return &entry;
    return nullptr;
}

// Plain concatenation: a Roaming entry with suffix "\\Microsoft\\Windows\\SendTo" yields
// roamingAppData followed by that suffix.
std::wstring PathOf(const FolderEntry& entry, const WindowsFolders& f)
{
    switch (entry.base) {
    case Base::Profile: return f.profile + entry.below;
    case Base::Roaming: return f.roamingAppData + entry.below;
    case Base::Local: return f.localAppData + entry.below;
    case Base::ProgramData: return f.programData + entry.below;
    case Base::Public: return f.publicProfile + entry.below;
    case Base::Windows: return f.windows + entry.below;
    case Base::System: return f.system + entry.below;
    case Base::SystemX86: return f.systemX86 + entry.below;
    case Base::ProgramFiles: return f.programFiles + entry.below;
    case Base::CommonFiles: return f.commonFiles + entry.below;
    case Base::Virtual: break;
    }
    // Only Virtual entries get here; every caller skips them before asking for a path.
    return {};
}

// An installed Windows has all of its special folders; the machine gets them on first use, so that
// the answers are verified against the disk as Windows verifies them.
void LayOutOnce(const platform::MachineDescription& machine, const WindowsFolders& folders)
{
    // The machine description is compared by address, so a different description object lays the
    // folders out again. The lock is held across MakeFolders, so a concurrent caller waits until
    // the folders exist.
    static std::mutex mutex;
    static const platform::MachineDescription* laidOut = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (laidOut == &machine)
        return;
    laidOut = &machine;
    for (const auto& entry : kFolders)
        if (entry.base != Base::Virtual)
            platform::MakeFolders(platform::HostPath(PathOf(entry, folders)));
}

// The error_code overload makes a missing or unreadable path answer false instead of throwing; an
// empty host path is never a folder.
bool IsFolder(const std::string& hostPath)
{
    std::error_code ignored;
    return !hostPath.empty() && std::filesystem::is_directory(hostPath, ignored);
}

} // namespace

// The caller's buffer must hold MAX_PATH wide characters. It is emptied first, so a failure after
// that point leaves an empty string.
HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    path[0] = L'\0';
    // For example, CSIDL_APPDATA | CSIDL_FLAG_CREATE finds the CSIDL_APPDATA entry and keeps the
    // create flag in csidl for later.
    const FolderEntry* entry = Find(csidl & ~CSIDL_FLAG_MASK);
    if (!entry)
        return E_INVALIDARG;
    // A known folder with no file system path fails with E_FAIL, while an unknown CSIDL gives
    // E_INVALIDARG.
    if (entry->base == Base::Virtual)
        return E_FAIL;
    const auto& machine = platform::Machine();
    const WindowsFolders folders = platform::FoldersOf(machine);
    LayOutOnce(machine, folders);
    // What follows only looks, once, at the changes made before it.
    const platform::OneLookAtChanges look;
    const std::wstring folder = PathOf(*entry, folders);
    // The path and its terminator must fit in MAX_PATH; a path of 260 characters would need 261.
    if (folder.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    const std::string host = platform::HostPath(folder);
    // A missing folder is created under CSIDL_FLAG_CREATE, with errno turned into a Win32 error.
    // Under CSIDL_FLAG_DONT_VERIFY its path is returned unchecked; otherwise the call fails.
    if (!IsFolder(host)) {
        if (csidl & CSIDL_FLAG_CREATE) {
            if (!platform::MakeFolders(host))
                return HRESULT_FROM_WIN32(platform::ErrorFromErrno(errno));
        } else if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
            return E_FAIL;
        }
    }
    // The length check above guarantees the copy fits, so its result is not needed.
    platform::CopyOrMeasure(folder, path, MAX_PATH);
    return S_OK;
}

// The create argument becomes CSIDL_FLAG_CREATE, and the HRESULT is reduced to TRUE or FALSE.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int csidl, BOOL create)
{
    return SUCCEEDED(SHGetFolderPathW(owner, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT, path))
               ? TRUE
               : FALSE;
}

// Uses the first non-empty value of TMP, TEMP and USERPROFILE, falling back to the Windows folder.
// The folder is created on the host so the returned path exists.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    std::wstring temp;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        if (auto value = platform::EnvironmentValue(name); value && !value->empty()) {
            temp = *value;
            break;
        }
    }
    if (temp.empty())
        temp = platform::FoldersOf(platform::Machine()).windows;
    // The answer always ends in a backslash: "C:\\Temp" becomes "C:\\Temp\\".
    if (temp.back() != L'\\')
        temp += L'\\';
    platform::MakeFolders(platform::HostPath(temp));
    return platform::CopyOrMeasure(temp, buffer, bufferLength);
}

// Only a process acting for the machine user gets SystemTemp under the machine's program folder;
// any other process gets GetTempPathW's answer.
DWORD GetTempPath2W(DWORD bufferLength, LPWSTR buffer)
{
    if (!platform::ActsForMachineUser())
        return GetTempPathW(bufferLength, buffer);
    // The user writes their own temporary folder; what the elevated process puts there for itself
    // (a program it starts) would be the user's to change.
    const std::wstring folder = platform::Machine().programFolder + L"\\SystemTemp";
    // The call fails with ERROR_ACCESS_DENIED unless IsRootsAlone holds for the program folder and
    // SystemTemp exists or can be made. An existing folder counts as made.
    if (!platform::IsRootsAlone(platform::ProgramFolder()) ||
        (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return platform::CopyOrMeasure(folder + L"\\", buffer, bufferLength);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    return platform::CopyOrMeasure(platform::FoldersOf(platform::Machine()).windows, buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    return platform::CopyOrMeasure(platform::FoldersOf(platform::Machine()).system, buffer, size);
}

// A 32-bit Windows has no WOW64 system folder, so the call returns 0 with
// ERROR_CALL_NOT_IMPLEMENTED.
UINT GetSystemWow64DirectoryW(LPWSTR buffer, UINT size)
{
    const auto& machine = platform::Machine();
    if (!machine.is64BitWindows) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    return platform::CopyOrMeasure(platform::FoldersOf(machine).systemX86, buffer, size);
}
