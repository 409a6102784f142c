/*
 * A label showing the style's 24-pixel help icon with a pointing cursor; it emits clicked on a
 * left-button release inside it, and its tooltip repeats the accessible name.
 */
#include "settings/HelpPicture.h"

#include <QMouseEvent>
#include <QStyle>

HelpPicture::HelpPicture(const QString &objectName, const QString &accessibleName, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(objectName);
    setPixmap(style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(24, 24));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
}

void HelpPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label, after dragging off it, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
