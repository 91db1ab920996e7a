/*
 * Tests three pieces of the large-file gatherer: the CRC-64 routine, the OLE date type, and the
 * content sum that reads one listed file. The CRC test checks the fast Crc64Update against
 * Crc64UpdateBytewise on random data, and checks that feeding the data in two pieces gives the
 * same result as one call. The date tests turn calendar and file times into COleDateTime and back,
 * including days before the base day and inputs that cannot be converted. The last test renames
 * the listed file, then puts a link or a new file at its name, and expects the sum to refuse both.
 */
#include "jex_main/large_file_gatherer/ContentSum.h"
#include "jex_main/large_file_gatherer/Crc64.h"
#include "jex_main/large_file_gatherer/OleDateTime.h"

#include "GathererTest.h"

#include "common/FolderChain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

TEST(Crc64, IsTheRedisCrcWhateverTheFormAndTheSplit)
{
    // "123456789" is the usual check input for CRC routines; from a zero start the whole result
    // must equal this constant.
    EXPECT_EQ(Crc64Update(0, "123456789", 9), 0xE9C6D914C4B8D9CAull);
    // An empty input leaves the starting value as it was.
    EXPECT_EQ(Crc64Update(0, "", 0), 0u);
    // Zero bytes from a zero state must stay zero, so the routine may add no inversion at either
    // end.
    EXPECT_EQ(Crc64Update(0, std::vector<unsigned char>(100000, 0).data(), 100000), 0u);

    // A fixed seed makes every failing length repeatable.
    std::mt19937_64 random(7);
    std::vector<unsigned char> data(70000);
    for (auto& byte : data)
        byte = static_cast<unsigned char>(random());
    // Lengths sit on and beside powers of two, up to the whole 70000-byte buffer.
    for (size_t length : {1u, 15u, 16u, 63u, 64u, 127u, 128u, 129u, 1000u, 4096u, 65535u, 70000u}) {
        // An offset of 0 to 6 makes the start unaligned; the next line clamps the length so offset
        // plus length never passes the end, e.g. 70000 at offset 3 reads 69997 bytes.
        const size_t offset = random() % 7;
        const size_t n = std::min(length, data.size() - offset);
        // The bytewise routine is the reference the fast one must match.
        const uint64_t whole = Crc64UpdateBytewise(0, data.data() + offset, n);
        EXPECT_EQ(Crc64Update(0, data.data() + offset, n), whole) << length;
        const size_t split = n / 3;
        // The result of the first third is passed as the start of the rest, so the state must
        // carry across calls exactly.
        EXPECT_EQ(Crc64Update(Crc64Update(0, data.data() + offset, split), data.data() + offset + split, n - split), whole)
            << length;
    }
}

TEST(OleDateTime, CalendarTimesRoundTripAndCompareAsPointsInTime)
{
    // A leap day, to check that 29 February survives the round trip.
    const COleDateTime leap(bulkseek_test::CalendarTime(2024, 2, 29, 18, 30, 15));
    ASSERT_EQ(leap.GetStatus(), COleDateTime::valid);
    SYSTEMTIME back{};
    ASSERT_TRUE(leap.GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wHour, 18);
    EXPECT_EQ(back.wMinute, 30);
    EXPECT_EQ(back.wSecond, 15);
    // SYSTEMTIME counts days of the week from Sunday as 0, so 4 is Thursday.
    EXPECT_EQ(back.wDayOfWeek, 4);

    // The base day of the OLE scale is 30 December 1899, which is 0.0.
    EXPECT_DOUBLE_EQ(COleDateTime(bulkseek_test::CalendarTime(1899, 12, 30)).m_dt, 0.0);
    // The day before at 06:00: the whole part -1 counts the day back, and the quarter day carries
    // the same sign, giving -1.25.
    EXPECT_DOUBLE_EQ(COleDateTime(bulkseek_test::CalendarTime(1899, 12, 29, 6)).m_dt, -1.25);
    // Before the base day the time of day still runs forwards.
    EXPECT_LT(COleDateTime(-1.25), COleDateTime(bulkseek_test::CalendarTime(1899, 12, 29, 18)));
    // -1.75 is 18:00 on the day before, earlier than the base day's start.
    EXPECT_LT(COleDateTime(-1.75), COleDateTime(0.0));
    // -0.5 falls on the base day itself, later than the start of the day before.
    EXPECT_GT(COleDateTime(-0.5), COleDateTime(-1.0));

    // 30 February does not exist, so the date is invalid rather than rolled over.
    EXPECT_EQ(COleDateTime(bulkseek_test::CalendarTime(1899, 2, 30)).GetStatus(), COleDateTime::invalid);
    // Year 99 lies below the type's range and is not read as 1999.
    EXPECT_EQ(COleDateTime(bulkseek_test::CalendarTime(99, 2, 1)).GetStatus(), COleDateTime::invalid);
    // An object marked invalid yields no calendar time.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(invalid.GetAsSystemTime(back));
}

