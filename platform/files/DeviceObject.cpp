/*
 * Gives handles to volume and physical-disk device names and answers DeviceIoControl on them. Open
 * parses a name into a drive letter or a disk number; every later call looks the drive or disk up
 * again in the machine description through Volume and Disk, so a volume whose drive has gone
 * answers ERROR_NOT_READY. The controls fill fixed Windows structures from that description's
 * sizes, bus types and names. Flush syncs the host file systems under the drive through a function
 * held in an atomic that tests can replace.
 */
#include "DeviceObject.h"

#include "Drives.h"
#include "FilePaths.h"
#include "PathResolver.h"

#include "platform/Text.h"
#include "platform/win/Errors.h"
#include "platform/win/Volumes.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::files {

namespace {

// A fixed geometry: with these, one cylinder is 512 × 63 × 255 = 8,225,280 bytes.
constexpr DWORD kBytesPerSector = 512;
constexpr DWORD kSectorsPerTrack = 63;
constexpr DWORD kTracksPerCylinder = 255;
constexpr char kProductRevision[] = "1.0";

// Atomic, so SetFileSystemSync may swap the function while another thread flushes.
std::atomic<FileSystemSync> g_sync {&syncfs};

// Copies a fixed-size answer; the caller's buffer must hold all of it.
bool Answer(const void* record, DWORD size, void* out, DWORD outSize, DWORD& returned)
{
    if (!out || outSize < size)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(out, record, size);
    returned = size;
    return true;
}

// Copies a storage descriptor: as much as the buffer holds, once it holds the header (whose Size
// tells the caller how much there is).
bool AnswerDescriptor(const std::string& bytes, void* out, DWORD outSize, DWORD& returned)
{
    if (!out || outSize < sizeof(STORAGE_DESCRIPTOR_HEADER))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    // A short buffer gets a prefix: a 40-byte buffer for a 60-byte descriptor gets 40 bytes, while
    // the header's Size still says 60.
    returned = std::min(outSize, static_cast<DWORD>(bytes.size()));
    std::memcpy(out, bytes.data(), returned);
    return true;
}

bool HasRemovableDrive(int disk)
{
    // A disk counts as removable when any drive on it is.
    for (const auto& drive : Machine().drives)
        if (drive.disk == disk && drive.type == DRIVE_REMOVABLE)
            return true;
    return false;
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix)
{
    return EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The disk number of "PhysicalDriveN", or -1.
int PhysicalDriveNumber(const std::wstring& rest)
{
    const std::wstring prefix = L"PhysicalDrive";
    // One to four digits are taken, "PhysicalDrive0" to "PhysicalDrive9999", so the number cannot
    // overflow; no digits or more than four give -1.
    if (!StartsWithIgnoringCase(rest, prefix) || rest.size() == prefix.size() || rest.size() > prefix.size() + 4)
        return -1;
    int number = 0;
    for (size_t i = prefix.size(); i < rest.size(); ++i) {
        if (!std::iswdigit(static_cast<wint_t>(rest[i])))
            return -1;
        // For "PhysicalDrive12" this gives 1, then 12.
        number = number * 10 + (rest[i] - L'0');
    }
    return number;
}

} // namespace

std::optional<HANDLE> DeviceObject::Open(const std::wstring& name)
{
    std::wstring path = name;
    // Forward slashes are taken as backslashes, so "//./C:" opens like "\\.\C:".
    std::replace(path.begin(), path.end(), L'/', L'\\');
    // Only names under "\\.\" or "\\?\" can be devices; anything else is left to the file paths.
    if (path.compare(0, 4, L"\\\\.\\") != 0 && path.compare(0, 4, L"\\\\?\\") != 0)
        return std::nullopt;
    const std::wstring rest = path.substr(4);
    // Exactly a letter and a colon, as in "\\.\C:"; "\\.\C:\x" is no volume name.
    if (rest.size() == 2 && rest[1] == L':' && std::iswalpha(static_cast<wint_t>(rest[0]))) {
        const DriveInfo* drive = Machine().Drive(rest[0]);
        return drive ? HandleOf(new DeviceObject(drive->letter, drive->disk)) : InvalidHandle(ERROR_FILE_NOT_FOUND);
    }
    if (const int number = PhysicalDriveNumber(rest); number >= 0)
        return Machine().Disk(number) ? HandleOf(new DeviceObject(0, number)) : InvalidHandle(ERROR_FILE_NOT_FOUND);
    size_t length = 0;
    // The volume name has to make up the whole name; one with a path after it falls through as no
    // device, while an unknown volume is not found.
    if (StartsWithIgnoringCase(rest, L"Volume{")) {
        const DriveInfo* drive = DriveOfVolumeName(path, length);
        if (drive && length == path.size())
            return HandleOf(new DeviceObject(drive->letter, drive->disk));
        if (!drive)
            return InvalidHandle(ERROR_FILE_NOT_FOUND);
    }
    return std::nullopt;
}

const DriveInfo* DeviceObject::Volume() const { return volume_ ? Machine().Drive(volume_) : nullptr; }

const DiskInfo* DeviceObject::Disk() const
{
    // For a volume handle the disk is found through its drive each time, and only for a local
    // volume that lies on a disk.
    if (volume_) {
        const DriveInfo* drive = Volume();
        return drive && IsLocalVolume(*drive) && drive->disk >= 0 ? Machine().Disk(drive->disk) : nullptr;
    }
    return Machine().Disk(disk_);
}

bool DeviceObject::Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) const
{
    returned = 0;
    // The drive a volume handle was opened on has gone from the machine.
    if (volume_ && !Volume())
        return Fail(ERROR_NOT_READY);
    switch (code) {
    case IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS: return DiskExtents(out, outSize, returned);
    case IOCTL_DISK_GET_DRIVE_GEOMETRY: return Geometry(out, outSize, returned);
    case IOCTL_DISK_GET_LENGTH_INFO: return Length(out, outSize, returned);
    case IOCTL_DISK_IS_WRITABLE: return IsWritable();
    case IOCTL_STORAGE_QUERY_PROPERTY: return QueryProperty(in, inSize, out, outSize, returned);
    default: return Fail(ERROR_INVALID_FUNCTION);
    }
}

