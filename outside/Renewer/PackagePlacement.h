// Placing an unpacked package into the program folder, each file by one rename that the install's
// journal has written down first:
// - a file of the program folder itself that exists already is staged beside it as "<name>.TMP",
//   which the main program moves in at its next start: the files of a running program are never
//   overwritten;
// - a new file, and a file of a sub-folder (pictures and texts, read when they are needed), takes
//   its name at once.
// A file that a placing replaces (the old file of a sub-folder, an earlier "<name>.TMP") is first
// kept in the staging folder's kept folder, by a second name where the volume is flushed whole and
// as a copy where it is not, and the rename then puts the new file in its place
// in one step: at no instant does the name lack a whole file. Undoing puts each kept copy back by
// one rename and deletes each placed file that replaced nothing, each only where its name still
// holds the very file placed, so that undoing twice, or after a kill half-way, does no harm.
// Where the journal cannot be read, what the staging folder holds tells the placings: a file has
// left the unpacked folder only by its placing, and a kept copy is whole once it has, since the
// copy is made before that rename (a second name is whole as soon as it is there).
#pragma once

#include "InstallJournal.h"

#include "common/HeldFolder.h"

#include <string>
#include <vector>

// Places every file below the unpacked folder and marks the journal complete; the journal and the
// kept files reach the disk by a flush of the volume (a name such as "\\.\C:") once per batch of
// placings, or file by file where the volume cannot be flushed. Empty on success, otherwise why
// not; what was placed is then written in the journal, for UndoPlacements.
std::string PlacePackage(const CHeldFolder& unpacked, const CHeldFolder& kept, const CHeldFolder& program,
                         const std::wstring& volume, CInstallJournal& journal);

// Undoes the placings, the last first. Empty on success, otherwise why one could not be undone.
std::string UndoPlacements(const std::vector<CInstallJournal::Step>& steps, const CHeldFolder& kept,
                           const CHeldFolder& program);

// Undoes what an install whose journal cannot be read placed, from the staging folder alone: each
// file kept below the kept folder goes back over its place, by one rename, where that place holds
// a plain file and the file that a placing there took has left the unpacked folder. Nothing is
// deleted. Empty on success, otherwise why one could not be put back; putBack lists the places
// put back.
std::string PutBackKeptFiles(const CHeldFolder& kept, const CHeldFolder& unpacked, const CHeldFolder& program,
                             std::vector<std::wstring>& putBack);

// Undoes what an install whose journal cannot be read placed, from its package unpacked once more
// into a folder of its own: each file of the package that has left the unpacked folder is taken
// back there from its place (or from the staged name beside it) by one rename, where that place
// holds a plain file with the package's very bytes; then the kept copy of that place, if any,
// takes it by another. Nothing is deleted, and undoing again, or after a kill half-way, does no
// harm. Empty on success, otherwise why a place could not be taken back; taken lists the places
// whose files moved.
std::string TakeBackPlacedFiles(const CHeldFolder& package, const CHeldFolder& unpacked, const CHeldFolder& kept,
                                const CHeldFolder& program, std::vector<std::wstring>& taken);
