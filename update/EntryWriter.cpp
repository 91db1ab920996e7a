#include "update/EntryWriter.h"

#include <system_error>

namespace {

// Enough entries and bytes waiting that a folder's slower moments do not stop the reading, and
// few enough that an archive of many files holds little of it in memory at once.
constexpr size_t kQueuedEntries = 1024;
constexpr size_t kQueuedBytes = 16 << 20;

} // namespace

CEntryWriter::CEntryWriter(Place place) : place_(std::move(place))
{
    try {
        thread_ = std::thread(&CEntryWriter::Run, this);
    } catch (const std::system_error&) {
        // Each entry is then placed as it is handed over.
    }
}

CEntryWriter::~CEntryWriter()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void CEntryWriter::Hand(PendingEntry entry)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!entry.held || !thread_.joinable()) {
        changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
        lock.unlock();
        const OpResult result = place_(entry);
        lock.lock();
        Record(result);
        return;
    }
    // Once full, the queue is let half empty before more is added: a wake-up per entry would cost
    // both threads more than the entry itself.
    if (queue_.size() >= kQueuedEntries || (!queue_.empty() && queuedBytes_ + entry.bytes.size() > kQueuedBytes)) {
        roomWanted_ = true;
        changed_.wait(lock, [this] { return HasRoom(); });
        roomWanted_ = false;
    }
    const bool wasEmpty = queue_.empty();
    queuedBytes_ += entry.bytes.size();
    queue_.push_back(std::move(entry));
    if (wasEmpty)
        changed_.notify_all();
}

OpResult CEntryWriter::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return result_;
}

void CEntryWriter::Run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        PendingEntry entry = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= entry.bytes.size();
        busy_ = true;
        if (roomWanted_ && HasRoom())
            changed_.notify_all();
        lock.unlock();
        const OpResult result = place_(entry);
        entry = PendingEntry();
        lock.lock();
        busy_ = false;
        Record(result);
        if (queue_.empty())
            changed_.notify_all();
    }
}

bool CEntryWriter::HasRoom() const
{
    return queue_.size() <= kQueuedEntries / 2 && queuedBytes_ <= kQueuedBytes / 2;
}

void CEntryWriter::Record(OpResult result)
{
    if (result_ == RESULT_OK)
        result_ = result;
}
