/*
 * Wrapping row layout: items are packed left to right into rows at their least widths. Each row's
 * spare width then brings them towards their preferred widths and goes to the stretching items,
 * and rows stack downwards. One routine, layOut, both measures (for heightForWidth and
 * setGeometry's fit test) and places the items. m_items and m_stretch are parallel lists that
 * every add and take keeps at the same length.
 */
#include "ui/shell/FlowLayout.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

FlowLayout::~FlowLayout()
{
    // The layout owns its items: each is taken out and deleted, widget items included, while the
    // widgets themselves stay with their parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addWidget(QWidget *widget, int stretch)
{
    // addChildWidget makes WIDGET a child of the layout's widget; the QWidgetItem wrapping it
    // belongs to the layout.
    addChildWidget(widget);
    m_items << new QWidgetItem(widget);
    m_stretch << stretch;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items << item;
    m_stretch << 0;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    m_stretch.removeAt(index);
    return m_items.takeAt(index);
}

int FlowLayout::spacing() const
{
    // A negative spacing takes the style's horizontal layout spacing of the owner widget, or 6
    // pixels when the layout has no parent widget yet.
    if (m_spacing >= 0)
        return m_spacing;
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int FlowLayout::heightForWidth(int width) const
{
    return layOut(QRect(0, 0, width, 0), false);
}

int FlowLayout::minimumHeightForWidth(int width) const
{
    return layOut(QRect(0, 0, width, 0), false, true);
}

QSize FlowLayout::minimumSize() const
{
    // as narrow as the widest item: every item on a row of its own
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // all in one row
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    const QMargins margins = contentsMargins();
    width += std::max(0, shown - 1) * spacing() + margins.left() + margins.right();
    return QSize(width, height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // rows at their preferred heights while they fit, else at their least
    layOut(rect, true, layOut(rect, false) > rect.height());
}

int FlowLayout::layOut(const QRect &rect, bool apply, bool least) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    const auto leastWidth = [](const QLayoutItem *item) { return item->minimumSize().width(); };
    const auto wantedWidth = [](const QLayoutItem *item) {
        return std::max(item->sizeHint().width(), item->minimumSize().width());
    };
    int y = area.y();
    qsizetype next = 0;
    while (next < m_items.size()) {
        // as many items as fit at their least widths share a row
        QList<qsizetype> row;
        int used = 0;
        int stretch = 0;
        int wantedMore = 0;
        for (qsizetype i = next; i < m_items.size(); ++i) {
            const QLayoutItem *item = m_items.at(i);
            next = i + 1;
            if (item->isEmpty())
                continue;
            const int width = leastWidth(item);
            // The first item always starts a row, even when wider than the area; a later item goes
            // to a new row when it would overflow. Example: width 300, gap 6, least widths 120,
            // 120, 100: 246 fits, 352 does not, so the third wraps.
            if (!row.isEmpty() && used + gap + width > area.width()) {
                next = i;
                break;
            }
            used += (row.isEmpty() ? 0 : gap) + width;
            stretch += m_stretch.at(i);
            wantedMore += wantedWidth(item) - width;
            row << i;
        }
        if (row.isEmpty())
            break;
        // the spare width brings the items towards their preferred widths,
        // what is left goes to the stretching items, else to the last one
        int spare = std::max(0, area.width() - used);
        // Example: spare 54, wanted extra 30: all 30 go towards preferred widths, each item
        // getting its share of its own shortfall, and the remaining 24 are shared by stretch.
        const int towardsWanted = std::min(spare, wantedMore);
        spare -= towardsWanted;
        int height = 0;
        QList<int> widths;
        for (const qsizetype i : std::as_const(row)) {
            const QLayoutItem *item = m_items.at(i);
            int width = leastWidth(item);
            if (wantedMore > 0)
                width += int(qint64(towardsWanted) * (wantedWidth(item) - leastWidth(item)) / wantedMore);
            if (stretch > 0)
                width += spare * m_stretch.at(i) / stretch;
            else if (i == row.last())
                width += spare;
            // No item is wider than the area, which caps a lone item wider than it.
            width = std::min(width, area.width());
            widths << width;
            const int itemHeight = item->hasHeightForWidth()
                                       ? (least ? item->minimumHeightForWidth(width) : item->heightForWidth(width))
                                       : (least ? item->minimumSize().height() : item->sizeHint().height());
            height = std::max({height, itemHeight, item->minimumSize().height()});
        }
        if (apply) {
            int x = area.x();
            for (qsizetype k = 0; k < row.size(); ++k) {
                m_items.at(row.at(k))->setGeometry(QRect(x, y, widths.at(k), height));
                x += widths.at(k) + gap;
            }
        }
        y += height + gap;
    }
    const QMargins margins = contentsMargins();
    // The last row's trailing gap is removed; with no visible item y stays at area.y() and the
    // height is just the margins.
    return std::max(0, y - gap - area.y()) + margins.top() + margins.bottom();
}
