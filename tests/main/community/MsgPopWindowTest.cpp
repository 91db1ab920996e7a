/*
 * Tests the message pop-up window. Messages go in through SetMsgList and are shown with ShowAt;
 * tests then inspect the card widgets in the content layout and the single spacer kept after them.
 * Tests press or release those widgets or send them events, and watch the window's signals for
 * reads and closes, the labels' style sheets for read colours, and the content labels' text and
 * height for folding. Opened links go to a desktop opener bound to the fixture's temporary
 * machine, so tests can list what was opened. Further tests feed hostile markup, no room and image
 * references, and check that layout ends and nothing loads.
 */
#include "MsgPopWindow.h"
#include "MsgPopWndItem.h"
#include "PageTestSupport.h"
#include "TitleCloseLabel.h"

#include "platform/Machine.h"
#include "platform/Windows.h"
#include "support/DesktopOpener.h"
#include "support/TempMachine.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using page_test::Press;
using page_test::Release;

// Every message is dated today, with 0 as its last argument; only the id, content and title vary.
CMsgItemInfo Message(qint64 id, const QString& content, const QString& title = QStringLiteral("Title"))
{
    return CMsgItemInfo(id, title, content, QDate::currentDate(), 0);
}

// Lines short enough to never wrap, joined as the server sends them.
QString Lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    return lines.join(QStringLiteral("<br />"));
}

class MsgPopWindowTest : public testing::Test {
protected:
    // The window has no parent and a fixed 360 by 390 size, so card and label sizes come out the
    // same each run.
    MsgPopWindowTest() : window_(QStringLiteral("Message"), nullptr) { window_.setFixedSize(360, 390); }

    // Looked up by object name on every call, so it stays current when the window refills its
    // content.
    QLayout* CardLayout() const { return window_.findChild<QWidget*>(QStringLiteral("PopMsgContentWidget"))->layout(); }

    // The cards in the layout, in display order.
    QList<CMsgPopWndItem*> Cards() const
    {
        QList<CMsgPopWndItem*> cards;
        QLayout* layout = CardLayout();
        for (int i = 0; i < layout->count(); ++i) {
            // A spacer item has no widget, and the cast of a null pointer gives null, so spacers
            // are skipped.
            if (auto* card = qobject_cast<CMsgPopWndItem*>(layout->itemAt(i)->widget()))
                cards.append(card);
        }
        return cards;
    }

    int Spacers() const
    {
        int spacers = 0;
        QLayout* layout = CardLayout();
        for (int i = 0; i < layout->count(); ++i)
            spacers += layout->itemAt(i)->spacerItem() ? 1 : 0;
        return spacers;
    }

    bool SpacerIsLast() const
    {
        QLayout* layout = CardLayout();
        // False on an empty layout, so a window emptied of everything, spacer included, does not
        // count.
        return layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem() != nullptr;
    }

    static QLabel* ContentOf(CMsgPopWndItem* card)
    {
        // The first label that is not the date/close label is the content; null if a card has
        // none.
        for (QLabel* label : card->findChildren<QLabel*>()) {
            if (!qobject_cast<CTitleCloseLabel*>(label))
                return label;
        }
        return nullptr;
    }

    void Show(const QList<CMsgItemInfo>& messages)
    {
        // Processing events lets the new cards be laid out and sized before a test reads them.
        window_.SetMsgList(messages);
        window_.ShowAt(QPoint(100, 100));
        QApplication::processEvents();
    }

    // Replaced or closed cards are deleted later; this runs those pending deletions so
    // findChildren stops finding them.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // What opens goes to the desktop's opener through the layer: a stand-in here, so that nothing opens.
    testing_support::TempMachine machine_;
    // Declared after machine_, so the machine exists when the opener is built from it.
    testing_support::DesktopOpener opener_ {machine_};
    CMsgPopWindow window_;
};

TEST_F(MsgPopWindowTest, ShowsWhereAskedAndHidesOnClose)
{
    window_.ShowAt(QPoint(40, 50));
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(QPoint(40, 50), window_.pos());
    // The close button's released signal is emitted directly, with no mouse events involved.
    emit window_.findChild<QPushButton*>(QStringLiteral("Quarnel_CloseBtn"))->released();
    EXPECT_FALSE(window_.isVisible());
}

