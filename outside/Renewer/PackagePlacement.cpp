#include "PackagePlacement.h"

#include "InstallSteps.h"

#include "common/HeldFolderRemoval.h"
#include "platform/HostMode.h"
#include "platform/Text.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

const wchar_t kStagedSuffix[] = L".TMP";
constexpr DWORD kCopyPiece = 1 << 20;

std::string ErrorText(DWORD error)
{
    return "error " + std::to_string(error);
}

// Closes the handle when it goes.
struct Handle {
    HANDLE value = nullptr;
    ~Handle()
    {
        if (value)
            CloseHandle(value);
    }
};

std::wstring Joined(const std::vector<std::wstring>& place)
{
    std::wstring text;
    for (const std::wstring& part : place)
        text += (text.empty() ? L"" : L"\\") + part;
    return text;
}

bool IsFile(const CInstallJournal::Step& step, HANDLE entry)
{
    BY_HANDLE_FILE_INFORMATION information {};
    return GetFileInformationByHandle(entry, &information) && information.dwVolumeSerialNumber == step.volume &&
           FileIndexOf(information) == step.fileIndex;
}

// The unpacked package as the held folder lists it: its folders held by handle from it down, and
// each file by its folder and name.
class CStagedFiles {
public:
    struct File {
        const CHeldFolder* folder;        // the unpacked folder it lies in
        std::vector<std::wstring> place;  // the folders below the program folder it goes to
        std::wstring name;
    };

    explicit CStagedFiles(const CHeldFolder& unpacked) { List(unpacked, {}); }

    // False when a folder of the unpacked package could not be held.
    bool Whole() const { return whole_; }
    const std::vector<File>& Files() const { return files_; }

private:
    void List(const CHeldFolder& folder, const std::vector<std::wstring>& place)
    {
        folder.ForEachEntry([&](const FILE_ID_BOTH_DIR_INFO& found) {
            const std::wstring name = EntryName(found);
            if (!IsRealFolder(found.FileAttributes)) {
                files_.push_back({&folder, place, name});
                return true;
            }
            folders_.push_back(std::make_unique<CHeldFolder>(folder, name, folder.Volume(),
                                                             static_cast<uint64_t>(found.FileId.QuadPart)));
            std::vector<std::wstring> inner = place;
            inner.push_back(name);
            if (folders_.back()->GetState() == CHeldFolder::State::Held)
                List(*folders_.back(), inner);
            else
                whole_ = false;
            return true;
        });
    }

    std::vector<std::unique_ptr<CHeldFolder>> folders_;
    std::vector<File> files_;
    bool whole_ = true;
};

struct IgnoringCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const { return platform::CompareIgnoringCase(a, b) < 0; }
};

// The folders below a root that placings reach, each held from the root down and made where
// missing, kept for the next file of the same folder.
class CFoldersBelow {
public:
    explicit CFoldersBelow(const CHeldFolder& root) : root_(root) {}

    // Null with the Windows error set.
    const CHeldFolder* Of(const std::vector<std::wstring>& folders)
    {
        if (folders.empty())
            return &root_;
        auto known = held_.find(Joined(folders));
        if (known == held_.end()) {
            DWORD error = ERROR_SUCCESS;
            std::unique_ptr<CHeldFolder> folder = HoldFoldersBelow(root_, folders, error);
            if (!folder) {
                SetLastError(error);
                return nullptr;
            }
            known = held_.emplace(Joined(folders), std::move(folder)).first;
        }
        return known->second.get();
    }

private:
    const CHeldFolder& root_;
    std::map<std::wstring, std::unique_ptr<CHeldFolder>, IgnoringCaseLess> held_;
};

// A piece to copy or compare a file of size bytes through, no larger than the file: a package's many
// small files cost no megabyte of zeroes each.
std::vector<uint8_t> PieceFor(LONGLONG size)
{
    return std::vector<uint8_t>(static_cast<size_t>(std::clamp<LONGLONG>(size, 1, kCopyPiece)));
}

