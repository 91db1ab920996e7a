#include "BenchMachine.h"

#include "platform/Machine.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

std::string MakeBenchMachine(const char* folder)
{
    std::string pattern = std::string(folder ? folder : "/tmp") + "/quarnel-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return std::string();
    // Each figure shows as soon as it is known, also when the output is a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("QUARNEL_MACHINE", (pattern + "/machine").c_str(), 1);
    platform::ReloadMachine();
    return pattern;
}

bool RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
