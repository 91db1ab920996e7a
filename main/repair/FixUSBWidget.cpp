/*
 * Runs the File Showing page: the user picks a non-system drive, and a press runs chkdsk on it
 * when the check-and-fix box is checked and attrib to clear hidden, read-only and system
 * attributes when the hidden show-hidden box is. slotBtnPressed asks before a check, copies the
 * drive and options into m_strRunDrive and the m_bRun flags, and hands FixTask to a CFixingDialog.
 * FixTask calls RunFix, which reads only that copy. chkdsk's lines reach the page's top through
 * sigCmdLineMsg, and its whole output is kept in a log in the temporary folder. After Start
 * returns, slotBtnClicked shows the result box, whose buttons open the drive or the log.
 */
#include "FixUSBWidget.h"

#include "FileFixInfo.h"
#include "FixingDialog.h"
#include "RepairPageParts.h"
#include "RunCmd.h"

#include "CleanupExports.h"
#include "FixPageId.h"
#include "FixPageTop.h"
#include "ProcessObjects.h"
#include "MessageBox.h"
#include "WaitButtonEx.h"

#include "common/MachineFile.h"
#include "common/SendInfo.h"
#include "common/WindowPlace.h"
#include "common/WriteLog.h"
#include "platform/Machine.h"
#include "platform/Windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Marks that no confirmation was shown, so the press goes ahead as if Execute were chosen and is
// reported as Click_Close.
constexpr int NO_QUESTION = 10086;
constexpr int ANSWER_CANCEL = 0;
constexpr int ANSWER_EXECUTE = 1;
// chkdsk must print more than 200 characters for its run to count; a shorter output fails even
// with a good exit code.
constexpr int CHKDSK_MIN_OUTPUT = 200;
// chkdsk's exit codes 0 (no problems) and 1 (problems fixed) mean the check did its work.
constexpr DWORD CHKDSK_LAST_GOOD_EXIT = 1;
// Times above 999 ms are reported in whole seconds, rounded down: 2500 ms gives "2", while 999 ms
// gives "999ms".
constexpr uint32_t WHOLE_SECONDS_FROM_MS = 999;

QString PageTitle() { return CFixUSBWidget::tr("File Showing"); }
QString PageDescription()
{
    return CFixUSBWidget::tr("Quickly recover files that cannot be shown on local disk, USB drive or SD card.");
}

bool ExitedWithAtMost(const RunCmdOutcome_& outcome, DWORD highestGoodCode)
{
    // All three must hold: a command that did not start or did not exit fails whatever its code;
    // with highestGoodCode 1, exit code 2 fails.
    return outcome.bStarted && outcome.bExited && outcome.dwExitCode <= highestGoodCode;
}

// Replaces the log with the output in one step, in the text's local encoding as a text stream
// writes it. The temporary folder is the user's: whatever stands at the log's name is replaced,
// never written through.
void WriteChkDskLog(const QString& output)
{
    const QString path = CFixUSBWidget::ChkDskLogPath();
    // ChkDskLogPath sets the last error when it gives no path, so the log line carries a code in
    // either case.
    if (path.isEmpty() || !machine_file::ReplaceWhole(path, output.toLocal8Bit()))
        WriteLogA("the chkdsk log is not written (error %u)", static_cast<unsigned>(GetLastError()));
}

} // namespace

