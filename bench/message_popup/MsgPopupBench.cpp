// How long the message pop-up's GUI thread is held by one message that a server made large: a
// table of 12,000 rows (about 400 KB, within what the message store takes) and 400 KB of plain
// text. For each, the time from handing the message to the pop-up until its card is painted, and
// the time to open it whole ("Read full message") and paint it again.
//
//   MsgPopupBench [work folder]   (default: the host's temporary folder)

#include "MsgPopWindow.h"
#include "MsgPopWndItem.h"

#include "platform/Machine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

QString Table(int rows)
{
    QString html = QStringLiteral("<table>");
    for (int row = 0; row < rows; ++row)
        html += QStringLiteral("<tr><td>%1</td><td>value</td></tr>").arg(row);
    return html + QStringLiteral("</table>");
}

void Measure(const char* what, const QString& content)
{
    CMsgPopWindow window(QStringLiteral("Message"), nullptr);
    window.setFixedSize(360, 390);
    QElapsedTimer timer;
    timer.start();
    window.SetMsgList({CMsgItemInfo(1, QStringLiteral("Title"), content, QDate::currentDate(), 0)});
    window.ShowAt(QPoint(0, 0));
    window.grab();
    const qint64 shown = timer.elapsed();
    auto* card = window.findChild<CMsgPopWndItem*>();
    QLabel* label = nullptr;
    for (QLabel* candidate : card->findChildren<QLabel*>())
        if (candidate->textFormat() == Qt::RichText)
            label = candidate;
    timer.restart();
    if (label)
        emit label->linkActivated(QObject::tr("Read full message"));
    window.grab();
    std::printf("%-28s shown and painted in %5lld ms, opened whole in %5lld ms\n", what,
                static_cast<long long>(shown), static_cast<long long>(timer.elapsed()));
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path work = fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "msg-popup-bench";
    fs::remove_all(work);
    fs::create_directories(work / "machine");
    std::ofstream(work / "machine" / "machine.ini") << "[Machine]\nUserName=Owner\n";
    setenv("QUARNEL_MACHINE", (work / "machine").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ReloadMachine();
    QApplication application(argc, argv);
    // The first window pays for the fonts and the style once.
    Measure("a short message", QStringLiteral("Hello"));
    const QString table = Table(12000);
    std::printf("table of 12,000 rows: %d characters\n", table.size());
    Measure("table of 12,000 rows", table);
    Measure("400 KB of plain text", QStringLiteral("word and ").repeated(400 * 1024 / 9));
    fs::remove_all(work);
    return 0;
}
