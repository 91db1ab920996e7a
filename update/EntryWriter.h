// Places the files of an extraction of all entries in the entries' order on a thread of its own,
// so that the next entries are described and inflated while the file system makes the earlier
// ones: an archive of many small files then takes about as long as the making of its files.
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
    bool held = false;                          // bytes hold the entry; else it is read from the archive as it is written
    std::vector<uint8_t> bytes;
    OpResult failure = RESULT_OK;               // why the entry cannot be placed, where that is known already
};

class CEntryWriter {
public:
    // Places one entry; its result.
    using Place = std::function<OpResult(PendingEntry&)>;

    explicit CEntryWriter(Place place);
    // Waits for the entries handed over.
    ~CEntryWriter();
    CEntryWriter(const CEntryWriter&) = delete;
    CEntryWriter& operator=(const CEntryWriter&) = delete;

    // Hands an entry over; waits while too much is waiting. An entry that is not held is placed on
    // the calling thread once every earlier one is, since it reads the archive the caller reads.
    void Hand(PendingEntry entry);
    // Waits until every entry handed over is placed; the first failure among them, in their order.
    OpResult Finish();

private:
    void Run();
    // Whether a full queue has room enough again to go on adding.
    bool HasRoom() const;
    void Record(OpResult result);

    Place place_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PendingEntry> queue_;
    size_t queuedBytes_ = 0;
    bool busy_ = false;        // the thread is placing an entry taken from the queue
    bool roomWanted_ = false;  // an entry waits for the queue to have room
    bool finishing_ = false;
    OpResult result_ = RESULT_OK;
    std::thread thread_;
};
