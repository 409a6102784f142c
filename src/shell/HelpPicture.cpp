/*
 * A label that shows the help icon at SIZE pixels and uses one text as both its tooltip and its
 * accessible name. clicked() fires only when the left button is released inside the label, so
 * pressing and then dragging out cancels the click.
 */
#include "shell/HelpPicture.h"

#include "shell/ProgramIcons.h"

#include <QMouseEvent>

HelpPicture::HelpPicture(const QString &objectName, const QString &accessibleName, QWidget *parent, int size)
    : QLabel(parent)
{
    setObjectName(objectName);
    setPixmap(ProgramIcons::help(size));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
}

void HelpPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
