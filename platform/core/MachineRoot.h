// Where this process's machine root is, as its environment names it, and the folder that name led
// to when the layer took it: held by a descriptor, from which the layer reaches the machine, its
// run/ folder, its registry and machine.ini, whatever the name leads to later.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// The machine root (QUARNEL_MACHINE, else $XDG_DATA_HOME/orvane/machine or
// ~/.local/share/orvane/machine), absolute and folded; nothing of it is made or read.
std::string ConfiguredMachineRoot();

// Whose rights act on a machine: the one host user other than root who can change its names (see
// HoldMachineRootAtStart), or root alone (uid 0).
struct MachineUser {
    bool refused = false;  // no identity can be taken safely; why tells
    uid_t uid = 0;
    gid_t gid = 0;
    std::string why;
};

// The start of an elevated process: the root named by its environment, walked from "/" name by
// name (each link read and its owner looked at) and held, and who can change the names that lead
// to it and the names it holds at its top. A missing root is made at once where the folder it goes
// in is another user's, with that user's rights; in a folder of root's alone it is made at the
// first use, and the decision is made again then.
MachineUser HoldMachineRootAtStart();

// The folder the root leads to, held (O_PATH); made when missing where make says so. Held once for
// each root and kept for the life of the process (where make says so, held anew once removed); -1
// with errno set when it cannot be held. An elevated process that finds its start's machine
// changed hands by then ends here.
int HeldMachineRoot(const std::string& root, bool make = true);

// "/proc/self/fd/N" of a held folder: what a host call given a path reaches through the descriptor.
std::string HeldPath(int fd);

} // namespace platform
