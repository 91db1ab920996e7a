/*
 * Reads what the test machine recorded in its host files. The events file is parsed one JSON
 * object per line, and the statistics call log is filtered by an entry point's name followed by
 * "(".
 */
#include "UsageEvents.h"

#include "TempMachine.h"

#include "common/RunningProcesses.h"
#include "platform/Machine.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>

#include <sstream>
#include <string>

namespace testing_support {

std::vector<QJsonObject> RecordedUsageEvents()
{
    std::vector<QJsonObject> events;
    std::istringstream lines(ReadFile(platform::HostPath(L"C:\\ProgramData\\Orvane\\Preludex\\events.jsonl")));
    for (std::string line; std::getline(lines, line);)
        events.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return events;
}

std::vector<QJsonObject> UsageEvents(size_t count)
{
    // Each event is written by a Preludex of its own: once none runs, every event sent so far is in.
    WaitUntil([count] {
        // The events are read again after the wait, whether or not it succeeded, so a failing test
        // still sees what is there.
        return RecordedUsageEvents().size() >= count && running_processes::IdsOf({L"Preludex.exe"}, 1).empty();
    });
    return RecordedUsageEvents();
}

std::vector<std::string> StatisticsCalls(const std::string& entryPoint)
{
    std::vector<std::string> calls;
    std::istringstream lines(ReadFile(platform::HostPath(L"C:\\ProgramData\\Orvane\\Tallyrun\\calls.log")));
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, entryPoint.size() + 1, entryPoint + "(") == 0)
            calls.push_back(line);
    return calls;
}

size_t InfoDataReports(const std::string& event)
{
    size_t count = 0;
    for (const std::string& call : StatisticsCalls("_SetInfoData"))
        count += call.compare(0, event.size() + 16, "_SetInfoData(\"" + event + "\",") == 0;
    return count;
}

} // namespace testing_support
