/*
 * Scenario tests for the gatherer's scan on a temporary machine set up by GathererTest: each
 * builds files under drive folders, runs a scan into a CRecordingSink and checks what the sink
 * heard and what the gatherer kept. Helpers in the anonymous namespace sort found or unfound
 * paths, set write times, lock files, and walk a folder in listing order to predict the scan's
 * order. The tests cover the minimum size and system files, matching equal contents with the first
 * copy met, unreadable and vanishing files, date limits, progress spans per category, sink answers
 * that stop or skip, option checks, and links.
 */
#include "GathererTest.h"

#include "platform/Machine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

using namespace bulkseek_test;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Keeps the paths the sink reported with an item (found) or without one, sorted so the result does
// not hang on scan order.
std::vector<std::wstring> PathsOf(const std::vector<CRecordingSink::ScanFile>& files, bool found)
{
    std::vector<std::wstring> paths;
    for (const auto& file : files)
        if ((file.item != nullptr) == found)
            paths.push_back(file.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Midday in mid-June of the given year; SystemTimeToFileTime treats the calendar time as UTC.
FILETIME FileTimeOf(WORD year)
{
    const SYSTEMTIME time = CalendarTime(year, 6, 15, 12);
    FILETIME fileTime{};
    SystemTimeToFileTime(&time, &fileTime);
    return fileTime;
}

void SetLastWrite(const std::wstring& path, WORD year)
{
    // Opened for attribute writes only; the null arguments to SetFileTime leave creation and
    // access times unchanged.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const FILETIME time = FileTimeOf(year);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// Holds a file open without sharing, as another program that locked it would.
HANDLE Lock(const std::wstring& path)
{
    // A share mode of 0 denies every other open while the handle lives.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    return file;
}

// Midnight on 1 January of the year, a local date as the limits take it.
COleDateTime LocalDate(WORD year) { return COleDateTime(CalendarTime(year, 1, 1)); }

// Every file below a folder in the order a plain walk meets them: entries as listed, folders
// entered where they stand.
void WalkInOrder(const std::wstring& folder, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &data)) {
        const std::wstring name = data.cFileName;
        // Skipping the dot entries keeps the recursion from re-entering the same folder.
        if (name == L"." || name == L"..")
            continue;
        // Entering a folder at its place in the listing gives depth-first order, the order the
        // scan is expected to report.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            WalkInOrder(folder + L"\\" + name, files);
        else
            files.push_back(folder + L"\\" + name);
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

} // namespace

TEST_F(GathererTest, TheScanMeetsFilesInTheWalksOrderAndMatchesEachWithItsEarliestEqual)
{
    InitAndCheck(L"D");
    // Contents of a few sizes, small and large: equal ones, ones that differ at the start, in the
    // middle only (equal ends) and at the end only.
    std::mt19937 random(11);
    std::map<std::wstring, std::string> contents;
    for (int i = 0; i < 300; ++i) {
        // Sizes are 3000 or 200000 plus 0 to 2 bytes and each file is all 'a' or all 'b', so equal
        // files need equal size and letter.
        const size_t size = (random() % 2 ? 3000 : 200000) + random() % 3;
        std::string content(size, static_cast<char>('a' + random() % 2));
        // Change 0 keeps the content plain; 1, 2 and 3 alter the first, middle or last byte, so,
        // e.g., two 200001-byte 'b' files with only the middle changed in one share both ends yet
        // differ.
        const int change = static_cast<int>(random() % 4);
        if (change == 1)
            content[0] = 'z';
        else if (change == 2)
            content[size / 2] = 'z';
        else if (change == 3)
            content[size - 1] = 'z';
        std::string folder = "data";
        // Zero to three levels drawn from three names, so many files share folders.
        for (int depth = static_cast<int>(random() % 4); depth > 0; --depth)
            folder += "/level" + std::to_string(random() % 3);
        contents[MakeFile(folder + "/file" + std::to_string(i) + ".bin", content)] = content;
    }
    std::vector<std::wstring> order;
    // The walk over D: gives the order the scan must meet the files in; every made file must be in
    // it.
    WalkInOrder(L"D:", order);
    ASSERT_EQ(order.size(), contents.size());

    CRecordingSink sink;
    std::vector<std::pair<std::wstring, std::wstring>> events;
    // For each file heard, records its path and, when the sink's last equal pair is for this same
    // path, that pair's first copy; true lets the scan go on.
    sink.fileAnswer = [&sink, &events](const std::wstring& path) {
        events.emplace_back(path, sink.same.empty() || sink.same.back().first != path ? L"" : sink.same.back().second);
        return true;
    };
    // Minimum size 1 takes every file, and true turns the search for equal files on.
    ASSERT_EQ(Scan(1, true, sink), RESULT_OK);

    std::vector<std::pair<std::wstring, std::wstring>> expected;
    // For each file the earliest file before it in walk order with equal content, or empty if
    // none.
    for (size_t i = 0; i < order.size(); ++i) {
        std::wstring firstCopy;
        for (size_t j = 0; j < i && firstCopy.empty(); ++j)
            if (contents[order[j]] == contents[order[i]])
                firstCopy = order[j];
        expected.emplace_back(order[i], firstCopy);
    }
    // Comparing the whole sequence checks both the order of reports and every match.
    EXPECT_EQ(events, expected);
}

TEST_F(GathererTest, FilesFromTheMinimumSizeUpAreFoundAndSystemFilesNever)
{
    InitAndCheck(L"D");
    const std::wstring exact = MakeFile("data/exact.bin", "", 20 * kMiB);
    // One byte under the minimum, so it must be reported without an item.
    const std::wstring small = MakeFile("data/Small/under.bin", "", 20 * kMiB - 1);
    const std::wstring system = MakeFile("data/pagefile.sys", "", 40 * kMiB);
    // System and hidden together; the file is over the minimum yet must not be found.
    ASSERT_TRUE(SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));

    CRecordingSink sink;
    ASSERT_EQ(Scan(20 * kMiB, false, sink), RESULT_OK);
    EXPECT_EQ(PathsOf(sink.scanned, true), std::vector<std::wstring>{exact});
    EXPECT_EQ(PathsOf(sink.scanned, false), (std::vector<std::wstring>{small, system}));
    for (const auto& file : sink.scanned)
        EXPECT_EQ(file.marker, 1);

    // A found file's info holds its name without the folder, its size, both times and this
    // gatherer as owner; it starts unchecked with no failure text.
    IBigFileGarbageInfo* found = Found(exact);
    ASSERT_NE(found, nullptr);
    const _BigFile_Info_* info = found->GetInfo();
    EXPECT_EQ(info->displayName, L"exact.bin");
    EXPECT_EQ(info->size, 20 * kMiB);
    EXPECT_EQ(info->type, 0);
    EXPECT_EQ(info->totalBytes, 0u);
    EXPECT_EQ(info->owner, gatherer);
    EXPECT_EQ(info->lastWriteTime.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(info->creationTime.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(found->GetCheckState(), 0);
    EXPECT_EQ(found->GetFailInfo(), L"");
}

TEST_F(GathererTest, FilesOfEqualSizeAndContentAreReportedWithTheirFirstCopy)
{
    InitAndCheck(L"D");
    const std::string content(10000, 'q');
    std::string other = content;
    // The only difference is at byte 9000 of 10000, late in the file.
    other[9000] = 'r';
    const std::wstring a = MakeFile("data/a/one.iso", content);
    const std::wstring b = MakeFile("data/b/two.iso", content);
    const std::wstring c = MakeFile("data/c/three.iso", content);
    const std::wstring d = MakeFile("data/d/differs.iso", other);
    // Two all-zero files of 3 MiB form a second equal group.
    const std::wstring zeros1 = MakeFile("data/z/zeros1.img", "", 3 * kMiB);
    const std::wstring zeros2 = MakeFile("data/z/zeros2.img", "", 3 * kMiB);

    CRecordingSink sink;
    ASSERT_EQ(Scan(1, true, sink), RESULT_OK);
    // Whatever order the folders are walked in, the first of the equal files met is the first
    // copy of the others, and the file that differs late is equal to none.
    std::vector<std::wstring> reported;
    for (const auto& file : sink.scanned)
        reported.push_back(file.path);
    std::vector<std::wstring> firstCopies;
    for (const auto& [file, first] : sink.same)
        firstCopies.push_back(first);
    // Three equal reports: two copies of the 'q' file and one zero file.
    ASSERT_EQ(sink.same.size(), 3u);
    // The first pair is expected to come from the three-file group, whose two later copies share
    // one first copy.
    EXPECT_EQ(std::count(firstCopies.begin(), firstCopies.end(), firstCopies[0]), 2);
    EXPECT_NE(std::find(reported.begin(), reported.end(), firstCopies[0]), reported.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), d), reported.end());
    // Only the first of each group and the file that differs are reported as scanned.
    EXPECT_EQ(reported.size(), 3u);
    // Equal files are still kept as found: all six are there.
    EXPECT_EQ(FoundPaths().size(), 6u);

    // With the search off nothing is equal.
    ASSERT_EQ(gatherer->ClearGarbage(), RESULT_OK);
    CRecordingSink plain;
    ASSERT_EQ(Scan(1, false, plain), RESULT_OK);
    EXPECT_TRUE(plain.same.empty());
    EXPECT_EQ(plain.scanned.size(), 6u);
}

TEST_F(GathererTest, AFileWhoseContentCannotBeReadIsEqualToNone)
{
    InitAndCheck(L"D");
    const std::string content(5000, 'x');
    const std::wstring a = MakeFile("data/a.bin", content);
    const std::wstring b = MakeFile("data/b.bin", content);
    const std::wstring c = MakeFile("data/c.bin", std::string(5000, 'y'));
    const std::wstring d = MakeFile("data/d.bin", std::string(5000, 'y'));
    // b stays readable but its only equal, a, is locked; c and d are both locked.
    HANDLE lockedA = Lock(a);
    HANDLE lockedC = Lock(c);
    HANDLE lockedD = Lock(d);

    CRecordingSink sink;
    ASSERT_EQ(Scan(1, true, sink), RESULT_OK);
    // No pair can be compared, so nothing is equal, yet all four are still reported.
    EXPECT_TRUE(sink.same.empty());
    EXPECT_EQ(sink.scanned.size(), 4u);

    // Once readable, they are compared again.
    CloseHandle(lockedA);
    CloseHandle(lockedC);
    CloseHandle(lockedD);
    gatherer->ClearGarbage();
    CRecordingSink again;
    ASSERT_EQ(Scan(1, true, again), RESULT_OK);
    // Now a matches b and c matches d.
    EXPECT_EQ(again.same.size(), 2u);
}

TEST_F(GathererTest, FilesVanishingDuringTheScanAreReportedOnceAndFoundGoneLater)
{
    InitAndCheck(L"D");
    const std::string content(8000, 'v');
    // Four folders of ten files; odd ones share 8000 bytes of 'v', even ones hold "other".
    for (int i = 0; i < 40; ++i)
        MakeFile("data/f" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".bin", i % 2 ? content : "other");
    CRecordingSink sink;
    // The host deletes each file, and each folder's other files, as soon as it hears of them.
    sink.fileAnswer = [](const std::wstring& path) {
        const std::wstring folder = path.substr(0, path.find_last_of(L'\\'));
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        // Deletes every entry, the heard file included; the dot entries are not files and stay.
        for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &data))
            DeleteFileW((folder + L"\\" + data.cFileName).c_str());
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        return true;
    };
    ASSERT_EQ(Scan(1, true, sink), RESULT_OK);
    // Each file heard before its folder was emptied is kept as one found item, whether reported as
    // scanned or as equal.
    EXPECT_EQ(sink.scanned.size() + sink.same.size(), FoundPaths().size());
    // At least the first file of each of the four folders is heard.
    EXPECT_GE(FoundPaths().size(), 4u);
    for (const auto& path : FoundPaths())
        Found(path)->ChangeCheckState();
    CRecordingSink emptied;
    // Emptying files that are already gone must report each as deleted and leave nothing found.
    ASSERT_EQ(gatherer->EmptyGarbage(&emptied), RESULT_OK);
    for (const auto& file : emptied.emptied)
        EXPECT_TRUE(file.deleted) << file.path;
    EXPECT_TRUE(FoundPaths().empty());
}

