#include "platform/win/Process.h"

#include "ChildProcess.h"
#include "ProcessHandle.h"
#include "ProgramLauncher.h"
#include "RootsPrograms.h"

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/win/CommandLine.h"
#include "platform/win/Errors.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kOpener = "/usr/bin/xdg-open";
const char* const kElevator = "/usr/bin/pkexec";

bool IsAdministrator()
{
    return platform::Machine().administrator.value_or(geteuid() == 0);
}

// A folder or a file that is no program: it is opened, not run.
bool IsDocument(const std::string& host)
{
    struct stat st {};
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && access(host.c_str(), X_OK) != 0);
}

std::shared_ptr<platform::ChildProcess> Open(const std::string& host)
{
    const char* seam = std::getenv("QUARNEL_OPEN_COMMAND");
    platform::LaunchRequest request;
    request.program = seam && *seam ? seam : kOpener;
    if (access(request.program.c_str(), X_OK) != 0) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return nullptr;
    }
    request.arguments = {request.program, host};
    request.environment = platform::OwnEnvironment();
    // The opener and what it starts are not the suite's: over a user's machine they are the user's.
    request.foreign = true;
    return platform::ChildProcess::Start(request);
}

// What the report pipe told of a granted elevation (see GrantedRun.cpp): nothing, where it was not
// granted (ERROR_CANCELLED); the grant and then its end, where the program runs (ERROR_SUCCESS); the
// grant and the errno of a run that failed (its error).
DWORD ReportedStart(int readEnd)
{
    char bytes[1 + sizeof(int)] = {};
    size_t got = 0;
    while (got < sizeof(bytes)) {
        const ssize_t n = read(readEnd, bytes + got, sizeof(bytes) - got);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
        got += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (got == 0)
        return ERROR_CANCELLED;
    if (got < sizeof(bytes))
        return ERROR_SUCCESS;
    int error = 0;
    std::memcpy(&error, bytes + 1, sizeof(error));
    return platform::ErrorFromErrno(error);
}

// pkexec clears the environment: the machine, the program folder and the desktop session the
// program needs are set by what it runs.
// pkexec runs the program as root, so root (over a machine that says its user is no administrator)
// hands it only what root would start itself: a program that passes the check of every start by
// root, through a GrantedRun that passes it too. pkexec takes a program by name, never by
// descriptor; but the check holds a file and folders above it that only root can change, so the name
// pkexec opens again still leads to the file checked. Root still goes through pkexec, as any process
// of a user without administrator rights does, rather than starting the program itself: the machine
// says this process is no administrator.
// pkexec answers a refusal, a dismissed prompt and an authority it cannot reach alike by ending
// without running anything, while a granted elevation runs the program in pkexec's place for as long
// as it runs. So the start returns once the report pipe tells that the program runs, fails with the
// program's error where it cannot run, as a plain start does, and with ERROR_CANCELLED once pkexec
// ended without a grant, as Windows answers a refused elevation. Where no pkexec is installed no
// elevation can be asked for: ERROR_NOT_SUPPORTED.
std::shared_ptr<platform::ChildProcess> StartElevated(const platform::ProgramStart& start)
{
    if (access(kElevator, X_OK) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const std::string granted = platform::GrantedRunProgram();
    if (platform::StartsOnlyRootsPrograms()) {
        for (const std::string& program : {granted, start.program}) {
            const int checked = platform::OpenRootsProgram(program);
            if (checked < 0)
                return nullptr;
            close(checked);
        }
    }
    std::vector<std::string> settings = {"QUARNEL_MACHINE=" + platform::Machine().root,
                                         "QUARNEL_PROGRAM_FOLDER=" + platform::ProgramFolder()};
    for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name))
            settings.push_back(std::string(name) + "=" + value);
    platform::LaunchRequest request;
    request.program = kElevator;
    request.arguments = {kElevator, granted, std::to_string(settings.size())};
    request.arguments.insert(request.arguments.end(), settings.begin(), settings.end());
    request.arguments.push_back(start.program);
    const std::vector<std::wstring> arguments = platform::SplitCommandLine(start.commandLine);
    for (size_t i = 1; i < arguments.size(); ++i)
        request.arguments.push_back(platform::ToUtf8(arguments[i]));
    request.environment = start.environment;
    request.folder = start.folder;
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        platform::SetLastErrorFromErrno();
        return nullptr;
    }
    request.standard[0] = report[1];
    std::shared_ptr<platform::ChildProcess> child = platform::ChildProcess::Start(request);
    close(report[1]);
    const DWORD error = child ? ReportedStart(report[0]) : GetLastError();
    close(report[0]);
    if (error == ERROR_SUCCESS)
        return child;
    SetLastError(error);
    return nullptr;
}

// An address of the web or a mail address, which Windows hands to the handler of its scheme.
bool IsAddress(const std::wstring& file)
{
    for (const std::wstring scheme : {L"http://", L"https://", L"mailto:"})
        if (file.size() > scheme.size() && platform::EqualsIgnoringCase(file.substr(0, scheme.size()), scheme))
            return true;
    return false;
}

INT_PTR ShellErrorOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANCELLED:
    case ERROR_NOT_SUPPORTED: return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    default: return SE_ERR_NOASSOC;
    }
}

std::shared_ptr<platform::ChildProcess> Execute(const SHELLEXECUTEINFOW& info)
{
    const std::wstring verb = info.lpVerb ? info.lpVerb : L"";
    const bool elevate = platform::EqualsIgnoringCase(verb, L"runas");
    if (!verb.empty() && !elevate && !platform::EqualsIgnoringCase(verb, L"open")) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return nullptr;
    }
    const std::wstring file = info.lpFile ? info.lpFile : L"";
    if (!elevate && IsAddress(file))
        return Open(platform::ToUtf8(file));
    platform::ProgramStart start;
    if (info.lpDirectory && *info.lpDirectory) {
        start.folder = platform::HostFolder(info.lpDirectory);
        if (start.folder.empty())
            return nullptr;
    }
    // A path that names a folder or a document is opened; a bare name is a program first.
    const bool isPath = file.find_first_of(L"\\/:") != std::wstring::npos;
    const std::string host = file.empty() ? std::string() : platform::HostPath(file);
    if (isPath && IsDocument(host))
        return Open(host);
    start.program = platform::ResolveProgram(file);
    if (start.program.empty())
        return !isPath && IsDocument(host) ? Open(host) : nullptr;
    start.commandLine = platform::QuoteProgramName(file);
    if (info.lpParameters && *info.lpParameters)
        start.commandLine += L" " + std::wstring(info.lpParameters);
    start.environment = platform::OwnEnvironment();
    if (elevate && !IsAdministrator())
        return StartElevated(start);
    return platform::StartProgram(start);
}

} // namespace

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    const std::shared_ptr<platform::ChildProcess> child = Execute(*info);
    if (!child) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(ShellErrorOf(GetLastError()));
        return FALSE;
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = platform::HandleOf(new platform::ProcessHandle(child));
    return TRUE;
}

HINSTANCE ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand)
{
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.hwnd = window;
    info.lpVerb = operation;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = showCommand;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand)
{
    const auto wide = [](LPCSTR text) { return text ? platform::FromUtf8(text) : std::wstring(); };
    const std::wstring texts[] = {wide(operation), wide(file), wide(parameters), wide(directory)};
    const auto pointer = [](LPCSTR given, const std::wstring& text) { return given ? text.c_str() : nullptr; };
    return ShellExecuteW(window, pointer(operation, texts[0]), pointer(file, texts[1]), pointer(parameters, texts[2]),
                         pointer(directory, texts[3]), showCommand);
}
