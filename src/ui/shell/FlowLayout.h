#pragma once

#include <QLayout>
#include <QList>

// Lays its items out side by side and wraps them onto the next row where the
// width runs out, so frames that stand beside each other on a wide window
// stand below each other on a narrow one (a laptop at 150 %). Items of a row
// share its spare width by their horizontal stretch; a window asks it for
// the height it needs at its width.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = -1);
    ~FlowLayout() override;

    // Adds WIDGET with STRETCH: the share of a row's spare width it takes.
    void addWidget(QWidget *widget, int stretch = 0);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int spacing() const;
    // Lays the items out in RECT (only measures when APPLY is false); the
    // height used, at the items' least heights when LEAST.
    int layOut(const QRect &rect, bool apply, bool least = false) const;

    QList<QLayoutItem *> m_items;
    QList<int> m_stretch;
    int m_spacing;
};