CFixUSBWidget::CFixUSBWidget(QWidget* parent) : CFixPageBase(PAGE_FILE_SHOWING, parent, 12, false, false, true, true)
{

    m_button = new CWaitButtonEx(tr("Execute"), this);
    m_top = new CFixPageTop(PAGE_FILE_SHOWING, m_button.data(), this);
    m_top->SetTitle(PageTitle(), PageDescription());
    m_top->SetIcon(QStringLiteral("ico_fixing_big.png"));
    QVBoxLayout* inner = MakePageLayout(this, m_top, 24);

    inner->addWidget(MakeFormattedLabel(tr("Choose drive:"), QStringLiteral("#c6d6f0"), 14, this));
    inner->addSpacing(11);
    m_combo = MakeDriveCombo(this);
    inner->addWidget(m_combo);
    inner->addSpacing(190);
    m_showHidden = new QCheckBox(tr("Show hidden files."), this);
    // Checked and hidden, so the user cannot turn the attrib step off, and slotCheckBoxToggled
    // finds an option even with check-and-fix unchecked.
    m_showHidden->setChecked(true);
    m_showHidden->hide();
    inner->addWidget(m_showHidden);

    auto* fixRow = new QHBoxLayout();
    fixRow->setContentsMargins(0, 0, 0, 0);
    fixRow->setSpacing(0);
    m_checkFix = new QCheckBox(tr("Check and fix file system error"), this);
    fixRow->addWidget(m_checkFix);
    fixRow->addSpacing(11);
    // The icon whose tip tells that the check takes time.
    fixRow->addWidget(new CFileFixInfo(this), 0, Qt::AlignBottom);
    fixRow->addStretch();
    inner->addLayout(fixRow);
    inner->addSpacing(12);

    m_description = MakeFormattedLabel(tr("Check file system error and automatically fix file."),
                                       QStringLiteral("#6f788b"), 12, this);
    m_description->setEnabled(false);
    m_description->hide();
    inner->addWidget(m_description);
    m_progress = FinishPageLayout(inner, this);

    connect(m_showHidden, &QCheckBox::toggled, this, &CFixUSBWidget::slotCheckBoxToggled);
    connect(m_checkFix, &QCheckBox::toggled, this, &CFixUSBWidget::slotCheckBoxToggled);
    connect(m_button, &CWaitButtonEx::sigPressed, this, &CFixUSBWidget::slotBtnPressed);
    connect(this, &CFixUSBWidget::sigCmdLineMsg, this, &CFixUSBWidget::slotShowCmdLineMsg);
    // The drives are added from the event loop after construction, into the combo that is still
    // empty, since slotInitDriverInfo adds without clearing.
    QTimer::singleShot(1, this, &CFixUSBWidget::slotInitDriverInfo);
}

QString CFixUSBWidget::ChkDskLogPath()
{
    wchar_t folder[1024] = {};
    // GetTempPathW gives the length without its terminator, 0 on failure, or the size needed when
    // 1024 characters are too few; only a length below 1024 is a whole path.
    const DWORD length = GetTempPathW(1024, folder);
    if (length == 0 || length >= 1024) {
        // Both failures leave the same error for WriteChkDskLog's log line.
        SetLastError(ERROR_PATH_NOT_FOUND);
        return QString();
    }
    // The temporary path ends in a backslash, so the log's name is appended directly.
    return QString::fromWCharArray(folder, static_cast<int>(length)) + g_fileShowingTextName;
}

void CFixUSBWidget::UpdateCombox()
{
    if (!m_combo)
        return;
    // Cleared first, since slotInitDriverInfo only appends.
    m_combo->clear();
    WriteLogA("UpdateCombox");
    slotInitDriverInfo();
}

void CFixUSBWidget::slotInitDriverInfo()
{
    WriteLogA("slotInitDriverInfo");
    if (!m_combo)
        return;
    const QList<S_DRIVE_INFO> drives = CGetDriverInfo::GetInstance()->GetDriverList(false);
    WriteLogA("listDriveInfo size%d", drives.size());
    int added = 0;
    for (const S_DRIVE_INFO& drive : drives) {
        WriteLogA("%sis System :%d", drive.strDriver.toLocal8Bit().constData(), drive.bSystem ? 1 : 0);
        // System drives are never offered.
        if (drive.bSystem)
            continue;
        m_combo->addItem(DriveEntryText(drive));
        ++added;
    }
    // During a run the button is left as slotBtnPressed sets it; otherwise it is usable only when
    // at least one drive was added.
    if (!m_bBusy && m_button)
        m_button->setEnabled(added > 0);
}

void CFixUSBWidget::slotCheckBoxToggled(bool)
{
    if (!m_button)
        return;
    // No combo counts as having a drive; the button needs a drive and at least one option.
    const bool hasDrive = !m_combo || m_combo->count() > 0;
    const bool hasOption = (m_showHidden && m_showHidden->isChecked()) || (m_checkFix && m_checkFix->isChecked());
    m_button->setEnabled(hasDrive && hasOption);
}

