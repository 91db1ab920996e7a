/*
 * Tests the info-sending command line, the JSON quoting of attribute members, and delivery of
 * events to the recording program on a temporary machine. Events are read back as one JSON object
 * per line of the events file, polling until enough have arrived. The last test replaces the
 * program with a shell script to show that an event with no texts starts nothing.
 */
#include "common/InfoAttribute.h"
#include "common/RunningProcesses.h"
#include "common/SendInfo.h"

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Windows.h"
#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EventsFile()
{
    // The Windows path is translated into the temporary machine's host path.
    return platform::HostPath(L"C:\\ProgramData\\Orvane\\Preludex\\events.jsonl");
}

// The recorded events.
std::vector<QJsonObject> Events()
{
    std::vector<QJsonObject> events;
    std::istringstream lines(testing_support::ReadFile(EventsFile()));
    for (std::string line; std::getline(lines, line);)
        events.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return events;
}

// The recorded events once there are at least `count` of them.
std::vector<QJsonObject> WaitForEvents(size_t count)
{
    // WaitUntil's result is ignored here; callers assert on the returned size instead.
    testing_support::WaitUntil([count] { return Events().size() >= count; });
    return Events();
}

std::string Field(const QJsonObject& event, const char* name)
{
    return event.value(name).toString().toStdString();
}

std::vector<std::wstring> Arguments(const std::wstring& commandLine)
{
    int count = 0;
    // Splits by the Windows rules; the command line begins with a space, so the first argument,
    // the program name, comes out empty.
    wchar_t** arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> result(arguments, arguments + count);
    free(arguments);
    return result;
}

class SendInfoTest : public testing::Test {
protected:
    testing_support::TempMachine machine_;
};

TEST_F(SendInfoTest, CommandLineNamesOnlyTheGivenParts)
{
    // Empty parts are left out; each present part follows its keyword as a quoted value.
    EXPECT_EQ(L" /SendInfo Window \"Home\" Source \"Launch_Trigger\" Activity \"Info_Start\"",
              MakeSendInfoCommandLine(L"Home", L"Launch_Trigger", L"Info_Start", L""));
    EXPECT_EQ(L" /SendInfo Window \"Home\"", MakeSendInfoCommandLine(L"Home", L"", L"", L""));
    // Quotes inside a value are escaped with a backslash.
    EXPECT_EQ(L" /SendInfo Attribute \"{\\\"A\\\": \\\"b\\\"}\"",
              MakeSendInfoCommandLine(L"", L"", L"", L"{\"A\": \"b\"}"));
}

TEST_F(SendInfoTest, QuotesAndBackslashesReachTheArgumentsUnchanged)
{
    // These values hold quotes, runs of backslashes before quotes and a trailing backslash, the
    // cases where the splitting rules would change the text unless it is escaped.
    const std::wstring window = L"say \"hi\"";
    const std::wstring source = L"C:\\folder\\";
    const std::wstring activity = L"a\\\\\"b\\";
    const std::wstring attribute = L"{\"Path\":\"C:\\\\x\\\\\"}";
    EXPECT_EQ((std::vector<std::wstring>{L"", L"/SendInfo", L"Window", window, L"Source", source, L"Activity",
                                         activity, L"Attribute", attribute}),
              Arguments(MakeSendInfoCommandLine(window, source, activity, attribute)));
}

