/*
 * Checks three painted controls by what they draw and what they emit: a push button with a red
 * count badge, a tool tile inside a CAnimtButton, and an error tip with an icon and a coloured
 * message. Button tests render the button onto a black image and measure the badge by scanning for
 * red pixels. Tile tests send the tile synthetic enter, leave and mouse-release events, then read
 * its geometry, its animation group's state and the colour at its icon's centre. Tip tests read
 * the labels that the tip builds for itself.
 */
#include "AnimtButton.h"
#include "DrawPushButton.h"
#include "ErrorTips.h"

#include "Paneforge/Util.h"
#include "platform/Machine.h"
#include "support/TempMachine.h"
#include "support/TimersDue.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Strongly red with green and blue both low, so pixels where the badge's edge blends into the
// black ground don't count.
bool IsBadgeRed(const QColor& color)
{
    return color.red() > 200 && color.green() < 60 && color.blue() < 60;
}

QImage RenderButton(int count)
{
    // The throwaway parent keeps the button a child widget; both are destroyed on return, leaving
    // only the image.
    QWidget parent;
    CDrawPushButton button(count, &parent);
    // A black face with no border on a black-filled image leaves the badge as the only red in the
    // picture.
    button.setStyleSheet(QStringLiteral("QPushButton { background:#000000; border:none; }"));
    button.resize(60, 30);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // DrawChildren alone, without DrawWindowBackground, so the black fill shows wherever the
    // button paints nothing.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Width of the badge: from its leftmost red pixel to the right edge (0 without a badge).
int BadgeWidth(const QImage& image)
{
    // Starting at the width makes an image with no red give 0; a badge whose leftmost red column
    // is 48 in the 60-wide image gives 12.
    int left = image.width();
    // Only the top 12 rows are scanned, and the threshold (red above 100) is looser than
    // IsBadgeRed, so anti-aliased edge pixels widen the measure.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 100 && image.pixelColor(x, y).green() < 60)
                left = std::min(left, x);
    return image.width() - left;
}

TEST(ShellDrawPushButton, BadgeWidthFollowsTheCount)
{
    // Zero and negative counts draw no badge, one digit gives 12 pixels, and two digits or the
    // capped 100 give 18.
    EXPECT_EQ(BadgeWidth(RenderButton(0)), 0);
    EXPECT_EQ(BadgeWidth(RenderButton(-3)), 0);
    EXPECT_EQ(BadgeWidth(RenderButton(9)), 12);
    EXPECT_EQ(BadgeWidth(RenderButton(10)), 18);
    EXPECT_EQ(BadgeWidth(RenderButton(99)), 18);
    EXPECT_EQ(BadgeWidth(RenderButton(100)), 18);
}

TEST(ShellDrawPushButton, BadgeStaysInTheTopRightCorner)
{
    const QImage image = RenderButton(5);
    // (49, 6) lies inside the badge, while (49, 14) below it and (30, 6) left of it stay free of
    // red.
    EXPECT_TRUE(IsBadgeRed(image.pixelColor(49, 6)));
    EXPECT_FALSE(IsBadgeRed(image.pixelColor(49, 14)));
    EXPECT_FALSE(IsBadgeRed(image.pixelColor(30, 6)));
}

TEST(ShellDrawPushButton, AboveNinetyNineShowsNinetyNinePlus)
{
    // Every count from 100 up renders the same picture, while 99 differs from 100, so the cap
    // begins just above 99.
    EXPECT_EQ(RenderButton(100), RenderButton(4321));
    EXPECT_NE(RenderButton(100), RenderButton(99));
}

TEST(ShellDrawPushButton, SetCountRepaintsWithTheNewCount)
{
    QWidget parent;
    CDrawPushButton button(0, &parent);
    button.resize(60, 30);
    // The render that follows shows the new count: 12 has two digits, so the badge measures 18.
    button.SetCount(12);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(BadgeWidth(image), 18);
}

// Tool tiles with pictures of the test's own: a red normal icon and a green hover icon.
class ShellToolTile : public testing::Test {
protected:
    void SetUp() override
    {
        // These are Windows paths on the temporary machine; SavePicture writes through HostPath
        // but returns the Windows form, which is what SetImages receives.
        normal_ = SavePicture(QStringLiteral("C:\\normal.png"), QSize(54, 54), Qt::red);
        hover_ = SavePicture(QStringLiteral("C:\\hover.png"), QSize(54, 54), Qt::green);
        platform::SetProgramFolder(testing_support::BuildProgramFolder());
        images_ = QStringList{Util::getDravielsResFullPath(QStringLiteral("pic_kapian.png")),
                              Util::getDravielsResFullPath(QStringLiteral("pic_highlights.png")), normal_, hover_};
        // The tile and its animation group already exist as children of the holder once it is
        // constructed; both are found by type.
        tile_ = holder_.findChild<_CBtWidget*>();
        ASSERT_NE(tile_, nullptr);
        group_ = tile_->findChild<QParallelAnimationGroup*>();
        ASSERT_NE(group_, nullptr);
    }

    // The picture of one colour at a Windows path of the machine.
    static QString SavePicture(const QString& path, const QSize& size, Qt::GlobalColor color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(QString::fromStdString(platform::HostPath(path.toStdWString()))));
        return path;
    }

    void Send(QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(tile_, &event);
    }

    // The centre of a 54x54 icon that the test expects at (36, 20): 36 + 27 and 20 + 27 give (63,
    // 47).
    QColor IconCentre() { return tile_->grab().toImage().pixelColor(36 + 27, 20 + 27); }

    testing_support::TempMachine machine_;
    // The 6 is the value that the clicked signal carries. machine_ is declared first, so it exists
    // before the holder is built.
    CAnimtButton holder_{6, nullptr};
    _CBtWidget* tile_ = nullptr;
    QParallelAnimationGroup* group_ = nullptr;
    QString normal_;
    QString hover_;
    QStringList images_;
};

