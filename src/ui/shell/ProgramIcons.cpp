/*
 * Draws both program pictures with antialiasing on transparent square pixmaps of the requested
 * side, so every shape scales with the size argument.
 */
#include "ui/shell/ProgramIcons.h"

#include <QPainter>

namespace ProgramIcons {

QPixmap help(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 140), 1.5));
    p.setBrush(QColor(40, 100, 200));
    // The circle is inset by one pixel so the 1.5-pixel pen is not clipped at the pixmap edge.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // The glyph height is two thirds of the side, so size 28 gives 56 / 3 = 18 pixels.
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

QPixmap program(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 90, 0), 1));
    p.setBrush(QColor(255, 128, 0));
    p.drawRoundedRect(QRectF(1, size * 0.15, size - 2, size * 0.7), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(size * 0.12, size * 0.25, size * 0.76, size * 0.5));
    p.setBrush(Qt::black);
    // Even entries are black bars and odd entries are gaps, all in units of size/64.
    const int bars[] = {1, 2, 1, 1, 3, 1, 2, 1, 1, 2};
    qreal x = size * 0.16;
    // Each step also adds a size/40 spacing, and the loop stops early once x passes 84 % of the
    // side, so small sizes never draw outside the white label.
    for (int i = 0; i < 10 && x < size * 0.84; ++i) {
        const qreal w = bars[i] * size / 64.0;
        if (i % 2 == 0)
            p.drawRect(QRectF(x, size * 0.3, w, size * 0.4));
        x += w + size / 40.0;
    }
    return pixmap;
}

} // namespace ProgramIcons