TEST_F(SendInfoTest, AttributesAreValidJsonWhateverTheValues)
{
    EXPECT_EQ("\"plain\"", JsonQuote("plain"));
    EXPECT_EQ("\"q\\\" b\\\\ n\\n r\\r t\\t \\u0001 \xc3\xbc\"", JsonQuote("q\" b\\ n\n r\r t\t \x01 \xc3\xbc"));
    EXPECT_EQ("{}", MakeInfoAttribute({}));

    const std::string attribute = MakeInfoAttribute({{"ViewInfo", "Yes"}, {"Name", "C:\\a \"b\"\r\n"}});
    EXPECT_EQ("{\"ViewInfo\":\"Yes\",\"Name\":\"C:\\\\a \\\"b\\\"\\r\\n\"}", attribute);
    QJsonParseError error;
    const QJsonObject parsed = QJsonDocument::fromJson(QByteArray::fromStdString(attribute), &error).object();
    ASSERT_EQ(QJsonParseError::NoError, error.error);
    EXPECT_EQ("C:\\a \"b\"\r\n", Field(parsed, "Name"));

    // The spaced form puts a space after each colon but none after the comma.
    EXPECT_EQ("{\"LogInResult\": \"10\",\"Say\": \"a \\\"b\\\"\"}",
              MakeInfoAttribute({{"LogInResult", "10"}, {"Say", "a \"b\""}}, InfoMemberForm::Spaced));
}

TEST_F(SendInfoTest, EventsReachPreludexWithTheirExactTexts)
{
    // The events are sent by the programs of the freshly built program folder.
    platform::SetProgramFolder(testing_support::BuildProgramFolder());
    const std::string attribute = MakeInfoAttribute({{"Path", "D:\\Games\\"}, {"Say", "\"yes\""}});

    // The parameters run window, activity, attribute, source, as the checks below show; a null
    // attribute leaves the key out.
    SendInfoEvent("Home", "Info_Start", nullptr, "Launch_Trigger");
    std::vector<QJsonObject> events = WaitForEvents(1);
    ASSERT_EQ(1u, events.size());
    SendInfoEvent("Dialog \"Big\" C:\\", "Click_\\\"Close\\", attribute.c_str(), nullptr);
    events = WaitForEvents(2);
    ASSERT_EQ(2u, events.size());
    // Empty texts are left out just like nulls, so only Time and Window remain.
    SendInfoEvent("Gr\xc3\xbc\xc3\x9f" "e", "", "", "");
    events = WaitForEvents(3);
    ASSERT_EQ(3u, events.size());

    EXPECT_EQ("Home", Field(events[0], "Window"));
    EXPECT_EQ("Launch_Trigger", Field(events[0], "Source"));
    EXPECT_EQ("Info_Start", Field(events[0], "Activity"));
    EXPECT_FALSE(events[0].contains("Attribute"));
    EXPECT_TRUE(events[0].contains("Time"));

    EXPECT_EQ("Dialog \"Big\" C:\\", Field(events[1], "Window"));
    EXPECT_EQ("Click_\\\"Close\\", Field(events[1], "Activity"));
    EXPECT_EQ(attribute, Field(events[1], "Attribute"));
    EXPECT_FALSE(events[1].contains("Source"));

    EXPECT_EQ(QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e"), events[2].value("Window").toString());
    // QJsonObject lists its keys sorted.
    EXPECT_EQ((QStringList{"Time", "Window"}), events[2].keys());
}

TEST_F(SendInfoTest, AnEventWithoutTextsStartsNothing)
{
    // A Preludex of the test's own that only notes each start with its words.
    const std::string folder = machine_.UseProgramFolder();
    const std::string marker = folder + "/started";
    // The script appends its arguments to the marker file, one line per start.
    machine_.WriteFile("program/Preludex", "#!/bin/sh\necho \"$*\" >> '" + marker + "'\n");
    fs::permissions(folder + "/Preludex", fs::perms::owner_all);

    // Both the empty event and the empty wide call must start nothing.
    SendInfoEvent(nullptr, "", nullptr, "");
    RunSendInfoW(L"", L"", L"", L"");
    // Once the start of a later event is noted and no Preludex runs any more, a start by the empty
    // ones would have been noted too.
    SendInfoEvent(nullptr, nullptr, nullptr, "Launch_Click_Icon");
    EXPECT_TRUE(testing_support::WaitUntil(
        [&] { return fs::exists(marker) && running_processes::IdsOf({L"Preludex.exe"}, 8).empty(); }));
    // The only line comes from the later event, so the empty ones wrote none.
    EXPECT_EQ("/SendInfo Source Launch_Click_Icon\n", testing_support::ReadFile(marker));
}

} // namespace
