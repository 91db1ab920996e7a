/*
 * Collects who can change the names that lead to a machine root and the names it holds, and turns
 * that into one decision. Note counts the distinct owners other than root and keeps the first
 * one's uid and gid; NoteWay and NoteLink feed it during the walk, and Decide adds the root
 * itself, every name at its top, and the profile and ProgramData paths that machine.ini names.
 * Refuse keeps only the first reason given. The result names that single owner, root alone when no
 * other owner was seen, or a refusal with its reason.
 */
#include "NameChangers.h"

#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Text.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// Whether others than the owner may change the names a folder holds.
bool OthersWrite(const struct stat& st) { return st.st_mode & (S_IWGRP | S_IWOTH); }

} // namespace

void CNameChangers::Note(const struct stat& st)
{
    // Root's names, and a name of the owner already counted, add nothing; each other owner raises
    // users_, so owners 1000, 1000, 1001 leave it at 1, 1, then 2.
    if (st.st_uid == 0 || (users_ > 0 && uid_ == st.st_uid))
        return;
    // Only the first owner counted is kept; Decide uses it only while users_ stays 1.
    if (users_++ == 0) {
        uid_ = st.st_uid;
        gid_ = st.st_gid;
    }
}

void CNameChangers::NoteWay(const struct stat& folder)
{
    Note(folder);
    // In a sticky folder others may add names but not rename or remove another owner's, so only a
    // folder without the sticky bit is refused.
    if (OthersWrite(folder) && !(folder.st_mode & S_ISVTX))
        Refuse("a folder on the way to it is writable by others");
}

void CNameChangers::NoteLink(const struct stat& link)
{
    Note(link);
    // Decide compares each link owner with the root's owner; root's own links are left out.
    if (link.st_uid != 0)
        linkOwners_.push_back(link.st_uid);
}

void CNameChangers::Refuse(const std::string& why)
{
    // The first reason stands, so the decision reports the earliest problem found.
    if (why_.empty())
        why_ = why;
}

void CNameChangers::NoteBelow(int root, const std::string& relative)
{
    struct stat st {};
    // The name's own owner counts, not a link target's; a name that is missing is skipped.
    if (fstatat(root, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        Note(st);
}

void CNameChangers::NoteTop(int root)
{
    const int listing = openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(listing < 0 ? nullptr : fdopendir(listing), closedir);
    if (!dir) {
        if (listing >= 0)
            close(listing);
        Refuse("its names cannot be read");
        return;
    }
    while (const dirent* entry = readdir(dir.get()))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            NoteBelow(root, entry->d_name);
    // machine.ini is one of the names just looked at: read only when it is no link.
    const IniFile ini(root, "machine.ini");
    // Missing keys fall back to drive_c and Owner.
    std::string drive = ToUtf8(ini.Get(L"Drive C", L"Folder", L"drive_c"));
    const std::string user = ToUtf8(ini.Get(L"Machine", L"UserName", L"Owner"));
    if (!drive.empty() && drive.front() == '/')
        drive.clear();  // a folder named by its host path is looked at where it is used
    std::string relative;
    // Every step down is counted; with the defaults these are drive_c, drive_c/Users and
    // drive_c/Users/Owner.
    for (const std::string& name : HostPathNames(drive + "/Users/" + user)) {
        relative += (relative.empty() ? "" : "/") + name;
        NoteBelow(root, relative);
    }
    NoteBelow(root, drive + "/ProgramData");
}

MachineUser CNameChangers::Decide(int root, const struct stat& st)
{
    // A missing root adds nothing of its own; only what the walk noted is decided on.
    if (root >= 0) {
        if (OthersWrite(st))
            Refuse("it is writable by others");
        Note(st);
        NoteTop(root);
    }
    MachineUser user;
    user.why = why_;
    if (user.why.empty() && users_ > 1)
        user.why = "its names belong to more than one user";
    // Any link owned by a user other than the root's owner refuses; for a missing root st holds
    // owner 0, so any non-root link owner does.
    for (const uid_t owner : linkOwners_)
        if (user.why.empty() && owner != st.st_uid)
            user.why = "a link of another user leads to it";
    user.refused = !user.why.empty();
    // With no owner but root counted, uid and gid stay 0: root alone.
    if (!user.refused && users_ == 1) {
        user.uid = uid_;
        user.gid = gid_;
    }
    return user;
}

} // namespace platform
