/*
 * Checks the emulated device control layer against the drives that DescribeDrives sets up on a
 * TempMachine. Volumes such as \\.\D: and disks such as \\.\PhysicalDrive1 are opened with
 * CreateFile and queried with DeviceIoControl for extents, lengths, storage descriptors, geometry
 * and writability. Each test opens its handles after DescribeDrives. The flush test installs a
 * sync hook through SetFileSystemSync that records into g_synced, and removes it again before
 * asserting. The last test runs without DescribeDrives and compares the default PhysicalDrive0
 * with the size of C:.
 */
#include "DeviceObject.h"
#include "FileTestSupport.h"
#include "MachineWithDrives.h"

#include "platform/Machine.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using files_test::DescribeDrives;
using files_test::HandleGuard;
using testing_support::TempMachine;

namespace {

// Read access with read and write sharing is enough for every query here, and OPEN_EXISTING makes
// an unknown device name fail rather than create anything.
HANDLE OpenDevice(const char* name)
{
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// Sends an IOCTL_STORAGE_QUERY_PROPERTY standard query for one property into out, limited to
// out.size(). The byte count written goes into returned, and the result is whatever
// DeviceIoControl returns.
bool Query(HANDLE device, STORAGE_PROPERTY_ID property, std::vector<BYTE>& out, DWORD& returned)
{
    STORAGE_PROPERTY_QUERY query {};
    query.PropertyId = property;
    query.QueryType = PropertyStandardQuery;
    return DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), out.data(),
                           static_cast<DWORD>(out.size()), &returned, nullptr);
}

// Descriptor strings are NUL-terminated text at byte offsets from the start of the buffer, and an
// offset of 0 marks an absent string, which yields an empty one.
std::string TextAt(const std::vector<BYTE>& bytes, DWORD offset)
{
    return offset ? std::string(reinterpret_cast<const char*>(bytes.data() + offset)) : std::string();
}

// The file systems the layer put onto the disk, in their order.
std::vector<dev_t> g_synced;

// Installed as the file system sync hook, it notes the device of the file system behind fd, in
// call order, then still calls syncfs so the flush keeps its effect and result. A failed fstat
// records nothing but the sync still runs.
int NoteSync(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) == 0)
        g_synced.push_back(st.st_dev);
    return syncfs(fd);
}

} // namespace

// Programs pass these codes as numbers, so each constant must equal the value Windows defines.
TEST(DeviceIoControl, ControlCodesHaveWindowsValues)
{
    EXPECT_EQ(IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, 0x00560000u);
    EXPECT_EQ(IOCTL_DISK_GET_DRIVE_GEOMETRY, 0x00070000u);
    EXPECT_EQ(IOCTL_DISK_IS_WRITABLE, 0x00070024u);
    EXPECT_EQ(IOCTL_DISK_GET_LENGTH_INFO, 0x0007405Cu);
    EXPECT_EQ(IOCTL_STORAGE_QUERY_PROPERTY, 0x002D1400u);
}

