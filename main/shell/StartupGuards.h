// The checks the main program makes before it shows anything: the start-up lock that the
// installer or updater sets in "kyphtupdate.ini", the display scale, the start-up words of the
// command line and the single instance.
#pragma once

#include "platform/Windows.h"

#include <string>

// The folder of the running program (no trailing backslash); empty when its path holds no
// backslash.
std::wstring GetProgramFolder();

// Whether "kyphtupdate.ini" of the folder holds a non-zero "main" in section "block".
bool IsStartupLocked(const std::wstring& programFolder);
// Returns only when the lock is off; otherwise the process idles for good. A lock whose updater has
// gone without taking it off (StartupBlock.h) is undone and taken off first, as the updater's next
// launch would; while the install lock for that cannot be had, the log says why and the start tries
// again. One set by an updater that runs, or by an installer, is waited on.
void WaitWhileStartupLocked(const std::wstring& programFolder);

// Qt's scale factor for a display of that height: one step per 810 lines, 0 below two steps.
unsigned ScaleFactorForHeight(DWORD height);
// Sets "QT_SCALE_FACTOR" from the current display mode when the factor is 2 or more.
void ApplyScaleFactor();

struct SStartupWords {
    bool autostart = false; // started at log-in: may stay hidden in the tray
    bool autoscan = false;  // started to analyse junk at once
};

// Only the whole first argument counts, compared case-sensitively.
SStartupWords ReadStartupWords(int argc, char** argv);

enum class EInstance {
    Alone,   // this process holds the mutex now (an empty name counts as free)
    Running, // another process holds it already; the handle just obtained is closed
    Failed,  // the mutex cannot be made (a full disk): the last error tells why
};

// Takes the named single-instance mutex for the rest of the process.
EInstance TakeInstanceMutex(const wchar_t* mutexName);