TEST(OleDateTime, FileTimesBecomeLocalDatesAndUnconvertibleOnesInvalid)
{
    testing_support::TempMachine machine;
    // The expected local time is built with the system's own conversions, so the check holds in
    // any time zone.
    const SYSTEMTIME utc = bulkseek_test::CalendarTime(2021, 7, 1, 12);
    FILETIME fileTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &fileTime));
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&fileTime, &local));
    SYSTEMTIME expected{};
    ASSERT_TRUE(FileTimeToSystemTime(&local, &expected));
    // FromFileTime takes a UTC file time and gives the local date; only day and hour are compared.
    const COleDateTime date = COleDateTime::FromFileTime(fileTime);
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    SYSTEMTIME back{};
    ASSERT_TRUE(date.GetAsSystemTime(back));
    EXPECT_EQ(back.wDay, expected.wDay);
    EXPECT_EQ(back.wHour, expected.wHour);

    // The largest FILETIME lies beyond what the conversion accepts, so the date comes out invalid.
    const FILETIME tooLate{0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(COleDateTime::FromFileTime(tooLate).GetStatus(), COleDateTime::invalid);
}

namespace bulkseek_test {

// The file a content sum reads is the one its folder's listing found: neither what took the name
// since nor what a link put at the name leads to, even that very file.
TEST_F(GathererTest, AContentSumReadsOnlyTheFileTheListingFound)
{
    const std::wstring listed = MakeFile("data/listed.bin", std::string(5000, 'l'));
    // The volume serial and file index taken here identify the file as the listing found it.
    const HANDLE file = CreateFileW(listed.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION identity{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &identity));
    CloseHandle(file);
    const auto read = [&] {
        CContentSum sum;
        // Each read passes that identity with the listed size and asks only for the ends.
        sum.Read(listed, identity.dwVolumeSerialNumber, folder_chain::FileIndexOf(identity), 5000, CContentSum::Part::Ends);
        return sum;
    };
    const CContentSum found = read();
    // Though only the ends are asked for, a 5000-byte file is expected to come out summed whole.
    ASSERT_TRUE(found.Has(CContentSum::Part::Whole));

    const std::string data = machine.Root() + "/data";
    std::filesystem::rename(data + "/listed.bin", data + "/moved.bin");
    // A link at the listed name leads to the very same file, and still the read must fail.
    std::filesystem::create_symlink("moved.bin", data + "/listed.bin");
    EXPECT_TRUE(read().Unreadable()) << "a link to the listed file";
    std::filesystem::remove(data + "/listed.bin");
    // Same name, same size and same bytes, but a new file with its own index.
    machine.WriteFile("data/listed.bin", std::string(5000, 'l'));
    EXPECT_TRUE(read().Unreadable()) << "a file alike that took the name";
}

} // namespace bulkseek_test