// Copies the file, its bytes, attributes, times and mode, to a new file of the folder, whose handle
// copy then holds; the copy is not yet on the disk.
bool CopyInto(HANDLE from, const CHeldFolder& folder, const std::wstring& name, Handle& copy)
{
    DWORD error = ERROR_SUCCESS;
    copy.value = folder.CreateEntry(name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                                    FILE_ATTRIBUTE_NORMAL, error);
    if (!copy.value) {
        SetLastError(error);
        return false;
    }
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(from, &size))
        return false;
    std::vector<uint8_t> piece = PieceFor(size.QuadPart);
    for (;;) {
        DWORD read = 0;
        DWORD written = 0;
        if (!ReadFile(from, piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr))
            return false;
        if (read == 0)
            break;
        if (!WriteFile(copy.value, piece.data(), read, &written, nullptr))
            return false;
        if (written != read) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(from, &information) || !platform::TakeHostMode(copy.value, from))
        return false;
    FILE_BASIC_INFO basic {};
    const auto time = [](const FILETIME& t) {
        LARGE_INTEGER value {};
        value.QuadPart = static_cast<LONGLONG>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        return value;
    };
    basic.CreationTime = time(information.ftCreationTime);
    basic.LastWriteTime = time(information.ftLastWriteTime);
    basic.FileAttributes = information.dwFileAttributes & ~FILE_ATTRIBUTE_DIRECTORY;
    return SetFileInformationByHandle(copy.value, FileBasicInfo, &basic, sizeof(basic)) != FALSE;
}

