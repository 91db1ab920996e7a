// A program of the suite in small: started as root over a machine of another user, it makes one
// kind of write the suite makes, at a Windows path of the machine (or, for "hostfile", through the C
// library at a host path, as Qt and SQLite write; for "log", a line of the file logger, which never
// reports a failure), and prints "ok" or "failed <Windows error>". Two kinds wait while the test
// changes the machine under the running program: "logafter" says "waiting" and writes the log line
// once the host file it is given exists, "eventafter" makes the named event it is given, says "waiting" and, once the
// event is set, makes named objects of its own. "open" opens a document as Windows' shell does and
// waits for the opener.
#include "common/LogFile.h"
#include "platform/Text.h"
#include "platform/Windows.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool Write(HANDLE file)
{
    const char text[] = "written by the probe";
    DWORD done = 0;
    const bool written = file != INVALID_HANDLE_VALUE && WriteFile(file, text, sizeof(text) - 1, &done, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SetLastError(error);
    return written;
}

bool Act(const std::string& kind, const std::wstring& path, const std::wstring& other)
{
    if (kind == "create")
        return Write(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (kind == "overwrite")
        return Write(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (kind == "append") {
        FILE* stream = _wfopen(path.c_str(), L"ab");
        if (!stream) {
            SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
            return false;
        }
        const bool written = std::fputs("appended by the probe\n", stream) >= 0;
        return std::fclose(stream) == 0 && written;
    }
    if (kind == "profile")
        return WritePrivateProfileStringW(L"Probe", L"Key", L"Value", path.c_str());
    if (kind == "folder")
        return CreateDirectoryW(path.c_str(), nullptr);
    if (kind == "copy")
        return CopyFileW(other.c_str(), path.c_str(), FALSE);
    if (kind == "move")
        return MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    if (kind == "registry") {
        HKEY key = nullptr;
        LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Probe", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                      nullptr);
        if (status == ERROR_SUCCESS) {
            const DWORD value = 1;
            status = RegSetValueExW(key, L"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
            RegCloseKey(key);
        }
        SetLastError(static_cast<DWORD>(status));
        return status == ERROR_SUCCESS;
    }
    if (kind == "log") {
        CLogFile().Open(false, L"Quarnel").Write(L"a line of the probe");
        return true;
    }
    if (kind == "logafter") {
        std::printf("waiting\n");
        std::fflush(stdout);
        for (int i = 0; i < 60000 && access(platform::ToUtf8(path).c_str(), F_OK) != 0; ++i)
            usleep(1000);
        CLogFile().Open(false, L"Quarnel").Write(L"a line of the probe");
        return true;
    }
    if (kind == "eventafter") {
        const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, path.c_str());
        std::printf("waiting\n");
        std::fflush(stdout);
        const bool set = go && WaitForSingleObject(go, 60000) == WAIT_OBJECT_0;
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\QuarnelProbeAfter");
        const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, L"Global\\QuarnelProbeAfterEvent");
        const bool made = set && mutex && event;
        for (const HANDLE handle : {go, mutex, event})
            if (handle)
                CloseHandle(handle);
        return made;
    }
    if (kind == "open") {
        SHELLEXECUTEINFOW info {};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = L"open";
        info.lpFile = path.c_str();
        if (!ShellExecuteExW(&info))
            return false;
        WaitForSingleObject(info.hProcess, 60000);
        CloseHandle(info.hProcess);
        return true;
    }
    if (kind == "hostfile") {
        FILE* stream = std::fopen(platform::ToUtf8(path).c_str(), "ab");
        SetLastError(stream ? ERROR_SUCCESS : platform::ErrorFromErrno(errno));
        return stream && std::fclose(stream) == 0;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool ok = Act(argv[1], platform::FromUtf8(argv[2]), argc > 3 ? platform::FromUtf8(argv[3]) : std::wstring());
    if (ok)
        std::printf("ok\n");
    else
        std::printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
    return 0;
}