TEST_F(GathererTest, DateLimitsDropFilesOnTheirSide)
{
    InitAndCheck(L"D");
    const std::wstring old = MakeFile("data/old.bin", "o");
    const std::wstring recent = MakeFile("data/recent.bin", "r");
    // Write times far apart on either side of the 2019 limit used below.
    SetLastWrite(old, 2015);
    SetLastWrite(recent, 2023);

    // Copies the default record, sets minimum size 1, both limits and both by-day flags to the
    // same value, and returns the found paths of one collection.
    const auto scan = [&](const COleDateTime& lastWrite, uint8_t dropsEarlier, const COleDateTime& creation) {
        gatherer->ClearGarbage();
        IBulkseekOption* option = gatherer->CreateOption();
        _BigFile_GatherOption_ record = *option->GetOption();
        record.minimumSize = 1;
        record.lastWriteLimit = lastWrite;
        record.lastWriteByDay = dropsEarlier;
        record.creationLimit = creation;
        record.creationByDay = dropsEarlier;
        option->SetOption(&record);
        CRecordingSink sink;
        EXPECT_EQ(gatherer->CollecttGarbage(&sink, option), RESULT_OK);
        option->Release();
        return PathsOf(sink.scanned, true);
    };
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    // With the flag 0 only files written before the limit stay.
    EXPECT_EQ(scan(LocalDate(2019), 0, none), std::vector<std::wstring>{old});
    // With the flag 1 only files written after the limit stay.
    EXPECT_EQ(scan(LocalDate(2019), 1, none), std::vector<std::wstring>{recent});
    // An invalid date sets no limit.
    EXPECT_EQ(scan(none, 0, none), (std::vector<std::wstring>{old, recent}));
    // Creation times are the host's, made just now.
    EXPECT_TRUE(scan(none, 0, LocalDate(2000)).empty());
    EXPECT_EQ(scan(none, 1, LocalDate(2000)), (std::vector<std::wstring>{old, recent}));
    // No file can be created after 9000, so both are dropped.
    EXPECT_TRUE(scan(none, 1, LocalDate(9000)).empty());
}

