/*
 * Builds a placeholder window with a wrapping note and a close button, and brings the main window
 * back whenever it closes, whether by the button or by the title bar.
 */
#include "shell/PendingWindow.h"

#include "app/AppContext.h"
#include "shell/CommonServices.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PendingWindow::PendingWindow(AppContext &context, const QString &name, const QString &title,
                             const QString &helpTopic)
    : m_context(context)
{
    setObjectName(name);
    setWindowTitle(title);
    // The window frees itself when closed, so it can be created with new and shown without keeping
    // the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(QStringLiteral("Dieses Fenster ist in dieser Programmversion noch nicht "
                                           "verfügbar."), this);
    note->setWordWrap(true);
    auto *close = new QPushButton(QStringLiteral("Schließen"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(note);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(420, 160);
    // A null topic means no help key, but an empty non-null topic still installs one.
    if (!helpTopic.isNull())
        InstallHelpKey(context, this, helpTopic);
}

void PendingWindow::closeEvent(QCloseEvent *event)
{
    ShowMainWindow(m_context);
    event->accept();
}