TEST_F(MsgPopWindowTest, OneCardPerMessageInOrderAndOneTrailingSpacer)
{
    // Cards keep the list's order, not the ids' order: 3, 1, 2.
    Show({Message(3, QStringLiteral("c")), Message(1, QStringLiteral("a")), Message(2, QStringLiteral("b"))});
    QList<CMsgPopWndItem*> cards = Cards();
    ASSERT_EQ(3, cards.size());
    EXPECT_EQ(3, cards[0]->GetId());
    EXPECT_EQ(1, cards[1]->GetId());
    EXPECT_EQ(2, cards[2]->GetId());
    EXPECT_EQ(1, Spacers());
    EXPECT_TRUE(SpacerIsLast());
    // In the 360-wide window each card is 328 wide.
    EXPECT_EQ(328, cards[0]->width());

    // An empty list keeps what is shown; a new list replaces it.
    window_.SetMsgList({});
    EXPECT_EQ(3, Cards().size());
    window_.SetMsgList({Message(9, QStringLiteral("z"))});
    // Flushed first, because replaced cards stay children of the window until their deferred
    // deletion runs.
    FlushDeletes();
    cards = Cards();
    ASSERT_EQ(1, cards.size());
    EXPECT_EQ(9, cards[0]->GetId());
    EXPECT_EQ(1, window_.findChildren<CMsgPopWndItem*>().size());
    EXPECT_EQ(1, Spacers());
}

TEST_F(MsgPopWindowTest, MarkAsReadReadsEveryCardWithOneSignal)
{
    Show({Message(1, QStringLiteral("a")), Message(2, QStringLiteral("b"))});
    QSignalSpy read(&window_, &CMsgPopWindow::sigMsgRead);
    Press(window_.findChild<QLabel*>(QStringLiteral("PopMsgMarkLabel")));
    ASSERT_EQ(1, read.size());
    // One sigMsgRead carrying -1 stands for the whole list instead of one signal per id; every
    // content label then carries #6f788b.
    EXPECT_EQ(-1, read.at(0).at(0).toLongLong());
    for (CMsgPopWndItem* card : Cards())
        EXPECT_TRUE(ContentOf(card)->styleSheet().contains(QStringLiteral("color: #6f788b"))) << card->GetId();
}

TEST_F(MsgPopWindowTest, PressingACardReadsThatMessage)
{
    Show({Message(1, QStringLiteral("a")), Message(7, QStringLiteral("b"))});
    QSignalSpy read(&window_, &CMsgPopWindow::sigMsgRead);
    QList<CMsgPopWndItem*> cards = Cards();
    // Unread content uses #c6d6f0. Pressing a card sends only its id and changes only its colour.
    EXPECT_TRUE(ContentOf(cards[1])->styleSheet().contains(QStringLiteral("color: #c6d6f0")));
    Press(cards[1]);
    ASSERT_EQ(1, read.size());
    EXPECT_EQ(7, read.at(0).at(0).toLongLong());
    EXPECT_TRUE(ContentOf(cards[1])->styleSheet().contains(QStringLiteral("color: #6f788b")));
    EXPECT_TRUE(ContentOf(cards[0])->styleSheet().contains(QStringLiteral("color: #c6d6f0")));

    // A read message is shown read; showing again keeps a card read.
    CMsgItemInfo seen = Message(8, QStringLiteral("c"));
    seen.SetRead(true);
    Show({seen, Message(5, QStringLiteral("d"))});
    cards = Cards();
    EXPECT_TRUE(ContentOf(cards[0])->styleSheet().contains(QStringLiteral("#6f788b")));
    // The pressed card must keep its read colour across a hide and a show.
    Press(cards[1]);
    window_.hide();
    window_.show();
    EXPECT_TRUE(ContentOf(cards[1])->styleSheet().contains(QStringLiteral("#6f788b")));
}

