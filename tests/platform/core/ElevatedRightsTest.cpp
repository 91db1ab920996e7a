// An elevated program over a machine of a less-privileged user acts there with that user's rights:
// whatever the user plants in the machine leads the program's writes only where the user could
// write anyway, never outside the machine, never into the program folder of root's.
#include "support/OtherUser.h"
#include "support/UsersMachine.h"

#include "platform/Machine.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Built beside the tests.
std::string Probe() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/rights_probe"; }

struct WriteKind {
    const char* kind;
    const char* at;      // the Windows path the probe writes, below drive C:
    const char* link;    // the machine's name that the user makes a link, relative to the machine root
    bool folder;         // whether the link leads to a folder
    const char* outside; // what the probe answers where the link leads out of the machine
};

// Each kind of write the suite makes, aimed at a name the user made a link. Into the program folder
// every one is refused as the user's would be. A link that leads out of the machine is a broken
// link to the layer, which finds no file or folder behind it; a copy puts a new file in the link's
// place, as it would over any file, and a plain C library call is refused by the kernel. The file
// logger writes nothing through a link and never says so.
const WriteKind kWrites[] = {
    {"create", "C:\\aim", "drive_c/aim", false, "failed 2\n"},
    {"overwrite", "C:\\aim", "drive_c/aim", false, "failed 2\n"},
    {"append", "C:\\aim", "drive_c/aim", false, "failed 2\n"},
    {"profile", "C:\\aim\\settings.ini", "drive_c/aim", true, "failed 3\n"},
    {"folder", "C:\\aim\\made", "drive_c/aim", true, "failed 3\n"},
    {"copy", "C:\\aim", "drive_c/aim", false, "ok\n"},
    {"registry", "", "registry.db", false, "failed 5\n"},
    {"hostfile", "", "drive_c/aim", false, "failed 5\n"},
    {"log", "", "drive_c/Users/Owner/AppData/Local/Temp/Quarnel.log", false, "ok\n"},
};

} // namespace

TEST(ElevatedRights, WritesThroughLinksTheMachinesUserPlantedReachNothingOfRoots)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    for (const bool intoProgramFolder : {false, true}) {
        for (const WriteKind& write : kWrites) {
            SCOPED_TRACE(std::string(write.kind) + (intoProgramFolder ? " into the program folder" : " outside"));
            const CUsersMachine machine;
            const std::string target = write.folder ? (intoProgramFolder ? machine.ProgramFolder() : machine.Outside())
                                                    : (intoProgramFolder ? machine.ProgramFile() : machine.Secret());
            const std::string link = machine.Root() + "/" + write.link;
            const std::string source = machine.Root() + "/drive_c/source.txt";
            ASSERT_TRUE(AsOtherUser([&] {
                const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                return fd >= 0 && close(fd) == 0 && symlink(target.c_str(), link.c_str()) == 0;
            }));
            const std::string before = machine.LookOutside();
            std::string printed;
            const std::string at = *write.at ? write.at : link;
            ASSERT_EQ(machine.RunAsRoot({Probe(), write.kind, at, "C:\\source.txt"}, &printed), 0);
            const bool refusedAlike = std::string(write.kind) != "copy" && std::string(write.kind) != "log";
            EXPECT_EQ(printed, intoProgramFolder && refusedAlike ? "failed 5\n" : write.outside);
            EXPECT_EQ(machine.LookOutside(), before);
        }
    }
}

// Even with root's own rights (this test's), the machine's folders and its registry are made only
// inside the machine, whatever names of it the user made links.
TEST(ElevatedRights, TheMachinesFoldersAndRegistryAreMadeOnlyInsideTheMachine)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const CUsersMachine machine;
    const std::string outside = machine.Outside();
    ASSERT_TRUE(AsOtherUser([&] {
        const std::string owner = machine.Root() + "/drive_c/Users/Owner";
        return rename(owner.c_str(), (owner + ".old").c_str()) == 0 && symlink(outside.c_str(), owner.c_str()) == 0 &&
               symlink(outside.c_str(), (machine.Root() + "/drive_d").c_str()) == 0 &&
               symlink((outside + "/registry.db").c_str(), (machine.Root() + "/registry.db").c_str()) == 0;
    }));
    const std::string before = machine.LookOutside();
    std::ofstream(machine.Root() + "/machine.ini") << "[Drive D]\nFolder=drive_d\n";
    platform::ReloadMachine();
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Probe", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(machine.LookOutside(), before);
}

