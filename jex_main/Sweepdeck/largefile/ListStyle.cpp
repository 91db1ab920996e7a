/*
 * A proxy style that paints the rows of the cleanup lists: a flat row panel with a bottom line,
 * check-box pixmaps from resources, an optional icon and an elided text. drawControl sends each
 * item-view item to DrawItemViewItem. That method paints the panel through drawPrimitive, then the
 * check box, icon and text, and reads per-index roles for indent, elide mode and hover underline.
 * The RowChoice given at construction decides whether Qt's selection state shows as a tint and a
 * light text. ApplyCleanupListLook puts this style, a custom header and the dark palette on a tree
 * view.
 */
#include "ListStyle.h"

#include "ListHeaderView.h"
#include "ListRoles.h"

#include "kit/KitFont.h"
#include "kit/ResPicture.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace {

// One cyan hue at rising alpha gives the hover fill, the hover line and the selection fill.
const QColor kHoverFill(27, 225, 208, 15);
const QColor kHoverLine(27, 225, 208, 25);
// The hover tint made strong enough to tell the chosen row from the others at a glance.
const QColor kSelectedFill(27, 225, 208, 64);
// Every text of the chosen row: the light text colour reads on its tint, a dim one would not.
const QColor kSelectedText("#c6d6f0");
const QColor kRowFill("#20242f");
const QColor kRowLine("#272d3b");
constexpr int kCellTextSize = 14;

} // namespace

// The three pixmaps are loaded once here and picked by check state when painting.
CListStyle::CListStyle(RowChoice choice)
    : uncheckedPixmap(ResPicture(QStringLiteral("checkbox.png"))),
      checkedPixmap(ResPicture(QStringLiteral("checkbox_sel.png"))),
      partialPixmap(ResPicture(QStringLiteral("checkbox_halfsel.png"))),
      choice(choice)
{
}

// Left empty, so the proxied style's palette changes are never applied.
void CListStyle::polish(QPalette&) {}

void CListStyle::polish(QWidget* widget) { QProxyStyle::polish(widget); }

void CListStyle::unpolish(QWidget* widget) { QProxyStyle::unpolish(widget); }

// The base style is never called here, so this covers every primitive asked of the style, not only
// those of item views.
void CListStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget*) const
{
    // Focus frames are not drawn, nor the selection where a row's check box shows what is chosen.
    if (element == PE_PanelItemViewItem)
        DrawRowPanel(option, painter);
}

void CListStyle::DrawRowPanel(const QStyleOption* option, QPainter* painter) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    // Options older than version 4 leave the row unpainted.
    if (!item || item->version < 4)
        return;
    const QRect& rect = item->rect;
    painter->save();
    painter->setPen(Qt::NoPen);
    const bool hovered = item->state & State_MouseOver;
    // Selection tints the row only in BySelection mode; otherwise a selected row looks like any
    // other, while hover still tints it.
    const bool selected = choice == RowChoice::BySelection && (item->state & State_Selected);
    painter->setBrush(selected ? kSelectedFill : hovered ? kHoverFill : kRowFill);
    painter->drawRect(rect);
    // Hovered or selected rows get a 2-pixel line in the hover colour, the others a 1-pixel
    // divider.
    painter->setPen(hovered || selected ? QPen(kHoverLine, 2) : QPen(kRowLine, 1));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void CListStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    // Falls back to the proxied style only when the option is not a view item.
    if (element == CE_ItemViewItem && DrawItemViewItem(option, painter, widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

bool CListStyle::DrawItemViewItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (!item)
        return false;
    QStyleOptionViewItem opt(*item);
    opt.state &= ~State_HasFocus;
    drawPrimitive(PE_PanelItemViewItem, &opt, painter, widget);
    QPalette palette = opt.palette;
    // The text colour is changed on a copy of the palette, so the option's own palette stays
    // untouched.
    if (choice == RowChoice::BySelection && (opt.state & State_Selected))
        palette.setColor(QPalette::Text, kSelectedText);
    const QModelIndex& index = opt.index;
    if (index.isValid()) {
        // The indent shifts only the check box, icon and text; the panel was painted before this,
        // so it still spans the whole row.
        const QVariant indent = index.data(IndentRole);
        if (indent.isValid())
            opt.rect.setLeft(opt.rect.left() + indent.toInt());
    }

    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        painter->save();
        const QRect box = proxy()->subElementRect(SE_ItemViewItemCheckIndicator, &opt, widget);
        const QPixmap& pixmap = opt.checkState == Qt::Checked            ? checkedPixmap
                                : opt.checkState == Qt::PartiallyChecked ? partialPixmap
                                                                         : uncheckedPixmap;
        // Centres the pixmap in the indicator box, rounding up: a 20-pixel box and a 15-pixel
        // pixmap give an offset of (20 - 15 + 1) / 2 = 3.
        painter->drawPixmap(box.left() + (box.width() - pixmap.width() + 1) / 2,
                            box.top() + (box.height() - pixmap.height() + 1) / 2, pixmap);
        painter->restore();
    }

    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        painter->save();
        const QRect iconRect = proxy()->subElementRect(SE_ItemViewItemDecoration, &opt, widget);
        opt.icon.paint(painter, iconRect, opt.decorationAlignment, QIcon::Normal, QIcon::Off);
        painter->restore();
    }

    if (opt.features & QStyleOptionViewItem::HasDisplay) {
        painter->save();
        QRect textRect = proxy()->subElementRect(SE_ItemViewItemText, &opt, widget);
        // Leaves 2 pixels of padding on each side of the text.
        textRect.adjust(2, 0, -2, 0);
        Qt::TextElideMode elide = opt.textElideMode;
        const QVariant elideData = index.data(ElideRole);
        if (elideData.isValid())
            elide = static_cast<Qt::TextElideMode>(elideData.toInt());
        QFont font = painter->font();
        const QVariant underline = index.data(HoverUnderlineRole);
        // The underline needs both the hover state and a HoverUnderlineRole that is true.
        if ((opt.state & State_MouseOver) && underline.isValid() && underline.toBool())
            font.setUnderline(true);
        // A pixel size, so cell text is 14 pixels whatever the size of the view's font.
        font.setPixelSize(kCellTextSize);
        painter->setFont(font);
        // Measured with the font it is drawn in, so that an elided text ends inside its cell.
        const QString text = QFontMetrics(font).elidedText(opt.text, elide, textRect.width());
        drawItemText(painter, textRect, QStyle::visualAlignment(opt.direction, opt.displayAlignment), palette,
                     opt.state & State_Enabled, text, QPalette::Text);
        painter->restore();
    }
    // True even when none of the three features is set, so the base style never draws such an
    // item.
    return true;
}

void CListStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int CListStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void ApplyCleanupListLook(QTreeView* view, RowChoice choice)
{
    // Only one whole row can be selected at a time, which is the row BySelection tints.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFrameStyle(0);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(false);
    view->setHeader(new CListHeaderView);
    auto* listStyle = new CListStyle(choice);
    // Parented to the view so that it is deleted with it, as setStyle does not take ownership of a
    // style.
    listStyle->setParent(view);
    view->setStyle(listStyle);
    view->setFont(KitFont(view->font(), 12));
    // Base and Window carry the row colour, so the area below the last row matches the rows.
    QPalette dark = view->palette();
    dark.setColor(QPalette::Base, kRowFill);
    dark.setColor(QPalette::Window, kRowFill);
    view->setPalette(dark);
}
