/*
 * A fixed 32-pixel horizontal header painted by hand: each section is a dark band with its title
 * elided to fit and indented like the list's cells, a sort arrow once a sortable header has been
 * clicked, and a divider on its right except after the last column.
 */
#include "ListHeader.h"

#include "kit/ItemDelegate.h"
#include "kit/ResPicture.h"

#include <QPainter>

CListHeader::CListHeader() : QHeaderView(Qt::Horizontal)
{
    setStretchLastSection(true);
    connect(this, &QHeaderView::sectionClicked, this, &CListHeader::onSectionClicked);
    setFixedHeight(32);
}

void CListHeader::SetSortable(bool sortable) { sortable_ = sortable; }

void CListHeader::onSectionClicked(int)
{
    // Once shown, the arrows stay: nothing in this class sets arrowsShown_ back to false.
    if (sortable_)
        arrowsShown_ = true;
}

void CListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString()
                                 : QString();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor("#2c3342"));
    painter->drawRect(rect);

    // The same indent CItemDelegate gives the column's cells, so the titles line up with them.
    const QRect textRect = rect.adjusted(CItemDelegate::TextIndent(logicalIndex), 0, 0, 0);
    painter->setPen(QColor("#c6d6f0"));
    QFont font = this->font();
    font.setPixelSize(12);
    painter->setFont(font);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);

    if (arrowsShown_ && logicalIndex == sortIndicatorSection()) {
        const QString name = sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral("arrowD.png")
                                                                         : QStringLiteral("arrowU.png");
        const QPixmap arrow = ResPicture(name);
        // Drawn from the middle of the text area, one arrow height below its top.
        painter->drawPixmap(textRect.x() + textRect.width() / 2, textRect.y() + arrow.height(), arrow);
    }

    if (!model() || logicalIndex != model()->columnCount() - 1) {
        painter->setPen(QColor("#20242f"));
        painter->drawLine(rect.topRight() + QPoint(0, 8), rect.bottomRight() - QPoint(0, 8));
    }
    painter->restore();
}
