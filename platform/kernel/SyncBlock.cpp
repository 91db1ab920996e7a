/*
 * Backs each mutex and event with a SyncCell mapped from a file: a memfd for an unnamed object, or
 * a file of run/ named after the object, so that every process opening the name maps the same
 * cell. Within a process, g_named keeps one block per run/ file and uses_ counts its handles, both
 * guarded by g_table. Across processes, each named block holds a read lock on its file's in-use
 * byte, and the gate byte makes joining and leaving take turns. The last DropUse frees the block
 * and removes the file when no other holder remains.
 */
#include "SyncBlock.h"

#include "CellLock.h"
#include "MutexObject.h"
#include "RunFolder.h"

#include "platform/Text.h"
#include "platform/win/Errors.h"
#include "platform/win/Sync.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Guards g_named and every block's uses_; Free expects it to be held, as Attach and DropUse do.
std::mutex g_table;
std::map<std::string, SyncBlock*> g_named; // the named blocks in use here, by run/ file

// Byte offsets of a named block's file used as locks: each process holding the block keeps a read
// lock on kInUse, and kGate is write-locked while a process joins or leaves.
enum LockByte : off_t { kInUse = 0, kGate = 1 };

// Open-file-description locks belong to this descriptor's description rather than the process, and
// they go when it is closed. wait selects the blocking form, and an interrupted wait is retried.
bool LockByteOf(int fd, LockByte byte, short type, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    int rc;
    do
        rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Whether another process (another open file description) holds the in-use byte.
bool InUseElsewhere(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kInUse;
    lock.l_len = 1;
    // A write lock is asked about, so any other holder's read lock shows as a conflict, while
    // locks held through this same description never do.
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Holds the gate byte of a named block's file while a process decides whether its name is in use.
class GateLock {
public:
    explicit GateLock(int fd) : fd_(fd) { LockByteOf(fd_, kGate, F_WRLCK, true); }
    ~GateLock() { Release(); }
    GateLock(const GateLock&) = delete;
    GateLock& operator=(const GateLock&) = delete;

    // It may be called early; the destructor's second call then does nothing because fd_ is
    // cleared.
    void Release()
    {
        if (fd_ >= 0)
            LockByteOf(fd_, kGate, F_UNLCK, false);
        fd_ = -1;
    }

private:
    int fd_;
};

uint64_t Fnv1a(const std::string& text)
{
    // 64-bit FNV-1a over the bytes, used only to shorten long names below.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

} // namespace

DWORD FullAccess(SyncKind kind) { return kind == SyncKind::Mutex ? MUTEX_ALL_ACCESS : EVENT_ALL_ACCESS; }

std::string ObjectFileName(const std::wstring& name)
{
    if (name.size() > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    // Session-wide (plain and "Local\") and machine-wide ("Global\") names are kept apart, as they
    // are for a program of the user's session on Windows.
    std::string space = "local.";
    std::wstring rest = name;
    // Prefixes match at the start without regard to case. For example, "Global\Ready" becomes
    // "global.Ready", and "ready" becomes "local.ready".
    for (const wchar_t* prefix : {L"Global\\", L"Local\\"}) {
        const std::wstring p = prefix;
        if (EqualsIgnoringCase(rest.substr(0, p.size()), p)) {
            space = p == L"Global\\" ? "global." : "local.";
            rest.erase(0, p.size());
            break;
        }
    }
    // A backslash left after the prefix is refused, so "Session\x" and "Global\a\b" both fail.
    if (rest.find(L'\\') != std::wstring::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    std::string encoded;
    for (const unsigned char c : ToUtf8(rest)) {
        // Bytes that cannot stand in a file name, and '%' itself, become %XX, so different names
        // keep different file names. For example, "a/b" becomes "a%2Fb" and "50%" becomes "50%25".
        if (c < 0x20 || c == '/' || c == '%' || c == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    // A long name keeps its first 180 bytes plus '~' and 16 hex digits of the whole encoded name's
    // hash, 197 bytes in all, so names sharing a long prefix stay apart unless their hashes
    // collide.
    if (encoded.size() > 200) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), "~%016llx", static_cast<unsigned long long>(Fnv1a(encoded)));
        encoded = encoded.substr(0, 180) + suffix;
    }
    return space + encoded;
}

SyncBlock* SyncBlock::Create(LPCWSTR name, const SyncSetup& setup, bool& existed)
{
    existed = false;
    // Full access is asked for, so creating a name that already exists must also pass the access
    // check against its stored security.
    if (name && *name)
        return Attach(name, setup.kind, FullAccess(setup.kind), &setup, existed);
    const int fd = memfd_create("sync", MFD_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return nullptr;
    }
    SyncBlock* block = Unnamed(fd, &setup);
    if (block) {
        // Like every change of uses_, this one is made under g_table.
        std::lock_guard<std::mutex> lock(g_table);
        block->uses_ = 1;
    }
    return block;
}

SyncBlock* SyncBlock::Open(LPCWSTR name, SyncKind kind, DWORD access)
{
    // An unnamed object can only be created or inherited, never opened.
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    // With no setup, Join never makes the file, so a name that nobody holds fails with
    // ERROR_FILE_NOT_FOUND.
    return Attach(name, kind, access, nullptr, existed);
}

SyncBlock* SyncBlock::Unnamed(int fd, const SyncSetup* setup)
{
    // Unnamed owns fd from here on: a failed mapping closes it.
    RunCell* mapping = RunCell::Map(fd, sizeof(SyncCell));
    if (!mapping) {
        close(fd);
        return nullptr;
    }
    auto* block = new SyncBlock(mapping, fd, {});
    // Without setup the cell was set up elsewhere, and its kind is copied for Damaged to compare
    // against.
    if (setup)
        block->SetUp(*setup);
    else
        block->kind_ = block->cell_->kind;
    return block;
}

SyncBlock* SyncBlock::Inherit(const std::string& path, int fd)
{
    SyncBlock* block = nullptr;
    if (!path.empty()) {
        // joined again by its name, so that this process counts among its users
        std::lock_guard<std::mutex> lock(g_table);
        if (const auto found = g_named.find(path); found != g_named.end()) {
            block = found->second;
        } else {
            bool existed = false;
            // Join without setup removes the name and fails when no other process holds the file;
            // the inherited memory is then used alone below.
            block = Join(path, nullptr, existed);
            if (block)
                g_named[path] = block;
        }
        if (block) {
            ++block->uses_;
            // The handed-in descriptor is not kept, since the block holds its own.
            close(fd);
            return block;
        }
    }
    // an unnamed block, or a named one whose other users all let go meanwhile: its memory alone
    block = Unnamed(fd, nullptr);
    if (block) {
        std::lock_guard<std::mutex> lock(g_table);
        block->uses_ = 1;
    }
    return block;
}

SyncBlock* SyncBlock::Attach(LPCWSTR name, SyncKind kind, DWORD access, const SyncSetup* setup, bool& existed)
{
    // A name that cannot become a file name fails with the error ObjectFileName set.
    const std::string fileName = ObjectFileName(name);
    if (fileName.empty())
        return nullptr;
    const std::string path = RunFolder() + "/" + fileName;
    // g_table stays held across Join, so two threads attaching one new name cannot both join it.
    std::lock_guard<std::mutex> lock(g_table);
    SyncBlock* block = nullptr;
    if (const auto found = g_named.find(path); found != g_named.end()) {
        existed = true;
        block = found->second;
    } else {
        block = Join(path, setup, existed);
        if (!block)
            return nullptr;
        g_named[path] = block;
    }
    // A name used by the other kind fails. A block just joined with no uses is freed at once, so
    // that it does not linger in g_named.
    if (existed && block->cell_->kind != static_cast<uint32_t>(kind)) {
        if (block->uses_ == 0)
            block->Free();
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The access asked for is checked against the security stored in the cell; a block this call
    // set up skips the check.
    if (existed && !MayOpen(block->cell_->security, access, FullAccess(kind))) {
        if (block->uses_ == 0)
            block->Free();
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    ++block->uses_;
    return block;
}

SyncBlock* SyncBlock::Join(const std::string& path, const SyncSetup* setup, bool& existed)
{
    std::string name;
    // The folder is reached again from the path, so the file can still be found after this process
    // moves to another machine root.
    const CRunFolder folder = OpenRunFolderOf(path, name);
    if (!folder.IsOpen())
        return nullptr;
    for (;;) {
        bool created = false;
        // only who sets a name up makes its file
        const int fd = setup ? folder.OpenSharedFile(name, created) : folder.OpenFile(name, true, RunWriters::Shared);
        if (fd < 0)
            return nullptr;
        // While the gate is held, no other process can decide whether the name is in use, or free
        // and remove the file, between the checks below and this process's own in-use lock.
        GateLock gate(fd);
        if (!folder.IsFileAt(fd, name)) {
            // its last user removed it since it was opened: the name starts afresh
            gate.Release();
            close(fd);
            continue;
        }
        // Another holder's read lock means the cell is live and must not be set up again; without
        // one, the file is new or left by processes that have all ended.
        existed = InUseElsewhere(fd);
        if (!existed && !setup) {
            // Opening without setup does not revive a file nobody holds: the leftover name goes,
            // so that a later create starts afresh.
            folder.Remove(name);
            gate.Release();
            close(fd);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        RunCell* mapping = RunCell::Map(fd, sizeof(SyncCell));
        // The in-use lock is taken while the gate is still held, so a process leaving after this
        // sees the block as used.
        if (mapping && !LockByteOf(fd, kInUse, F_RDLCK, true)) {
            SetLastErrorFromErrno();
            mapping->Unmap();
            mapping = nullptr;
        }
        if (!mapping) {
            // A file this call found unused is removed again; one that another process holds is
            // left alone.
            if (!existed)
                folder.Remove(name);
            gate.Release();
            close(fd);
            return nullptr;
        }
        auto* block = new SyncBlock(mapping, fd, path);
        // SetUp runs before the return, while the gate is still held until gate's destructor, so a
        // joiner waiting at the gate never reads a half-written cell.
        if (!existed)
            block->SetUp(*setup);
        else
            block->kind_ = block->cell_->kind;
        return block;
    }
}

void SyncBlock::SetUp(const SyncSetup& setup)
{
    // Every field is written, so a reused leftover file starts as a new object.
    SyncCell& cell = *cell_;
    kind_ = static_cast<uint32_t>(setup.kind);
    cell.kind = kind_;
    cell.lock.word.store(0);
    cell.lock.stamp.store(0);
    cell.signaled.store(setup.initialState ? 1 : 0);
    cell.sequence.store(0);
    cell.manualReset = setup.manualReset ? 1 : 0;
    cell.security = setup.security;
    cell.depth = 0;
    cell.ownerThread = 0;
    cell.abandoned = 0;
    // Never a sleep: another user of the machine may have written the word meanwhile.
    if (setup.kind == SyncKind::Mutex && setup.initialOwner && TryTakeCellLock(cell.lock) == CellTake::Taken) {
        // The mutex is owned by this thread at depth 1; when the word could not be taken, it
        // starts unowned.
        cell.depth = 1;
        cell.ownerThread = gettid();
    }
}

bool SyncBlock::Damaged() const
{
    // Once a mapping is lost it stays damaged, and later checks end here.
    if (mapping_->Lost())
        return true;
    // A kind of 0, or one that no longer matches, means the shared memory was overwritten; the
    // mapping is marked lost so that no later call trusts it.
    if (kind_ != 0 && cell_->kind == kind_)
        return false;
    mapping_->Lose();
    return true;
}

void SyncBlock::DropUse()
{
    std::lock_guard<std::mutex> lock(g_table);
    // Each handle counts one use, and the block outlives every DropUse but the last.
    if (--uses_ != 0)
        return;
    // A damaged cell is left untouched; otherwise a mutex's cell goes through MutexObject::LetGo
    // before its memory is released.
    if (kind_ == static_cast<uint32_t>(SyncKind::Mutex) && !Damaged())
        MutexObject::LetGo(*cell_);
    Free();
}

void SyncBlock::Free()
{
    // The caller holds g_table. An unnamed block has only its memory and descriptor to release.
    if (path_.empty()) {
        mapping_->Unmap();
        close(fd_);
    } else {
        // Removed from g_named first, so the next Attach in this process joins the file anew
        // instead of finding this block.
        g_named.erase(path_);
        {
            // Under the gate, dropping this process's lock, checking for other holders and
            // removing the name are one step for joiners. A joiner that waited then finds the name
            // gone and retries, or finds it still used.
            GateLock gate(fd_);
            LockByteOf(fd_, kInUse, F_UNLCK, false);
            std::string name;
            if (!InUseElsewhere(fd_))
                OpenRunFolderOf(path_, name).RemoveIfFileAt(fd_, name);
        }
        mapping_->Unmap();
        close(fd_);
    }
    // The block deletes itself, so no pointer to it may be used after Free.
    delete this;
}

} // namespace platform