bool DeviceObject::Flush()
{
    const DriveInfo* drive = Volume();
    if (!drive)
        return Fail(volume_ ? ERROR_NOT_READY : ERROR_INVALID_FUNCTION);
    // Beside the drive's root, the program folder is flushed when its letter is this drive's, as
    // "C:\Program Files\X" for drive C.
    std::vector<std::wstring> folders {std::wstring(1, drive->letter) + L":\\"};
    const std::wstring& program = Machine().programFolder;
    if (program.size() > 2 && program[1] == L':' && std::towupper(program[0]) == std::towupper(drive->letter))
        folders.push_back(program);
    std::vector<dev_t> flushed;
    for (const std::wstring& folder : folders) {
        Place place;
        unsigned error = ERROR_SUCCESS;
        // The last name is opened below its parent, so a resolved place needs one.
        if (!Resolve(folder, place, error) || !place.parent)
            return Fail(error != ERROR_SUCCESS ? error : ERROR_PATH_NOT_FOUND);
        // A descriptor opened only as a path is no file the kernel flushes through.
        const int fd = openat(place.parent->Fd(), place.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        struct stat st {};
        bool done = fd >= 0 && fstat(fd, &st) == 0;
        // A file system flushed once is flushed whole.
        if (done && std::find(flushed.begin(), flushed.end(), st.st_dev) == flushed.end()) {
            done = g_sync.load()(fd) == 0;
            flushed.push_back(st.st_dev);
        }
        // Taken before close, which can change errno.
        const int err = errno;
        if (fd >= 0)
            close(fd);
        if (!done)
            return Fail(ErrorFromErrno(err));
    }
    return true;
}

// Passing nullptr restores syncfs.
void SetFileSystemSync(FileSystemSync sync) { g_sync = sync ? sync : &syncfs; }

bool DeviceObject::DiskExtents(void* out, DWORD outSize, DWORD& returned) const
{
    const DriveInfo* drive = Volume();
    DriveSizes sizes;
    // One extent from offset 0 spanning the file system's total size, only for a local volume on a
    // disk.
    if (!drive || !IsLocalVolume(*drive) || drive->disk < 0)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!SizesOf(drive->folder, sizes))
        return Fail(ERROR_NOT_READY);
    VOLUME_DISK_EXTENTS extents {};
    extents.NumberOfDiskExtents = 1;
    extents.Extents[0].DiskNumber = static_cast<DWORD>(drive->disk);
    extents.Extents[0].StartingOffset.QuadPart = 0;
    extents.Extents[0].ExtentLength.QuadPart = static_cast<LONGLONG>(sizes.total);
    return Answer(&extents, sizeof(extents), out, outSize, returned);
}

bool DeviceObject::Geometry(void* out, DWORD outSize, DWORD& returned) const
{
    const DiskInfo* disk = Disk();
    if (!disk)
        return Fail(ERROR_INVALID_FUNCTION);
    DISK_GEOMETRY geometry {};
    geometry.BytesPerSector = kBytesPerSector;
    geometry.SectorsPerTrack = kSectorsPerTrack;
    geometry.TracksPerCylinder = kTracksPerCylinder;
    // The remainder is dropped: a 1,000,000,000,000-byte disk gives 121,576 cylinders.
    geometry.Cylinders.QuadPart =
        static_cast<LONGLONG>(DiskSize(*disk) / (uint64_t{kBytesPerSector} * kSectorsPerTrack * kTracksPerCylinder));
    geometry.MediaType = HasRemovableDrive(disk->number) ? RemovableMedia : FixedMedia;
    return Answer(&geometry, sizeof(geometry), out, outSize, returned);
}

