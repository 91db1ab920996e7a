#include "PackageInstall.h"

#include "InstallJournal.h"
#include "InstallLock.h"
#include "PackageFolder.h"
#include "PackagePlacement.h"
#include "RequestLog.h"
#include "StartupBlock.h"
#include "UpdateLibrary.h"

#include "common/HeldFolder.h"
#include "common/HeldFolderRemoval.h"
#include "common/UpdatePackagePlace.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "update/IUnzipFile.h"
#include "update/UpdateResults.h"

#include <vector>

namespace {

const wchar_t kStagingFolder[] = L"Renewer.staging";
const wchar_t kUnpackedFolder[] = L"new";
const wchar_t kKeptFolder[] = L"old";
// The package unpacked once more, where the journal cannot be read.
const wchar_t kRepackedFolder[] = L"package";
const wchar_t kDescription[] = L"kyphtupdate.ini";

std::string ErrorText(DWORD error)
{
    return "error " + std::to_string(error);
}

std::wstring WithoutTrailingBackslash(const std::wstring& folder)
{
    return folder.substr(0, folder.find_last_not_of(L'\\') + 1);
}

// The staging folder of the program folder and everything in it; true when it is gone.
bool RemoveStaging(const CHeldFolder& program)
{
    return IsRemoved(RemoveHeldEntry(program, kStagingFolder));
}

// A full disk or a refused file is no fault of the package: the log tells them apart.
std::string ExtractionFailure(OpResult result)
{
    const DWORD error = static_cast<DWORD>(ResultHigh(result));
    const bool refusedWrite = ResultLow(result) == ResultLow(UpdateFailure(SITE_EXTRACT_FAILED)) && error != 0 &&
                              error != ERROR_INVALID_DATA && error != ERROR_INVALID_NAME && error != ERROR_FILE_EXISTS;
    if (!refusedWrite)
        return "the package is damaged (" + ResultText(result) + ")";
    return "the package cannot be unpacked: writing a file failed (" + ErrorText(error) +
           (error == ERROR_DISK_FULL ? ", the disk is full" : "") + "; " + ResultText(result) + ")";
}

std::string Unpack(const std::vector<uint8_t>& package, const CHeldFolder& unpacked)
{
    IUnzipFile* extractor = CreateExtractor();
    if (!extractor)
        return "the Update library cannot be loaded";
    std::string failure;
    if (const OpResult opened = extractor->OpenMemory(package.data(), static_cast<DWORD>(package.size()))) {
        failure = "the package cannot be opened (" + ResultText(opened) + ")";
    } else {
        if (const OpResult extracted = extractor->ExtractAllInto(unpacked.Handle()))
            failure = ExtractionFailure(extracted);
        extractor->Close();
    }
    extractor->Release();
    return failure;
}

// Renewer's own folders of the program folder are none of a package's business.
bool NamesRenewersFolders(const CHeldFolder& unpacked)
{
    return !unpacked.ForEachEntry([](const FILE_ID_BOTH_DIR_INFO& found) {
        const std::wstring name = EntryName(found);
        return !platform::EqualsIgnoringCase(name, kStagingFolder) && !platform::EqualsIgnoringCase(name, kPackageFolderName);
    });
}

// The places, for the log.
std::string Listed(const std::vector<std::wstring>& places)
{
    std::string names;
    for (const std::wstring& place : places)
        names += (names.empty() ? ": " : ", ") + platform::ToUtf8(place);
    return names;
}

// Undoes an install whose journal cannot be read, whose lines up to the damaged one are readable
// (steps). Those lines tell nothing of the placings after them, and a torn line may be any
// placing's, so the undo rests on the package: it stays in the download folder, with the digest
// its download recorded, until an install of it succeeds, and it names every file that a placing
// took from the unpacked folder and holds that file's bytes, so that a name is taken back only
// where it still holds what the package put there. Where the package is gone, the readable lines
// are undone, each where its name holds the very file placed, and the kept copies are put back.
std::string UndoWithoutJournal(const CHeldFolder& staging, const CHeldFolder& program, const std::wstring& programFolder,
                               const std::vector<CInstallJournal::Step>& steps)
{
    const CHeldFolder kept(staging, kKeptFolder, 0, 0);
    const CHeldFolder unpacked(staging, kUnpackedFolder, 0, 0);
    const CPackageFolder packages(programFolder, false);
    std::vector<uint8_t> package;
    std::string unread = packages.Failure().empty() ? packages.Read(package) : packages.Failure();
    if (unread.empty()) {
        // What an undo that was cut short unpacked may be partial: it is unpacked anew.
        RemoveHeldEntry(staging, kRepackedFolder);
        const CHeldFolder repacked(staging, kRepackedFolder, CHeldFolder::Making::New);
        unread = repacked.GetState() != CHeldFolder::State::Held
                     ? "the package cannot be unpacked again (" + ErrorText(repacked.Error()) + ")"
                     : Unpack(package, repacked);
        if (unread.empty() && NamesRenewersFolders(repacked))
            unread = "the package would write into Renewer's own folders";
        if (unread.empty()) {
            std::vector<std::wstring> taken;
            if (const std::string failure = TakeBackPlacedFiles(repacked, unpacked, kept, program, taken);
                !failure.empty())
                return failure;
            RecordRequestLine("the journal of an interrupted install cannot be read; " + std::to_string(taken.size()) +
                              " placed files taken back as the package tells them" + Listed(taken));
            return std::string();
        }
    }
    std::vector<std::wstring> putBack;
    if (const std::string failure = UndoPlacements(steps, kept, program); !failure.empty())
        return failure;
    if (const std::string failure = PutBackKeptFiles(kept, unpacked, program, putBack); !failure.empty())
        return failure;
    RecordRequestLine("the journal of an interrupted install cannot be read and " + unread + "; the placings of its " +
                      std::to_string(steps.size()) + " readable lines undone, " + std::to_string(putBack.size()) +
                      " more kept files put back over the placed ones" + Listed(putBack));
    return std::string();
}

// Where the journal of the held staging folder is not complete, undoes its placings; then empties
// the folder through its handle. Empty on success, otherwise why; the folder then keeps all it
// holds, the files kept for undoing among them. undone counts the placings undone.
std::string Conclude(const CHeldFolder& staging, const CHeldFolder& program, const std::wstring& programFolder,
                     size_t& undone)
{
    std::vector<CInstallJournal::Step> steps;
    undone = 0;
    switch (CInstallJournal::Read(staging, steps)) {
    case CInstallJournal::Reading::Damaged:
        if (const std::string failure = UndoWithoutJournal(staging, program, programFolder, steps); !failure.empty())
            return "the journal of an install cannot be read, and " + failure;
        break;
    case CInstallJournal::Reading::Incomplete: {
        const CHeldFolder kept(staging, kKeptFolder, 0, 0);
        if (const std::string failure = UndoPlacements(steps, kept, program); !failure.empty())
            return failure;
        undone = steps.size();
        break;
    }
    case CInstallJournal::Reading::Unopened:
        return "its journal cannot be opened now (" + ErrorText(GetLastError()) + "); it is read at the next start";
    case CInstallJournal::Reading::Missing:
    case CInstallJournal::Reading::Complete: break;
    }
    EmptyHeldFolder(staging);
    return std::string();
}

// Undoes and removes a staging folder that an install cut short left. Empty on success.
std::string RecoverStaging(const CHeldFolder& program, const std::wstring& programFolder)
{
    const CHeldFolder staging(program, kStagingFolder, 0, 0);
    if (staging.GetState() == CHeldFolder::State::Held) {
        size_t undone = 0;
        if (const std::string failure = Conclude(staging, program, programFolder, undone); !failure.empty())
            return "an interrupted install cannot be undone: " + failure;
        if (undone)
            RecordRequestLine("an interrupted install has been undone: " + std::to_string(undone) +
                              " placed files taken back");
    }
    // A link in its place that stayed would lead the next package out of the program folder.
    if (!RemoveStaging(program))
        return "the staging folder of an earlier install cannot be removed (" + ErrorText(GetLastError()) + ")";
    return std::string();
}

// Unpacks and places the package in the held staging folder; volume names the program folder's
// volume.
std::string UnpackAndPlace(const std::vector<uint8_t>& package, const CHeldFolder& staging, const CHeldFolder& program,
                           const std::wstring& volume)
{
    const CHeldFolder unpacked(staging, kUnpackedFolder, CHeldFolder::Making::New);
    const CHeldFolder kept(staging, kKeptFolder, CHeldFolder::Making::New);
    for (const CHeldFolder* made : {&unpacked, &kept})
        if (made->GetState() != CHeldFolder::State::Held)
            return "the staging folder cannot be made (" + ErrorText(made->Error()) + ")";
    CInstallJournal journal(staging);
    if (!journal.IsOpen())
        return "the install's journal cannot be made (" + ErrorText(journal.Error()) + ")";
    std::string failure = Unpack(package, unpacked);
    if (failure.empty() && NamesRenewersFolders(unpacked))
        failure = "the package would write into Renewer's own folders";
    return failure.empty() ? PlacePackage(unpacked, kept, program, volume, journal) : failure;
}

// Unpacks and places the package while the start-up block is set.
std::string InstallWhileBlocked(const std::vector<uint8_t>& package, const std::wstring& programFolder)
{
    CStartupBlock block(programFolder + kDescription);
    if (!block.IsSet())
        return "the start-up block cannot be set (" + ErrorText(GetLastError()) + ")";
    const CHeldFolder program(WithoutTrailingBackslash(programFolder), 0, 0);
    if (program.GetState() != CHeldFolder::State::Held)
        return "the program folder cannot be held (" + ErrorText(GetLastError()) + ")";
    if (const std::string recovered = RecoverStaging(program, programFolder); !recovered.empty()) {
        block.Leave();
        return recovered;
    }
    ReachedInstallStep(InstallStep::StagingRemoved);
    // Made anew and held: whatever takes its name from now on, the package goes into this folder.
    const CHeldFolder staging(program, kStagingFolder, CHeldFolder::Making::New);
    if (staging.GetState() != CHeldFolder::State::Held)
        return "the staging folder cannot be made (" + ErrorText(staging.Error()) + ")";
    ReachedInstallStep(InstallStep::StagingMade);
    const std::wstring volume = programFolder.size() > 1 && programFolder[1] == L':'
                                    ? L"\\\\.\\" + programFolder.substr(0, 2)
                                    : std::wstring();
    std::string failure = UnpackAndPlace(package, staging, program, volume);
    // Through its handle, wherever its name has gone since; then whatever has its name now.
    size_t undone = 0;
    if (const std::string concluded = Conclude(staging, program, programFolder, undone); !concluded.empty()) {
        // The program folder holds part of the package: the main program must not start on it
        // until the next install or launch has undone it.
        block.Leave();
        return failure.empty() ? concluded : failure + "; " + concluded;
    }
    RemoveStaging(program);
    return failure;
}

// Where an install was cut short, undoes it and takes its block off; only with the install lock
// held, so that no install is live meanwhile.
void RecoverWhileLocked(const std::wstring& programFolder)
{
    const std::wstring description = programFolder + kDescription;
    if (CStartupBlock::Inspect(description) != CStartupBlock::State::Abandoned)
        return;
    const CHeldFolder program(WithoutTrailingBackslash(programFolder), 0, 0);
    const std::string failure = program.GetState() == CHeldFolder::State::Held
                                    ? RecoverStaging(program, programFolder)
                                    : "the program folder cannot be held (" + ErrorText(GetLastError()) + ")";
    if (!failure.empty()) {
        RecordRequestLine("error: " + failure + "; the start-up block stays");
        return;
    }
    RecordRequestLine(CStartupBlock::ClearAbandoned(description));
}

std::string LockFailure(const CInstallLock& lock)
{
    return "the install lock cannot be had (" + ErrorText(lock.Error()) + ")";
}

} // namespace

