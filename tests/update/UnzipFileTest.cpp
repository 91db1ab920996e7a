// Opening archives, describing entries and extracting them through IUnzipFile.
#include "UnzipFixture.h"

#include "support/SmallDisk.h"
#include "support/TempMachine.h"

#include <filesystem>
#include <map>
#include <random>

using namespace update_test;
using testing_support::ReadFile;

namespace {

// Puts 3 in the high byte of the version-made-by field; the ZIP format takes that byte as the host
// system, 3 being Unix, whose mode sits in the upper 16 bits of the external attributes.
constexpr uint32_t kUnixFile = 3 << 8;

// An empty subclass, so that the tests below are grouped under their own suite name.
class UnzipFileTest : public UnzipFixture {};

TEST_F(UnzipFileTest, OpenRefusesMissingPathsFilesAndNonArchivesAndStaysClosed)
{
    // A null path, a missing file and a file that is not an archive all fail to open; the calls
    // that follow check that none of these left an archive to read.
    EXPECT_EQ(0x290001u, Low(unzip_->Open(nullptr)));
    EXPECT_EQ(0x300001u, Low(unzip_->Open(Wide(Folder("missing.zip")).c_str())));
    EXPECT_EQ(0x300001u, Low(unzip_->Open(Wide(WriteArchive("text.zip", "not an archive at all")).c_str())));
    // Starts as null, so the final check shows whether the failing GetEntry wrote anything.
    IFileEntry* entry = nullptr;
    EXPECT_EQ(0x600001u, Low(unzip_->GetEntry(0, &entry)));
    EXPECT_EQ(0x8D0001u, Low(unzip_->ExtractEntry(0, L"x")));
    EXPECT_EQ(0xAB0001u, Low(unzip_->ExtractAll(Wide(Folder("out")).c_str())));
    EXPECT_EQ(nullptr, entry);
}

TEST_F(UnzipFileTest, OpenAcceptsWindowsPathsThroughTheDriveMap)
{
    // TempMachine backs drive C with its drive_c folder, so the Windows path below reaches the
    // archive written there.
    testing_support::TempMachine machine;
    machine.WriteFile("drive_c/Packs/images.zip", BuildZip({{"1.txt", "one"}}));
    ASSERT_EQ(RESULT_OK, unzip_->Open(L"C:\\Packs\\images.zip"));
    // A negative index gives the summary entry, whose index is the number of entries: one here.
    EXPECT_EQ(1, Entry(-1)->GetIndex());
}

TEST_F(UnzipFileTest, EntriesAreDescribedByIndexAndTheSummaryCountsThem)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"docs/", ""}, {"docs/a.txt", "alpha"}, {"b.txt", "beta"}}));
    // Any negative index, here -5, gives the summary: an empty name, not a directory, and the
    // entry count 3 as its index.
    const EntryPtr summary = Entry(-5);
    EXPECT_EQ(3, summary->GetIndex());
    EXPECT_STREQ(L"", summary->GetName());
    EXPECT_EQ(0, summary->IsDirectory());

    EXPECT_EQ(1, Entry(0)->IsDirectory());
    const EntryPtr file = Entry(1);
    EXPECT_EQ(1, file->GetIndex());
    EXPECT_STREQ(L"docs/a.txt", file->GetName());
    EXPECT_EQ(0, file->IsDirectory());
    // Backwards again, then the cached entry.
    EXPECT_STREQ(L"docs/", Entry(0)->GetName());
    EXPECT_STREQ(L"b.txt", Entry(2)->GetName());
    EXPECT_STREQ(L"b.txt", Entry(2)->GetName());

    // A non-null sentinel shows that a failing GetEntry leaves the out-parameter unchanged; index
    // 3 is one past the last entry.
    IFileEntry* untouched = reinterpret_cast<IFileEntry*>(0x1);
    EXPECT_EQ(0x6E0001u, Low(unzip_->GetEntry(3, &untouched)));
    EXPECT_EQ(reinterpret_cast<IFileEntry*>(0x1), untouched);
    // A null out-parameter is refused with a code of its own.
    EXPECT_EQ(0xB60001u, Low(unzip_->GetEntry(0, nullptr)));
}

