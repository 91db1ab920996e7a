/*
 * Keeps the title bar's message list in step with the service and the message store. Construction
 * asks for page 1 on a worker thread; each finished thread comes back through slotGetBufferLen,
 * which takes the page into fetched_ and either asks for the next page or merges fetched_ into the
 * store. slotUpdateMsgInfo then reloads messages_ from the store and sets the badge. Read and
 * closed marks coming from the pop-up change messages_ and are saved over the store straight away.
 */
#include "MsgCenter.h"

#include "BgRunThread.h"
#include "DrawPushButton.h"
#include "MsgPopWindow.h"

#include "Paneforge/Util.h"
#include "common/SendInfo.h"
#include "common/WindowPlace.h"
#include "common/WriteLog.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPopupWidth = 360;
constexpr int kPopupHeight = 390;
// The pop-up hangs below the title bar, this far in from the window's right edge.
constexpr int kPopupRightInset = 13;

} // namespace

CMsgCenter::CMsgCenter(QWidget* titleBar) : QObject(titleBar), titleBar_(titleBar)
{
    RequestRefresh(1, 1);
}

CMsgCenter::~CMsgCenter()
{
    // Disconnecting first keeps finished() from reaching slotGetBufferLen while the object is
    // being torn down, so each thread and its request are freed only here.
    for (CBgRunThread* thread : threads_) {
        disconnect(thread, nullptr, this, nullptr);
        thread->requestInterruption();
        thread->wait();
        delete static_cast<S_MSG_REQUEST*>(thread->GetData());
        delete thread;
    }
}

void CMsgCenter::SetButton(CDrawPushButton* button)
{
    button_ = button;
    if (!button)
        return;
    // A button set after a refresh has already loaded messages shows their count straight away.
    SetBadge(UnreadCount());
    connect(button, &QPushButton::clicked, this, &CMsgCenter::slotMessage);
}

int CMsgCenter::UnreadCount() const
{
    return static_cast<int>(std::count_if(messages_.begin(), messages_.end(), [](const CMsgItemInfo& item) {
        return !item.IsRead() && !item.IsClosed();
    }));
}

void CMsgCenter::SetBadge(int count)
{
    badge_ = count;
    if (button_)
        button_->SetCount(count);
}

void CMsgCenter::RequestRefresh(int flag, int count)
{
    if (flag == 0)
        return;
    S_NETWORK_CFG network;
    Util::getDravielsNetworkCfgInfo(network);
    auto request = std::make_unique<S_MSG_REQUEST>();
    request->strVersion = network.strVersion.toStdString();
    request->iPage = page_;
    request->iCount = count;
    // The thread holds the raw request until slotGetBufferLen or the destructor takes it back and
    // deletes it.
    auto* thread = new CBgRunThread(&CUserHelper::GetMessageData, request.release());
    threads_.append(thread);
    connect(thread, &QThread::finished, this, &CMsgCenter::slotGetBufferLen);
    thread->start(QThread::InheritPriority);
}

void CMsgCenter::slotGetBufferLen()
{
    auto* thread = qobject_cast<CBgRunThread*>(sender());
    // removeOne also rejects a thread that has already been handled or freed by the destructor.
    if (!thread || !threads_.removeOne(thread))
        return;
    // finished() comes just before the thread's end, which is a moment away.
    thread->wait();
    const std::unique_ptr<S_MSG_REQUEST> request(static_cast<S_MSG_REQUEST*>(thread->GetData()));
    delete thread;
    // An empty page ends the refresh here, and the badge is reloaded from the store on the next
    // event-loop turn.
    if (request->lstMsg.empty()) {
        QTimer::singleShot(0, this, &CMsgCenter::slotUpdateMsgInfo);
        return;
    }
    const bool taken = TakePage(*request);
    ++page_;
    // The announced last page has been taken. With iPageCount 3, page 3 raises page_ to 4, and the
    // merged messages are stored.
    if (page_ > request->iPageCount) {
        slotThreadFinished();
        return;
    }
    // After page 100, page_ is 101, so the loop stops even when the service announces more pages.
    if (!taken || page_ > MAX_PAGES) {
        WriteLogA("the message refresh ends after page %d of the %d the service announces", page_ - 1,
                  static_cast<int>(request->iPageCount));
        slotThreadFinished();
        return;
    }
    // The flag is non-zero here because the page held at least one message.
    RequestRefresh(static_cast<int>(request->lstMsg.size()), 1);
}