std::string RecoverInterruptedInstall(const std::wstring& programFolder)
{
    // Most starts find no block left: they take no lock, which would turn away an install started
    // meanwhile.
    if (CStartupBlock::Inspect(programFolder + kDescription) != CStartupBlock::State::Abandoned)
        return std::string();
    const CInstallLock lock;
    switch (lock.GetState()) {
    case CInstallLock::State::Held: RecoverWhileLocked(programFolder); break;
    // A live install that holds it undoes what is left before it sets its own block; but anything
    // that took the name, another user's process among them, may hold it as well.
    case CInstallLock::State::Busy: return "the install lock is held by another process";
    case CInstallLock::State::Failed: return LockFailure(lock);
    }
    return std::string();
}

std::string InstallUpdatePackage(const std::wstring& programFolder)
{
    // Before the block or the staging folder is looked at: of installs started together, one
    // alone goes on, and the others change nothing.
    const CInstallLock lock;
    if (lock.GetState() == CInstallLock::State::Busy)
        return "another install is running";
    if (lock.GetState() == CInstallLock::State::Failed)
        return LockFailure(lock);
    RecoverWhileLocked(programFolder);
    if (CStartupBlock::Inspect(programFolder + kDescription) == CStartupBlock::State::Owned)
        return "another install is running";
    const CPackageFolder packages(programFolder, false);
    if (!packages.Failure().empty())
        return packages.Failure();
    std::vector<uint8_t> package;
    if (const std::string refused = packages.Read(package); !refused.empty())
        return refused;
    const std::string failure = InstallWhileBlocked(package, programFolder);
    // Only once the block is off, so that the package's absence tells that the install has ended.
    if (failure.empty())
        packages.Remove();
    return failure;
}