TEST_F(UnzipFileTest, AnEntryOutlivesTheArchiveItCameFrom)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"kept.txt", "x"}}));
    // Taken before Close and read after it, so the entry's name must not depend on the archive
    // staying open.
    const EntryPtr entry = Entry(0);
    unzip_->Close();
    EXPECT_STREQ(L"kept.txt", entry->GetName());
    // Closing again with nothing open still succeeds.
    EXPECT_EQ(RESULT_OK, unzip_->Close());
}

TEST_F(UnzipFileTest, NamesLoseDrivesLeadingSeparatorsAndClimbs)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"C:\\..\\x\\..\\evil.txt", "e"}, {"/abs/a.txt", "a"}, {"\\\\server\\share\\s.txt", "s"}}));
    // The drive, leading separators and every ".." are dropped, and the ".." after "x" climbs out
    // of it, so "C:\..\x\..\evil.txt" keeps only "evil.txt".
    EXPECT_STREQ(L"evil.txt", Entry(0)->GetName());
    EXPECT_STREQ(L"abs/a.txt", Entry(1)->GetName());
    // The reported name keeps its backslashes as stored, yet on extraction they still split
    // folders, as the listing below shows.
    EXPECT_STREQ(L"server\\share\\s.txt", Entry(2)->GetName());

    const std::string out = Folder("out");
    EXPECT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    // Folders that are named only on the way to a file are created as well and appear in the
    // listing.
    EXPECT_EQ((std::set<std::string>{"abs", "abs/a.txt", "evil.txt", "server", "server/share", "server/share/s.txt"}),
              Listing(out));
    EXPECT_EQ("e", ReadFile(out + "/evil.txt"));
}

