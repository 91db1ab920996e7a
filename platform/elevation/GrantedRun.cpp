// Runs, as root, what an elevation granted: pkexec starts it in place of the program, so that no
// argument of the start is ever read as an assignment, an option or a shell word, and so that the
// starter learns whether the program runs.
//
//   GrantedRun COUNT NAME=value... PROGRAM ARGUMENT...
//
// sets the COUNT variables, then runs PROGRAM (a host path, never looked up) with its arguments and
// nothing as its input. Its standard input is the starter's report pipe (pkexec closes every other
// descriptor it was handed): it gets one byte once this runs, and after it the errno of a run that
// failed; a report that ends after the byte tells that the program runs, as the pipe closes with the
// run. A starter that no longer listens loses only the report.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kCannotRun = 127;

void Tell(int report, const void* bytes, size_t size)
{
    ssize_t written;
    do
        written = write(report, bytes, size);
    while (written < 0 && errno == EINTR);
}

} // namespace

int main(int argc, char** argv)
{
    const int report = fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (report < 0 || nothing < 0 || dup2(nothing, 0) != 0 || argc < 3)
        return kCannotRun;
    char* end = nullptr;
    const long count = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || count < 0 || count > argc - 3)
        return kCannotRun;
    for (long i = 0; i < count; ++i) {
        const std::string setting = argv[2 + i];
        const size_t equals = setting.find('=');
        if (equals == 0 || equals == std::string::npos ||
            setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0)
            return kCannotRun;
    }
    char** const program = argv + 2 + count;
    signal(SIGPIPE, SIG_IGN);
    Tell(report, "x", 1);
    signal(SIGPIPE, SIG_DFL);
    execve(program[0], program, environ);
    const int error = errno;
    Tell(report, &error, sizeof(error));
    return kCannotRun;
}
