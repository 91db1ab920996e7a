/*
 * Builds a fixed-width dialog with one checkbox, preset from CUIPublic::IsAutoRun, above a
 * right-aligned Save/Cancel row. Save writes the checkbox back to the autorun setting. Only when
 * the box differs from its state at opening does Save also record a Tallyrun action. Cancel,
 * Escape, the close box and a click from a sender that is not a CIndexBtn all end the dialog with
 * Cancelled. The background is painted white, with a one-pixel edge only when no window manager
 * ran at construction.
 */
#include "SettingsDlg.h"

#include "common/TallyrunBinding.h"
#include "kit/CheckBox.h"
#include "kit/IndexBtn.h"
#include "kit/ResPicture.h"
#include "services/UIPublic.h"

#include "platform/Desktop.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kButtonWidth = 80;
// The edge of a dialog that no window manager frames, lest it melt into the white home page.
const QColor kEdge("#9aa3b1");

} // namespace

// edge is decided only here, so a window manager that starts later leaves it unchanged.
CSettingsDlg::CSettingsDlg(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      checkRow(new QHBoxLayout),
      buttonRow(new QHBoxLayout),
      edge(!platform::DesktopWindowManagement().runs)
{
    setWindowTitle(title);
    setWindowIcon(ResIcon(QStringLiteral("48_48_8.ico")));
    setFixedWidth(400);
    setMinimumHeight(150);
    checkRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->addLayout(checkRow);
    column->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Preferred));
    column->addLayout(buttonRow);

    checkBox = new CCheckBox(tr("Enable system monitoring to prompt me to clean up junk files."));
    checkBox->setFixedHeight(50);
    checkRow->addWidget(checkBox);
    // Kept so that Save reports an action only for a real change.
    initiallyOn = CUIPublic::IsAutoRun();
    checkBox->setCheckState(initiallyOn ? Qt::Checked : Qt::Unchecked);

    buttonRow->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const QString texts[] = {tr("Save"), tr("Cancel")};
    // Each id also indexes texts, so Saved (0) gets "Save" and Cancelled (1) gets "Cancel";
    // reordering the enum would mislabel the buttons.
    for (int id : {Saved, Cancelled}) {
        buttonRow->addSpacing(4);
        auto* button = new CIndexBtn(id, texts[id]);
        button->setFixedWidth(kButtonWidth);
        connect(button, &CIndexBtn::clicked, this, &CSettingsDlg::onBtnClicked);
        buttonRow->addWidget(button);
    }
}

int CSettingsDlg::Exec()
{
    setModal(true);
    show();
    return exec();
}

void CSettingsDlg::onBtnClicked()
{
    auto* button = qobject_cast<CIndexBtn*>(sender());
    // A click that cannot be traced to a CIndexBtn counts as Cancel, so nothing is saved.
    const int result = button ? button->GetId() : static_cast<int>(Cancelled);
    if (result == Saved && checkBox) {
        const bool on = checkBox->checkState() == Qt::Checked;
        if (on)
            CUIPublic::Instance()->SetAutoRun(false, 0, 0);
        else
            CUIPublic::DeleteAutoRun();
        if (on != initiallyOn) {
            // The 64-bit handle goes as two halves, low first: 0x0000000500000007 is passed as 7,
            // then 5.
            const ULONGLONG handle = Tallyrun_BeginAction();
            Tallyrun_SetActionData(static_cast<UINT_PTR>(handle & 0xFFFFFFFFu), static_cast<UINT_PTR>(handle >> 32),
                                   reinterpret_cast<UINT_PTR>("Clean_ChangeSettings"), 0, on ? 1 : 0, 0);
        }
    }
    // This value is what exec, and so Exec, returns.
    done(result);
}

void CSettingsDlg::reject() { done(Cancelled); }

void CSettingsDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), Qt::white);
    if (edge) {
        // One sharp pixel along each side.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(kEdge);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen on an unantialiased rect reaches one pixel past its right and bottom;
        // shrinking by one keeps all four sides inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QDialog::paintEvent(event);
}

void CSettingsDlg::closeEvent(QCloseEvent* event)
{
    // done(Cancelled) makes the close box return Cancelled, the same as Cancel.
    event->accept();
    done(Cancelled);
}