TEST_F(UnzipFileTest, UnixModesGiveReadOnlyFilesAndFolders)
{
    ZipEntrySpec readOnly{"ro.txt", "read only"};
    // Mode 0100444 is a regular file that everyone may read and nobody may write, shifted into the
    // upper 16 bits of the external attributes.
    readOnly.versionMadeBy = kUnixFile | 20;
    readOnly.externalAttributes = 0100444u << 16;
    ZipEntrySpec writable{"rw.txt", "writable"};
    writable.versionMadeBy = kUnixFile | 20;
    writable.externalAttributes = 0100644u << 16;
    ZipEntrySpec folder{"sub", ""};
    folder.versionMadeBy = kUnixFile | 20;
    // 040755 marks a directory, so "sub" counts as one even without a trailing slash.
    folder.externalAttributes = 040755u << 16;
    ASSERT_EQ(RESULT_OK, OpenBuilt({readOnly, writable, folder}));
    EXPECT_EQ(1, Entry(2)->IsDirectory());

    const std::string out = Folder("out");
    ASSERT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    // A Unix mode without write permission becomes the read-only attribute, and the file also
    // comes out with the archive attribute.
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE,
              GetFileAttributesW(Wide(out + "/ro.txt").c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    // Mode 0644 gives the owner write permission, so this file is left writable.
    EXPECT_EQ(0u, GetFileAttributesW(Wide(out + "/rw.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ("read only", ReadFile(out + "/ro.txt"));
}

TEST_F(UnzipFileTest, DosAttributesAreKeptAndAFolderNameMakesAFolder)
{
    ZipEntrySpec hidden{"hidden.txt", "h"};
    // Without a Unix host byte the external attributes are read as Windows file attributes, and
    // the hidden one must survive extraction.
    hidden.externalAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    // Some writers leave a folder's attributes at 0; its trailing separator still makes it one.
    ZipEntrySpec bareFolder{"plain/", ""};
    ASSERT_EQ(RESULT_OK, OpenBuilt({hidden, bareFolder}));
    EXPECT_EQ(1, Entry(1)->IsDirectory());
    const std::string out = Folder("out");
    ASSERT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_HIDDEN, GetFileAttributesW(Wide(out + "/hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // The bare folder reports as a directory, but ExtractAll makes no empty folder for it, so only
    // the file is listed.
    EXPECT_EQ((std::set<std::string>{"hidden.txt"}), Listing(out));
}

TEST_F(UnzipFileTest, ExtractEntryWritesFilesAndFoldersWithTheirParents)
{
    // Stored without compression, so this entry is copied rather than inflated.
    ZipEntrySpec stored{"stored.bin", Incompressible(50000)};
    stored.deflate = false;
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"text.txt", std::string(100000, 'q')}, stored, {"a/b/", ""}}));
    const std::string out = Folder("out");
    // The destination is the file's full path, and its missing parent folders are created.
    EXPECT_EQ(RESULT_OK, unzip_->ExtractEntry(0, Wide(out + "/deep/er/text.txt").c_str()));
    EXPECT_EQ(std::string(100000, 'q'), ReadFile(out + "/deep/er/text.txt"));
    // A backslash in the destination works as a separator just as a slash does.
    EXPECT_EQ(RESULT_OK, unzip_->ExtractEntry(1, (Wide(out) + L"\\stored.bin").c_str()));
    EXPECT_EQ(Incompressible(50000), ReadFile(out + "/stored.bin"));
    // A folder entry's destination is created as a folder, parents included.
    EXPECT_EQ(RESULT_OK, unzip_->ExtractEntry(2, Wide(out + "/made/folder").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(out + "/made/folder"));

    // A negative index and a null destination share one code; index 3, one past the end, fails
    // with another.
    EXPECT_EQ(0x870001u, Low(unzip_->ExtractEntry(-1, Wide(out + "/x").c_str())));
    EXPECT_EQ(0x870001u, Low(unzip_->ExtractEntry(0, nullptr)));
    EXPECT_EQ(0x930001u, Low(unzip_->ExtractEntry(3, Wide(out + "/x").c_str())));
}

TEST_F(UnzipFileTest, RelativeDestinationsLieUnderTheFolderCurrentAtOpen)
{
    const std::string first = Folder("first");
    const std::string second = Folder("second");
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // The folder that was current at Open anchors a relative destination, so nothing may appear in
    // the folder made current afterwards.
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(first).c_str()));
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"r.txt", "relative"}}));
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(second).c_str()));
    EXPECT_EQ(RESULT_OK, unzip_->ExtractEntry(0, L"sub\\r.txt"));
    EXPECT_EQ("relative", ReadFile(first + "/sub/r.txt"));
    EXPECT_TRUE(Listing(second).empty());
}

TEST_F(UnzipFileTest, ExtractAllReplacesFilesAndLeavesNoTemporaryFiles)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"img/", ""}, {"img/1.png", Incompressible(3000)}, {"img\\1.txt", "day one"},
                                    {"2.txt", "day two"}}));
    const std::string out = Folder("pack");
    // The old 2.txt is longer than the new text, so any tail left from it would show in the read
    // below.
    machine_.WriteFile("drive_c/pack/2.txt", "old text that is longer");
    // A trailing backslash on the destination is accepted.
    EXPECT_EQ(RESULT_OK, unzip_->ExtractAll((Wide(out) + L"\\").c_str()));
    // "img/" and "img\" name the same folder, and the listing shows that replacing 2.txt left no
    // temporary file.
    EXPECT_EQ((std::set<std::string>{"2.txt", "img", "img/1.png", "img/1.txt"}), Listing(out));
    EXPECT_EQ("day two", ReadFile(out + "/2.txt"));
    EXPECT_EQ("day one", ReadFile(out + "/img/1.txt"));
    EXPECT_EQ(Incompressible(3000), ReadFile(out + "/img/1.png"));
}

TEST_F(UnzipFileTest, ExtractingAgainAfterTheFolderWasRemovedMakesItAgain)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"sub/a.txt", "a"}, {"sub/b.txt", "b"}}));
    const std::string out = Folder("out");
    ASSERT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    // Removing the tree checks that a second ExtractAll creates the folders again rather than
    // assuming the first run's folders still exist.
    std::filesystem::remove_all(out);
    EXPECT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    EXPECT_EQ((std::set<std::string>{"sub", "sub/a.txt", "sub/b.txt"}), Listing(out));
}

