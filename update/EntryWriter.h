// Places the files of an extraction of all entries on threads of their own, so that the next
// entries are described and inflated while the file system makes the earlier ones, and that files
// whose names have nothing to do with each other are made side by side: a folder's names are made
// one at a time by the host, but the work around each name is not.
#pragma once

#include "update/IUnzipFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHeldFolder;

// One file entry on its way to its folder.
struct PendingEntry {
    int index = 0;
    std::shared_ptr<const CHeldFolder> folder;  // null where failure is set
    std::wstring name;                          // the file's name in its folder
    std::wstring key;                           // its name below the extraction's folder; empty for a name refused
    _Zip_Entry_Info_ info {};
    bool streamed = false;                      // read from the archive as it is written, not held in bytes
    std::vector<uint8_t> bytes;
    OpResult failure = RESULT_OK;               // why the entry cannot be placed, where that is known already
};

class CEntryWriter {
public:
    // Places one entry handed to the lane; its result.
    using Place = std::function<OpResult(PendingEntry& entry, size_t lane)>;

    // As many lanes as asked for, each a thread; none where no thread can be started, and every
    // entry is then placed as it is handed over.
    CEntryWriter(size_t lanes, Place place);
    // Waits for the entries handed over.
    ~CEntryWriter();
    CEntryWriter(const CEntryWriter&) = delete;
    CEntryWriter& operator=(const CEntryWriter&) = delete;

    size_t Lanes() const { return lanes_.empty() ? 1 : lanes_.size(); }
    // Hands an entry to a lane, whose entries are placed in the order handed; waits while too much
    // is waiting. A streamed entry is placed on the calling thread once every lane is idle, since
    // it reads the archive the caller reads.
    void Hand(size_t lane, PendingEntry entry);
    // Waits until every entry handed over is placed; the failure of the first entry that failed.
    OpResult Finish();

private:
    struct Lane {
        std::deque<PendingEntry> queue;
        size_t bytes = 0;
        bool busy = false;     // its thread is placing an entry taken from the queue
        bool waiting = false;  // its thread waits to be woken
        bool woken = false;
        std::condition_variable work;
        std::thread thread;
    };

    void Run(Lane& lane, size_t number);
    // Wakes a lane that waits while entries wait for it; with the mutex held.
    static void Wake(Lane& lane);
    void WakeAll();
    bool Idle() const;
    // Whether a full lane has room enough again to go on adding.
    static bool HasRoom(const Lane& lane);
    void Record(int index, OpResult result);
    void Stop();

    Place place_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::mutex mutex_;
    std::condition_variable changed_;  // what the handing thread waits for
    Lane* roomWanted_ = nullptr;       // the lane an entry waits to have room in
    bool finishing_ = false;
    int failedIndex_ = -1;
    OpResult result_ = RESULT_OK;
};
