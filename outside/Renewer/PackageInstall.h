// Installing a downloaded update while the main program may be running.
//
// Only the package of the program folder's download folder is installed, and only with the digest
// recorded at its download (PackageFolder.h). It is first unpacked whole, with the Update library's
// extractor, into a staging folder of the program folder, so that a damaged or hostile package is
// refused before anything changes. The staging folder is made anew and held by its handle, and
// everything is unpacked and placed relative to folders held by handle, never through a link:
// whatever takes a name on the way meanwhile, the files go only from the folder made to the
// program folder held. The files are then placed under the install's journal (PackagePlacement.h);
// when one cannot be placed, the journal's placings are undone. The start-up block of the
// installed "kyphtupdate.ini" is set while this works (StartupBlock.h), so that a main program
// started meanwhile cannot finish half an update. An install takes the install lock before it looks
// at the block or the staging folder, and holds it until the block is off again (InstallLock.h):
// one started while another runs changes nothing and says that another install is running.
//
// A kill leaves the block set and the journal in the staging folder. The next install and the next
// launch find the block's owner gone and, before anything else, undo the placings the journal
// lists, remove the staging folder and take the block off, and say so in Renewer's log; a journal
// that cannot be read is undone from the package itself, which stays until its install succeeds
// (PackagePlacement.h). Where that undoing fails, the block stays, so that the main program never
// runs half an update. The main program, finding such a block at its start, does the same
// (StartupGuards.h).
#pragma once

#include "InstallSteps.h"

#include <string>

// Installs the downloaded package into the program folder (a Windows path with its trailing
// backslash); once it is installed and the block is off again, the package is removed. Empty on
// success, otherwise why nothing changed.
std::string InstallUpdatePackage(const std::wstring& programFolder);

// What a launch does first: where an install was cut short, it is undone and its block taken off,
// unless an install runs meanwhile, which does so itself. Empty unless that block stays because the
// install lock cannot be had now; then why.
std::string RecoverInterruptedInstall(const std::wstring& programFolder);
