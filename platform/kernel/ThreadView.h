// How a process sees the host's threads: the boot, the process-id namespace that numbers them and the
// time namespace that their start times are read in. Processes share mutexes only where they see the
// threads alike, since a cell names its owner by id and start time (CellLock.h). The machine's run/
// folder records, for each boot, the view of the first process that used a mutex in it.
#pragma once

namespace platform {

// Whether the calling process sees threads as the machine's record of this boot says; the record is
// made where there is none. Where it does not, says so on standard error, once, and sets
// ERROR_NOT_SUPPORTED; other failures (run/ cannot be held, a full disk) set their error.
bool SharesMachinesThreadView();

} // namespace platform
