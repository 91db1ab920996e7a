// Files of the machine's run/ folder, where the named kernel objects of all processes of the
// machine meet. The machine's user writes run/, and elevated processes work in it too: so
// everything in it is reached relative to folders held by descriptor, never through a link, and
// an elevated process hands the user only what it has just made itself. An elevated process acts
// here with its own rights, so that its records stay root's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The layer's window messages, a library of their own, meet the other processes here too.
#pragma GCC visibility push(default)

namespace platform {

// The path of the run/ folder of the machine this process uses now: a name to show, compare and
// hand on; reached only through OpenRunFolder.
std::string RunFolder();

// Who may have written an existing file of run/ that is opened.
enum class RunWriters {
    // This process's user or run/'s owner: the objects all processes of the machine share.
    Shared,
    // Root or this process's user: what tells a process whom to reach (records of processes and
    // windows), so that an elevated process never takes a less-privileged user's word for it.
    OwnRights,
};

// run/ or one of its folders, held by a descriptor that was opened without following a link and
// that belongs to this process's user or to the owner of the folder above (for run/ the machine
// root's owner).
class CRunFolder {
public:
    CRunFolder() = default; // holds nothing
    ~CRunFolder();
    CRunFolder(CRunFolder&& other) noexcept;
    CRunFolder& operator=(CRunFolder&& other) noexcept;
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // Its path, as shown and handed on (see OpenRunFolderOf); never opened again by this object.
    const std::string& Path() const { return path_; }

    // Its folder of that name, made when missing (and given to run/'s owner when this call made
    // it); not open, with ERROR_ACCESS_DENIED, when the name is a link or no folder or belongs
    // to someone else.
    CRunFolder Subfolder(const std::string& name) const;

    // A new file of the bytes put at the name in one step, over what the name held: readers see the
    // old file or the new one whole. It is written as a draft of the layer's (core/DraftFile.h), so
    // that a kill on the way leaves nothing that stays; it stays this process's user's and all may
    // read it. Its descriptor, for reading and writing; -1 with the last error set.
    int PutFile(const std::string& name, const std::string& bytes) const;
    // A new file of the bytes at a free name, or in place of what the name holds where replace is set,
    // whole or not at all, given to run/'s owner as the objects all processes share are. ready, where
    // given, gets the whole file's descriptor before the file takes the name, so that what it sets on
    // the file (a lock) is there before anyone can open it; a false from it leaves the name as it was.
    // Its descriptor; -1 with errno and the last error set (EEXIST: the name was taken).
    int PutSharedFile(const std::string& name, const std::string& bytes, bool replace = false,
                      const std::function<bool(int fd)>& ready = nullptr) const;
    // The file of that name, if it is a regular file with no other link, that writers may have
    // written; opened without following a link and without blocking, close-on-exec. -1 with the
    // last error set: ERROR_FILE_NOT_FOUND when there is none, ERROR_ACCESS_DENIED otherwise.
    int OpenFile(const std::string& name, bool write, RunWriters writers) const;
    // The shared file of that name, made when missing (created tells which), for reading and
    // writing; -1 with the last error set.
    int OpenSharedFile(const std::string& name, bool& created) const;

    // Whether the name still leads to the open file (the last user of a file of run/ removes it,
    // and a new one may take its name).
    bool IsFileAt(int fd, const std::string& name) const;
    // Removes the name (never a folder, never what a link leads to).
    bool Remove(const std::string& name) const;
    // Removes the name if it still leads to the open file.
    void RemoveIfFileAt(int fd, const std::string& name) const;
    // The names it holds now.
    std::vector<std::string> Names() const;

    // A socket listening at the name, made with this process's own rights so that its owner is who
    // the process is, and open to every process of the machine (whom it hears is the listener's to
    // decide by the kernel's word on each peer); what lay at the name is replaced. -1 with errno set.
    int Listen(const std::string& name) const;
    // A connection that does not wait to the socket at the name, taken as the folder holds it (a
    // link there is never followed, and only a socket is connected to). -1 with errno set (EAGAIN:
    // its queue is full).
    int Connect(const std::string& name) const;

private:
    CRunFolder(int fd, std::string path, uid_t owner, gid_t group)
        : fd_(fd), path_(std::move(path)), ownerUid_(owner), ownerGid_(group)
    {
    }
    friend CRunFolder OpenRunFolderIn(int root, const std::string& machineRoot);
    static CRunFolder Held(int parent, const std::string& parentPath, const std::string& name, uid_t owner, gid_t group);
    // A new shared file of that name (never one that is there already), for reading and writing:
    // private and given to run/'s owner, so that the user's own processes use it too. -1 with errno
    // set.
    int CreateShared(const std::string& name) const;
    int Put(const std::string& name, const std::string& bytes, bool shared, bool replace,
            const std::function<bool(int fd)>& ready) const;
    // Gives a file or folder this process has just made to run/'s owner.
    void GiveToOwner(int fd) const;

    int fd_ = -1;
    std::string path_;
    uid_t ownerUid_ = 0; // run/'s owner, who gets what an elevated process makes for all
    gid_t ownerGid_ = 0;
};

// run/ of the machine this process uses now, or of the machine at that root; made when missing.
// Not open with the last error set when it cannot be held.
CRunFolder OpenRunFolder();
CRunFolder OpenRunFolder(const std::string& machineRoot);
// run/ in a held machine root that the name machineRoot led to.
CRunFolder OpenRunFolderIn(int root, const std::string& machineRoot);
// A folder of run/ of the machine this process uses now (OpenRunFolder().Subfolder(name)).
CRunFolder OpenRunSubfolder(const std::string& name);
// The folder of run/ (run/ itself or one of its folders) that holds the file a path of a folder's
// Path() names, and the file's name in it: for a file that must be reached again once the process
// may have moved to another machine root.
CRunFolder OpenRunFolderOf(const std::string& filePath, std::string& name);

} // namespace platform

#pragma GCC visibility pop
