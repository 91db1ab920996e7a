#include "RootsPrograms.h"

#include "../core/FileIdentity.h"
#include "files/FilePaths.h"

#include "platform/Text.h"
#include "platform/win/Errors.h"
#include "platform/win/ShellFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The folder the layer's library was loaded from.
std::string LayerFolder()
{
    Dl_info info {};
    // dladdr on the address of a function in this library names the shared object this code was
    // loaded from, so the folder follows the library wherever it lies; "" when that cannot be
    // told.
    if (!dladdr(reinterpret_cast<void*>(&RootsSystemProgram), &info) || !info.dli_fname)
        return {};
    const std::string library = info.dli_fname;
    const size_t slash = library.rfind('/');
    return slash == std::string::npos ? std::string() : library.substr(0, slash);
}

const std::string& SystemProgramsFolder()
{
    static const std::string folder = LayerFolder() + "/system32";
    return folder;
}

} // namespace

bool StartsOnlyRootsPrograms() { return geteuid() == 0; }

std::string GrantedRunProgram()
{
    // pkexec and root's check take it by the name of the file itself, whatever leads there
    const std::string path = LayerFolder() + "/libexec/GrantedRun";
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string RootsSystemProgram(const std::wstring& name)
{
    // With no slash or backslash, npos + 1 wraps to 0 and the whole name is kept;
    // "C:\Windows\System32\Cmd.EXE" gives the stem "Cmd".
    std::wstring stem = name.substr(name.find_last_of(L"\\/") + 1);
    if (stem.size() > 4 && EqualsIgnoringCase(stem.substr(stem.size() - 4), L".exe"))
        stem.resize(stem.size() - 4);
    const std::string& folder = SystemProgramsFolder();
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.c_str()), closedir);
    if (stem.empty() || !listing)
        return {};
    // The first entry in readdir's order that matches, case ignored, wins.
    while (const dirent* entry = readdir(listing.get()))
        if (EqualsIgnoringCase(FromUtf8(entry->d_name), stem))
            return folder + "/" + entry->d_name;
    return {};
}

bool InSystemFolder(const std::wstring& program)
{
    const std::wstring full = files::FullWindowsPath(program);
    const std::wstring folder = full.substr(0, full.find_last_of(L'\\'));
    WCHAR system[MAX_PATH] = {}, wow64[MAX_PATH] = {};
    return (GetSystemDirectoryW(system, MAX_PATH) && EqualsIgnoringCase(folder, system)) ||
           (GetSystemWow64DirectoryW(wow64, MAX_PATH) && EqualsIgnoringCase(folder, wow64));
}

std::string RootsCopyOfSystemProgram(const std::wstring& program)
{
    return StartsOnlyRootsPrograms() && InSystemFolder(program) ? RootsSystemProgram(program) : std::string();
}

std::wstring SystemProgramImage(const std::string& hostPath)
{
    const std::string& folder = SystemProgramsFolder();
    // Only a direct child of the folder counts: ".../system32/cmd" gives the system directory +
    // "\cmd.exe".
    if (hostPath.size() <= folder.size() + 1 || hostPath.compare(0, folder.size() + 1, folder + "/") != 0 ||
        hostPath.find('/', folder.size() + 1) != std::string::npos)
        return {};
    WCHAR system[MAX_PATH] = {};
    if (!GetSystemDirectoryW(system, MAX_PATH))
        return {};
    return std::wstring(system) + L"\\" + FromUtf8(hostPath.substr(folder.size() + 1)) + L".exe";
}

int OpenRootsProgram(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "/prog" holds "/" itself; a path with no slash holds nothing and is refused.
    const int folder = slash == std::string::npos ? -1 : HoldRootsFolder(slash == 0 ? "/" : path.substr(0, slash));
    if (folder < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    const OwnRights rights;
    const int program = openat(folder, path.c_str() + slash + 1, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // errno is saved before close, which may change it.
    const int err = errno;
    close(folder);
    struct stat st {};
    char start[2] = {};
    // Checked through the descriptor, so the file checked is the one returned, whatever the name
    // leads to afterwards.
    if (program >= 0 && fstat(program, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
        !(st.st_mode & (S_IWGRP | S_IWOTH))) {
        // A script's interpreter reads the script through the descriptor's name after the start:
        // the child keeps it.
        if (pread(program, start, sizeof(start), 0) == 2 && start[0] == '#' && start[1] == '!')
            fcntl(program, F_SETFD, 0);
        return program;
    }
    if (program >= 0)
        close(program);
    // Only a missing name is ERROR_FILE_NOT_FOUND; a file that fails any check is
    // ERROR_ACCESS_DENIED.
    SetLastError(program < 0 && err == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return -1;
}

} // namespace platform
