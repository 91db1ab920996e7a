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

} // namespace platform

#pragma GCC visibility pop
