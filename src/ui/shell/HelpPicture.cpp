/*
 * A clickable help image and the standard tool-window header built around it, whose help picture
 * opens a given topic in the help window.
 */
#include "ui/shell/HelpPicture.h"

#include "ui/shell/CommonServices.h"
#include "ui/shell/ProgramIcons.h"

#include <QHBoxLayout>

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
    // A click counts only when the left button is released inside the picture, so dragging off it
    // cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

WindowHeader MakeWindowHeader(AppContext &context, QWidget *window, const QString &title,
                              const QString &helpTopic)
{
    auto *layout = new QHBoxLayout;
    auto *icon = new QLabel(window);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    auto *caption = new QLabel(title, window);
    QFont font = caption->font();
    font.setPointSize(12);
    font.setBold(true);
    caption->setFont(font);
    auto *help = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), window);
    // CONTEXT is captured by reference and must outlive WINDOW; the connection ends with WINDOW as
    // its context object.
    QObject::connect(help, &HelpPicture::clicked, window,
                     [&context, helpTopic] { ShowHelpTopic(context, helpTopic); });
    layout->addWidget(icon);
    layout->addWidget(caption);
    layout->addStretch(1);
    layout->addWidget(help);
    // The layout has no parent yet; the caller puts it into WINDOW's own layout.
    return {layout, caption, help};
}
