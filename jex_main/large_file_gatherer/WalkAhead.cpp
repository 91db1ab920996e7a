/*
 * Runs the category's walk on one worker thread, which fills batch_ and, through Publish, queues
 * full batches under lock_. Next, on the scan's thread, takes a whole batch at a time and hands
 * out its files one by one. changed_ signals both ways: new batches or done_ to the scan, and
 * taken batches or stopping_ to the walker. Destruction sets stopping_, which makes Publish return
 * false and so ends the walk.
 */
#include "WalkAhead.h"

#include "FolderListing.h"

#include <algorithm>

namespace {

// Files are handed over in batches, and no more wait than enough to keep the readers busy. The
// first batches are small, so that the scan and the readers start on the first files at once.
constexpr size_t kFirstBatch = 8;
constexpr size_t kBatch = 128;
// Publish waits while waiting_ is at or above kAhead, so with 4095 files waiting, one more batch
// of 128 still joins, making 4223.
constexpr size_t kAhead = 4096;

} // namespace

CWalkAhead::CWalkAhead(const CShellItemProc& item, HANDLE userToken, std::function<void(std::vector<File>& batch)> listed)
    : listed_(std::move(listed)), batchSize_(kFirstBatch)
{
    // The thread uses item by reference, so item must outlive this object.
    thread_.Start(1, userToken, [this, &item, userToken] { Walk(item, userToken); });
}

CWalkAhead::~CWalkAhead()
{
    thread_.Stop(lock_, stopping_, changed_);
}

bool CWalkAhead::Next(File& file)
{
    if (nextTaken_ == taken_.size()) {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return done_ || !batches_.empty(); });
        if (batches_.empty())
            return false;
        taken_ = std::move(batches_.front());
        batches_.pop_front();
        waiting_ -= taken_.size();
        nextTaken_ = 0;
        // Wakes a Publish that is waiting for room.
        changed_.notify_all();
    }
    file = std::move(taken_[nextTaken_++]);
    return true;
}

bool CWalkAhead::Publish()
{
    // The callback runs outside the lock, so the scan keeps taking queued batches while it works.
    listed_(batch_);
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return stopping_ || waiting_ < kAhead; });
    if (stopping_)
        return false;
    waiting_ += batch_.size();
    batches_.push_back(std::move(batch_));
    // Batch sizes go 8, 16, 32 and 64, then stay at 128.
    batchSize_ = std::min(batchSize_ * 2, kBatch);
    batch_.clear();
    batch_.reserve(batchSize_);
    changed_.notify_all();
    return true;
}

void CWalkAhead::Walk(const CShellItemProc& item, HANDLE userToken)
{
    CFolderListing listing(userToken);
    batch_.reserve(batchSize_);
    const bool whole = item.Walk(
        [this](const std::wstring& path, const WIN32_FIND_DATAW& data, FilePlace& place) {
            batch_.push_back({path, data, std::move(place), 0});
            // Returning false from the file step ends the item's walk.
            return batch_.size() < batchSize_ || Publish();
        },
        [](const std::wstring&) { return true; },
        [&listing](const std::wstring& folder, const CShellItemProc::FileStep& fileStep,
                   const CShellItemProc::FolderStep& folderStep) { return listing.Walk(folder, fileStep, folderStep); });
    // A walk that was cut short drops its unfinished batch.
    if (whole && !batch_.empty())
        Publish();
    // done_ is set however the walk ended, so a waiting Next returns false.
    std::lock_guard<std::mutex> lock(lock_);
    done_ = true;
    changed_.notify_all();
}
