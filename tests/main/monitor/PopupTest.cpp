// The two pop-ups as the user meets them: what each button and the auto-hide do, and the usage
// events the build's Preludex records for them.
#include "FakeSources.h"
#include "GarbageCleanWnd.h"
#include "StarUpWnd.h"

#include "PageTestSupport.h"

#include "support/TempMachine.h"
#include "support/WaitUntil.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using page_test::Events;
using page_test::EventsOf;

// Every pop-up receives the shared fake clock, so the Time values in its usage events follow the
// ticks the test adds. Preludex recording is switched on before each case.
class PopupTest : public testing::Test {
protected:
    void SetUp() override
    {
        programFolder_ = machine_.UseProgramFolder();
        page_test::UsePreludex();
    }

    // Button returns the first push button whose visible text or object name matches, or null when
    // none does.
    static QPushButton* Button(QWidget& popup, const QString& text)
    {
        for (QPushButton* button : popup.findChildren<QPushButton*>())
            if (button->text() == text || button->objectName() == text)
                return button;
        return nullptr;
    }

    // The event's "Attribute" value is itself a JSON text, which is parsed again where its fields
    // are needed.
    static QString Attribute(const QJsonObject& event) { return event.value("Attribute").toString(); }

    testing_support::TempMachine machine_;
    std::string programFolder_;
    std::shared_ptr<CFakeSources> clock_ = std::make_shared<CFakeSources>();
};

TEST_F(PopupTest, JunkPopupSlidesInAndCleanUpReportsClickAndResult)
{
    CGarbageCleanWnd popup(clock_);
    QSignalSpy clean(&popup, &CGarbageCleanWnd::sigClean);
    QSignalSpy close(&popup, &CGarbageCleanWnd::sigClose);
    popup.SetSizeText(QStringLiteral("1.25 GB \"big\""));
    popup.ShowWnd();
    // The junk pop-up's card is 340 by 160 as soon as it is shown.
    EXPECT_EQ(QSize(340, 160), popup.size());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect's right() and bottom() are inclusive, hence the +1. For an area spanning x 0 to 1919,
    // the card's left edge ends at 1920 - 340 = 1580.
    EXPECT_TRUE(page_test::WaitUntil([&] { return popup.pos() == QPoint(area.right() + 1 - 340, area.bottom() + 1 - 160); }))
        << "ends at the bottom right";

    // Because 7500 ms pass on the fake clock before the click, the Time field reports "7" whole
    // seconds.
    clock_->tick += 7500;
    // "Clean up" hides the pop-up and emits sigClean only. It records one Click_Cleanup and one
    // Result_Popup whose result is Success.
    Button(popup, QStringLiteral("Clean up"))->click();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(1, clean.count());
    EXPECT_EQ(0, close.count());

    const auto events = Events(2);
    ASSERT_EQ(1u, EventsOf(events, "JunkFileRemind", "Click_Cleanup").size());
    const auto results = EventsOf(events, "JunkFileRemind", "Result_Popup");
    ASSERT_EQ(1u, results.size());
    const QJsonObject attribute = QJsonDocument::fromJson(Attribute(results[0]).toUtf8()).object();
    EXPECT_EQ("Success", attribute.value("PopupResult").toString());
    EXPECT_EQ("7", attribute.value("Time").toString());
    // The quotes in the size text must be escaped, or the attribute would not parse and Size would
    // read empty.
    EXPECT_EQ("1.25 GB \"big\"", attribute.value("Size").toString()) << "a quote in the size stays valid JSON";

    // The pop-up is already hidden after the click, so hiding it again adds no third event.
    popup.HideWnd();
    EXPECT_EQ(2u, Events().size()) << "a hidden pop-up reports nothing";
}

TEST_F(PopupTest, JunkPopupTakesItsShapeWhenFirstShown)
{
    // The card's picture: opaque but for a clear top-left corner.
    QImage shape(340, 160, QImage::Format_ARGB32);
    // The card picture is white apart from a transparent 10 by 10 corner at the top left.
    shape.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            shape.setPixelColor(x, y, Qt::transparent);
    QDir(QString::fromStdString(programFolder_)).mkpath(QStringLiteral("res"));
    // The picture is saved under the program folder's res folder, where the pop-up reads its shape
    // from.
    ASSERT_TRUE(shape.save(QString::fromStdString(programFolder_ + "/res/pic_zhezhao_jiankong.png")));

    CGarbageCleanWnd popup(clock_);
    // The mask stays empty until the first ShowWnd, so the picture is read when the card is first
    // shown.
    EXPECT_TRUE(popup.mask().isEmpty()) << "a card never shown reads no picture";
    popup.ShowWnd();
    const QRegion taken = popup.mask();
    // The point (2, 2) lies in the clear corner and is cut away, while (100, 100) is opaque and
    // stays.
    EXPECT_FALSE(taken.contains(QPoint(2, 2)));
    EXPECT_TRUE(taken.contains(QPoint(100, 100)));
    popup.HideWnd();
    // Hiding and showing again must leave the mask exactly as it was first taken.
    popup.ShowWnd();
    EXPECT_EQ(taken, popup.mask()) << "shown again, the card keeps its shape";
}