TEST_F(GathererTest, EachCheckedCategoryGetsItsShareOfTheProgress)
{
    InitAndCheck(L"CDE");
    CRecordingSink three;
    ASSERT_EQ(Scan(kMiB, false, three), RESULT_OK);
    // Each pair is one category's share of the progress; the starts step by 100 over the count
    // rounded down, 0, 33 and 66.
    EXPECT_EQ(three.spans, (std::vector<std::pair<int, int>>{{0, 33}, {33, 100}, {66, 100}}));

    // A fourth category makes the starts 0, 25, 50 and 75.
    Check(L"Z");
    CRecordingSink four;
    ASSERT_EQ(Scan(kMiB, false, four), RESULT_OK);
    EXPECT_EQ(four.spans, (std::vector<std::pair<int, int>>{{0, 25}, {25, 50}, {50, 75}, {75, 100}}));
}

TEST_F(GathererTest, TheFractionIsCappedAtOneAndAZeroByteDriveCountsAsWalked)
{
    InitAndCheck(L"EZ");
    MakeFile("usb/a.bin", std::string(1500, 'a'));
    MakeFile("usb/b.bin", std::string(1500, 'b'));
    // Z: counts as a drive with zero used bytes, so its only file is at fraction 1, as if the
    // drive were walked.
    MakeFile("net/c.bin", "c");
    CRecordingSink sink;
    ASSERT_EQ(Scan(1, false, sink), RESULT_OK);
    ASSERT_EQ(sink.scanned.size(), 3u);
    // E: reports 1500 used bytes: the first file fills them.
    EXPECT_DOUBLE_EQ(sink.scanned[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(sink.scanned[1].fraction, 1.0);
    EXPECT_DOUBLE_EQ(sink.scanned[2].fraction, 1.0);
    EXPECT_EQ(sink.scanned[2].path, L"Z:\\c.bin");
}

TEST_F(GathererTest, TheSinkStopsACategoryOrSkipsItWithoutEndingTheScan)
{
    InitAndCheck(L"DE");
    MakeFile("data/1.bin", "1");
    MakeFile("data/2.bin", "2");
    MakeFile("usb/3.bin", "3");
    CRecordingSink stop;
    // Answering false to a file stops its category after that file; D's second file is never
    // heard, but E is still scanned.
    stop.fileAnswer = [](const std::wstring&) { return false; };
    ASSERT_EQ(Scan(1, false, stop), RESULT_OK);
    // Both categories still get their span.
    EXPECT_EQ(stop.spans.size(), 2u);
    ASSERT_EQ(stop.scanned.size(), 2u);
    EXPECT_EQ(stop.scanned[1].path, L"E:\\3.bin");

    gatherer->ClearGarbage();
    CRecordingSink skip;
    // Answering false to progress skips each category before any file is heard.
    skip.progressAnswer = [] { return false; };
    ASSERT_EQ(Scan(1, false, skip), RESULT_OK);
    EXPECT_EQ(skip.spans.size(), 2u);
    EXPECT_TRUE(skip.scanned.empty());
    EXPECT_TRUE(FoundPaths().empty());
}

TEST_F(GathererTest, OptionsMustBeTheGatherersOwnAndTheSinkMayBeMissing)
{
    InitAndCheck(L"D");
    const std::wstring big = MakeFile("data/big.bin", "", 2 * kMiB);
    CRecordingSink sink;
    // A null option is refused with this code.
    EXPECT_EQ(gatherer->CollecttGarbage(&sink, nullptr), 0x1A60002u);
    // An option the gatherer did not create is refused the same way, though it implements the
    // interface.
    struct CForeignOption : IBulkseekOption {
        _BigFile_GatherOption_ record{};
        _BigFile_GatherOption_* GetOption() override { return &record; }
        bool SetOption(const _BigFile_GatherOption_*) override { return true; }
    } foreign;
    EXPECT_EQ(gatherer->CollecttGarbage(&sink, &foreign), 0x1A60002u);
    // A refused call reports no progress.
    EXPECT_TRUE(sink.spans.empty());
    // Each refusal logs one line with the code in hex.
    EXPECT_EQ(LogLinesWith(L"[Bulkseek] CollecttGarbage fail"),
              (std::vector<std::wstring>{L"[Bulkseek] CollecttGarbage fail 0x1a60002,0",
                                         L"[Bulkseek] CollecttGarbage fail 0x1a60002,0"}));

    // The defaults: 300 MiB and no dates; SetOption(null) changes nothing. The record is packed, so
    // its size is read into a value of its own before a check takes it by reference.
    IBulkseekOption* option = gatherer->CreateOption();
    const _BigFile_GatherOption_* record = option->GetOption();
    EXPECT_EQ(uint64_t{record->minimumSize}, 300 * kMiB);
    EXPECT_EQ(record->findSameFiles, 0);
    EXPECT_NE(record->lastWriteLimit.GetStatus(), COleDateTime::valid);
    EXPECT_NE(record->creationLimit.GetStatus(), COleDateTime::valid);
    EXPECT_TRUE(option->SetOption(nullptr));
    EXPECT_EQ(uint64_t{option->GetOption()->minimumSize}, 300 * kMiB);
    // Writing through the pointer GetOption returns changes the option in place.
    option->GetOption()->minimumSize = kMiB;
    // A null sink is accepted and the scan still runs.
    EXPECT_EQ(gatherer->CollecttGarbage(nullptr, option), RESULT_OK);
    option->Release();
    EXPECT_EQ(FoundPaths(), std::vector<std::wstring>{big});
}

TEST_F(GathererTest, LinksAreNeverFollowedSoLoopsEndAndFoundFilesComeLargestFirst)
{
    InitAndCheck(L"D");
    const std::wstring large = MakeFile("data/Loop/large.bin", "", 3 * kMiB);
    const std::wstring first = MakeFile("data/Loop/first.bin", "", 2 * kMiB);
    const std::wstring second = MakeFile("data/Loop/Deeper/second.bin", "", 2 * kMiB);
    // A folder link back to Loop from inside it would make a cycle if followed, and a file link
    // points at large.bin.
    std::filesystem::create_directory_symlink(machine.Root() + "/data/Loop", machine.Root() + "/data/Loop/Deeper/back");
    std::filesystem::create_symlink(machine.Root() + "/data/Loop/large.bin", machine.Root() + "/data/Loop/link.bin");

    CRecordingSink sink;
    ASSERT_EQ(Scan(kMiB, false, sink), RESULT_OK);
    // Neither link nor anything behind the folder link appears; each real file is met once.
    EXPECT_EQ(PathsOf(sink.scanned, true), (std::vector<std::wstring>{second, first, large}));
    const std::vector<std::wstring> found = FoundPaths();
    ASSERT_EQ(found.size(), 3u);
    // The 3 MiB file comes first among the found.
    EXPECT_EQ(found[0], large);
    // Files of one size keep the order they were found in.
    std::vector<std::wstring> twoMiB;
    for (const auto& file : sink.scanned)
        if (file.item && file.item->GetInfo()->size == 2 * kMiB)
            twoMiB.push_back(file.path);
    EXPECT_EQ(std::vector<std::wstring>(found.begin() + 1, found.end()), twoMiB);
}

// A folder the user moved to another drive and linked back at its old name still is a category of
// its files: its own path is followed, to a folder of the machine only, and below it no link is
// entered. Its files are read and deleted where its listing found them.
TEST_F(GathererTest, ACategoryFolderThatIsALinkIsFollowedInsideTheMachineAndNoLinkBelowIt)
{
    HRESULT shell = E_FAIL;
    ASSERT_EQ(gatherer->Init(&shell), RESULT_OK);
    MakeFile("data/Moved/Downloads/film.iso", "0123456789");
    MakeFile("data/Moved/Downloads/Old/film copy.iso", "0123456789");
    MakeFile("data/Elsewhere/secret.bin", "abcdefghij");
    const std::string root = machine.Root();
    // A link inside the category to a folder with other content, which must not be entered.
    std::filesystem::create_directory_symlink(root + "/data/Elsewhere", root + "/data/Moved/Downloads/Old/Shortcut");
    std::filesystem::create_directories(root + "/drive_c/Users/Public");
    // The category folder itself is a link into another folder of the machine.
    std::filesystem::create_directory_symlink(root + "/data/Moved/Downloads", root + "/drive_c/Users/Public/Downloads");
    const std::string outside = root + "-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/host.bin") << "host";
    // A second category whose link leads outside the machine's root.
    std::filesystem::create_directory_symlink(outside, root + "/drive_c/Users/Public/Host");

    IBigFileCatagory* downloads = gatherer->AddCatagory(L"C:\\Users\\Public\\Downloads");
    ASSERT_NE(downloads, nullptr);
    downloads->ChangeCheckState();
    // The gatherer may refuse this folder, so a null category is allowed; either way its file must
    // not be met.
    IBigFileCatagory* host = gatherer->AddCatagory(L"C:\\Users\\Public\\Host");
    if (host)
        host->ChangeCheckState();
    CRecordingSink sink;
    ASSERT_EQ(Scan(1, true, sink), RESULT_OK);
    std::filesystem::remove_all(outside);
    const std::wstring film = L"C:\\Users\\Public\\Downloads\\film.iso";
    const std::wstring copy = L"C:\\Users\\Public\\Downloads\\Old\\film copy.iso";
    // The two equal files, one the other's first copy, and nothing else.
    const std::vector<std::wstring> first = PathsOf(sink.scanned, true);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(sink.same.size(), 1u);
    // The later equal file names the scanned one as its first copy.
    EXPECT_EQ(sink.same[0].second, first[0]);
    std::vector<std::wstring> met{first[0], sink.same[0].first};
    std::sort(met.begin(), met.end());
    EXPECT_EQ(met, (std::vector<std::wstring>{copy, film}));
    // No other file is reported, so neither secret.bin nor host.bin was reached.
    EXPECT_EQ(PathsOf(sink.scanned, false), std::vector<std::wstring>{});

    // Checks the copy only, so emptying deletes it at its real place and leaves the film.
    Found(copy)->ChangeCheckState();
    CRecordingSink emptied;
    ASSERT_EQ(gatherer->EmptyGarbage(&emptied), RESULT_OK);
    ASSERT_EQ(emptied.emptied.size(), 1u);
    EXPECT_TRUE(emptied.emptied[0].deleted);
    EXPECT_FALSE(std::filesystem::exists(root + "/data/Moved/Downloads/Old/film copy.iso"));
    EXPECT_TRUE(std::filesystem::exists(root + "/data/Moved/Downloads/film.iso"));
}