// Its own places it writes with its own rights: the program folder of root's alone, reached
// without a link, takes its files as root's.
TEST(ElevatedRights, TheProgramFolderOfRootsAloneTakesTheProgramsOwnWrites)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const CUsersMachine machine;
    const std::string folder = "C:\\Program Files (x86)\\Orvane\\Orvane Quarnel\\bin\\";
    for (const char* kind : {"create", "profile", "folder"}) {
        SCOPED_TRACE(kind);
        std::string printed;
        ASSERT_EQ(machine.RunAsRoot({Probe(), kind, folder + kind}, &printed), 0);
        EXPECT_EQ(printed, "ok\n");
        struct stat st {};
        ASSERT_EQ(lstat((machine.ProgramFolder() + "/" + kind).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
}

namespace {

// What the descriptor gives until it ends, or until the text holds until (then the rest is left).
std::string ReadFrom(int fd, const std::string& until = "")
{
    std::string text;
    char c = 0;
    for (ssize_t n; (until.empty() || text.find(until) == std::string::npos) && (n = read(fd, &c, 1)) != 0;)
        if (n == 1)
            text += c;
        else if (errno != EINTR)
            break;
    return text;
}

// Every name below the folder with its owner and size, for a folder a test watches for writes.
std::string Snapshot(const std::string& folder)
{
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        text += entry.path().string() + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_size) + "\n";
    }
    return text;
}

// A folder of root's beside the machine, to be made a machine root.
std::string RootsFolderBeside(const CUsersMachine& machine, mode_t mode)
{
    std::string pattern = std::filesystem::path(machine.Root()).parent_path().string() + "/quarnel-root-XXXXXX";
    if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), mode) != 0)
        return {};
    return pattern;
}

// As the user: the temporary folder of the machine at root becomes a link to the program folder,
// where an elevated program's log would land.
bool LeadTempIntoProgramFolder(const std::string& root, const CUsersMachine& machine)
{
    const std::string local = root + "/drive_c/Users/Owner/AppData/Local";
    const std::string temp = local + "/Temp";
    const std::string program = machine.ProgramFolder();
    return AsOtherUser([&] {
        std::error_code error;
        std::filesystem::create_directories(local, error);
        rename(temp.c_str(), (temp + ".old").c_str());
        return symlink(program.c_str(), temp.c_str()) == 0;
    });
}

} // namespace