void CFixUSBWidget::slotBtnPressed()
{
    // m_bBusy keeps a drive refresh during the run from changing the button.
    m_bBusy = true;
    int answer = NO_QUESTION;
    IExportWidget* cleanup = GetSysCleanExport();
    // The question is asked only for the disk check and only when the cleanup export is there;
    // otherwise answer stays NO_QUESTION and the run goes ahead.
    if (m_checkFix && m_checkFix->isChecked() && cleanup)
        answer = cleanup->ShowMessageBox(this, 1, tr("File Fixing"),
                                         tr("It will take some time to fix the file system, please be patient."),
                                         QString(), QStringList {tr("Cancel"), tr("Execute")});
    if (answer == NO_QUESTION || answer == ANSWER_EXECUTE) {
        // The choices are copied now so that the task works on what was chosen at the press,
        // whatever the widgets show later.
        m_strRunDrive = m_combo ? m_combo->currentText() : QString();
        m_bRunShowHidden = m_showHidden && m_showHidden->isChecked();
        m_bRunCheckFix = m_checkFix && m_checkFix->isChecked();
        // Reset so that a run that ends early reads as failed.
        m_bSucceeded = false;
        CFixingDialog dialog(this);
        dialog.MoveAbove(ScreenPoint(this, QPoint(0, 0)), width());
        dialog.Start(&CFixUSBWidget::FixTask, this);
        // slotBtnClicked reads m_bSucceeded right after Start returns, while the dialog still
        // exists in this scope.
        slotBtnClicked();
    }
    // Cancel and Execute are reported as such; a press that asked nothing reports Click_Close.
    const char* activity = answer == ANSWER_CANCEL ? "Click_Cancel" : answer == ANSWER_EXECUTE ? "Click_Execute" : "Click_Close";
    SendInfoEvent("FileFixingConfirm", activity, nullptr, nullptr);
    // A cancelled check unchecks its box, so the next press does not ask again unless the user
    // checks it.
    if (answer == ANSWER_CANCEL && m_checkFix)
        m_checkFix->setChecked(false);
    if (m_button)
        m_button->setEnabled(true);
    m_bBusy = false;
}

int CFixUSBWidget::FixTask(void* data)
{
    auto* page = static_cast<CFixUSBWidget*>(data);
    SendInfoEvent("FileFixing", "Click_Execute", nullptr, nullptr);
    const DWORD start = GetTickCount();
    bool foundDrive = false;
    // foundDrive tells whether the chosen entry still names a drive; if not, RunFix returns false
    // and no result event is sent.
    page->m_bSucceeded = page->RunFix(foundDrive);
    if (!foundDrive)
        return 0;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the tick count.
    const uint32_t elapsed = static_cast<uint32_t>(GetTickCount() - start);
    SendInfoEvent("FileFixing", "Result_Execute", page->ResultAttribute(page->m_bSucceeded, elapsed).c_str(), nullptr);
    return 0;
}

// Every step that runs must succeed: chkdsk when it ended by itself with a good code and said
// enough, attrib when it started, ended with 0 and printed no complaint.
bool CFixUSBWidget::RunFix(bool& foundDrive)
{
    S_DRIVE_INFO drive;
    foundDrive = FindDriveByText(m_strRunDrive, drive, true);
    if (!foundDrive)
        return false;
    // With neither step chosen the run counts as failed; each chosen step can only turn a success
    // into a failure.
    bool succeeded = m_bRunCheckFix || m_bRunShowHidden;
    if (m_bRunCheckFix) {
        RunCmdOutcome_ outcome;
        // /f fixes errors, /r also looks for bad sectors and recovers readable data, and /x
        // dismounts the volume first; the command goes to RunCmd in the local 8-bit encoding.
        const QByteArray command = QStringLiteral("chkdsk.exe %1 /f /r /x").arg(drive.strDriver).toLocal8Bit();
        const QString output = RunCmd(command.constData(), &CFixUSBWidget::OnChkDskLine, this, outcome);
        // The log is written whatever the outcome, so a failed check can be viewed too.
        WriteChkDskLog(output);
        succeeded = succeeded && output.size() > CHKDSK_MIN_OUTPUT && ExitedWithAtMost(outcome, CHKDSK_LAST_GOOD_EXIT);
    }
    if (m_bRunShowHidden) {
        RunCmdOutcome_ outcome;
        // Clears the hidden, read-only and system attributes of the files and, through /d, the
        // folders under the drive's root, in every subfolder through /s.
        const QByteArray command = QStringLiteral("attrib.exe -h -r -s /s /d %1\\*.*").arg(drive.strDriver).toLocal8Bit();
        const QString output = RunCmd(command.constData(), nullptr, nullptr, outcome);
        // attrib counts only when silent: any printed output makes the run fail.
        succeeded = succeeded && output.isEmpty() && ExitedWithAtMost(outcome, 0);
    }
    return succeeded;
}

