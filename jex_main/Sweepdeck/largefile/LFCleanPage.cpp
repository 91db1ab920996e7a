/*
 * Shows the result list of a large-file scan and deletes the files the user checks. OnEnter takes
 * the list model from the scan page it was reached from and hands it to the list view. It connects
 * the model's check signal once per model, and OnCheckChanged then keeps a running count and size
 * of the checked files, which drive the header text and the Delete button. DeleteSelected asks for
 * confirmation, hides the rows the model marks, runs the model's EmptyGarbage through
 * AsyncExecMember, then has the model finish the delete and reports the totals in the header and
 * an event. Every header change goes through SetHeader, which rebuilds the whole title record.
 */
#include "LFCleanPage.h"

#include "LFDiskSelScanPage.h"
#include "LFListData.h"
#include "LFListView.h"

#include "common/InfoAttribute.h"
#include "common/SendInfo.h"
#include "common/SystemMessage.h"
#include "common/TallyrunBinding.h"
#include "common/WriteLog.h"
#include "junk/AsyncExecMember.h"
#include "HtmlText.h"
#include "kit/FuncBtn.h"
#include "kit/KitFont.h"
#include "kit/MsgBox.h"
#include "kit/NavigateBtn.h"
#include "kit/ResPath.h"
#include "kit/ResPicture.h"
#include "services/UIPublic.h"

#include <QHBoxLayout>

#include <algorithm>

namespace {

// Id of the page's only function button; OnFuncBtn and every EnableFuncBtn call match on it.
constexpr int kDeleteBtn = 0;
const char kTextColour[] = "#c6d6f0";
const char kFigureColour[] = "#ff922d";

// Wraps a count or a size in the orange figure style used inside the header's sentences.
QString Figure(const QString& text) { return HtmlText(text, kFigureColour, 16, 400); }

// What the user reads when a scan could not run.
QString ScanFailureReason(OpResult result)
{
    // Only the masked low bits are compared, so a not-initialised result is recognised whatever
    // its high part holds.
    if ((result & 0x3FFF) == RESULT_NOT_INITIALISED)
        return CLFCleanPage::tr("The large file scanner is not available.");
    // Tries the system's text for the error in the result's high part; with no error or an empty
    // text the raw result is shown in hex, e.g. a result of 0x1F3 reads "Error 0x1f3."
    const DWORD error = ResultHigh(result);
    if (error != 0) {
        const std::wstring text = SystemMessage(error);
        if (!text.empty())
            return QString::fromStdWString(text);
    }
    return CLFCleanPage::tr("Error 0x%1.").arg(static_cast<qulonglong>(result), 0, 16);
}

// A failure wins over cancellation; cancellation and completion each say whether any file was
// found.
QString EnterMessage(const CLFListData& model)
{
    const OpResult result = model.GetScanResult();
    if (IsFailure(result))
        return CLFCleanPage::tr("Scanning failed. %1").arg(ScanFailureReason(result).toHtmlEscaped());
    const bool found = model.GetCount() > 0;
    if (model.IsCancelled())
        return found ? CLFCleanPage::tr("Scanning cancelled.") : CLFCleanPage::tr("Scanning cancelled. No large files found.");
    return found ? CLFCleanPage::tr("Please only choose the file you want to permanently delete.")
                 : CLFCleanPage::tr("Scanning completed. No large files found.");
}

} // namespace

CLFCleanPage::CLFCleanPage()
    : CPage(PAGEID_LARGE_FILE_RESULT, nullptr), listView(new CLFListView), content(new QWidget(this))
{
    setFont(KitFont(font(), 12));
    // On the content alone, as the partition page has it: on the whole page the panel's ground
    // would show behind the header's texts. Given while the content, made in the page, is empty:
    // Qt styles a widget's whole tree again whenever the widget gets a sheet or a new parent.
    content->setStyleSheet(QStringLiteral("border-top-left-radius:0px;border-top-right-radius:0px;"
                                          "border-bottom-right-radius:12px;border-bottom-left-radius:12px;"
                                          "background:#20242f;"));
    InitPage();
}

QWidget* CLFCleanPage::CreateContent()
{
    auto* layout = new QHBoxLayout(content);
    layout->addWidget(listView);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 0, 6, 6);
    return content;
}

QVector<CFuncBtn*> CLFCleanPage::CreateFuncBtns(Qt::Alignment*) { return {new CFuncBtn(kDeleteBtn, tr("Delete"))}; }

QVector<CNavigateBtn*> CLFCleanPage::CreateNavBtns()
{
    auto* back = new CNavigateBtn(NAVBTN_BACK, ResStatesIcon(QStringLiteral("ico_back")), tr("Back"));
    connect(back, &CNavigateBtn::clicked, this, &CLFCleanPage::BackBtnSlot);
    return {back};
}

int CLFCleanPage::GetBackPageId() { return PAGEID_LARGE_FILE_SCAN; }

void CLFCleanPage::CancelAll()
{
    if (listData)
        listData->Cancel();
}

// The Delete button is turned off on every entry, but only arrival from the scan page loads a
// list; from any other page the previous list stays.
void CLFCleanPage::OnEnter(QWidget* previousPage)
{
    EnableFuncBtn(kDeleteBtn, false);
    auto* scanPage = qobject_cast<CLFDiskSelScanPage*>(previousPage);
    if (!scanPage)
        return;
    // Reset before a model is shown, because OnCheckChanged only applies deltas to these counters.
    selectedCount = 0;
    selectedSize = 0;
    CLFListData* model = scanPage->GetListData();
    listView->SetListData(model);
    // Connected only when the model changes, so entering again with the same model does not
    // deliver each check change twice.
    if (model != listData) {
        connect(model, &CLFListData::CheckChanged, this, &CLFCleanPage::OnCheckChanged);
        listData = model;
    }
    WriteLog(L"lagre file count %ld", static_cast<long>(model->GetCount()));
    SetHeader(EnterMessage(*model));
    emit CurWindowName(QStringLiteral("ScanCompleted"));
}