bool CMsgCenter::TakePage(const S_MSG_REQUEST& request)
{
    bool fresh = false;
    for (const S_MSG_DATA& data : request.lstMsg) {
        if (seen_.contains(data.iId))
            continue;
        // An id is marked seen even when it cannot be converted, so the page still counts as
        // fresh.
        seen_.insert(data.iId);
        fresh = true;
        CMsgItemInfo item;
        if (!CMsgItemInfo::FromMsgData(data, item))
            continue;
        fetchedBytes_ += CMsgStore::StoredBytes(item);
        // The item that would overflow is not appended, so fetched_ keeps only what fits.
        if (fetchedBytes_ > CMsgStore::MAX_BYTES)
            return false;
        fetched_.append(item);
    }
    return fresh;
}

void CMsgCenter::slotThreadFinished()
{
    Store(fetched_, true);
    QTimer::singleShot(0, this, &CMsgCenter::slotUpdateMsgInfo);
}

void CMsgCenter::Store(const QList<CMsgItemInfo>& messages, bool merge)
{
    if (!merge) {
        store_.Save(messages);
        return;
    }
    // Merge gets the stored copies, so read and closed marks survive the refresh.
    store_.Load(messages_);
    store_.Save(CMsgStore::Merge(messages, messages_));
}

void CMsgCenter::slotUpdateMsgInfo()
{
    // Without a button nothing is loaded, and messages_ stays as it was.
    if (!button_)
        return;
    store_.Load(messages_);
    SetBadge(UnreadCount());
}

void CMsgCenter::slotMessage()
{
    if (!popup_) {
        popup_ = new CMsgPopWindow(tr("Message"), titleBar_);
        popup_->setFixedSize(kPopupWidth, kPopupHeight);
        connect(popup_, &CMsgPopWindow::sigMsgRead, this, &CMsgCenter::slotMsgRead);
        connect(popup_, &CMsgPopWindow::sigCloseMsgItem, this, &CMsgCenter::slotCloseMsgItem);
    }
    QList<CMsgItemInfo> shown;
    std::copy_if(messages_.begin(), messages_.end(), std::back_inserter(shown),
                 [](const CMsgItemInfo& item) { return !item.IsClosed(); });
    popup_->SetMsgList(shown);
    popup_->ShowAt(PopupPosition());
    SendInfoEvent("Home", "Click_Message", nullptr, nullptr);
}

QPoint CMsgCenter::PopupPosition() const
{
    if (!titleBar_ || !titleBar_->parentWidget())
        return QPoint(0, 0);
    const QWidget* window = titleBar_->window();
    const QPoint corner = ScreenPoint(window, QPoint(0, 0));
    // With the window at (100, 50), a width of 1000 and a 40-high title bar, the pop-up lands at
    // (727, 91).
    return QPoint(corner.x() + window->width() - kPopupWidth - kPopupRightInset, corner.y() + titleBar_->height() + 1);
}

bool CMsgCenter::slotMsgRead(qint64 i64Id)
{
    if (!button_)
        return false;
    bool changed = false;
    for (CMsgItemInfo& item : messages_) {
        if ((i64Id == -1 || item.GetId() == i64Id) && !item.IsRead()) {
            item.SetRead(true);
            changed = true;
        }
    }
    // The id -1 marks all messages, and the store is written even when none was unread.
    if (i64Id == -1)
        changed = true;
    SetBadge(UnreadCount());
    if (changed)
        Store(messages_, false);
    return changed;
}

void CMsgCenter::slotCloseMsgItem(qint64 i64Id)
{
    const auto item = std::find_if(messages_.begin(), messages_.end(),
                                   [i64Id](const CMsgItemInfo& message) { return message.GetId() == i64Id; });
    if (item != messages_.end())
        item->SetClosed(true);
    // When slotMsgRead saved nothing (the message was already read, or there is no button), the
    // closed mark is saved here.
    if (!slotMsgRead(i64Id))
        Store(messages_, false);
}