bool DeviceObject::Length(void* out, DWORD outSize, DWORD& returned) const
{
    GET_LENGTH_INFORMATION length {};
    // A volume's length is its file system's total size; a disk handle's is the disk's size.
    if (const DriveInfo* drive = Volume()) {
        DriveSizes sizes;
        if (!IsLocalVolume(*drive))
            return Fail(ERROR_INVALID_FUNCTION);
        if (!SizesOf(drive->folder, sizes))
            return Fail(ERROR_NOT_READY);
        length.Length.QuadPart = static_cast<LONGLONG>(sizes.total);
    } else if (const DiskInfo* disk = Disk()) {
        length.Length.QuadPart = static_cast<LONGLONG>(DiskSize(*disk));
    } else {
        return Fail(ERROR_NOT_READY);
    }
    return Answer(&length, sizeof(length), out, outSize, returned);
}

bool DeviceObject::IsWritable() const
{
    // A volume's write protection comes from its drive, a disk's from its readOnly flag.
    if (const DriveInfo* drive = Volume())
        return IsWriteProtected(*drive) ? Fail(ERROR_WRITE_PROTECT) : true;
    const DiskInfo* disk = Disk();
    if (!disk)
        return Fail(ERROR_NOT_READY);
    return disk->readOnly ? Fail(ERROR_WRITE_PROTECT) : true;
}

bool DeviceObject::QueryProperty(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned) const
{
    // Only the fixed fields before AdditionalParameters are read, so a query of just those is
    // enough.
    if (!in || inSize < offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters))
        return Fail(ERROR_INVALID_PARAMETER);
    STORAGE_PROPERTY_QUERY query {};
    std::memcpy(&query, in, offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters));
    const DriveInfo* drive = Volume();
    const DiskInfo* disk = Disk();
    // Volumes that are not local or lie on no disk, and handles with neither, answer no property.
    if ((drive && (!IsLocalVolume(*drive) || drive->disk < 0)) || (!drive && !disk))
        return Fail(ERROR_INVALID_FUNCTION);
    if (query.PropertyId != StorageDeviceProperty && query.PropertyId != StorageAdapterProperty)
        return Fail(ERROR_INVALID_FUNCTION);
    // An existence query succeeds with nothing written once the property is one of the two
    // answered.
    if (query.QueryType == PropertyExistsQuery)
        return true;
    if (query.QueryType != PropertyStandardQuery)
        return Fail(ERROR_INVALID_PARAMETER);

    const unsigned busType = drive ? drive->busType : disk->busType;
    if (query.PropertyId == StorageAdapterProperty) {
        STORAGE_ADAPTER_DESCRIPTOR adapter {};
        adapter.Version = adapter.Size = sizeof(adapter);
        adapter.MaximumTransferLength = 128 * 1024;
        adapter.MaximumPhysicalPages = 33;
        adapter.BusType = static_cast<BYTE>(busType);
        return AnswerDescriptor(std::string(reinterpret_cast<const char*>(&adapter), sizeof(adapter)), out, outSize,
                                returned);
    }

    STORAGE_DEVICE_DESCRIPTOR device {};
    std::string texts;
    // Each text follows the descriptor with a trailing NUL and is named by its offset from the
    // descriptor's start; an empty text gets 0, no text. A four-letter vendor sits at
    // sizeof(STORAGE_DEVICE_DESCRIPTOR), the product five bytes further.
    const auto place = [&texts](const std::string& text) -> DWORD {
        if (text.empty())
            return 0;
        const DWORD offset = static_cast<DWORD>(sizeof(STORAGE_DEVICE_DESCRIPTOR) + texts.size());
        texts += text;
        texts += '\0';
        return offset;
    };
    device.VendorIdOffset = place(disk ? ToUtf8(disk->vendor) : std::string());
    device.ProductIdOffset = place(disk ? ToUtf8(disk->product) : std::string());
    device.ProductRevisionOffset = place(kProductRevision);
    device.BusType = static_cast<STORAGE_BUS_TYPE>(busType);
    device.RemovableMedia = drive ? drive->type == DRIVE_REMOVABLE : HasRemovableDrive(disk->number);
    device.Version = sizeof(STORAGE_DEVICE_DESCRIPTOR);
    // Size counts the texts, so a caller with a short buffer learns how much to ask for.
    device.Size = static_cast<DWORD>(sizeof(STORAGE_DEVICE_DESCRIPTOR) + texts.size());
    return AnswerDescriptor(std::string(reinterpret_cast<const char*>(&device), sizeof(device)) + texts, out, outSize,
                            returned);
}

} // namespace platform::files

// The overlapped argument is ignored: each control is answered before returning.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize, LPVOID outBuffer,
                     DWORD outBufferSize, LPDWORD bytesReturned, LPOVERLAPPED)
{
    DWORD returned = 0;
    bool ok = false;
    // A valid handle of another kind gets ERROR_INVALID_FUNCTION, an unknown one
    // ERROR_INVALID_HANDLE.
    platform::KernelObject* object = platform::ObjectOf(device);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    else if (const auto* dev = dynamic_cast<const platform::files::DeviceObject*>(object))
        ok = dev->Control(ioControlCode, inBuffer, inBufferSize, outBuffer, outBufferSize, returned);
    else
        SetLastError(ERROR_INVALID_FUNCTION);
    // The count is written on failure too, where returned holds 0 when the control fails before
    // any answer is copied.
    if (bytesReturned)
        *bytesReturned = returned;
    return ok ? TRUE : FALSE;
}
