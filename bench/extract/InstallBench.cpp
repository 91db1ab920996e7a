// Times Renewer's install of an update package of 3,500 files against unzip's extraction of the
// same package, on the disk of the folder given (default /tmp): a first install into an empty
// program folder and an update over it, each the median of three, beside unzip into an empty folder
// and over the set it left there. The goal: an install takes at most twice unzip's time.
#include "BenchArchives.h"
#include "BenchMachine.h"

#include "PackageFolder.h"
#include "PackageInstall.h"

#include "platform/Machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

// The package as a download leaves it, its digest recorded.
bool Download(const std::wstring& programFolder, const std::string& zip)
{
    const CPackageFolder folder(programFolder, true);
    if (!folder.Failure().empty() || !folder.Clear().empty())
        return false;
    fs::copy_file(zip, platform::HostPath(folder.LandingPath()), fs::copy_options::overwrite_existing);
    return folder.Record().empty();
}

double Seconds(const std::function<bool()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    if (!run())
        return -1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.front() < 0 ? -1 : times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = MakeBenchMachine(argc > 1 ? argv[1] : nullptr);
    if (root.empty())
        return 1;
    const std::string drive = platform::Machine().Drive(L'C')->folder;
    const std::string program = drive + "/program";
    const std::string zip = drive + "/package.zip";
    WriteProgramPackage(zip);
    const std::wstring programFolder = platform::WindowsPath(program) + L"\\";

    std::vector<double> unzip, unzipOver, first, update;
    for (int round = 0; round < kRuns; ++round) {
        fs::remove_all(drive + "/out");
        fs::create_directories(drive + "/out");
        const auto unzipOut = [&] { return RunProgram({"unzip", "-q", "-o", zip, "-d", drive + "/out"}); };
        unzip.push_back(Seconds(unzipOut));
        // The set on the disk, as an installed one is: what replaces it frees its blocks.
        RunProgram({"sync", "-f", drive + "/out"});
        unzipOver.push_back(Seconds(unzipOut));
        fs::remove_all(program);
        fs::create_directories(program);
        platform::SetProgramFolder(program);
        fs::copy_file(fs::canonical("/proc/self/exe").parent_path() / "../bin/Update.so", program + "/Update.so");
        for (std::vector<double>* times : {&first, &update})
            times->push_back(Download(programFolder, zip) ? Seconds([&] {
                return InstallUpdatePackage(programFolder).empty();
            })
                                                          : -1);
    }
    printf("Install of a 3,500-file package (%.1f MiB)\n", static_cast<double>(fs::file_size(zip)) / (1 << 20));
    const double base = Median(unzip);
    const double over = Median(unzipOver);
    printf("  unzip            %8.3f s\n", base);
    printf("  unzip over the set it left, on the disk %8.3f s\n", over);
    const double firstTime = Median(first);
    const double updateTime = Median(update);
    if (firstTime < 0 || updateTime < 0) {
        printf("  an install failed\n");
    } else {
        printf("  first install    %8.3f s   %5.2fx unzip's time (goal: at most 2)\n", firstTime, firstTime / base);
        printf("  update           %8.3f s   %5.2fx unzip's time, %5.2fx its time over its set\n", updateTime,
               updateTime / base, updateTime / over);
    }
    fs::remove_all(root);
    return 0;
}
