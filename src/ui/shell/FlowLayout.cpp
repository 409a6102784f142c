#include "ui/shell/FlowLayout.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addWidget(QWidget *widget, int stretch)
{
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
    if (m_spacing >= 0)
        return m_spacing;
    const QWidget *owner = parentWidget();
    return owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : 6;
}

int FlowLayout::heightForWidth(int width) const
{
    return layOut(QRect(0, 0, width, 0), false);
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
    layOut(rect, true);
}

int FlowLayout::layOut(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    int y = area.y();
    qsizetype next = 0;
    while (next < m_items.size()) {
        // the items of this row at their preferred widths (at least their minimum)
        QList<qsizetype> row;
        int used = 0;
        int stretch = 0;
        for (qsizetype i = next; i < m_items.size(); ++i) {
            const QLayoutItem *item = m_items.at(i);
            next = i + 1;
            if (item->isEmpty())
                continue;
            const int width = std::max(item->sizeHint().width(), item->minimumSize().width());
            if (!row.isEmpty() && used + gap + width > area.width()) {
                next = i;
                break;
            }
            used += (row.isEmpty() ? 0 : gap) + width;
            stretch += m_stretch.at(i);
            row << i;
        }
        if (row.isEmpty())
            break;
        // the spare width goes to the stretching items, else to the last one
        const int spare = std::max(0, area.width() - used);
        int height = 0;
        QList<int> widths;
        for (const qsizetype i : std::as_const(row)) {
            const QLayoutItem *item = m_items.at(i);
            int width = std::max(item->sizeHint().width(), item->minimumSize().width());
            if (stretch > 0)
                width += spare * m_stretch.at(i) / stretch;
            else if (i == row.last())
                width += spare;
            width = std::min(width, area.width());
            widths << width;
            const int itemHeight = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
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
    return std::max(0, y - gap - area.y()) + margins.top() + margins.bottom();
}
