// Replacing a file whole in a folder held by its handle, through the layer's one draft mechanism
// (platform/core/DraftFile.h), for the callers outside the layer that write a file whole: one way
// of drafting, and one sweep of what killed saves left, serves every writer of the machine.
#pragma once

#include "platform/win/Types.h"

#include <string>

#pragma GCC visibility push(default)

namespace platform {

// Puts the bytes in the place of the name (one name, no path) in the folder of the handle in one
// step: a draft made in that folder, written whole and onto the disk, takes the name over whatever
// it held (a link there is replaced, never written through; a folder is never replaced). When
// anything fails the name holds what it held, and the draft is gone. False with the Windows error
// set.
bool ReplaceInFolder(HANDLE folder, const std::wstring& name, const void* bytes, DWORD size);

// A new file in the folder of the handle that no name shows until PlaceDraft gives it one, written
// through the handle returned (GENERIC_WRITE and FILE_WRITE_ATTRIBUTES; no other handle reaches
// it). Closed unplaced it is gone, and a kill leaves nothing that a person would take for a file of
// theirs. Null with the Windows error set.
HANDLE CreateDraftInFolder(HANDLE folder);
// Gives a draft of CreateDraftInFolder the name (one name, no path) in its folder, unflushed: a
// free name at once, else in place of the file the name holds, whose case it then takes where the
// two differ only in case (a link there is replaced, never written through; a folder is never
// replaced). The handle then names the file. False with the Windows error set, the draft unplaced.
bool PlaceDraft(HANDLE draft, const std::wstring& name);

} // namespace platform

#pragma GCC visibility pop