// Places files in batches: the placings of a batch are made ready (the files they replace copied
// into the kept folder) and written into the journal, all of it is put onto the disk at once, and
// only then come the batch's renames. A placing whose file or target a placing of the batch still
// to come renames waits for the next batch, so that it sees the folder as that rename leaves it.
class CPlacer {
public:
    CPlacer(const CHeldFolder& kept, const CHeldFolder& program, const std::wstring& volume, CInstallJournal& journal)
        : program_(program), kept_(kept), journal_(journal)
    {
        volume_.value = CreateFileW(volume.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (volume_.value == INVALID_HANDLE_VALUE)
            volume_.value = nullptr;
    }

    // Places the file, in this batch or the next; false with the Windows error set when this file
    // or one of the batch could not be placed (FailedFile() says which).
    bool Place(const CStagedFiles::File& staged)
    {
        std::vector<std::wstring> place = staged.place;
        place.push_back(staged.name);
        const std::wstring name = Joined(place);
        if ((targets_.count(name) || targets_.count(name + kStagedSuffix) || pending_.size() >= kBatchPlacings) &&
            !Finish())
            return false;
        failed_ = name;
        return Ready(staged, name);
    }

    // Carries out the placings of the batch; false with the Windows error set.
    bool Finish()
    {
        std::vector<Placing> batch;
        batch.swap(pending_);
        targets_.clear();
        if (batch.empty())
            return true;
        for (const Placing& placing : batch) {
            failed_ = placing.name;
            if (!journal_.Write(placing.step))
                return false;
        }
        if (!OntoTheDisk(batch))
            return false;
        for (const Placing& placing : batch) {
            failed_ = placing.name;
            ReachedInstallStep(InstallStep::Placing);
            if (!placing.folder->MoveHere(placing.file->value, placing.step.place.back(), true))
                return false;
            ReachedInstallStep(InstallStep::Placed);
        }
        return true;
    }

    // The file, below the unpacked folder, that the last failure concerns.
    const std::wstring& FailedFile() const { return failed_; }

private:
    // Placings of one batch: enough that the disk is flushed a few times per thousand files, few
    // enough that the files they hold open (one descriptor each) stay well below the usual limit of
    // 1024, beside the folders of the package held meanwhile.
    static constexpr size_t kBatchPlacings = 256;

    struct Placing {
        std::wstring name;             // the file below the unpacked folder
        const CHeldFolder* folder;     // where the file goes
        std::unique_ptr<Handle> file;  // the unpacked file, to be renamed
        std::unique_ptr<Handle> copy;  // the kept copy of the file it replaces, while it is to be flushed itself
        CInstallJournal::Step step;
    };

    // Makes the file's placing ready for this batch; false with the Windows error set.
    bool Ready(const CStagedFiles::File& staged, const std::wstring& name)
    {
        const CHeldFolder* folder = program_.Of(staged.place);
        if (!folder)
            return false;
        DWORD error = ERROR_SUCCESS;
        Placing placing {name, folder, std::make_unique<Handle>(), std::make_unique<Handle>(), {}};
        Handle& file = *placing.file;
        file.value = staged.folder->OpenEntry(staged.name, DELETE | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, error);
        CInstallJournal::Step& step = placing.step;
        BY_HANDLE_FILE_INFORMATION information {};
        if (!file.value || !GetFileInformationByHandle(file.value, &information))
            return Failed(file.value ? GetLastError() : error);
        // Only what the package unpacked is placed: never a link someone put in its place.
        if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return Failed(ERROR_ACCESS_DENIED);
        step.volume = information.dwVolumeSerialNumber;
        step.fileIndex = FileIndexOf(information);

        Handle existing;
        if (!OpenFileOrNothing(*folder, staged.name, existing))
            return false;
        const bool besideIt = existing.value && staged.place.empty();
        const std::wstring target = besideIt ? staged.name + kStagedSuffix : staged.name;
        step.place = staged.place;
        step.place.push_back(target);
        // The file the placing replaces: the existing one, or an earlier staged one beside it.
        Handle stagedBefore;
        if (besideIt && !OpenFileOrNothing(*folder, target, stagedBefore))
            return false;
        const Handle& replaced = besideIt ? stagedBefore : existing;
        if (replaced.value) {
            const CHeldFolder* keptFolder = kept_.Of(staged.place);
            // Where the volume is flushed whole, the replaced file is kept by a second name, its
            // bytes never copied: the flush puts the name onto the disk as it would a copy. A file
            // that takes no second name (another volume, a host that refuses) is copied.
            if (!keptFolder || (!(volume_.value && keptFolder->LinkHere(replaced.value, target)) &&
                                !CopyInto(replaced.value, *keptFolder, target, *placing.copy)))
                return false;
            step.kept = true;
            // The volume's flush takes the copy without its handle.
            if (volume_.value)
                placing.copy = std::make_unique<Handle>();
        }
        // Windows knows a program by its name; here a program file needs its mode, so a file that
        // replaces another takes the other's.
        if (existing.value && !platform::TakeHostMode(file.value, existing.value))
            return false;
        targets_.insert(Joined(step.place));
        pending_.push_back(std::move(placing));
        return true;
    }

    // The kept copies and the journal's lines of the batch onto the disk: the volume at once where
    // it could be opened, each file by itself otherwise.
    bool OntoTheDisk(const std::vector<Placing>& batch) const
    {
        if (volume_.value)
            return FlushFileBuffers(volume_.value) != FALSE;
        for (const Placing& placing : batch)
            if (placing.copy->value && !FlushFileBuffers(placing.copy->value))
                return false;
        return journal_.Flush();
    }

    static bool Failed(DWORD error)
    {
        SetLastError(error);
        return false;
    }

    // Opens the file of that name to read, or nothing where there is none; false with the Windows
    // error set where the name holds a folder (a file never takes the place of a folder and all in
    // it) or cannot be opened.
    static bool OpenFileOrNothing(const CHeldFolder& folder, const std::wstring& name, Handle& file)
    {
        DWORD error = ERROR_SUCCESS;
        file.value = folder.OpenEntry(name, GENERIC_READ | FILE_READ_ATTRIBUTES, 0, error);
        if (!file.value)
            return folder_chain::IsGone(error) || Failed(error);
        BY_HANDLE_FILE_INFORMATION information {};
        if (!GetFileInformationByHandle(file.value, &information))
            return false;
        return !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || Failed(ERROR_DIRECTORY);
    }

    CFoldersBelow program_;
    CFoldersBelow kept_;
    CInstallJournal& journal_;
    Handle volume_;
    std::vector<Placing> pending_;
    std::wstring failed_;
    std::set<std::wstring, IgnoringCaseLess> targets_;  // the places the batch's renames take
};

// The folder of a place's file, held from the root down without making any; null where one is
// missing, with error set where one could not be had for another reason.
std::unique_ptr<CHeldFolder> HoldExisting(const CHeldFolder& root, const std::vector<std::wstring>& place, DWORD& error)
{
    std::unique_ptr<CHeldFolder> folder = std::make_unique<CHeldFolder>(root.Handle());
    for (size_t i = 0; i + 1 < place.size(); ++i) {
        folder = std::make_unique<CHeldFolder>(*folder, place[i], 0, 0);
        if (folder->GetState() == CHeldFolder::State::Gone)
            return nullptr;
        if (folder->GetState() != CHeldFolder::State::Held) {
            error = ERROR_DIRECTORY;
            return nullptr;
        }
    }
    return folder;
}

// Undoes one placing where its name still holds the file it placed. Empty on success.
std::string Undo(const CInstallJournal::Step& step, const CHeldFolder& kept, const CHeldFolder& program)
{
    DWORD error = ERROR_SUCCESS;
    const std::unique_ptr<CHeldFolder> folder = HoldExisting(program, step.place, error);
    if (!folder)
        return error == ERROR_SUCCESS ? std::string() : ErrorText(error);
    const std::wstring& name = step.place.back();
    if (!step.kept) {
        const CHeldFolder::Deletion deletion = folder->DeleteEntry(
            name, FILE_NON_DIRECTORY_FILE, FILE_WRITE_ATTRIBUTES,
            [&step](HANDLE entry, const BY_HANDLE_FILE_INFORMATION& information) {
                if (information.dwVolumeSerialNumber != step.volume || FileIndexOf(information) != step.fileIndex)
                    return false;
                ClearReadOnly(entry, information);
                return true;
            });
        return deletion == CHeldFolder::Deletion::Denied ? ErrorText(GetLastError()) : std::string();
    }
    Handle placed {folder->OpenEntry(name, FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, error)};
    if (!placed.value || !IsFile(step, placed.value))
        return std::string();
    const std::unique_ptr<CHeldFolder> keptFolder = HoldExisting(kept, step.place, error);
    Handle copy {keptFolder ? keptFolder->OpenEntry(name, DELETE | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, error)
                            : nullptr};
    if (!copy.value)
        return "the kept file is missing (" + ErrorText(error) + ")";
    return folder->MoveHere(copy.value, name, true) ? std::string() : ErrorText(GetLastError());
}

// The name the placing of a kept place took its file from: a file of the program folder itself
// was staged under its name and the suffix.
std::vector<std::wstring> UnpackedPlace(std::vector<std::wstring> place)
{
    const std::wstring suffix = kStagedSuffix;
    std::wstring& name = place.back();
    if (place.size() == 1 && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return place;
}

// Whether the folder holds the name, or may: only a name known gone counts as missing.
bool MayHold(const CHeldFolder& folder, const std::wstring& name)
{
    DWORD error = ERROR_SUCCESS;
    Handle entry {folder.OpenEntry(name, FILE_READ_ATTRIBUTES, 0, error)};
    return entry.value || !folder_chain::IsGone(error);
}

// Whether the unpacked folder may still hold the file a placing at the place would have taken:
// then that rename never came, and the place holds the file the copy was kept of.
bool MayBeUnplaced(const CHeldFolder& unpacked, const std::vector<std::wstring>& place)
{
    const std::vector<std::wstring> source = UnpackedPlace(place);
    DWORD error = ERROR_SUCCESS;
    const std::unique_ptr<CHeldFolder> folder = HoldExisting(unpacked, source, error);
    if (!folder)
        return error != ERROR_SUCCESS;
    return MayHold(*folder, source.back());
}

// The kept copy goes back over its place where the place holds a plain file that a placing put
// there, or nothing; put tells whether it did. Empty on success.
std::string PutBack(const CHeldFolder& keptFolder, const std::vector<std::wstring>& place, const CHeldFolder& unpacked,
                    const CHeldFolder& program, bool& put)
{
    put = false;
    DWORD error = ERROR_SUCCESS;
    const std::unique_ptr<CHeldFolder> folder = HoldExisting(program, place, error);
    if (!folder)
        return error == ERROR_SUCCESS ? std::string() : ErrorText(error);
    const std::wstring& name = place.back();
    Handle placed {folder->OpenEntry(name, FILE_READ_ATTRIBUTES, 0, error)};
    if (!placed.value && !folder_chain::IsGone(error))
        return ErrorText(error);
    // A name left without its file (an undo from the package stopped between its two renames)
    // takes the copy too: a copy is cut short only while the name still holds the file copied.
    if (placed.value) {
        if (MayBeUnplaced(unpacked, place))
            return std::string();
        BY_HANDLE_FILE_INFORMATION information {};
        if (!GetFileInformationByHandle(placed.value, &information))
            return ErrorText(GetLastError());
        // A folder or a link at the name is nothing an install placed.
        if (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return std::string();
    }
    Handle copy {keptFolder.OpenEntry(name, DELETE | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, error)};
    if (!copy.value)
        return "the kept file cannot be opened (" + ErrorText(error) + ")";
    if (!folder->MoveHere(copy.value, name, true))
        return ErrorText(GetLastError());
    put = true;
    return std::string();
}

// Puts back the plain files kept below the folder, at their places below the program folder.
std::string PutBackBelow(const CHeldFolder& keptFolder, std::vector<std::wstring>& place, const CHeldFolder& unpacked,
                         const CHeldFolder& program, std::vector<std::wstring>& putBack)
{
    std::vector<std::wstring> files;
    std::vector<std::pair<std::wstring, uint64_t>> folders;
    keptFolder.ForEachEntry([&](const FILE_ID_BOTH_DIR_INFO& found) {
        if (IsRealFolder(found.FileAttributes))
            folders.emplace_back(EntryName(found), static_cast<uint64_t>(found.FileId.QuadPart));
        else if (!(found.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            files.push_back(EntryName(found));
        return true;
    });
    for (const std::wstring& name : files) {
        place.push_back(name);
        bool put = false;
        const std::string failure = PutBack(keptFolder, place, unpacked, program, put);
        if (put)
            putBack.push_back(Joined(place));
        if (!failure.empty())
            return platform::ToUtf8(Joined(place)) + " cannot be put back (" + failure + ")";
        place.pop_back();
    }
    for (const auto& [name, fileIndex] : folders) {
        const CHeldFolder inner(keptFolder, name, keptFolder.Volume(), fileIndex);
        if (inner.GetState() != CHeldFolder::State::Held)
            continue;
        place.push_back(name);
        if (const std::string failure = PutBackBelow(inner, place, unpacked, program, putBack); !failure.empty())
            return failure;
        place.pop_back();
    }
    return std::string();
}

// Whether the two opened files hold the same bytes, read from where each stands.
bool SameBytes(HANDLE one, HANDLE other)
{
    LARGE_INTEGER oneSize {};
    LARGE_INTEGER otherSize {};
    if (!GetFileSizeEx(one, &oneSize) || !GetFileSizeEx(other, &otherSize) || oneSize.QuadPart != otherSize.QuadPart)
        return false;
    std::vector<uint8_t> onePiece = PieceFor(oneSize.QuadPart);
    std::vector<uint8_t> otherPiece = PieceFor(oneSize.QuadPart);
    const auto pieceBytes = static_cast<DWORD>(onePiece.size());
    for (;;) {
        DWORD oneRead = 0;
        DWORD otherRead = 0;
        if (!ReadFile(one, onePiece.data(), pieceBytes, &oneRead, nullptr) ||
            !ReadFile(other, otherPiece.data(), pieceBytes, &otherRead, nullptr) || oneRead != otherRead)
            return false;
        if (oneRead == 0)
            return true;
        if (std::memcmp(onePiece.data(), otherPiece.data(), oneRead) != 0)
            return false;
    }
}

// Takes back the placing of one file of the package unpacked once more; taken tells whether it
// moved anything. Empty on success.
std::string TakeBack(const CStagedFiles::File& file, const CHeldFolder& unpacked, const CHeldFolder& kept,
                     const CHeldFolder& program, bool& taken)
{
    taken = false;
    std::vector<std::wstring> place = file.place;
    place.push_back(file.name);
    DWORD error = ERROR_SUCCESS;
    const std::unique_ptr<CHeldFolder> source = HoldExisting(unpacked, place, error);
    const std::unique_ptr<CHeldFolder> folder = source ? HoldExisting(program, place, error) : nullptr;
    if (!folder)
        return error == ERROR_SUCCESS ? std::string() : ErrorText(error);
    // A file of the program folder itself was staged beside the one it holds; the staged name, or
    // its kept copy, tells that this placing went there.
    const std::wstring staged = file.name + kStagedSuffix;
    const std::unique_ptr<CHeldFolder> keptFolder = HoldExisting(kept, place, error);
    const bool wasStaged = file.place.empty() && (MayHold(*folder, staged) || (keptFolder && MayHold(*keptFolder, staged)));
    const std::wstring target = wasStaged ? staged : file.name;
    Handle copy {keptFolder ? keptFolder->OpenEntry(target, DELETE | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, error)
                            : nullptr};
    error = ERROR_SUCCESS;
    Handle placed {folder->OpenEntry(target, GENERIC_READ | DELETE | FILE_READ_ATTRIBUTES, 0, error)};
    if (!placed.value && !folder_chain::IsGone(error))
        return ErrorText(error);
    if (placed.value) {
        // Where the unpacked file is still there, its placing never came: the place holds what it held.
        if (MayHold(*source, file.name))
            return std::string();
        BY_HANDLE_FILE_INFORMATION information {};
        if (!GetFileInformationByHandle(placed.value, &information))
            return ErrorText(GetLastError());
        Handle packaged {file.folder->OpenEntry(file.name, GENERIC_READ, FILE_NON_DIRECTORY_FILE, error)};
        if (!packaged.value)
            return "the package's file cannot be read (" + ErrorText(error) + ")";
        // Only the very bytes the package placed are the install's: anything else at the name was
        // put there by someone since and stays.
        if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !SameBytes(placed.value, packaged.value))
            return std::string();
        if (!source->MoveHere(placed.value, file.name, false))
            return ErrorText(GetLastError());
        taken = true;
    }
    // The place is free now, or an earlier undo stopped between its two renames: the kept copy
    // takes it.
    if (copy.value) {
        if (!folder->MoveHere(copy.value, target, false))
            return ErrorText(GetLastError());
        taken = true;
    }
    return std::string();
}

} // namespace

std::string PlacePackage(const CHeldFolder& unpacked, const CHeldFolder& kept, const CHeldFolder& program,
                         const std::wstring& volume, CInstallJournal& journal)
{
    const CStagedFiles staged(unpacked);
    if (!staged.Whole())
        return "the staging folder has changed";
    CPlacer placer(kept, program, volume, journal);
    std::string failure;
    for (size_t i = 0; i <= staged.Files().size(); ++i) {
        if (i < staged.Files().size() ? placer.Place(staged.Files()[i]) : placer.Finish())
            continue;
        failure = platform::ToUtf8(placer.FailedFile()) + " cannot be placed (" + ErrorText(GetLastError()) + ")";
        break;
    }
    if (failure.empty() && !journal.Complete())
        failure = "the install cannot be recorded as complete (" + ErrorText(GetLastError()) + ")";
    return failure;
}

std::string UndoPlacements(const std::vector<CInstallJournal::Step>& steps, const CHeldFolder& kept,
                           const CHeldFolder& program)
{
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (const std::string failure = Undo(*step, kept, program); !failure.empty())
            return platform::ToUtf8(Joined(step->place)) + " cannot be put back (" + failure + ")";
    return std::string();
}

std::string PutBackKeptFiles(const CHeldFolder& kept, const CHeldFolder& unpacked, const CHeldFolder& program,
                             std::vector<std::wstring>& putBack)
{
    putBack.clear();
    // Without the unpacked folder nothing tells a whole kept copy from one a kill cut short.
    if (kept.GetState() != CHeldFolder::State::Held || unpacked.GetState() != CHeldFolder::State::Held)
        return std::string();
    std::vector<std::wstring> place;
    return PutBackBelow(kept, place, unpacked, program, putBack);
}

std::string TakeBackPlacedFiles(const CHeldFolder& package, const CHeldFolder& unpacked, const CHeldFolder& kept,
                                const CHeldFolder& program, std::vector<std::wstring>& taken)
{
    taken.clear();
    // Without the unpacked folder nothing tells which files left it.
    if (unpacked.GetState() != CHeldFolder::State::Held)
        return std::string();
    const CStagedFiles files(package);
    if (!files.Whole())
        return "the staging folder has changed";
    for (const CStagedFiles::File& file : files.Files()) {
        bool moved = false;
        std::vector<std::wstring> place = file.place;
        place.push_back(file.name);
        if (const std::string failure = TakeBack(file, unpacked, kept, program, moved); !failure.empty())
            return platform::ToUtf8(Joined(place)) + " cannot be taken back (" + failure + ")";
        if (moved)
            taken.push_back(Joined(place));
    }
    return std::string();
}