TEST_F(PopupTest, JunkPopupHidesItselfAfterItsDurationAndTheCloseButtonSuppresses)
{
    CGarbageCleanWnd popup(clock_);
    QSignalSpy close(&popup, &CGarbageCleanWnd::sigClose);
    // A duration of 1 lets the auto-hide fire quickly, while the 30000 ms on the fake clock become
    // the reported Time of "30".
    popup.SetDuration(1);
    popup.ShowWnd();
    clock_->tick += 30000;
    // The auto-hide emits no sigClose and records only a Result_Popup, not a Click_Close.
    ASSERT_TRUE(page_test::WaitUntil([&] { return !popup.isVisible(); }, testing_support::kPatience.count()));
    EXPECT_EQ(0, close.count());
    auto events = Events(1);
    ASSERT_EQ(1u, EventsOf(events, "JunkFileRemind", "Result_Popup").size());
    EXPECT_TRUE(Attribute(EventsOf(events, "JunkFileRemind", "Result_Popup")[0]).contains("\"Time\":\"30\""));
    EXPECT_TRUE(EventsOf(events, "JunkFileRemind", "Click_Close").empty());

    // Shown again and closed through its close button, the pop-up emits sigClose once and adds a
    // Click_Close and a second Result_Popup, making three events in all.
    popup.ShowWnd();
    Button(popup, QStringLiteral("Quarnel_CloseBtn"))->click();
    EXPECT_EQ(1, close.count());
    events = Events(3);
    EXPECT_EQ(1u, EventsOf(events, "JunkFileRemind", "Click_Close").size());
    EXPECT_EQ(2u, EventsOf(events, "JunkFileRemind", "Result_Popup").size());
}

TEST_F(PopupTest, AssistantShowsThePictureScaledAndItsButtonsReport)
{
    // The assistant card is 350 by 410 and gets a plain 100 by 50 red picture, which it must
    // stretch to fill the card.
    CStarUpWnd popup(clock_);
    QSignalSpy hide(&popup, &CStarUpWnd::sigHide);
    QSignalSpy scan(&popup, &CStarUpWnd::sigScan);
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    popup.SetPixmap(QPixmap::fromImage(picture));
    popup.SetText(QStringLiteral("<b>not bold</b>"));
    popup.ShowWnd();
    // The slide is over horizontally once the card's 350-pixel width ends at the screen's
    // inclusive right edge plus one.
    ASSERT_TRUE(page_test::WaitUntil([&] { return popup.pos().x() + 350 == QGuiApplication::primaryScreen()->availableGeometry().right() + 1; }));
    // The slide, the fade and the text's slide run as one group.
    auto* showing = popup.findChild<QAbstractAnimation*>();
    // The pixels are read only after the animation group stops, so the fade does not alter the
    // colours that are checked.
    ASSERT_TRUE(showing);
    ASSERT_TRUE(page_test::WaitUntil([showing] { return showing->state() == QAbstractAnimation::Stopped; }));

    const QImage shown = popup.grab().toImage();
    EXPECT_EQ(QSize(350, 410), popup.size());
    // The source red is (200, 40, 40). At (5, 200) the veil dims it, but red stays above 120 and
    // green below 60, which shows the stretched picture lies under that point.
    const QColor top = shown.pixelColor(5, 200);
    EXPECT_GT(top.red(), 120) << "the picture fills the card, under the card's dim veil";
    EXPECT_LT(top.green(), 60);
    // At y = 400 near the card's bottom, the strip colour is expected exactly, with no picture
    // showing through.
    const QColor strip = shown.pixelColor(5, 400);
    EXPECT_EQ(QColor(QStringLiteral("#272d3b")), strip) << "the strip under the text";

    bool plain = false;
    // Some label must hold the markup text unchanged and be set to plain text, so the tags are
    // shown as written and not rendered.
    for (QLabel* label : popup.findChildren<QLabel*>())
        plain = plain || label->text() == QStringLiteral("<b>not bold</b>") && label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(plain) << "the day's text is shown as it is written";

    // "Clean up" on the assistant emits sigScan and not sigHide, while the close button emits
    // sigHide.
    Button(popup, QStringLiteral("Clean up"))->click();
    EXPECT_EQ(1, scan.count());
    EXPECT_EQ(0, hide.count());

    popup.ShowWnd();
    Button(popup, QStringLiteral("Quarnel_CloseBtn"))->click();
    EXPECT_EQ(1, hide.count());

    popup.SetDuration(1);
    popup.ShowWnd();
    // With a duration of 1, the timeout emits sigHide as well, which makes the second sigHide.
    ASSERT_TRUE(page_test::WaitUntil([&] { return hide.count() == 2; }, testing_support::kPatience.count())) << "a timeout hides it too";

    // The five events are one Click_Cleanup, one Click_Close and one Result_Popup for each of the
    // three showings.
    const auto events = Events(5);
    EXPECT_EQ(1u, EventsOf(events, "StartupAssistant", "Click_Cleanup").size());
    EXPECT_EQ(1u, EventsOf(events, "StartupAssistant", "Click_Close").size());
    EXPECT_EQ(3u, EventsOf(events, "StartupAssistant", "Result_Popup").size());
}

} // namespace