TEST_F(UnzipFileTest, ExtractAllOfFoldersOnlyCreatesNothing)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"a/", ""}, {"a/b/", ""}}));
    EXPECT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(Folder("out")).c_str()));
    // Folder entries alone do not create even the destination folder.
    EXPECT_FALSE(std::filesystem::exists(Folder("out")));
    EXPECT_EQ(0xA50001u, Low(unzip_->ExtractAll(nullptr)));
}

TEST_F(UnzipFileTest, AFailedEntryFailsExtractAllButTheOthersStillArrive)
{
    ZipEntrySpec damaged{"damaged.txt", "some content"};
    // A wrong CRC makes this entry fail its check on extraction.
    damaged.crc = 0x12345678;
    ASSERT_EQ(RESULT_OK, OpenBuilt({damaged, {"good.txt", "good"}}));
    const std::string out = Folder("out");
    // One failed entry fails the whole call, yet good.txt after it is still written and nothing of
    // damaged.txt remains.
    EXPECT_EQ(0x930001u, Low(unzip_->ExtractAll(Wide(out).c_str())));
    EXPECT_EQ((std::set<std::string>{"good.txt"}), Listing(out));
}

TEST_F(UnzipFileTest, AFinalNameThatCannotBeTakenIsAFailure)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"taken", "content"}, {"free.txt", "free"}}));
    const std::string out = Folder("out");
    // A folder already holds the name "taken", so that file cannot be placed; the folder and its
    // contents stay untouched.
    std::filesystem::create_directories(out + "/taken/inside");
    const OpResult result = unzip_->ExtractAll(Wide(out).c_str());
    EXPECT_EQ(0x930001u, Low(result));
    // The high half carries the system error behind the failure, which is not zero here.
    EXPECT_NE(0u, High(result));
    EXPECT_EQ((std::set<std::string>{"free.txt", "taken", "taken/inside"}), Listing(out));
}

// Files of the user's whose names look like an extraction's temporary ones are theirs: neither
// written over nor moved, for a small entry and for one streamed into its file alike; a damaged
// entry leaves nothing behind.
TEST_F(UnzipFileTest, FilesThatLookTemporaryStayTheUsersAndNothingIsLeftBehind)
{
    ZipEntrySpec damaged{"damaged.txt", "some content"};
    damaged.crc = 0x12345678;
    // Three MiB of incompressible data, so this entry takes the path where it is streamed into its
    // file.
    const std::string large = Incompressible(3 << 20);
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"notes.txt", "new notes"}, {"video.bin", large}, damaged}));
    const std::string out = Folder("pack");
    // Names with a ".TMP" suffix, like an extraction's temporary files, belong to the user and
    // must survive with their contents.
    machine_.WriteFile("drive_c/pack/notes.txt.TMP", "the user's draft");
    machine_.WriteFile("drive_c/pack/video.bin.TMP", "the user's cut");
    machine_.WriteFile("drive_c/pack/damaged.txt.TMP", "the user's own");
    EXPECT_EQ(0x930001u, Low(unzip_->ExtractAll(Wide(out).c_str())));
    EXPECT_EQ((std::set<std::string>{"notes.txt", "notes.txt.TMP", "video.bin", "video.bin.TMP", "damaged.txt.TMP"}),
              Listing(out));
    EXPECT_EQ("new notes", ReadFile(out + "/notes.txt"));
    EXPECT_EQ(large, ReadFile(out + "/video.bin"));
    EXPECT_EQ("the user's draft", ReadFile(out + "/notes.txt.TMP"));
    EXPECT_EQ("the user's cut", ReadFile(out + "/video.bin.TMP"));
    EXPECT_EQ("the user's own", ReadFile(out + "/damaged.txt.TMP"));
}

