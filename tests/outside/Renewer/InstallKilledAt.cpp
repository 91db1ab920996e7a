// An install of the downloaded package in a process of its own that is killed as it reaches a step
// for the given time, as a power cut would end it there; with "stop", stopped there instead, for
// the test to let it go on. A failure is logged as Renewer logs it.
//   InstallKilledAt <host path of the program folder> <Placing | Placed> <how many times it is reached first> [stop]
#include "PackageInstall.h"
#include "RequestLog.h"

#include "platform/Machine.h"

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5)
        return 2;
    const std::string stepName = argv[2];
    const InstallStep step = stepName == "Placed" ? InstallStep::Placed : InstallStep::Placing;
    int left = std::atoi(argv[3]);
    const int signal = argc == 5 && std::string(argv[4]) == "stop" ? SIGSTOP : SIGKILL;
    SetInstallStepHook([&](InstallStep reached) {
        if (reached == step && --left == 0)
            raise(signal);
    });
    const std::string failure = InstallUpdatePackage(platform::WindowsPath(argv[1]) + L"\\");
    if (!failure.empty())
        RecordRequestLine("error: " + failure);
    return failure.empty() ? 0 : 1;
}
