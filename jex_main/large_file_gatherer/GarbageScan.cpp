/*
 * Scans each category's files for big-file garbage. A CWalkAhead lists the files on its own
 * thread, and Listed hands the kept ones to the content prefetcher to get tickets. OnFile adds
 * each kept file to the found set, asks the same-file table for an earlier equal copy, and reports
 * either the file or the pair to the sink. Progress is split evenly across the categories and
 * advances within one by the bytes met against its used bytes; the sink can end a category by
 * returning false.
 */
#include "GarbageScan.h"

#include "BigFileGarbageInfo.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kFileMarker = 1;

} // namespace

CGarbageScan::CGarbageScan(IBulkseek* gatherer, CFoundFiles& found, IBulkseekSink* sink, CBulkseekOption& options,
                           HANDLE userToken)
    : gatherer_(gatherer), found_(found), sink_(sink), options_(options), userToken_(userToken)
{
    // Content sums are prefetched only when same files are sought; otherwise sums_ stays null,
    // Listed does nothing and every file's ticket stays 0.
    if (options_.findSameFiles)
        sums_ = std::make_unique<CContentPrefetch>(userToken_);
}

void CGarbageScan::Run(const std::vector<CBigFileCatagory*>& catagories)
{
    if (catagories.empty())
        return;
    const double step = 100.0 / static_cast<double>(catagories.size());
    double position = 0.0;
    for (CBigFileCatagory* catagory : catagories) {
        catagory->progress.beginPercent = static_cast<int>(position);
        // The category with less than two steps left ends at 100, so truncation leaves no gap:
        // with four categories, positions 0, 25, 50 and 75 give ends 25, 50, 75 and 100.
        catagory->progress.endPercent = step * 2 > 100.0 - position ? 100 : static_cast<int>(position + step);
        position += step;
        ScanCatagory(*catagory);
    }
}

void CGarbageScan::ScanCatagory(CBigFileCatagory& catagory)
{
    catagory.progress.bytesMet = 0;
    if (sink_ && !sink_->OnProgress(catagory.progress.beginPercent, catagory.progress.endPercent))
        return;
    const CShellItemProc* item = catagory.ShellItem();
    if (!item)
        return;
    CWalkAhead walk(*item, userToken_, [this](std::vector<CWalkAhead::File>& batch) { Listed(batch); });
    CWalkAhead::File file;
    // The loop ends when the walk is over or the sink stops; leaving the scope destroys the walk,
    // which stops its thread.
    while (walk.Next(file) && OnFile(catagory, file)) {
    }
}

void CGarbageScan::Listed(std::vector<CWalkAhead::File>& batch)
{
    if (!sums_)
        return;
    std::vector<CContentPrefetch::Listing> listings;
    for (const CWalkAhead::File& file : batch)
        if (Keeps(file.data))
            listings.push_back({ReadPathOf(file.place, file.path), file.place.volume, file.place.fileIndex, FileSizeOf(file.data), 0});
    sums_->Listed(listings);
    auto listing = listings.begin();
    // Keeps gives the same answer in both passes, so the listings are met in the same order and
    // each kept file gets the ticket sums_->Listed set for it, while the others keep 0.
    for (CWalkAhead::File& file : batch)
        if (Keeps(file.data))
            file.ticket = (listing++)->ticket;
}

bool CGarbageScan::Keeps(const WIN32_FIND_DATAW& data) const
{
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) && options_.Passes(data);
}

bool CGarbageScan::OnFile(CBigFileCatagory& catagory, CWalkAhead::File& met)
{
    // A category whose drive reports no used bytes counts as walked whole.
    uint64_t& bytesMet = catagory.progress.bytesMet;
    // Capping at the used bytes keeps the fraction at most 1: with 1000 used and 900 met, a
    // 300-byte file gives 1000.
    bytesMet = std::min(bytesMet + FileSizeOf(met.data), catagory.usedBytes);
    const double fraction =
        catagory.usedBytes ? static_cast<double>(bytesMet) / static_cast<double>(catagory.usedBytes) : 1.0;

    auto* file = Keeps(met.data) ? new (std::nothrow)
                                       CBigFileGarbageInfo(gatherer_, met.path, met.data, std::move(met.place))
                                 : nullptr;
    // A file not kept, or not allocated, is still reported, with no file object; without a sink
    // the walk goes on.
    if (!file)
        return !sink_ || sink_->OnScanFile(nullptr, met.path, kFileMarker, fraction);

    // The lock is held across the insertion, the same-file lookup and the sink call.
    CFoundFiles::Lock lock = found_.Hold();
    found_.Insert(file);
    CBigFileGarbageInfo* firstCopy = sums_ ? options_.SameFiles().FirstCopyOf(file, met.ticket, *sums_) : nullptr;
    if (!sink_)
        return true;
    return firstCopy ? sink_->OnSameFile(file, firstCopy) : sink_->OnScanFile(file, met.path, kFileMarker, fraction);
}
