#include "common/MachineFile.h"

#include "common/HeldFolder.h"
#include "platform/Windows.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace machine_file {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// The bytes in the name's place in the folder of the handle.
bool ReplaceInFolder(HANDLE folderHandle, const std::wstring& name, const QByteArray& bytes)
{
    const CHeldFolder folder(folderHandle);
    if (folder.GetState() != CHeldFolder::State::Held) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return folder.ReplaceEntry(name, bytes.constData(), static_cast<DWORD>(bytes.size()));
}

} // namespace

bool OpenForReading(const QString& windowsPath, QFile& file)
{
    const int fd = _wopen(windowsPath.toStdWString().c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        errno = EIO;
        return false;
    }
    return true;
}

bool ReadWhole(const QString& windowsPath, qint64 largest, QByteArray& bytes)
{
    QFile file;
    return OpenForReading(windowsPath, file) && ReadWhole(file, largest, bytes);
}

bool ReadWhole(QFile& file, qint64 largest, QByteArray& bytes)
{
    QByteArray read;
    read.reserve(static_cast<int>(std::min(file.size() - file.pos(), largest)));
    // One byte past the largest tells a damaged file from a whole one, whatever its size said.
    while (read.size() <= largest) {
        const QByteArray chunk = file.read(std::min(kChunk, largest + 1 - read.size()));
        if (chunk.isEmpty())
            break;
        read.append(chunk);
    }
    if (file.error() != QFileDevice::NoError) {
        errno = EIO;
        return false;
    }
    if (read.size() > largest) {
        errno = EFBIG;
        return false;
    }
    bytes = read;
    return true;
}

bool ReplaceWhole(const QString& windowsPath, const QByteArray& bytes)
{
    const std::wstring path = windowsPath.toStdWString();
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == path.size()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // The folder is reached as any open of the path would reach it; from there on every name is
    // taken in the folder held.
    const std::wstring folderPath = path.substr(0, slash == 2 && path[1] == L':' ? slash + 1 : slash);
    const HANDLE handle = CreateFileW(folderPath.c_str(), folder_chain::kHoldAccess, folder_chain::kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool placed = ReplaceInFolder(handle, path.substr(slash + 1), bytes);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return placed;
}

} // namespace machine_file
