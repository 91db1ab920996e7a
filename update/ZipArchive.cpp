/*
 * Reads a zip archive through minizip, from a file or from a private copy of a memory block, and
 * extracts its entries one index at a time. Describe moves to an entry, opens it and keeps its
 * details in a one-entry cache, and Ready adds the size, ratio and encryption checks on top.
 * Extract, ExtractInto and ReadWhole then read that cached entry through WriteOut or ReadEntry, or
 * through a separate inflater for large deflated entries. The position, open-entry flag, cached
 * fields, ready folder and last write error are shared by all of them. The readers depend on the
 * cached fields, so an entry must be described before it is read.
 */
#include "update/ZipArchive.h"

#include "update/EntryInflater.h"
#include "update/EntryMetadata.h"
#include "update/EntryName.h"
#include "common/ParentFolders.h"
#include "update/ZipLimits.h"
#include "update/ZipStreams.h"

#include <algorithm>
#include <climits>

namespace {

// Inflate copies what it writes into its 32 KiB window; pieces much larger than the window spare
// most of that copying, and the writes stay few.
constexpr DWORD kCopyPiece = 256 * 1024;
// From this size on, a deflated entry is inflated beside its writing: below it, starting a thread
// would cost more than it spares.
constexpr uint64_t kLargeEntryBytes = 1 << 20;
// General purpose bit 0 marks an encrypted entry.
constexpr uLong kEncryptedFlag = 0x1;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A leading separator (root-relative or UNC) or a drive colon counts as absolute, so "C:x" is kept
// as it stands.
bool IsAbsolute(const std::wstring& path)
{
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

std::wstring CurrentFolder()
{
    // With no buffer, the call returns the size needed, counting the terminating NUL.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    // On success the length excludes the NUL and is below the size needed; if the folder grew
    // between the two calls, the result is left empty.
    folder.resize(length < needed ? length : 0);
    // The trailing separator lets a relative entry path be appended directly.
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += L'\\';
    return folder;
}

// General purpose bit 11: the name (and comment) are UTF-8.
constexpr uLong kUtf8Flag = 0x800;
// A name's length field has 16 bits; one more byte holds its end.
constexpr size_t kNameBufferBytes = 0x10000 + 1;

// Separators are ASCII in every encoding a name may have.
bool EndsInSeparator(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// The raw name, not the decoded one, gives the trailing-separator hint for a folder.
DWORD AttributesOf(const unz_file_info64& raw, const std::string& name)
{
    return EntryAttributes(raw.external_fa, static_cast<uint16_t>(raw.version), EndsInSeparator(name));
}

// The attributes a file entry keeps when extracted.
DWORD KeptAttributes(DWORD attributes)
{
    return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
}

// Gives an extracted file its entry's times and the attributes it keeps; false where the attributes
// could not be written. The made file carries the archive bit already: most entries need no
// attributes written.
bool Stamp(HANDLE file, const _Zip_Entry_Info_& info)
{
    // Failing to set the times is not reported; only an attribute write that fails makes the
    // result false.
    SetFileTime(file, &info.creationTime, &info.accessTime, &info.writeTime);
    FILE_BASIC_INFO basic {};
    basic.FileAttributes = KeptAttributes(info.attributes);
    // For example, READONLY|ARCHIVE still needs the write, while ARCHIVE alone or nothing at all
    // skips it.
    return (basic.FileAttributes & ~FILE_ATTRIBUTE_ARCHIVE) == 0 ||
           SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
}

// A single entry fails on its own size against the global maximum before its expansion ratio is
// checked.
uint32_t LimitResult(uint64_t compressed, uint64_t uncompressed)
{
    if (uncompressed > kZipMaxTotalBytes)
        return ZIP_TOO_LARGE;
    return ExpandsTooFar(compressed, uncompressed) ? ZIP_RATIO : ZIP_OK;
}

} // namespace

std::unique_ptr<CZipArchive> CZipArchive::OpenFile(const wchar_t* path)
{
    std::unique_ptr<CZipArchive> archive(new CZipArchive());
    // The source is kept with the archive, because the large-entry inflater reads from it
    // directly.
    archive->zip_ = OpenZipFile(path, archive->source_);
    return Finish(std::move(archive));
}

std::unique_ptr<CZipArchive> CZipArchive::OpenMemory(const void* data, size_t size)
{
    std::unique_ptr<CZipArchive> archive(new CZipArchive());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The archive reads its own copy, so the caller's block need not outlive the call.
    archive->block_.assign(bytes, bytes + size);
    archive->zip_ = OpenZipMemory(archive->block_, archive->source_);
    return Finish(std::move(archive));
}

// Returns null if minizip could not open the archive or read its totals; the discarded archive's
// destructor copes with a null handle.
std::unique_ptr<CZipArchive> CZipArchive::Finish(std::unique_ptr<CZipArchive> archive)
{
    unz_global_info64 global = {};
    if (!archive->zip_ || unzGetGlobalInfo64(archive->zip_, &global) != UNZ_OK)
        return nullptr;
    archive->entryCount_ = global.number_entry;
    // Relative destinations resolve against the folder that was current at open time, not at
    // extraction time.
    archive->baseFolder_ = CurrentFolder();
    return archive;
}

CZipArchive::~CZipArchive()
{
    if (zip_) {
        // Any open entry is closed before the archive itself.
        EndEntry();
        unzClose(zip_);
    }
}

void CZipArchive::EndEntry()
{
    if (entryOpen_) {
        unzCloseCurrentFile(zip_);
        entryOpen_ = false;
    }
}

uint32_t CZipArchive::MoveTo(int index)
{
    // minizip only steps forward, so a backward move or an unknown position (-1) restarts from the
    // first entry. For example, going from 5 to 3 rewinds to 0 and steps three times.
    if (current_ < 0 || index < current_) {
        current_ = -1;
        if (unzGoToFirstFile(zip_) != UNZ_OK)
            return ZIP_BAD_HEADER;
        current_ = 0;
    }
    while (current_ < index) {
        if (unzGoToNextFile(zip_) != UNZ_OK) {
            current_ = -1;
            return ZIP_BAD_HEADER;
        }
        ++current_;
    }
    return ZIP_OK;
}

uint32_t CZipArchive::Describe(int index, _Zip_Entry_Info_& info)
{
    // Index -1 asks for the entry count, which comes back in info.index clamped to INT32_MAX.
    if (index < -1 || (index >= 0 && static_cast<uint64_t>(index) >= entryCount_))
        return ZIP_BAD_INDEX;
    if (index == -1) {
        info = _Zip_Entry_Info_{};
        info.index = static_cast<int32_t>(std::min<uint64_t>(entryCount_, INT32_MAX));
        return ZIP_OK;
    }
    if (index == cachedIndex_) {
        info = cached_;
        return ZIP_OK;
    }
    // Moving needs the current entry closed. The cache is dropped first so that a failure partway
    // leaves no stale hit.
    EndEntry();
    cachedIndex_ = -1;
    if (MoveTo(index) != ZIP_OK)
        return ZIP_BAD_HEADER;

    unz_file_info64 raw = {};
    std::string name;
    // The entry is opened so its local extra field can be read. It is left open for OpenDescribed
    // to reuse.
    if (!ReadCurrentInfo(raw, name) || unzOpenCurrentFile(zip_) != UNZ_OK)
        return ZIP_BAD_HEADER;
    entryOpen_ = true;
    // A null buffer returns the size of the extra field.
    const int extraSize = unzGetLocalExtrafield(zip_, nullptr, 0);
    if (extraSize < 0)
        return ZIP_BAD_HEADER;
    std::vector<uint8_t> extra(static_cast<size_t>(extraSize));
    if (extraSize > 0 && unzGetLocalExtrafield(zip_, extra.data(), static_cast<unsigned>(extraSize)) != extraSize)
        return ZIP_READ_ERROR;

    info = _Zip_Entry_Info_{};
    info.index = index;
    const std::wstring clean = SanitiseEntryName(DecodeEntryName(name, (raw.flag & kUtf8Flag) != 0));
    // The cleaned name is truncated to MAX_PATH characters.
    lstrcpynW(info.name, clean.c_str(), MAX_PATH);
    info.attributes = AttributesOf(raw, name);
    const FILETIME dosTime = DosTimeToFileTime(static_cast<uint32_t>(raw.dosDate));
    // The DOS time fills all three times, and an extended-time field may then replace any of them.
    EntryTimes times = {dosTime, dosTime, dosTime};
    ApplyExtendedTimes(extra.data(), extra.size(), times);
    info.accessTime = times.access;
    info.creationTime = times.creation;
    info.writeTime = times.write;
    info.compressedSize = static_cast<DWORD>(raw.compressed_size);
    info.uncompressedSize = static_cast<DWORD>(raw.uncompressed_size);

    // The raw sizes, CRC, method and encryption flag feed Ready and the readers without re-reading
    // the header.
    cached_ = info;
    cachedIndex_ = index;
    cachedEncrypted_ = (raw.flag & kEncryptedFlag) != 0;
    cachedCompressed_ = raw.compressed_size;
    cachedUncompressed_ = raw.uncompressed_size;
    cachedCrc_ = static_cast<uint32_t>(raw.crc);
    cachedMethod_ = raw.compression_method;
    return ZIP_OK;
}

bool CZipArchive::ReadCurrentInfo(unz_file_info64& raw, std::string& name)
{
    // The 64 KiB name buffer is allocated once and reused for every entry.
    if (nameBuffer_.empty())
        nameBuffer_.resize(kNameBufferBytes);
    if (unzGetCurrentFileInfo64(zip_, &raw, nameBuffer_.data(), static_cast<uLong>(nameBuffer_.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return false;
    // A name ends at its first NUL, as the C string it is used as.
    name.assign(nameBuffer_.data());
    return true;
}

uint32_t CZipArchive::CheckLimits(uint64_t totalBytes, uint64_t fileBytes)
{
    if (entryCount_ > kZipMaxEntries)
        return ZIP_TOO_MANY_ENTRIES;
    // Walking the entries moves the reader, so an open entry is closed first.
    EndEntry();
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    uint64_t files = 0;
    std::string name;
    for (uint64_t index = 0; index < entryCount_; ++index) {
        unz_file_info64 raw = {};
        if (MoveTo(static_cast<int>(index)) != ZIP_OK || !ReadCurrentInfo(raw, name))
            return ZIP_BAD_HEADER;
        if (const uint32_t entry = LimitResult(raw.compressed_size, raw.uncompressed_size))
            return entry;
        // Folders are made only as the parents of files: what costs is the files.
        if (!(AttributesOf(raw, name) & FILE_ATTRIBUTE_DIRECTORY) && ++files > kZipMaxFileEntries)
            return ZIP_TOO_MANY_ENTRIES;
        // Each file is held to the per-file bound, and the sums to the total bound.
        if (raw.uncompressed_size > fileBytes)
            return ZIP_TOO_LARGE;
        compressed += raw.compressed_size;
        uncompressed += raw.uncompressed_size;
    }
    // For example, two entries of 60 bytes under a total of 100 fail here, even though each one
    // passes alone.
    return uncompressed > totalBytes ? ZIP_TOO_LARGE : LimitResult(compressed, uncompressed);
}

uint32_t CZipArchive::Ready(int index, _Zip_Entry_Info_& info)
{
    if (index < 0 || static_cast<uint64_t>(index) >= entryCount_)
        return ZIP_BAD_INDEX;
    if (const uint32_t described = Describe(index, info))
        return described;
    if (const uint32_t limited = LimitResult(cachedCompressed_, cachedUncompressed_))
        return limited;
    // Only encrypted files are refused; a folder flagged as encrypted still passes.
    return !(info.attributes & FILE_ATTRIBUTE_DIRECTORY) && cachedEncrypted_ ? ZIP_PASSWORD : ZIP_OK;
}

std::wstring CZipArchive::Destination(const std::wstring& path) const
{
    return IsAbsolute(path) ? path : baseFolder_ + path;
}

uint32_t CZipArchive::Extract(int index, const wchar_t* destPath)
{
    _Zip_Entry_Info_ info;
    if (const uint32_t ready = Ready(index, info))
        return ready;
    const std::wstring path = Destination(destPath);
    if (info.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EnsureFolder(path) ? ZIP_OK : Refused(ZIP_CANNOT_CREATE);
    // Entries of one folder follow each other; its existence is checked once for all of them.
    const std::wstring folder = FolderOf(path);
    // readyFolder_ remembers the last parent folder made, so a run of siblings calls EnsureFolder
    // once.
    if (folder != readyFolder_) {
        if (!EnsureFolder(folder))
            return Refused(ZIP_CANNOT_CREATE);
        readyFolder_ = folder;
    }
    return ExtractFile(path);
}

uint32_t CZipArchive::ReadyFile(int index, _Zip_Entry_Info_& info)
{
    if (const uint32_t ready = Ready(index, info))
        return ready;
    // The handle and memory readers accept files only, and report a folder entry as a bad index.
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) ? ZIP_BAD_INDEX : ZIP_OK;
}

uint32_t CZipArchive::ExtractInto(int index, HANDLE file)
{
    _Zip_Entry_Info_ info;
    if (const uint32_t ready = ReadyFile(index, info))
        return ready;
    // The caller's handle is written and stamped but not closed.
    if (const uint32_t written = WriteOut(file))
        return written;
    return Stamp(file, info) ? ZIP_OK : Refused(ZIP_WRITE_ERROR);
}

// The threshold matches the large-entry one, so ReadWhole only takes entries that ReadEntry would
// read anyway.
bool CZipArchive::DescribedFitsInMemory() const { return cachedUncompressed_ < kLargeEntryBytes; }

uint32_t CZipArchive::ReadWhole(int index, std::vector<uint8_t>& bytes)
{
    _Zip_Entry_Info_ info;
    if (const uint32_t ready = ReadyFile(index, info))
        return ready;
    if (!DescribedFitsInMemory())
        return ZIP_TOO_LARGE;
    if (const uint32_t opened = OpenDescribed())
        return opened;
    bytes.clear();
    bytes.reserve(cachedUncompressed_);
    return ReadEntry([&](const uint8_t* data, size_t length) {
        bytes.insert(bytes.end(), data, data + length);
        return true;
    });
}

// An empty entry skips the write and is only stamped. writeError takes the last error of whichever
// step failed.
uint32_t CZipArchive::WriteWhole(HANDLE file, const std::vector<uint8_t>& bytes, const _Zip_Entry_Info_& info,
                                 DWORD& writeError)
{
    DWORD done = 0;
    if ((!bytes.empty() && (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) ||
                            done != bytes.size())) ||
        !Stamp(file, info)) {
        writeError = GetLastError();
        return ZIP_WRITE_ERROR;
    }
    return ZIP_OK;
}

uint32_t CZipArchive::Refused(uint32_t result)
{
    // GetLastError is taken here, so this must be called right after the failing API call and
    // before any other.
    writeError_ = GetLastError();
    return result;
}

uint32_t CZipArchive::ExtractFile(const std::wstring& path)
{
    const DWORD attributes = KeptAttributes(cached_.attributes);
    const auto create = [&] {
        // CREATE_ALWAYS replaces an existing file, and the file is created with the attributes the
        // entry keeps.
        return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    };
    HANDLE file = create();
    // The folder was known to exist from an earlier entry; it may have gone since.
    if (file == INVALID_HANDLE_VALUE && EnsureFolder(FolderOf(path)))
        file = create();
    if (file == INVALID_HANDLE_VALUE) {
        // The error is captured before EndEntry can overwrite it. Clearing readyFolder_ makes the
        // next entry check its folder again.
        const uint32_t refused = Refused(ZIP_CANNOT_CREATE);
        EndEntry();
        readyFolder_.clear();
        return refused;
    }
    uint32_t result = WriteOut(file);
    if (result == ZIP_OK)
        SetFileTime(file, &cached_.creationTime, &cached_.accessTime, &cached_.writeTime);
    if (!CloseHandle(file) && result == ZIP_OK)
        result = Refused(ZIP_WRITE_ERROR);
    if (result != ZIP_OK) {
        // A read-only file would refuse deletion, so a partial file has its attributes cleared
        // first.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    return result;
}

uint32_t CZipArchive::OpenDescribed()
{
    // Describing the entry may have opened it already, and nothing has read from it since.
    if (!entryOpen_) {
        if (MoveTo(cachedIndex_) != ZIP_OK || unzOpenCurrentFile(zip_) != UNZ_OK)
            return ZIP_BAD_HEADER;
        entryOpen_ = true;
    }
    return ZIP_OK;
}

uint32_t CZipArchive::WriteOut(HANDLE file)
{
    if (const uint32_t opened = OpenDescribed())
        return opened;
    // Only deflated entries of at least 1 MiB go to the threaded inflater; stored and smaller
    // entries are read through minizip.
    if (cachedMethod_ == Z_DEFLATED && cachedUncompressed_ >= kLargeEntryBytes)
        return InflateLargeEntry(file);
    return ReadEntry([&](const uint8_t* data, size_t length) {
        DWORD done = 0;
        if (WriteFile(file, data, static_cast<DWORD>(length), &done, nullptr) && done == length)
            return true;
        Refused(ZIP_WRITE_ERROR);
        return false;
    });
}

uint32_t CZipArchive::InflateLargeEntry(HANDLE file)
{
    // minizip found the data behind the local header when it opened the entry; its own reading
    // is left unused.
    const ZPOS64_T offset = unzGetCurrentFileZStreamPos64(zip_);
    // The data offset is read while the entry is still open, and minizip's entry is then closed,
    // since the inflater reads the source itself.
    EndEntry();
    if (offset == 0)
        return ZIP_BAD_HEADER;
    // The inflater is created on first use and reused for later entries.
    if (!inflater_)
        inflater_ = std::make_unique<CEntryInflater>();
    const uint32_t result = inflater_->Extract(source_, {offset, cachedCompressed_, cachedUncompressed_, cachedCrc_}, file);
    if (result == ZIP_WRITE_ERROR)
        writeError_ = inflater_->WriteError();
    return result;
}

uint32_t CZipArchive::ReadEntry(const std::function<bool(const uint8_t* data, size_t length)>& take)
{
    if (copyBuffer_.empty())
        copyBuffer_.resize(kCopyPiece);
    uint64_t read = 0;
    for (;;) {
        // A negative count is an error, zero is the end of the entry, and anything else is a piece
        // of data.
        const int piece = unzReadCurrentFile(zip_, copyBuffer_.data(), kCopyPiece);
        if (piece < 0) {
            EndEntry();
            // UNZ_ERRNO comes from reading the source; every other negative code is treated as an
            // inflate failure.
            return piece == UNZ_ERRNO ? ZIP_READ_ERROR : ZIP_INFLATE_ERROR;
        }
        if (piece == 0)
            break;
        // A refusing callback has already recorded its own error, as the WriteOut callback does
        // through Refused.
        if (!take(copyBuffer_.data(), static_cast<size_t>(piece))) {
            EndEntry();
            return ZIP_WRITE_ERROR;
        }
        read += static_cast<uint64_t>(piece);
    }
    // minizip stops at the recorded size and checks the CRC only when all of it came out.
    const bool whole = read == cachedUncompressed_;
    // The flag is cleared before closing, so a failed close does not leave the entry marked open.
    entryOpen_ = false;
    const int closed = unzCloseCurrentFile(zip_);
    if (!whole)
        return ZIP_INFLATE_ERROR;
    // When all the data came out, a failed close is taken as a failed integrity check.
    return closed == UNZ_OK ? ZIP_OK : ZIP_CHECK_FAILED;
}