// A full disk is the disk's fault, not the archive's: the failure carries ERROR_DISK_FULL, for an
// entry written as it is read and for one inflated beside its writing alike, by either extraction,
// and no part of a file stays behind.
TEST_F(UnzipFileTest, AFullDiskFailsTheExtractionWithTheDisksError)
{
    const std::string small = Folder("small");
    std::filesystem::create_directories(small);
    std::mt19937 random(47);
    // Two MiB of pseudo-random bytes from a fixed seed: they do not compress and exceed the 512
    // KiB disk passed below, so writing them must fill the disk.
    std::string noise(2 * 1024 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    ZipEntrySpec stored("stored.bin", noise);
    stored.deflate = false;
    // OnSmallDisk runs the body with the folder on a disk of the size given last, and check
    // records each expectation inside it.
    testing_support::OnSmallDisk(small, [&](const testing_support::DiskCheck& check) {
        // A stored and a deflated entry with the same content cover both ways of writing the data.
        for (const ZipEntrySpec& entry : {stored, ZipEntrySpec("deflated.bin", noise)}) {
            check(OpenBuilt({entry}) == RESULT_OK, "the archive opens");
            const OpResult all = unzip_->ExtractAll(Wide(small).c_str());
            check(Low(all) == 0x930001u && High(all) == ERROR_DISK_FULL, "ExtractAll fails with the disk's error");
            const OpResult one = unzip_->ExtractEntry(0, Wide(small + "/one.bin").c_str());
            check(Low(one) == 0x930001u && High(one) == ERROR_DISK_FULL, "ExtractEntry fails with the disk's error");
            // After both failures no partial file may remain on the full disk.
            check(Listing(small).empty(), "nothing stays on the disk");
        }
    }, 512 * 1024);
}

TEST_F(UnzipFileTest, ArchivesOpenFromACopiedMemoryBlock)
{
    std::string block = BuildZip({{"m/1.txt", "from memory"}, {"m/2.txt", std::string(70000, 'm')}});
    ASSERT_EQ(RESULT_OK, unzip_->OpenMemory(block.data(), static_cast<DWORD>(block.size())));
    // Zeroing the caller's block after OpenMemory shows that the archive kept its own copy.
    block.assign(block.size(), '\0');
    const std::string out = Folder("out");
    EXPECT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    EXPECT_EQ("from memory", ReadFile(out + "/m/1.txt"));
    EXPECT_EQ(std::string(70000, 'm'), ReadFile(out + "/m/2.txt"));

    // A null block and a zero length share one code; the zeroed block is no archive, so it fails
    // the way a non-archive file does.
    EXPECT_EQ(0xB50001u, Low(unzip_->OpenMemory(nullptr, 10)));
    EXPECT_EQ(0xB50001u, Low(unzip_->OpenMemory(block.data(), 0)));
    EXPECT_EQ(0x300001u, Low(unzip_->OpenMemory(block.data(), static_cast<DWORD>(block.size()))));
}

TEST_F(UnzipFileTest, LargeEntriesArriveWholeBetweenSmallOnesFromFilesAndMemory)
{
    // Larger than all the pieces that inflating passes through at once, so that each is used again.
    const std::string large = Compressible(6 << 20);
    const std::string other = Compressible(2 << 20, 2);
    const std::string archive =
        BuildZip({{"a.txt", "small"}, {"big/large.txt", large}, {"b.txt", "between"}, {"other.txt", other}});
    const auto expectAll = [&](const std::string& out) {
        EXPECT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
        EXPECT_EQ((std::set<std::string>{"a.txt", "b.txt", "big", "big/large.txt", "other.txt"}), Listing(out));
        EXPECT_TRUE(ReadFile(out + "/big/large.txt") == large);
        EXPECT_TRUE(ReadFile(out + "/other.txt") == other);
        EXPECT_EQ("between", ReadFile(out + "/b.txt"));
    };
    ASSERT_EQ(RESULT_OK, unzip_->Open(Wide(WriteArchive("large.zip", archive)).c_str()));
    expectAll(Folder("from-file"));
    // ExtractEntry after ExtractAll reads the large entry again from the same open archive.
    EXPECT_EQ(RESULT_OK, unzip_->ExtractEntry(1, Wide(Folder("again.txt")).c_str()));
    EXPECT_TRUE(ReadFile(Folder("again.txt")) == large);

    // Behind a stub, as a self-extracting archive has it: the data lies further in than recorded.
    const std::string stubbed = std::string(100, 'S') + archive;
    ASSERT_EQ(RESULT_OK, unzip_->OpenMemory(stubbed.data(), static_cast<DWORD>(stubbed.size())));
    expectAll(Folder("from-memory"));
}

TEST_F(UnzipFileTest, ManySmallEntriesAcrossTheReadersWindowsArriveWhole)
{
    // Some hundreds of kilobytes of entries and a central directory of several windows' worth of
    // records: entries, headers and records straddle the pieces the archive is read in.
    std::vector<ZipEntrySpec> entries;
    // 600 entries over 7 folders, sized 300 to 1999 bytes as (i * 37) % 1700 varies; every third
    // one is stored and the rest deflated, so the two kinds lie side by side.
    for (int i = 0; i < 600; ++i) {
        entries.emplace_back("set" + std::to_string(i % 7) + "/entry-with-a-longer-name-" + std::to_string(i) + ".bin",
                             Incompressible(300 + (i * 37) % 1700, static_cast<uint32_t>(i + 1)));
        entries.back().deflate = i % 3 != 0;
    }
    ASSERT_EQ(RESULT_OK, unzip_->Open(Wide(WriteArchive("many.zip", BuildZip(entries))).c_str()));
    const std::string out = Folder("many");
    ASSERT_EQ(RESULT_OK, unzip_->ExtractAll(Wide(out).c_str()));
    for (const ZipEntrySpec& entry : entries)
        ASSERT_TRUE(ReadFile(out + "/" + entry.name) == entry.content) << entry.name;
}

// Builds an entry with given general-purpose flags, such as the UTF-8 bit used in the table below.
ZipEntrySpec Named(std::string name, std::string content, uint16_t flags = 0)
{
    ZipEntrySpec entry{std::move(name), std::move(content)};
    entry.flags = flags;
    return entry;
}

// Every file below a folder with its content, by relative host name.
std::map<std::string, std::string> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Listing also yields folders, so only regular files go into the map, keyed by their path
    // relative to the folder.
    for (const std::string& name : Listing(folder))
        if (std::filesystem::is_regular_file(folder + "/" + name))
            files[name] = ReadFile(folder + "/" + name);
    return files;
}

