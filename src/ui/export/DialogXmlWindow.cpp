/*
 * Builds the wait window shown while an order goes to the shop: a frameless tool window with the
 * program logo, two large bold texts and the target address, sized once to fit its contents and
 * centred. The constructor ends by writing an event log entry and keeps its outcome in m_logged,
 * which the caller reads through logged() before showing the window.
 */
#include "ui/export/DialogXmlWindow.h"

#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/Widgets.h"
#include "core/app/LocalNames.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DialogXmlWindow::DialogXmlWindow(AppContext &context, const QString &address, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmDialogXML"));
    setWindowTitle(QString());
    // The title stays empty, so the accessible name is what screen readers announce for the
    // window.
    setAccessibleName(QStringLiteral("Daten werden übertragen"));

    auto *outer = new QVBoxLayout(this);
    auto *frame = named(new QFrame(this), "fraDialog");
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);

    m_logo = named(new QLabel(frame), "imgLogo");
    m_logo->setPixmap(ProgramIcons::program(128));
    m_logo->setScaledContents(true);
    m_logo->setFixedSize(96, 96);
    m_logo->setAccessibleName(QString::fromLatin1(AppTitle));

    m_transferText = named(new QLabel(QStringLiteral("Daten werden übertragen"), frame), "lblTransfer");
    QFont transferFont(QStringLiteral("Arial"));
    transferFont.setPointSizeF(18);
    transferFont.setBold(true);
    m_transferText->setFont(transferFont);

    m_waitText = named(new QLabel(QStringLiteral("Bitte warten!"), frame), "lblWait");
    QFont waitFont(QStringLiteral("Arial"));
    waitFont.setPointSizeF(32.25);
    waitFont.setBold(true);
    m_waitText->setFont(waitFont);

    m_target = named(new QLabel(QStringLiteral("Zieladresse: ") + address, frame), "lblTarget");
    m_target->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_transferText);
    texts->addWidget(m_waitText);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_logo, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    auto *inside = new QVBoxLayout(frame);
    inside->addLayout(top);
    inside->addWidget(m_target);

    // Must follow the last addWidget and addLayout: the size hint is taken from the finished
    // layout, and the fixed size stops the user from resizing the window.
    setFixedSize(sizeHint());
    // Centring comes after the fixed size, so it uses the final width and height.
    CenterForm(this);
    InstallHelpKey(context, this, QStringLiteral("Sourcecode/def/4web.asp#a1"));

    // Logged last, so the entry is only written once the window has been fully built; a failure
    // here means the caller drops the window unshown.
    m_logged = LogEvent(context, QStringLiteral("DialogXML"), LocalComputerName(),
                        QStringLiteral("XML Dialog gestartet"), QStringLiteral("1"));
}