void CFixUSBWidget::OnChkDskLine(void* context, const QVariant& line)
{
    // context is the page passed to RunCmd; each line is trimmed and reaches slotShowCmdLineMsg
    // through the signal.
    emit static_cast<CFixUSBWidget*>(context)->sigCmdLineMsg(line.toString().trimmed());
}

std::string CFixUSBWidget::ResultAttribute(bool succeeded, uint32_t elapsedMs) const
{
    // The JSON is built by hand: a success of 2500 ms with both boxes present and both steps on
    // gives {"Executeresult": "Success","ExecuteTime":"2","ShowHiddenfiles": "On","CheckandFix":
    // "On"}.
    std::string attribute = succeeded ? "{\"Executeresult\": \"Success\"," : "{\"Executeresult\": \"Fail\",";
    attribute += "\"ExecuteTime\":\"";
    if (elapsedMs > WHOLE_SECONDS_FROM_MS)
        attribute += std::to_string(elapsedMs / 1000) + "\",";
    else
        attribute += std::to_string(elapsedMs) + "ms\",";
    // Each option is named only when its box exists, and then reports the run's copy rather than
    // the box.
    if (m_showHidden)
        attribute += m_bRunShowHidden ? "\"ShowHiddenfiles\": \"On\"," : "\"ShowHiddenfiles\": \"Off\",";
    if (m_checkFix)
        attribute += m_bRunCheckFix ? "\"CheckandFix\": \"On\"" : "\"CheckandFix\": \"Off\"";
    return attribute + "}";
}

void CFixUSBWidget::slotBtnClicked()
{
    if (m_progress)
        m_progress->hide();
    if (m_top)
        m_top->SetTitle(PageTitle(), PageDescription());
    if (m_button && !m_button->isEnabled())
        m_button->setEnabled(true);

    ResultBoxText_ texts;
    // A failure has the alert's look; its button still opens the drive, as its text asks.
    texts.type = m_bSucceeded ? MSGBOX_RESULT_VIEW : MSGBOX_ALERT;
    if (!m_bSucceeded)
        texts.button = tr("View");
    texts.caption = PageTitle();
    texts.eventWindow = "FixingCompleted";
    texts.title = m_bSucceeded ? tr("Operation Completed") : tr("Operation Failed");
    texts.content = m_bSucceeded ? tr("Please click the button below to view.")
                                : tr("Some files or the file system could not be fixed. Please click the button below to view.");
    // The log button follows the box's current state, not the run's copy.
    texts.showFixLog = m_checkFix && m_checkFix->isChecked();
    m_resultBox = MakeResultBox(this, texts);
    // The main button opens the drive; the second one opens the chkdsk log.
    connect(m_resultBox, &CMessageBox::sigClicked, this, &CFixUSBWidget::slotView);
    connect(m_resultBox, &CMessageBox::sigView1Clicked, this, &CFixUSBWidget::slotViewChkDskLog);
    RunModalDialog(m_resultBox);
}

void CFixUSBWidget::slotView()
{
    SendInfoEvent("FixingCompleted", "Click_View", nullptr, nullptr);
    // Opens the entry the combo shows now, not the copy the run used.
    if (m_combo)
        OpenDriveOfEntry(m_combo->currentText());
}

// The viewer is another program, started as Windows opens a document: with the rights of the
// machine's user, whose folder the log lies in, even from an elevated run.
void CFixUSBWidget::slotViewChkDskLog()
{
    const std::wstring log = ChkDskLogPath().toStdWString();
    // ShellExecuteW reports success with a value above 32; anything up to 32 is an error.
    if (reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", log.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) <= 32)
        WriteLogA("the chkdsk log is not shown: it cannot be opened");
}

void CFixUSBWidget::slotShowCmdLineMsg(const QString& text)
{
    // Shows the latest chkdsk line in place of the page's description.
    if (m_top)
        m_top->SetTitle(PageTitle(), text);
}