TEST_F(UnzipFileTest, ArchivesFromOtherWritersExtractEachFileUnderItsOwnName)
{
    // Bit 11 of the general-purpose flags, which the ZIP format uses to mark a name as UTF-8.
    constexpr uint16_t kUtf8Flag = 0x800;
    struct Case {
        const char* label;
        std::vector<ZipEntrySpec> entries;
        bool zip64;
        std::string prefix;  // put in front, the offsets left as they were
        DWORD error;         // the high half of ExtractAll's failure; 0 for success
        std::map<std::string, std::string> files;
    };
    // The collision cases expect ERROR_FILE_EXISTS and only the earlier entry's file; in the last
    // one, both invalid UTF-8 names become the replacement character and so collide.
    std::vector<Case> cases = {
        {"code page 437 without the flag", {Named("filename_with_\x91o\x86.txt", "cp437")}, false, "", 0,
         {{"filename_with_\u00e6o\u00e5.txt", "cp437"}}},
        {"code page 437 names that UTF-8 would merge", {Named("\x84.txt", "a"), Named("\x94.txt", "o")}, false, "", 0,
         {{"\u00e4.txt", "a"}, {"\u00f6.txt", "o"}}},
        {"UTF-8 without the flag stays UTF-8", {Named("na\u00efve/caf\u00e9.txt", "utf8")}, false, "", 0,
         {{"na\u00efve/caf\u00e9.txt", "utf8"}}},
        {"UTF-8 with the flag", {Named("\u65e5\u672c.txt", "flagged", kUtf8Flag)}, false, "", 0,
         {{"\u65e5\u672c.txt", "flagged"}}},
        {"ZIP64 behind a program", {Named("a.txt", "small"), Named("big.txt", Compressible(2 << 20))}, true,
         std::string(5000, 'S'), 0, {{"a.txt", "small"}, {"big.txt", Compressible(2 << 20)}}},
        {"ZIP64 without anything in front", {Named("z.txt", "z")}, true, "", 0, {{"z.txt", "z"}}},
        // A later entry never takes the file an earlier one wrote; the others still arrive.
        {"one name twice", {Named("a.txt", "first"), Named("a.txt", "second"), Named("b.txt", "b")}, false, "",
         ERROR_FILE_EXISTS, {{"a.txt", "first"}, {"b.txt", "b"}}},
        {"names that differ in case", {Named("Doc.txt", "first"), Named("DOC.TXT", "second")}, false, "",
         ERROR_FILE_EXISTS, {{"Doc.txt", "first"}}},
        {"names that differ in separators", {Named("img/1.txt", "first"), Named("img\\1.txt", "second")}, false, "",
         ERROR_FILE_EXISTS, {{"img/1.txt", "first"}}},
        {"a name that an earlier entry's temporary file would take", {Named("x.TMP", "first"), Named("x", "second")},
         false, "", ERROR_FILE_EXISTS, {{"x.TMP", "first"}}},
        {"flagged names that are not UTF-8", {Named("\x84.txt", "a", kUtf8Flag), Named("\x94.txt", "o", kUtf8Flag)},
         false, "", ERROR_FILE_EXISTS, {{"\ufffd.txt", "a"}}},
    };
    // Twenty thousand stored entries, entry i in folder set(i % 100) holding i * 7 as text, give a
    // large central directory.
    Case many{"20,000 small files in 100 folders", {}, false, "", 0, {}};
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "set" + std::to_string(i % 100) + "/" + std::to_string(i) + ".txt";
        many.entries.push_back(Named(name, std::to_string(i * 7)));
        many.entries.back().deflate = false;
        many.files[name] = std::to_string(i * 7);
    }
    cases.push_back(std::move(many));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The prefix goes in front after building, so every recorded offset falls short of where
        // the data now lies.
        const std::string archive = c.prefix + BuildZip(c.entries, {std::nullopt, c.zip64});
        ASSERT_EQ(RESULT_OK, unzip_->Open(Wide(WriteArchive("case.zip", archive)).c_str()));
        const std::string out = Folder("out");
        const OpResult result = unzip_->ExtractAll(Wide(out).c_str());
        // Success expects both halves to be zero; a failure expects the extraction code and the
        // case's error.
        EXPECT_EQ(c.error ? 0x930001u : 0u, Low(result));
        EXPECT_EQ(c.error, High(result));
        // Twenty thousand names are no message to print.
        const std::map<std::string, std::string> files = FilesBelow(out);
        // Small maps go through EXPECT_EQ so that a mismatch prints them; large ones report only
        // true or false.
        if (c.files.size() < 10)
            EXPECT_EQ(c.files, files);
        else
            EXPECT_TRUE(files == c.files);
        // Every case extracts into the same folder, so it is cleared before the next one.
        std::filesystem::remove_all(out);
    }
}

TEST_F(UnzipFileTest, OpeningAgainReplacesTheOpenArchive)
{
    ASSERT_EQ(RESULT_OK, OpenBuilt({{"one.txt", "1"}}));
    const std::string second = BuildZip({{"two.txt", "2"}, {"three.txt", "3"}});
    // Opening a second archive replaces the first, so the count becomes 2, not 1 or 3.
    ASSERT_EQ(RESULT_OK, unzip_->OpenMemory(second.data(), static_cast<DWORD>(second.size())));
    EXPECT_EQ(2, Entry(-1)->GetIndex());
}

} // namespace
