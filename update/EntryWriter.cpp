#include "update/EntryWriter.h"

#include <algorithm>
#include <system_error>

namespace {

// Enough entries and bytes waiting per lane that a folder's slower moments do not stop the
// reading, and few enough that an archive of many files holds little of it in memory at once.
constexpr size_t kQueuedEntries = 512;
constexpr size_t kQueuedBytes = 8 << 20;
// A lane that waits for work is woken once this much waits for it (or its entries are waited
// for): the reading is often the slower side, and a wake-up per entry would cost it more than the
// entry itself.
constexpr size_t kWakingEntries = 16;
constexpr size_t kWakingBytes = 1 << 20;

} // namespace

CEntryWriter::CEntryWriter(size_t lanes, Place place) : place_(std::move(place))
{
    try {
        for (size_t number = 0; number < lanes; ++number) {
            lanes_.push_back(std::make_unique<Lane>());
            Lane& lane = *lanes_.back();
            lane.thread = std::thread(&CEntryWriter::Run, this, std::ref(lane), number);
        }
    } catch (const std::system_error&) {
        // Every entry is then placed as it is handed over.
        Stop();
    }
}

CEntryWriter::~CEntryWriter() { Stop(); }

void CEntryWriter::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        lane->work.notify_all();
        if (lane->thread.joinable())
            lane->thread.join();
    }
    lanes_.clear();
}

void CEntryWriter::Hand(size_t lane, PendingEntry entry)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (entry.streamed || lanes_.empty()) {
        WakeAll();
        changed_.wait(lock, [this] { return Idle(); });
        lock.unlock();
        const OpResult result = place_(entry, lane);
        lock.lock();
        Record(entry.index, result);
        return;
    }
    Lane& to = *lanes_[lane % lanes_.size()];
    // Once full, a lane is let half empty before more is added: a wake-up per entry would cost both
    // threads more than the entry itself.
    if (to.queue.size() >= kQueuedEntries || (!to.queue.empty() && to.bytes + entry.bytes.size() > kQueuedBytes)) {
        roomWanted_ = &to;
        Wake(to);
        changed_.wait(lock, [&] { return HasRoom(to); });
        roomWanted_ = nullptr;
    }
    to.bytes += entry.bytes.size();
    to.queue.push_back(std::move(entry));
    if (to.queue.size() >= kWakingEntries || to.bytes >= kWakingBytes)
        Wake(to);
}

OpResult CEntryWriter::Finish()
{
    std::unique_lock<std::mutex> lock(mutex_);
    WakeAll();
    changed_.wait(lock, [this] { return Idle(); });
    return result_;
}

void CEntryWriter::Run(Lane& lane, size_t number)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (lane.queue.empty()) {
            lane.waiting = true;
            lane.work.wait(lock, [&] { return finishing_ || lane.woken; });
            lane.waiting = lane.woken = false;
            if (lane.queue.empty()) {
                if (finishing_)
                    return;
                continue;
            }
        }
        PendingEntry entry = std::move(lane.queue.front());
        lane.queue.pop_front();
        lane.bytes -= entry.bytes.size();
        lane.busy = true;
        if (roomWanted_ == &lane && HasRoom(lane))
            changed_.notify_all();
        lock.unlock();
        const OpResult result = place_(entry, number);
        const int index = entry.index;
        entry = PendingEntry();
        lock.lock();
        lane.busy = false;
        Record(index, result);
        if (lane.queue.empty())
            changed_.notify_all();
    }
}

void CEntryWriter::Wake(Lane& lane)
{
    if (lane.waiting && !lane.woken && !lane.queue.empty()) {
        lane.woken = true;
        lane.work.notify_one();
    }
}

void CEntryWriter::WakeAll()
{
    for (const std::unique_ptr<Lane>& lane : lanes_)
        Wake(*lane);
}

bool CEntryWriter::Idle() const
{
    return std::all_of(lanes_.begin(), lanes_.end(),
                       [](const std::unique_ptr<Lane>& lane) { return lane->queue.empty() && !lane->busy; });
}

bool CEntryWriter::HasRoom(const Lane& lane)
{
    return lane.queue.size() <= kQueuedEntries / 2 && lane.bytes <= kQueuedBytes / 2;
}

void CEntryWriter::Record(int index, OpResult result)
{
    if (result != RESULT_OK && (failedIndex_ < 0 || index < failedIndex_)) {
        failedIndex_ = index;
        result_ = result;
    }
}