TEST_F(ShellToolTile, HoverRaisesTheTileAndShowsTheHoverIcon)
{
    holder_.SetImages(images_);
    // At rest the tile sits 4 pixels down; hovering animates it up to y = 0.
    EXPECT_EQ(tile_->geometry(), QRect(0, 4, 126, 140));
    EXPECT_EQ(IconCentre(), QColor(Qt::red));

    Send(QEvent::Enter);
    EXPECT_EQ(group_->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return group_->state() == QAbstractAnimation::Stopped; },
                                testing_support::kPatience.count()));
    EXPECT_EQ(tile_->geometry(), QRect(0, 0, 126, 140));
    EXPECT_EQ(IconCentre(), QColor(Qt::green));

    // Leaving puts the tile back at once, with no wait for an animation.
    Send(QEvent::Leave);
    EXPECT_EQ(tile_->geometry(), QRect(0, 4, 126, 140));
    EXPECT_EQ(IconCentre(), QColor(Qt::red));
}

TEST_F(ShellToolTile, LeavingMidAnimationStopsAtOnce)
{
    Send(QEvent::Enter);
    // Jumps the group to 60 ms, so the leave arrives while the group is still running.
    group_->setCurrentTime(60);
    Send(QEvent::Leave);
    EXPECT_EQ(group_->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(tile_->geometry(), QRect(0, 4, 126, 140));
    // Whatever the leave might have set going has had as long as the whole animation takes.
    ASSERT_TRUE(testing_support::RunTimersDueWithin(std::chrono::milliseconds(group_->totalDuration())));
    // The tile is still at rest after every timer due within the whole duration has run, so
    // nothing was restarted.
    EXPECT_EQ(tile_->geometry(), QRect(0, 4, 126, 140));
}

TEST_F(ShellToolTile, EnteringAgainWhileRunningDoesNotRestart)
{
    // Halfway, however slowly the animation's own clock would get there.
    Send(QEvent::Enter);
    group_->setCurrentTime(150);
    // Read back rather than taken as 150, since the group decides where setCurrentTime lands.
    const int reached = group_->currentTime();
    ASSERT_GT(reached, 0);
    Send(QEvent::Enter);
    // A second enter while running must not rewind the animation.
    EXPECT_GE(group_->currentTime(), reached);

    Send(QEvent::Leave);
    Send(QEvent::Enter);
    // After a leave, a new enter starts over from the beginning.
    EXPECT_LT(group_->currentTime(), reached);
}

TEST_F(ShellToolTile, ImagesNeedAllFourPictures)
{
    // Three pictures are not enough: the tile keeps no mask and keeps its plain fill at the icon's
    // centre.
    holder_.SetImages(images_.mid(0, 3));
    EXPECT_TRUE(tile_->mask().isEmpty());
    EXPECT_EQ(IconCentre(), QColor(0x27, 0x2d, 0x3b));

    holder_.SetImages(images_);
    EXPECT_FALSE(tile_->mask().isEmpty());
    // With all four pictures, the mask leaves out the corner and covers (63, 70), the centre of
    // the 126x140 tile.
    EXPECT_FALSE(tile_->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(tile_->mask().contains(QPoint(63, 70)));
}

TEST_F(ShellToolTile, ClickedOnlyWhenReleasedInside)
{
    QSignalSpy clicked(&holder_, &CAnimtButton::clicked);
    // (60, 60) is inside the tile; a release alone, with no press, is enough to emit clicked.
    QMouseEvent inside(QEvent::MouseButtonRelease, QPointF(60, 60), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile_, &inside);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 6);

    // y = 150 is below the 140-high tile, so no second signal is emitted.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(60, 150), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile_, &outside);
    EXPECT_EQ(clicked.size(), 1);
}

class ShellErrorTips : public testing::Test {
protected:
    void SetUp() override { platform::SetProgramFolder(testing_support::BuildProgramFolder()); }

    // Depends on the order of the children: the icon label comes first, the message second;
    // value() gives null when either is missing.
    static QLabel* Message(CErrorTips& tips) { return tips.findChildren<QLabel*>().value(1); }
    static QLabel* Icon(CErrorTips& tips) { return tips.findChildren<QLabel*>().value(0); }
};

TEST_F(ShellErrorTips, KindChoosesIconAndColour)
{
    // Kinds 0 and 1 get an icon and a coloured message, while kind 2 gets neither; 200 and 16
    // become the message's minimum size.
    CErrorTips error(0, nullptr, 200, 16);
    CErrorTips info(1, nullptr, 200, 16);
    CErrorTips other(2, nullptr, 200, 16);
    ASSERT_NE(Message(error), nullptr);
    EXPECT_FALSE(Icon(error)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(Icon(info)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(Icon(other)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(Icon(error)->contentsMargins().top(), 1);
    EXPECT_EQ(Message(error)->minimumSize(), QSize(200, 16));

    error.SetText(QStringLiteral("Incorrect password."));
    info.SetText(QStringLiteral("Please check your mail."));
    other.SetText(QStringLiteral("ignored"));
    EXPECT_TRUE(Message(error)->text().contains(QStringLiteral("#e02020")));
    EXPECT_TRUE(Message(error)->text().contains(QStringLiteral("Incorrect password.")));
    EXPECT_TRUE(Message(info)->text().contains(QStringLiteral("#0092ff")));
    EXPECT_TRUE(Message(other)->text().isEmpty());

    // Fixes the width on all three: width, minimum and maximum are all 240.
    error.SetTextWidth(240);
    EXPECT_EQ(Message(error)->width(), 240);
    EXPECT_EQ(Message(error)->minimumWidth(), 240);
    EXPECT_EQ(Message(error)->maximumWidth(), 240);
}

} // namespace
