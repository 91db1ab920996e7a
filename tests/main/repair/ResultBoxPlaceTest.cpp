// Where a repair page's result box opens on a desktop with a reparenting window manager: the main
// window runs in a program of its own (result_box_probe) on an X server of the test's own, whose
// window manager frames each window at the corner before it puts it in its place.
#include "CornerFirstManager.h"
#include "support/OwnXServer.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

QRect ReportedRect(const QString& output, const QString& name)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() == 5 && words[0] == name)
            return QRect(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
    }
    return QRect();
}

TEST(ResultBoxPlace, TheResultBoxOpensOverItsFrameWhereverTheWindowManagerHadIt)
{
    COwnXServer server(QStringLiteral("1600x1000x24"));
    if (!server.Started() || server.Display().isEmpty())
        GTEST_SKIP() << "no X server can be started here";
    CCornerFirstManager manager(server.Display());
    ASSERT_TRUE(manager.Started());

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.Display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QString::fromStdString(
                    (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "result_box_probe").string()),
                QStringList());
    ASSERT_TRUE(probe.waitForFinished(static_cast<int>(testing_support::kPatience.count())));
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
    ASSERT_NE(probe.exitCode(), 2) << "the window manager never came to manage the screen";
    ASSERT_NE(probe.exitCode(), 3) << "the probe did not start as the programs do: Qt's OpenGL integration came in";
    ASSERT_EQ(probe.exitCode(), 0) << "the frame or the box was never shown where the program placed it";
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QRect window = ReportedRect(output, QStringLiteral("window"));
    const QRect box = ReportedRect(output, QStringLiteral("box"));
    ASSERT_FALSE(window.isEmpty()) << output.toStdString();
    ASSERT_GT(window.left(), 200) << "the frame lies away from the screen's corner";
    EXPECT_TRUE(window.contains(box)) << output.toStdString();
}

} // namespace
