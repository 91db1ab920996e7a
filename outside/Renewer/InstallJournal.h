// The record of an install's placings, kept in its staging folder, from which the next run undoes
// an install that was cut short, before it removes the folder. Each placing is written down, and
// onto the disk, before the rename that makes it: the file placed (its volume and file index, which
// a rename keeps), whether the file it replaces was kept in the staging folder, and its place below
// the program folder. A last line says that the install is complete: then nothing is undone.
#pragma once

#include "common/HeldFolder.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstallJournal {
public:
    struct Step {
        DWORD volume = 0;
        uint64_t fileIndex = 0;
        bool kept = false;                // the replaced file waits at the same place below the kept folder
        std::vector<std::wstring> place;  // the folders below the program folder, then the file's name
    };
    enum class Reading {
        Missing,     // no journal: nothing was placed
        Complete,
        Incomplete,  // cut short: its steps are to be undone
        Damaged,
        // It cannot be opened now, for want of descriptors or memory (the last error tells): it
        // is no damage, and is read again at the next start.
        Unopened,
    };

    // Starts the journal of the staging folder, which has none yet.
    explicit CInstallJournal(const CHeldFolder& staging);
    ~CInstallJournal();
    CInstallJournal(const CInstallJournal&) = delete;
    CInstallJournal& operator=(const CInstallJournal&) = delete;

    // False when the journal could not be made (Error() says why).
    bool IsOpen() const { return file_ != nullptr; }
    DWORD Error() const { return error_; }

    // Writes a placing down; it is on the disk once Flush (or Complete) returns true, or the
    // volume holding the journal has been flushed. False with the Windows error set.
    bool Write(const Step& step);
    // Puts the placings written so far onto the disk; false with the Windows error set.
    bool Flush();
    // Writes the last line and puts it onto the disk with all before it; false with the Windows
    // error set.
    bool Complete();

    // The steps of the staging folder's journal, in their order; of a damaged one, those of its lines
    // before the damage.
    static Reading Read(const CHeldFolder& staging, std::vector<Step>& steps);
    // Test seam: the error that opening a journal for reading meets from now on (ERROR_SUCCESS:
    // none), as a process short of descriptors or memory meets one.
    static void SetOpenFailure(DWORD error);

private:
    bool Append(const std::string& line);

    HANDLE file_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};