TEST_F(MsgPopWindowTest, TheCloseMarkRemovesTheCardBeforeTellingItsId)
{
    Show({Message(4, QStringLiteral("a")), Message(6, QStringLiteral("b"))});
    QList<qint64> closed;
    int cardsWhenTold = -1;
    // The slot counts cards at signal time: a count of 1 proves the card left the layout before
    // its id was sent.
    QObject::connect(&window_, &CMsgPopWindow::sigCloseMsgItem, [&](qint64 id) {
        closed.append(id);
        cardsWhenTold = Cards().size();
    });
    Release(Cards()[0]->findChild<CTitleCloseLabel*>());
    EXPECT_EQ((QList<qint64>{4}), closed);
    EXPECT_EQ(1, cardsWhenTold);
    EXPECT_EQ(1, Spacers());
    EXPECT_TRUE(SpacerIsLast());

    // Closing the only card leaves an empty list with its one spacer.
    Release(Cards()[0]->findChild<CTitleCloseLabel*>());
    EXPECT_EQ((QList<qint64>{4, 6}), closed);
    EXPECT_TRUE(Cards().isEmpty());
    EXPECT_EQ(1, Spacers());
    // Only the spacer remains in the layout.
    EXPECT_EQ(1, CardLayout()->count());
    FlushDeletes();
    EXPECT_TRUE(window_.findChildren<CMsgPopWndItem*>().isEmpty());
}

TEST_F(MsgPopWindowTest, LosingActivationEmptiesAndHides)
{
    Show({Message(1, QStringLiteral("a")), Message(2, QStringLiteral("b"))});
    // Deactivation hides the window and removes every layout item, spacer included, unlike closing
    // the last card, which keeps the spacer.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window_, &deactivate);
    EXPECT_FALSE(window_.isVisible());
    EXPECT_TRUE(Cards().isEmpty());
    EXPECT_EQ(0, CardLayout()->count());
    FlushDeletes();
    EXPECT_TRUE(window_.findChildren<CMsgPopWndItem*>().isEmpty());

    // Deactivated twice, then filled again: still exactly one spacer.
    QApplication::sendEvent(&window_, &deactivate);
    Show({Message(3, QStringLiteral("c"))});
    EXPECT_EQ(1, Cards().size());
    EXPECT_EQ(1, Spacers());
    EXPECT_TRUE(SpacerIsLast());
}

TEST_F(MsgPopWindowTest, FourLinesShowWholeFiveFoldToFour)
{
    // Each line is 21 pixels high, so four lines fill 84 and show whole; five are cut to four,
    // with a Read full message link after them.
    Show({Message(1, Lines(4)), Message(2, Lines(5))});
    QLabel* four = ContentOf(Cards()[0]);
    QLabel* five = ContentOf(Cards()[1]);
    EXPECT_FALSE(four->text().contains(QStringLiteral("Read full message")));
    EXPECT_EQ(84, four->height());
    EXPECT_EQ(288, four->width());

    EXPECT_EQ(84, five->height());
    EXPECT_TRUE(five->text().startsWith(QStringLiteral("Line 1<br/>Line 2<br/>Line 3<br/>Line 4")));
    EXPECT_FALSE(five->text().contains(QStringLiteral("Line 5")));
    EXPECT_TRUE(five->text().endsWith(
        QStringLiteral(" <a href=\"Read full message\"><span style=\"color:#ff922d;\">Read full message</span></a>")));

    // Opening shows everything and "Collapse"; nothing reaches the browser.
    emit five->linkActivated(QStringLiteral("Read full message"));
    EXPECT_TRUE(five->text().contains(QStringLiteral("Line 5")));
    EXPECT_TRUE(five->text().endsWith(
        QStringLiteral(" <a href=\"Collapse\"><span style=\"color:#ff922d;\">Collapse</span></a>")));
    // Opening grows the label to 5 × 21 = 105 pixels and collapsing returns it to 84. Both links
    // are handled by the card, so the opener receives nothing.
    EXPECT_EQ(5 * 21, five->height());
    emit five->linkActivated(QStringLiteral("Collapse"));
    EXPECT_EQ(84, five->height());
    EXPECT_TRUE(five->text().contains(QStringLiteral("Read full message")));
    EXPECT_TRUE(opener_.Opened(0).empty());
}

TEST_F(MsgPopWindowTest, ALinkCutByTheEllipsisStaysALink)
{
    // The link's text is too long for its line, so it gets cut with an ellipsis; the pattern
    // requires the cut text to stay inside the same anchor with its href.
    const QString link = QStringLiteral("<a href=\"https://example.org/notes\">ReleaseNotesForTheVeryLatestVersionOfQuarnel"
                                        "WithEverythingThatChanged</a>");
    Show({Message(1, Lines(3) + QStringLiteral("<br />") + link + QStringLiteral("<br />The end"))});
    const QString text = ContentOf(Cards()[0])->text();
    const QRegularExpression shortened(
        QStringLiteral("<a [^>]*href=\"https://example.org/notes\">ReleaseNotes[A-Za-z]*\u2026</a>"));
    EXPECT_TRUE(shortened.match(text).hasMatch()) << text.toStdString();
}

