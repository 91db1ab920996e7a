/*
 * Builds on a TempMachine the layout of an installed product. Beside the machine root it makes a
 * world-readable program folder holding program.dat and a closed folder holding secret, both
 * root's. It registers the program folder with the platform and the environment, then gives the
 * machine tree to the other user. LookOutside fingerprints both folders so a test can compare
 * snapshots taken before and after a program runs. StartAsRoot spawns a program with its output on
 * a pipe, optionally against another machine root; WaitAsRoot reaps it, and RunAsRoot does both.
 */
#include "support/UsersMachine.h"

#include "support/OtherUser.h"

#include "platform/Machine.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The spawned program's environment is built from this process's environ.
extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// A folder of root's alone beside the machine, on its file system; readable by all when open.
std::string MakeRootsFolder(const std::string& machineRoot, const char* what, bool open)
{
    // Machine /tmp/a/m gives a folder such as /tmp/a/quarnel-program-XXXXXX with the X's filled
    // in. mkdtemp creates it 0700, and the chmod then opens it when asked.
    std::string pattern = fs::path(machineRoot).parent_path().string() + "/quarnel-" + what + "-XXXXXX";
    if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), open ? 0755 : 0700) != 0)
        throw std::runtime_error("cannot make a folder of root's beside the machine");
    return pattern;
}

void WriteRootsFile(const std::string& path, const std::string& content)
{
    // With O_EXCL an existing entry at the path, a planted link included, fails the open instead
    // of being followed.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // A short write counts as a failure.
    const bool written = fd >= 0 && write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (fd >= 0)
        close(fd);
    if (!written)
        throw std::runtime_error("cannot write a file of root's beside the machine");
}

void Describe(const fs::path& path, std::ostringstream& text)
{
    struct stat st {};
    // lstat describes a link itself, not its target. A path that is gone is recorded, not thrown.
    if (lstat(path.c_str(), &st) != 0) {
        text << path.string() << " missing\n";
        return;
    }
    // The mode is printed in octal, so a 0644 file shows 100644. The time to the nanosecond shows
    // a rewrite even when the content is the same.
    text << path.string() << ' ' << st.st_uid << ':' << st.st_gid << ' ' << std::oct << st.st_mode << std::dec << ' '
         << st.st_size << ' ' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    // The content by its hash, so that a failure message stays readable.
    if (S_ISREG(st.st_mode))
        text << ' ' << std::hash<std::string>()(ReadFile(path.string()));
    text << '\n';
}

} // namespace

CUsersMachine::CUsersMachine()
{
    program_ = MakeRootsFolder(machine_.Root(), "program", true);
    outside_ = MakeRootsFolder(machine_.Root(), "outside", false);
    WriteRootsFile(ProgramFile(), "root's program");
    WriteRootsFile(Secret(), "root's own");
    platform::SetProgramFolder(program_);
    // Programs spawned later inherit this variable through environ.
    setenv("QUARNEL_PROGRAM_FOLDER", program_.c_str(), 1);
    // Only the machine tree changes owner: the two folders lie beside it and stay root's.
    GiveToOtherUser(machine_.Root());
}

CUsersMachine::~CUsersMachine()
{
    unsetenv("QUARNEL_PROGRAM_FOLDER");
    platform::SetProgramFolder("");
    std::error_code ignored;
    // The error_code overloads keep the destructor from throwing.
    fs::remove_all(program_, ignored);
    fs::remove_all(outside_, ignored);
}

std::string CUsersMachine::LookOutside() const
{
    std::ostringstream text;
    for (const std::string& folder : {program_, outside_}) {
        Describe(folder, text);
        std::error_code error;
        // A folder that cannot be listed adds only its own line.
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            Describe(entry.path(), text);
    }
    return text.str();
}

pid_t CUsersMachine::StartAsRoot(const std::vector<std::string>& arguments, int& output, const std::string& root,
                                bool errors) const
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // With a root given, every QUARNEL_MACHINE entry is dropped and one new entry is added; rfind
    // at 0 is a prefix test.
    for (char** entry = environ; *entry; ++entry)
        if (root.empty() || std::string(*entry).rfind("QUARNEL_MACHINE=", 0) != 0)
            variables.emplace_back(*entry);
    if (!root.empty())
        variables.push_back("QUARNEL_MACHINE=" + root);
    std::vector<char*> envp;
    // envp points into variables, which must outlive posix_spawn.
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    int pipeFds[2];
    output = -1;
    // dup2 into descriptor 1 clears close-on-exec on the copy, so the program keeps only its
    // output descriptors, while both original pipe ends close at exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (errors)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t child = -1;
    // argv[0] is used as a path; PATH is not searched.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Once this write end is closed, the reader sees end of file when the program and whatever
    // inherited its output are done.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    output = pipeFds[0];
    return child;
}

int CUsersMachine::WaitAsRoot(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int CUsersMachine::RunAsRoot(const std::vector<std::string>& arguments, std::string* output) const
{
    int fd = -1;
    const pid_t child = StartAsRoot(arguments, fd);
    if (child < 0)
        return -1;
    std::string printed;
    char buffer[4096];
    // A read of 0 ends the loop. EINTR is retried, and any other error stops it.
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) != 0;) {
        if (n > 0)
            printed.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fd);
    // The wait comes after the drain, so a program that fills the pipe is never left blocked.
    const int code = WaitAsRoot(child);
    if (output)
        *output = printed;
    return code;
}

} // namespace testing_support