// A new record is built each time, so the icon and page heading are set again with every message.
void CLFCleanPage::SetHeader(const QString& message)
{
    PageTitleInfo info;
    info.iconPath = GetResPath(QStringLiteral("ico_largefile_big.png"), QStringLiteral("res"));
    info.description = HtmlText(tr("Large File Cleanup"), kTextColour, 20, 700);
    info.title = HtmlText(message, kTextColour, 16, 400);
    SetTitleInfo(info);
}

// Applies the deltas of one check change; e.g. 3 files of 30 MB checked, then a 10 MB file
// unchecked (0, 0, 1, 10 MB) leaves 2 files and 20 MB, shown in the plural form.
void CLFCleanPage::OnCheckChanged(int nfileInc, qint64 nSizeInc, int nfileDec, qint64 nSizeDec)
{
    selectedSize += nSizeInc;
    selectedSize -= nSizeDec;
    selectedCount += nfileInc;
    selectedCount -= nfileDec;
    const QString count = Figure(QString::number(selectedCount));
    // A running size below zero is shown as zero.
    const QString size = Figure(CUIPublic::FormatSize(static_cast<quint64>(std::max<qint64>(selectedSize, 0))));
    const QString message = selectedCount > 1 ? tr("%1 files (%2) have been selected.").arg(count, size)
                                              : tr("%1 file (%2) has been selected.").arg(count, size);
    // The Delete button only turns on while at least one file is checked.
    EnableFuncBtn(kDeleteBtn, selectedCount > 0);
    SetHeader(message);
}

int CLFCleanPage::OnFuncBtn(int id)
{
    if (id == kDeleteBtn) {
        SendInfoEvent("ScanCompleted", "Click_Delete", "", "");
        DeleteSelected();
    }
    // The result is 0 whichever button was pressed.
    return 0;
}

void CLFCleanPage::BackBtnSlot() { SendInfoEvent("ScanCompleted", "Click_Back", "", ""); }

// Fixed order: confirm, hide the rows BeginDelete returns, empty through the model, then
// FinishDelete fills the three totals.
void CLFCleanPage::DeleteSelected()
{
    if (!listData)
        return;
    const int answer = CMsgBox::ShowMsg(this, CMsgBox::IconAlert, tr("Large File Cleanup"),
                                        tr("The selected file will be permanently deleted."),
                                        tr("Are you sure you want to delete files?"), {tr("Yes"), tr("No")});
    // Answer 0 is Yes and 1 is No; any other value is reported as closing the box.
    SendInfoEvent("DeleteWindow", answer == 0 ? "Click_OK" : answer == 1 ? "Click_Cancel" : "Click_Close", "", "");
    if (answer != 0)
        return;
    Tallyrun_SetInfoDataEx(L"Clean_Large_File_Delete", 0, 1, 0, false, L"Task_CleanOperation", 1);

    EnableFuncBtn(kDeleteBtn, false);
    // Back stays hidden until the outcome is in the header.
    ShowNavBtn(NAVBTN_BACK, false);
    listView->setEnabled(false);
    const QSet<int> rows = listData->BeginDelete();
    for (const int row : rows)
        listView->setRowHidden(row, QModelIndex(), true);
    listView->setEnabled(true);

    emit WorkStart(true);
    AsyncExecMember(listData, listData, &CLFListData::EmptyGarbage);
    emit WorkStart(false);

    int deleted = 0;
    int failed = 0;
    qint64 deletedSize = 0;
    listView->setEnabled(false);
    // FinishDelete writes the totals through its reference arguments; the view is reset afterwards
    // so it rebuilds from the model.
    listData->FinishDelete(deleted, failed, deletedSize);
    listView->setEnabled(true);
    listView->reset();
    // Cleared so the next check change counts from zero.
    selectedCount = 0;
    selectedSize = 0;

    const QString sizeText = CUIPublic::FormatSize(static_cast<quint64>(deletedSize));
    const QString count = Figure(QString::number(deleted));
    // Each plural follows its own count; e.g. 1 deleted and 2 failed reads "1 file ... 2 files
    // failed".
    const QString word = deleted > 1 ? tr("files") : tr("file");
    const QString message =
        failed > 0 ? tr("%1 %2 (%3) has been deleted successfully. %4 %5 failed")
                         .arg(count, word, Figure(sizeText), Figure(QString::number(failed)), failed > 1 ? tr("files") : tr("file"))
                   : tr("%1 %2 (%3) has been deleted successfully.").arg(count, word, Figure(sizeText));
    SetHeader(message);
    ShowNavBtn(NAVBTN_BACK, true);

    // The size text goes into the event in the local 8-bit encoding, passed with its length
    // through string_view.
    const QByteArray size = sizeText.toLocal8Bit();
    SendInfoEvent("DeleteCompleted", "Info_DeleteCompleted",
                  MakeInfoAttribute({{"DeleteSize", std::string_view(size.constData(), size.size())}}).c_str(), "");
    // The second box appears only when at least one file failed.
    if (failed == 0)
        return;
    const int close = CMsgBox::ShowMsg(this, CMsgBox::IconAlert, tr("Large File Cleanup"),
                                       tr("Some files could not be deleted. "),
                                       tr("Please check if the files are being used by another proecess."), {tr("OK")});
    SendInfoEvent("NotDeleteWindow", close == 0 ? "Click_OK" : "Click_Close", "", "");
}
