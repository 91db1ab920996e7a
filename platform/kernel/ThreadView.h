// How a process sees the host's threads: the boot, the process-id namespace that numbers them and the
// time namespace that their start times are read in. Processes share mutexes only where they see the
// threads alike, since a cell names its owner by id and start time (CellLock.h).
//
// The machine's run/ folder records, for each boot, the view of the processes that use its mutexes,
// and each of them holds that record for its life with a shared lock of its own open file (F_OFD_SETLK),
// which the host lets go when the process ends, however it ends. A process of another view is refused
// while any process holds the record; one that finds it held by nobody, as after a sandbox that came
// first has ended, makes the record anew from its own view, holding it alone while it does. So no view
// binds the machine beyond its last process, and no process takes a mutex whose holder lives in
// another view.
#pragma once

namespace platform {

// Whether the calling process sees threads as the machine's record of this boot says, which it then
// holds until it ends; the record is made, or made anew, where no process of the recorded view runs.
// Where another view's process runs, says so on standard error, once, and sets ERROR_NOT_SUPPORTED;
// other failures (run/ cannot be held, a full disk) set their error.
bool SharesMachinesThreadView();

} // namespace platform