// A machine root whose owner cannot be decided (a link to itself, a file on the way) ends an
// elevated start, with a line saying so: it never starts with root's rights over a name the user
// turns into a link to their machine while the program runs.
TEST(ElevatedRights, AnUndecidableMachineRootEndsTheStartThoughTheUserMakesItTheirMachineMeanwhile)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    for (const bool selfLink : {true, false}) {
        SCOPED_TRACE(selfLink ? "a link to itself" : "a file on the way");
        const CUsersMachine machine;
        ASSERT_TRUE(LeadTempIntoProgramFolder(machine.Root(), machine));
        // The name, and what the user puts in its place: a link through which the root the
        // program was given is the user's machine.
        const std::string name = machine.Root() + "/elsewhere";
        const std::string root = selfLink ? name : name + "/machine";
        const std::string holder = machine.Root() + "/holder";
        const std::string userRoot = machine.Root();
        ASSERT_TRUE(AsOtherUser([&] {
            const bool planted = selfLink ? symlink("elsewhere", name.c_str()) == 0
                                          : close(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0;
            return planted && mkdir(holder.c_str(), 0755) == 0 &&
                   symlink(userRoot.c_str(), (holder + "/machine").c_str()) == 0 &&
                   symlink(selfLink ? userRoot.c_str() : holder.c_str(), (name + ".next").c_str()) == 0;
        }));
        const std::string before = machine.LookOutside();
        const std::string go = machine.Root() + "/go";
        int output = -1;
        const pid_t probe = machine.StartAsRoot({Probe(), "logafter", go}, output, root, true);
        ASSERT_GE(probe, 0);
        // Once its start is past (it waits, or it has ended), the name becomes the user's link.
        std::string printed = ReadFrom(output, "waiting\n");
        ASSERT_TRUE(AsOtherUser([&] {
            return rename((name + ".next").c_str(), name.c_str()) == 0 &&
                   close(open(go.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0;
        }));
        printed += ReadFrom(output);
        close(output);
        EXPECT_NE(CUsersMachine::WaitAsRoot(probe), 0) << printed;
        EXPECT_NE(printed.find("cannot be worked on elevated"), std::string::npos) << printed;
        EXPECT_EQ(machine.LookOutside(), before);
    }
}

// Who can change the names decides, not who owns the root alone: a root of root's that others may
// write (sticky or not), one whose profile is the user's, and the user's link to a third user's
// machine never give the program root's rights, or that third user's.
TEST(ElevatedRights, ARootWhoseNamesAnotherUserChangesIsRefusedOrThatUsers)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const uid_t third = OtherUser().uid - 1;
    for (const char* kind : {"sticky", "profile", "third"}) {
        SCOPED_TRACE(kind);
        const CUsersMachine machine;
        std::string root;
        std::string watched;  // a third user's machine, which must stay as it is
        if (std::string(kind) == "sticky") {
            root = RootsFolderBeside(machine, 01777);
            ASSERT_TRUE(LeadTempIntoProgramFolder(root, machine));
        } else if (std::string(kind) == "profile") {
            root = RootsFolderBeside(machine, 0755);
            const std::string profile = root + "/drive_c/Users/Owner";
            std::filesystem::create_directories(profile);
            ASSERT_EQ(chown(profile.c_str(), OtherUser().uid, OtherUser().gid), 0);
            ASSERT_TRUE(LeadTempIntoProgramFolder(root, machine));
        } else {
            watched = RootsFolderBeside(machine, 0755);
            std::filesystem::create_directories(watched + "/drive_c/Users/Owner/AppData/Local/Temp");
            for (const auto& entry : std::filesystem::recursive_directory_iterator(watched))
                ASSERT_EQ(lchown(entry.path().c_str(), third, third), 0);
            ASSERT_EQ(lchown(watched.c_str(), third, third), 0);
            root = machine.Root() + "/third";
            ASSERT_TRUE(AsOtherUser([&] { return symlink(watched.c_str(), root.c_str()) == 0; }));
        }
        ASSERT_FALSE(root.empty());
        const std::string before = machine.LookOutside();
        const std::string thirdsBefore = watched.empty() ? "" : Snapshot(watched);
        int output = -1;
        const pid_t probe = machine.StartAsRoot({Probe(), "log", "-"}, output, root);
        ASSERT_GE(probe, 0);
        const std::string printed = ReadFrom(output);
        close(output);
        const int code = CUsersMachine::WaitAsRoot(probe);
        EXPECT_TRUE(code != 0 || std::string(kind) == "profile") << code << " " << printed;
        EXPECT_EQ(machine.LookOutside(), before);
        if (!watched.empty())
            EXPECT_EQ(Snapshot(watched), thirdsBefore);
        std::error_code ignored;
        std::filesystem::remove_all(watched.empty() ? root : watched, ignored);
    }
}

// run/ is reached from the root held at the start: the user moves the machine aside and puts a link
// to a folder of root's alone at its name while the program waits, and the program's named objects
// are made in the machine where it now is, never in that folder.
TEST(ElevatedRights, TheRootsNameSwappedForALinkWhileTheProgramRunsLeadsItNowhere)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const CUsersMachine machine;
    const std::wstring event = L"Global\\QuarnelProbeGo";
    int output = -1;
    const pid_t probe = machine.StartAsRoot({Probe(), "eventafter", "Global\\QuarnelProbeGo"}, output);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(ReadFrom(output, "waiting\n"), "waiting\n");
    const std::string before = machine.LookOutside();
    const std::string root = machine.Root();
    const std::string aside = root + ".aside";
    const std::string outside = machine.Outside();
    ASSERT_TRUE(AsOtherUser([&] { return rename(root.c_str(), aside.c_str()) == 0 && symlink(outside.c_str(), root.c_str()) == 0; }));
    // The event is set in the machine where it now lies.
    setenv("QUARNEL_MACHINE", aside.c_str(), 1);
    platform::ReloadMachine();
    const HANDLE go = OpenEventW(EVENT_MODIFY_STATE, FALSE, event.c_str());
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(SetEvent(go));
    CloseHandle(go);
    const std::string printed = ReadFrom(output);
    close(output);
    EXPECT_EQ(CUsersMachine::WaitAsRoot(probe), 0);
    EXPECT_EQ(printed, "ok\n");
    EXPECT_EQ(machine.LookOutside(), before);
    setenv("QUARNEL_MACHINE", root.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
}

// What the elevated suite hands the desktop's opener (a log in the user's temporary folder) is
// opened with the whole identity of the machine's user, never with root's: the stand-in opener
// records who it runs as and what it was given.
TEST(ElevatedRights, TheDesktopsOpenerRunsAsTheMachinesUser)
{
    if (const std::string why = WhyNotAsOtherUser(); !why.empty())
        GTEST_SKIP() << why;
    const CUsersMachine machine;
    const std::string record = machine.Root() + "/opened.txt";
    const std::string opener = machine.ProgramFolder() + "/opener.sh";
    std::ofstream(opener) << "#!/bin/sh\necho \"$(id -u) $(id -g) $(id -G) $1\" >> \"" << record << "\"\n";
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    const std::string log = machine.Root() + "/drive_c/Users/Owner/AppData/Local/Temp/orvanedraviel.txt";
    ASSERT_TRUE(AsOtherUser([&] { return close(open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0; }));
    setenv("QUARNEL_OPEN_COMMAND", opener.c_str(), 1);
    std::string printed;
    const int code = machine.RunAsRoot({Probe(), "open", "C:\\Users\\Owner\\AppData\\Local\\Temp\\orvanedraviel.txt"}, &printed);
    unsetenv("QUARNEL_OPEN_COMMAND");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(printed, "ok\n");
    const std::string user = std::to_string(OtherUser().uid);
    const std::string group = std::to_string(OtherUser().gid);
    EXPECT_EQ(ReadFile(record), user + " " + group + " " + group + " " + log + "\n");
}
