/*
 * Paints tree or list rows: each cell gets a dark fill, a font sized by KitFont and one line of
 * text shortened in the middle to fit. Column 0 is light and may be underlined on hover; column 1
 * is dimmer.
 */
#include "ItemDelegate.h"

#include "KitFont.h"

#include <QPainter>

namespace {

// The room a text leaves before the next column, so that a shortened text never runs into it.
constexpr int kTextGap = 12;

} // namespace

CItemDelegate::CItemDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

// Column 0 starts 20 pixels in, every other column 5.
int CItemDelegate::TextIndent(int column) { return column == 0 ? 20 : 5; }

void CItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    QFont font = KitFont(painter->font(), 14);
    QPen pen;

    // The first column also covers the row's indent.
    QRect cell = option.rect;
    // Widening column 0 to the left edge fills the tree's indent and branch area too.
    if (index.column() == 0)
        cell.setLeft(0);
    painter->fillRect(cell, QColor("#272d3b"));

    if (index.column() == 0) {
        // With no model the cell stays filled but gets no text.
        if (!index.model()) {
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver)
            font.setUnderline(index.data(Qt::FontRole).toBool());
        pen.setColor(QColor("#c6d6f0"));
    } else if (index.column() == 1) {
        pen.setColor(QColor("#8f9ab3"));
    }
    painter->setFont(font);
    painter->setPen(pen);
    // Example: a 200-pixel cell in column 1 gives a text rect from x + 5 to right - 12, 183 pixels
    // wide.
    const QRect textRect = option.rect.adjusted(TextIndent(index.column()), 0, -kTextGap, 0);
    const QString text = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                           textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize CItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The height is fixed; the width comes from the base delegate.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 32);
}
