// Who can change the names that decide where a machine's files go: those on the way to its root,
// the links followed there, the root's own and the names at its top. Root changes any name it
// likes; the one other user who can is whose machine it is; names of two others, or names that
// anyone may change, are refused.
#pragma once

#include "MachineRoot.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform {

class CNameChangers {
public:
    // A folder walked through on the way to the root: its owner changes the names it holds, and,
    // where others may write there, they do too, unless it is sticky (only a name's owner then).
    void NoteWay(const struct stat& folder);
    // A link followed on the way: its owner says where it leads.
    void NoteLink(const struct stat& link);
    void Refuse(const std::string& why);

    // The decision, once the root is held (root -1: it is missing), owned as st says: the root, the
    // names at its top and drive C:'s profile and ProgramData looked at first.
    MachineUser Decide(int root, const struct stat& st);

private:
    void Note(const struct stat& st);
    // The owner of a name below the held root, looked at without following a link.
    void NoteBelow(int root, const std::string& relative);
    void NoteTop(int root);

    int users_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::vector<uid_t> linkOwners_;
    std::string why_;
};

} // namespace platform