TEST_F(MsgPopWindowTest, OnlyWebAndMailLinksOpen)
{
    Show({Message(1, QStringLiteral("a"))});
    QLabel* content = ContentOf(Cards()[0]);
    // Of the nine targets only the well-formed http, https and mailto ones reach the opener;
    // http:nohost, file, javascript, ftp, plain text and the empty string do not.
    for (const char* link : {"https://example.org/a", "http://example.org/b", "mailto:team@example.org",
                             "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/c", "http:nohost",
                             "not a url", ""})
        emit content->linkActivated(QString::fromLatin1(link));
    // each by an opener of its own, which may come in any order
    std::vector<std::string> opened = opener_.Opened(3);
    // Sorted because each link is opened on its own and they may arrive in any order.
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string> {"http://example.org/b", "https://example.org/a", "mailto:team@example.org"}));
}

TEST_F(MsgPopWindowTest, TheDateTurnsIntoTheCloseMarkUnderThePointer)
{
    // The build's program folder is registered and made the current directory before the card is
    // built.
    platform::SetProgramFolder(testing_support::BuildProgramFolder());
    ASSERT_TRUE(SetCurrentDirectoryW(platform::Machine().programFolder.c_str()));
    Show({Message(1, QStringLiteral("a"))});
    auto* date = Cards()[0]->findChild<CTitleCloseLabel*>();
    ASSERT_NE(nullptr, date);
    EXPECT_EQ(QStringLiteral("PopMsgItemTitleCloseLabel"), date->objectName());
    EXPECT_EQ(QDate::currentDate().toString(QStringLiteral("MM.dd")), date->text());
    // Entering the date label must give it a picture, and leaving must bring back the MM.dd date
    // text.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(date, &enter);
    EXPECT_FALSE(date->pixmap(Qt::ReturnByValue).isNull());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(date, &leave);
    EXPECT_EQ(QDate::currentDate().toString(QStringLiteral("MM.dd")), date->text());
}

TEST_F(MsgPopWindowTest, TheTitleGetsTheLinesItNeeds)
{
    Show({Message(1, QStringLiteral("a"), QStringLiteral("Short")),
          Message(2, QStringLiteral("b"), QStringLiteral("A rather long title that certainly needs more than a "
                                                         "single line beside the date"))});
    auto* shortTitle = Cards()[0]->findChild<QTextEdit*>();
    auto* longTitle = Cards()[1]->findChild<QTextEdit*>();
    // A short title takes one 21-pixel line in a 248-wide edit; a long one takes a whole number of
    // lines, at least two.
    EXPECT_EQ(QSize(248, 21), shortTitle->size());
    EXPECT_EQ(248, longTitle->width());
    EXPECT_GE(longTitle->height(), 42);
    EXPECT_EQ(0, longTitle->height() % 21);
}

// A server's title with simple markup shows formatted, as its content does, never as tags.
TEST_F(MsgPopWindowTest, ATitlesMarkupFormatsItAndShowsNoTags)
{
    Show({Message(1, QStringLiteral("a"),
                  QStringLiteral("<b>Spring</b> sale &amp; <font color=\"#ff922d\">news</font> for 2 &lt; 3"))});
    auto* title = Cards()[0]->findChild<QTextEdit*>();
    // Entities decode and tags vanish from the plain text. Position 1 lies inside "Spring", and
    // one past the start of "news" lies inside the coloured word.
    EXPECT_EQ(QStringLiteral("Spring sale & news for 2 < 3"), title->toPlainText());
    QTextCursor spring(title->document());
    spring.setPosition(1);
    EXPECT_EQ(QFont::Bold, spring.charFormat().fontWeight());
    QTextCursor news(title->document());
    news.setPosition(title->toPlainText().indexOf(QStringLiteral("news")) + 1);
    EXPECT_EQ(QColor(QStringLiteral("#ff922d")), news.charFormat().foreground().color());
    EXPECT_EQ(QSize(248, 21), title->size()) << "measured by its text, not its tags";
}

