#include "ContentPrefetch.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

// A reader is woken for every few files that wait, and takes a few at a time; what the scan
// reaches before a reader does, it reads itself.
constexpr size_t kWakeEvery = 16;
constexpr size_t kTakeAtOnce = 8;
constexpr unsigned kMostReaders = 6;
constexpr int kTurnsBeforeSleep = 2000;
// About what the rest of a read of a block or two takes.
constexpr std::chrono::microseconds kBriefWait{20};

} // namespace

CContentPrefetch::CContentPrefetch(HANDLE userToken)
    : chunks_(std::make_unique<std::unique_ptr<Slot[]>[]>(kChunks))
{
    workers_.Start(CWorkerThreads::For(kMostReaders), userToken, [this] { Work(); });
}

CContentPrefetch::~CContentPrefetch()
{
    workers_.Stop(lock_, stopping_, work_);
}

void CContentPrefetch::Listed(std::vector<Listing>& files)
{
    std::lock_guard<std::mutex> lock(lock_);
    for (Listing& file : files) {
        file.ticket = kNoTicket;
        if ((listed_ >> kChunkBits) == kChunks)
            continue;
        std::unique_ptr<Slot[]>& chunk = chunks_[listed_ >> kChunkBits];
        if (!chunk)
            chunk = std::make_unique<Slot[]>(size_t{1} << kChunkBits);
        file.ticket = listed_++;
        Slot& slot = SlotOf(file.ticket);
        slot.path = file.path;
        slot.volume = file.volume;
        slot.fileIndex = file.fileIndex;
        slot.size = file.size;
        const auto [first, inserted] = firstOfSize_.emplace(file.size, &slot);
        if (!inserted) {
            slot.firstOfSize = first->second;
            Queue(*first->second, Part::Head);
            Queue(slot, Part::Head);
        }
    }
}

bool CContentPrefetch::Claim(Slot& slot, Part part, bool again, CContentSum& sum)
{
    Reading& reading = ReadingOf(slot, part);
    int expected = again ? Reading::Read : Reading::Idle;
    if (!reading.state.compare_exchange_strong(expected, Reading::Busy))
        return false;
    // A file whose head is that of the first file of its size is likely to need its ends next.
    std::optional<uint64_t> likeHead;
    if (part == Part::Head && slot.firstOfSize && slot.firstOfSize->headKnown.load())
        likeHead = slot.firstOfSize->head.load();
    sum.Read(slot.path, slot.volume, slot.fileIndex, slot.size, part, likeHead);
    reading.sum = sum;
    if (sum.Has(Part::Head) && !slot.headKnown.load()) {
        slot.head.store(sum.First());
        slot.headKnown.store(true);
    }
    // A read that took in more than was asked serves the larger parts as well.
    for (size_t larger = static_cast<size_t>(part) + 1; larger < kParts; ++larger) {
        int idle = Reading::Idle;
        if (sum.Has(static_cast<Part>(larger)) && slot.readings[larger].state.compare_exchange_strong(idle, Reading::Busy)) {
            slot.readings[larger].sum = sum;
            slot.readings[larger].state.store(Reading::Read);
        }
    }
    reading.state.store(Reading::Read);
    if (waiting_.load() > 0) {
        std::lock_guard<std::mutex> lock(lock_);
        finished_.notify_all();
    }
    return true;
}

CContentSum CContentPrefetch::Sum(uint64_t ticket, Part part)
{
    Slot& slot = SlotOf(ticket);
    for (size_t larger = kParts; larger-- > static_cast<size_t>(part);) {
        const Reading& read = slot.readings[larger];
        if (read.state.load() == Reading::Read && read.sum.Has(part))
            return read.sum;
    }
    Reading& reading = ReadingOf(slot, part);
    for (;;) {
        const int state = reading.state.load();
        if (state == Reading::Read && reading.sum.Has(part))
            return reading.sum;
        CContentSum sum;
        if (state != Reading::Busy && Claim(slot, part, state == Reading::Read, sum))
            return sum;
        if (part == Part::Whole) {
            AwaitRead(reading);
        } else if (!AwaitBriefly(reading)) {
            // A block or two cost less to read again than a wait for a reader that the system put
            // aside mid-read; the reader's sum, when it comes, is the same file's.
            sum.Read(slot.path, slot.volume, slot.fileIndex, slot.size, part);
            return sum;
        }
    }
}

bool CContentPrefetch::AwaitBriefly(const Reading& reading)
{
    const auto until = std::chrono::steady_clock::now() + kBriefWait;
    while (reading.state.load() == Reading::Busy)
        if (std::chrono::steady_clock::now() >= until)
            return false;
    return true;
}

// A sum being read is in within moments: the scan's thread first gives way for a while, and only
// then sleeps until it is in.
void CContentPrefetch::AwaitRead(Reading& reading)
{
    for (int turn = 0; turn < kTurnsBeforeSleep && reading.state.load() == Reading::Busy; ++turn)
        std::this_thread::yield();
    if (reading.state.load() != Reading::Busy)
        return;
    ++waiting_;
    {
        std::unique_lock<std::mutex> lock(lock_);
        finished_.wait(lock, [&reading] { return reading.state.load() != Reading::Busy; });
    }
    --waiting_;
}

void CContentPrefetch::Work()
{
    std::vector<Task> taken;
    std::vector<std::pair<Slot*, CContentSum>> read;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_)
            return;
        taken.clear();
        while (!tasks_.empty() && taken.size() < kTakeAtOnce) {
            taken.push_back(tasks_.front());
            tasks_.pop_front();
        }
        lock.unlock();
        read.clear();
        for (const Task& task : taken) {
            CContentSum sum;
            if (Claim(*task.slot, task.part, false, sum) && sum.Has(Part::Head) && !sum.Has(Part::Whole))
                read.emplace_back(task.slot, sum);
        }
        lock.lock();
        for (const auto& [slot, sum] : read)
            Group(*slot, sum);
    }
}

void CContentPrefetch::Group(Slot& slot, const CContentSum& sum)
{
    // The second member queues the first as well; each later one only itself.
    const auto join = [this](std::vector<Slot*>& alike, Slot& member, Part next) {
        alike.push_back(&member);
        if (alike.size() == 2)
            Queue(*alike.front(), next);
        if (alike.size() >= 2)
            Queue(member, next);
    };
    if (!std::exchange(slot.grouped[static_cast<size_t>(Part::Head)], true))
        join(byHead_[{slot.size, sum.First()}], slot, Part::Ends);
    if (sum.Has(Part::Ends) && !std::exchange(slot.grouped[static_cast<size_t>(Part::Ends)], true))
        join(byEnds_[{slot.size, sum.First(), sum.Last()}], slot, Part::Whole);
}

void CContentPrefetch::Queue(Slot& slot, Part part)
{
    bool& queued = slot.queued[static_cast<size_t>(part)];
    if (queued)
        return;
    queued = true;
    tasks_.push_back({&slot, part});
    if (part == Part::Whole || tasks_.size() % kWakeEvery == 0)
        work_.notify_one();
}