TEST(DeviceIoControl, AVolumeTellsItsDiskAndSize)
{
    TempMachine machine;
    DescribeDrives(machine);
    HandleGuard volume(OpenDevice("\\\\.\\D:"));
    ASSERT_TRUE(volume.valid());
    std::vector<BYTE> out(800);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(volume.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, out.data(), 800,
                                &returned, nullptr));
    // VOLUME_DISK_EXTENTS declares room for one extent, so a returned size equal to its sizeof
    // means exactly one extent was written.
    EXPECT_EQ(returned, sizeof(VOLUME_DISK_EXTENTS));
    const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(out.data());
    EXPECT_EQ(extents->NumberOfDiskExtents, 1u);
    EXPECT_EQ(extents->Extents[0].DiskNumber, 1u);
    EXPECT_EQ(extents->Extents[0].StartingOffset.QuadPart, 0);
    ULARGE_INTEGER total {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"D:\\", nullptr, &total, nullptr));
    EXPECT_EQ(static_cast<ULONGLONG>(extents->Extents[0].ExtentLength.QuadPart), total.QuadPart);
    // Eight bytes cannot hold even the one-extent structure, so the call fails with
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_FALSE(DeviceIoControl(volume.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, out.data(), 8,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Opened with no access rights and a lowercase drive letter, and a length query still
    // succeeds.
    HandleGuard system(CreateFileW(L"\\\\.\\c:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(system.valid());
    GET_LENGTH_INFORMATION length {};
    ASSERT_TRUE(DeviceIoControl(system.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof(length),
                                &returned, nullptr));
    EXPECT_EQ(length.Length.QuadPart, 500000000000);

    // Z: is opened without checking validity, and an extents query on that handle is refused with
    // ERROR_INVALID_FUNCTION.
    HandleGuard network(OpenDevice("\\\\.\\Z:"));
    EXPECT_FALSE(DeviceIoControl(network.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, out.data(), 800,
                                 &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

TEST(DeviceIoControl, ADiskDescribesItselfAndItsGeometry)
{
    TempMachine machine;
    DescribeDrives(machine);
    HandleGuard disk(OpenDevice("\\\\.\\PhysicalDrive1"));
    ASSERT_TRUE(disk.valid());
    std::vector<BYTE> out(551);
    DWORD returned = 0;
    ASSERT_TRUE(Query(disk.get(), StorageDeviceProperty, out, returned));
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(out.data());
    EXPECT_EQ(descriptor->BusType, BusTypeNvme);
    EXPECT_FALSE(descriptor->RemovableMedia);
    // Size is the descriptor's full length including its trailing strings, and all of it fits in
    // 551 bytes, so it equals the bytes returned.
    EXPECT_EQ(descriptor->Size, returned);
    EXPECT_EQ(TextAt(out, descriptor->VendorIdOffset) + TextAt(out, descriptor->ProductIdOffset) +
                  TextAt(out, descriptor->ProductRevisionOffset),
              "NvmaxFast 1TB1.0");

    // A small buffer gets the start, whose Size tells what the whole descriptor needs.
    std::vector<BYTE> header(8);
    // Eight bytes hold exactly the two DWORDs of STORAGE_DESCRIPTOR_HEADER, Version and Size. The
    // call therefore succeeds and reports the full Size a caller must allocate.
    ASSERT_TRUE(Query(disk.get(), StorageDeviceProperty, header, returned));
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(reinterpret_cast<const STORAGE_DESCRIPTOR_HEADER*>(header.data())->Size, descriptor->Size);
    std::vector<BYTE> tiny(4);
    // Four bytes cannot hold that header, so this case fails instead of truncating.
    EXPECT_FALSE(Query(disk.get(), StorageDeviceProperty, tiny, returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    DISK_GEOMETRY geometry {};
    ASSERT_TRUE(DeviceIoControl(disk.get(), IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof(geometry),
                                &returned, nullptr));
    // 24 is sizeof(DISK_GEOMETRY): an 8-byte cylinder count followed by the media type and three
    // DWORDs of 4 bytes each.
    EXPECT_EQ(returned, 24u);
    EXPECT_EQ(geometry.MediaType, FixedMedia);
    const uint64_t size = static_cast<uint64_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
                          geometry.SectorsPerTrack * geometry.BytesPerSector;
    // Cylinders are a whole count, so the product may fall short of the real length, but by less
    // than one cylinder. The lower bound allows one cylinder of 255 tracks by 63 sectors of 512
    // bytes, which is 8,225,280 bytes.
    EXPECT_LE(size, 1000204886016ull);
    EXPECT_GT(size, 1000204886016ull - 255ull * 63 * 512);
    GET_LENGTH_INFORMATION length {};
    ASSERT_TRUE(DeviceIoControl(disk.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof(length),
                                &returned, nullptr));
    EXPECT_EQ(length.Length.QuadPart, 1000204886016);

    HandleGuard stick(OpenDevice("\\\\.\\PhysicalDrive2"));
    // out is reused at the same size, so descriptor still points at its start and now reads the
    // second disk's descriptor.
    ASSERT_TRUE(Query(stick.get(), StorageDeviceProperty, out, returned));
    EXPECT_EQ(descriptor->BusType, BusTypeUsb);
    EXPECT_TRUE(descriptor->RemovableMedia);

    HandleGuard volume(OpenDevice("\\\\.\\E:"));
    std::vector<BYTE> adapter(520);
    // E: is a volume, yet it answers the adapter query for the bus beneath it.
    ASSERT_TRUE(Query(volume.get(), StorageAdapterProperty, adapter, returned));
    EXPECT_EQ(reinterpret_cast<const STORAGE_ADAPTER_DESCRIPTOR*>(adapter.data())->BusType, BusTypeUsb);
}

TEST(DeviceIoControl, WritabilityFollowsTheDisksReadOnlyFlag)
{
    TempMachine machine;
    DescribeDrives(machine);
    DWORD returned = 0;
    HandleGuard system(OpenDevice("\\\\.\\C:"));
    // IOCTL_DISK_IS_WRITABLE writes no output, so null buffers are accepted.
    EXPECT_TRUE(DeviceIoControl(system.get(), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
    HandleGuard stick(OpenDevice("\\\\.\\E:"));
    HandleGuard stickDisk(OpenDevice("\\\\.\\PhysicalDrive2"));
    EXPECT_FALSE(DeviceIoControl(stick.get(), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_PROTECT));
    EXPECT_FALSE(DeviceIoControl(stickDisk.get(), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_PROTECT));

    // After the drives are described again with false, the stick handle opened before reports
    // writable. The read-only flag is therefore looked up on each call, not fixed when the handle
    // is opened.
    DescribeDrives(machine, false);
    EXPECT_TRUE(DeviceIoControl(stick.get(), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
}

TEST(DeviceIoControl, UnknownDevicesAndControlsAreRefused)
{
    TempMachine machine;
    DescribeDrives(machine);
    // Devices DescribeDrives did not set up fail to open with ERROR_FILE_NOT_FOUND, whether named
    // by drive letter or by disk number.
    HandleGuard missing(OpenDevice("\\\\.\\Q:"));
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HandleGuard missingDisk(OpenDevice("\\\\.\\PhysicalDrive9"));
    EXPECT_FALSE(missingDisk.valid());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    DWORD returned = 0;
    HandleGuard volume(OpenDevice("\\\\.\\C:"));
    // An unrecognized control code on a known volume fails with ERROR_INVALID_FUNCTION.
    EXPECT_FALSE(DeviceIoControl(volume.get(), 0x00090000u, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    ASSERT_TRUE(files_test::WriteText(L"C:\\plain.txt", "x"));
    HandleGuard file(CreateFileW(L"C:\\plain.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    // An ordinary file's handle is no device, so device controls on it fail the same way.
    EXPECT_FALSE(DeviceIoControl(file.get(), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_FALSE(DeviceIoControl(nullptr, IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A volume's handle flushes every file written on the volume at once, as an installer that
// writes many files flushes them; a disk's handle is no volume.
TEST(DeviceIoControl, AVolumeIsFlushedWhole)
{
    TempMachine machine;
    DescribeDrives(machine);
    ASSERT_TRUE(files_test::WriteText(L"C:\\written.txt", "x"));
    struct stat written {};
    // The host stat gives the device the written file lives on, and the volume's flush must have
    // synced that device.
    ASSERT_EQ(0, stat(platform::HostPath(L"C:\\written.txt").c_str(), &written));
    HandleGuard volume(OpenDevice("\\\\.\\C:"));
    ASSERT_TRUE(volume.valid());
    HandleGuard disk(OpenDevice("\\\\.\\PhysicalDrive0"));
    ASSERT_TRUE(disk.valid());
    // Cleared just before the hook is installed, so only the syncs of the two flushes are
    // recorded.
    g_synced.clear();
    platform::files::SetFileSystemSync(&NoteSync);
    const bool flushed = FlushFileBuffers(volume.get());
    // Copied before the disk flush, so the final comparison shows the disk flush synced nothing
    // further.
    const std::vector<dev_t> byVolume = g_synced;
    const bool diskFlushed = FlushFileBuffers(disk.get());
    const DWORD diskError = GetLastError();
    // The hook is removed before any assertion, so an ASSERT that returns early cannot leave it
    // installed.
    platform::files::SetFileSystemSync(nullptr);
    EXPECT_TRUE(flushed);
    EXPECT_NE(byVolume.end(), std::find(byVolume.begin(), byVolume.end(), written.st_dev))
        << "the file system of the file written was not flushed";
    EXPECT_FALSE(diskFlushed);
    EXPECT_EQ(diskError, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(byVolume, g_synced);
}

TEST(DeviceIoControl, TheDefaultDiskIsAsLargeAsItsDrives)
{
    // With no TempMachine or DescribeDrives, this checks the disk that exists by default:
    // PhysicalDrive0's length must equal the total bytes GetDiskFreeSpaceExW gives for C:.
    HandleGuard disk(OpenDevice("\\\\.\\PhysicalDrive0"));
    ASSERT_TRUE(disk.valid());
    GET_LENGTH_INFORMATION length {};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(disk.get(), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof(length), &returned,
                                nullptr));
    ULARGE_INTEGER total {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", nullptr, &total, nullptr));
    EXPECT_EQ(static_cast<ULONGLONG>(length.Length.QuadPart), total.QuadPart);
}