// Texts that could make the layout loop: a style attribute never closed, links without text or
// end, and no room at all.
TEST_F(MsgPopWindowTest, HostileTextAndNoRoomStillShow)
{
    // The style attribute's quote never closes; it is enough that the call returns and the opening
    // word still shows.
    Show({Message(1, QStringLiteral("Hello <span style=\"color:red>world and more text<br />") + Lines(6))});
    EXPECT_TRUE(ContentOf(Cards()[0])->text().contains(QStringLiteral("Hello")));

    // At 20 pixels wide the first card ends at width 0, and both content labels still get the
    // four-line height of 84.
    window_.setFixedSize(20, 390);
    Show({Message(2, QString(400, QLatin1Char('w')) + QStringLiteral(" <a href=\"https://x/\">link</a>")),
          Message(3, QStringLiteral("<a href=\"https://x/\"></a><a href=\"https://y/\">")
                         + QString(300, QLatin1Char('y')))});
    QList<CMsgPopWndItem*> cards = Cards();
    ASSERT_EQ(2, cards.size());
    EXPECT_EQ(0, cards[0]->width());
    EXPECT_EQ(84, ContentOf(cards[0])->height());
    EXPECT_EQ(84, ContentOf(cards[1])->height());
}

// The process's resident memory.
long ResidentKiB()
{
    // The second field of statm is the resident page count, scaled by the page size in KiB: 1000
    // pages of 4096 bytes give 4000 KiB. A failed open or read gives 0.
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Pictures a server names in a message's title and content load nothing: not the FIFO that would
// hold the window's thread for good, not the device that never ends, and a picture of millions of
// pixels takes no room.
TEST_F(MsgPopWindowTest, PicturesAMessageNamesLoadNothing)
{
    Show({Message(1, Lines(6))});
    window_.grab();
    const testing_support::TempMachine machine;
    // The FIFO sits in a second temporary machine made for this test.
    const std::string fifo = machine.Root() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Opening the FIFO for writing waits for a reader: each time the window opens it to read, it
    // is let through, to end of file.
    std::atomic<bool> finished {false};
    std::atomic<int> opensByTheWindow {0};
    // Each open blocks until a reader appears, so an open that returns while finished is still
    // false was caused by the window and is counted.
    std::thread writer([&] {
        while (!finished) {
            const int end = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
            if (!finished)
                ++opensByTheWindow;
            if (end >= 0)
                close(end);
        }
    });
    const QString fifoUrl = QUrl::fromLocalFile(QString::fromStdString(fifo)).toString();
    const long before = ResidentKiB();
    // The FIFO is named by file URL; /dev/zero is named three ways, with double quotes, with
    // single quotes as a file URL, and unquoted in upper case; a third message names a 5000000 by
    // 5000000 picture. Each appears in both content and title.
    Show({Message(2, QStringLiteral("Please read <img src=\"%1\"> this").arg(fifoUrl),
                  QStringLiteral("<img src=\"%1\">News").arg(fifoUrl)),
          Message(3, QStringLiteral("Zero <img src=\"/dev/zero\"> <img src='file:///dev/zero'>"),
                  QStringLiteral("<IMG SRC=/dev/zero>")),
          Message(4, QStringLiteral("Huge <img src=\"x.png\" width=\"5000000\" height=\"5000000\"> picture"),
                  QStringLiteral("<img src=\"x.png\" width=\"5000000\" height=\"5000000\">"))});
    window_.grab();
    // Every card is expanded and painted so that text hidden by folding is laid out too; content
    // and title must each stay under 1000 pixels high.
    for (CMsgPopWndItem* card : Cards()) {
        emit ContentOf(card)->linkActivated(QStringLiteral("Read full message"));
        card->grab();
        EXPECT_LT(ContentOf(card)->heightForWidth(ContentOf(card)->width()), 1000) << card->GetId();
        EXPECT_LT(card->findChild<QTextEdit*>()->document()->size().height(), 1000) << card->GetId();
    }
    // Resident memory may grow by less than 8 × 1024 KiB over the whole showing.
    EXPECT_LT(ResidentKiB() - before, 8 * 1024);
    EXPECT_EQ(0, opensByTheWindow);
    EXPECT_TRUE(ContentOf(Cards()[0])->text().contains(QStringLiteral("this")));
    finished = true;
    // finished is set first, then a non-blocking reader is opened, which lets a writer blocked in
    // open return and see the flag, so join can finish.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    close(reader);
}

} // namespace

