/*
 * Finds, for a new file, the earliest file of the same size with equal content, reading sums
 * lazily through Complete: heads first, then ends, then wholes, each only when the step before
 * left candidates. Each size group keeps its entries in join order and indexes them by how far
 * their sum is known. Place files an entry by that, and FirstCopyOf moves entries on as more of
 * their sums get read.
 */
#include "SameFileTable.h"

#include "BigFileGarbageInfo.h"

#include <algorithm>

namespace {

using Part = CContentSum::Part;

// The sum as far as asked for; one that was unreadable is asked for again.
void Complete(CContentSum& sum, CBigFileGarbageInfo* file, uint64_t ticket, Part part, CContentPrefetch& sums)
{
    if (sum.Has(part))
        return;
    if (ticket == CContentPrefetch::kNoTicket)
        sum.Read(ReadPathOf(file->Place(), file->GetInfo()->path), file->Place().volume, file->Place().fileIndex,
                 file->GetInfo()->size, part);
    else
        sum = sums.Sum(ticket, part);
}

} // namespace

void CSameFileTable::Place(SizeGroup& group, size_t at)
{
    const CContentSum& sum = group.entries[at].sum;
    std::vector<size_t>& alike = !sum.Has(Part::Head) ? group.unread
                                 : !sum.Has(Part::Ends) ? group.byHeadAlone[sum.First()]
                                                        : group.byEnds[{sum.First(), sum.Last()}];
    // upper_bound keeps each list sorted by position, so the matching loop tries earlier files
    // first and the earliest equal file is the one returned.
    alike.insert(std::upper_bound(alike.begin(), alike.end(), at), at);
}

bool CSameFileTable::HasHead(const SizeGroup& group, uint64_t head)
{
    // byEnds is ordered by (head, last), so lower_bound with last 0 lands on the first key with
    // that head if there is one: with keys (5,9) and (7,1), head 7 finds (7,1), and head 6 also
    // finds (7,1), whose head differs.
    const auto ends = group.byEnds.lower_bound({head, 0});
    return group.byHeadAlone.count(head) || (ends != group.byEnds.end() && ends->first.first == head);
}

CBigFileGarbageInfo* CSameFileTable::FirstCopyOf(CBigFileGarbageInfo* file, uint64_t ticket, CContentPrefetch& sums)
{
    SizeGroup& group = groups_[file->GetInfo()->size];
    CContentSum sum;
    // The first file of a size joins with nothing read, which files it under unread.
    if (!group.entries.empty()) {
        Complete(sum, file, ticket, Part::Head, sums);
        // A file with an unreadable head is compared with nothing; it joins unread and is retried
        // when the next file of its size comes.
        if (sum.Unreadable()) {
            group.entries.push_back({file, ticket, sum});
            group.unread.push_back(group.entries.size() - 1);
            return nullptr;
        }
        // Files not read yet (or unreadable so far) are read now, in the order they joined.
        std::vector<size_t> unread;
        // The list is swapped out first, because Place puts an entry back into unread when its
        // head stays unreadable.
        unread.swap(group.unread);
        for (const size_t at : unread) {
            Jex_Same_Info& entry = group.entries[at];
            Complete(entry.sum, entry.file, entry.ticket, Part::Head, sums);
            Place(group, at);
        }
        // Only files whose heads agree are read further: their ends, and where those agree too,
        // the whole.
        if (HasHead(group, sum.First()))
            Complete(sum, file, ticket, Part::Ends, sums);
        if (sum.Has(Part::Ends)) {
            if (const auto alone = group.byHeadAlone.find(sum.First()); alone != group.byHeadAlone.end()) {
                // The list is moved out and its key erased before placing, since Place recreates
                // that key for entries whose ends stay unreadable.
                const std::vector<size_t> headOnly = std::move(alone->second);
                group.byHeadAlone.erase(alone);
                for (const size_t at : headOnly) {
                    Jex_Same_Info& entry = group.entries[at];
                    Complete(entry.sum, entry.file, entry.ticket, Part::Ends, sums);
                    Place(group, at);
                }
            }
            const auto alike = group.byEnds.find({sum.First(), sum.Last()});
            for (size_t i = 0; alike != group.byEnds.end() && i < alike->second.size(); ++i) {
                Jex_Same_Info& entry = group.entries[alike->second[i]];
                // The new file's whole is read only once a candidate with the same ends exists;
                // after that first read, Complete returns at once.
                Complete(sum, file, ticket, Part::Whole, sums);
                // A file whose whole cannot be read can equal none, so it joins the table.
                if (!sum.Has(Part::Whole))
                    break;
                Complete(entry.sum, entry.file, entry.ticket, Part::Whole, sums);
                if (entry.sum.Has(Part::Whole) && entry.sum.Whole() == sum.Whole())
                    return entry.file;
            }
        }
    }
    // The entry is filed according to how far its sum is known.
    group.entries.push_back({file, ticket, sum});
    Place(group, group.entries.size() - 1);
    return nullptr;
}
