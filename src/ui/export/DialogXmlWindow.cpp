#include "export/DialogXmlWindow.h"

#include "app/AppContext.h"
#include "shell/CommonServices.h"
#include "shell/ProgramIcons.h"
#include "shell/Widgets.h"
#include "app/LocalNames.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DialogXmlWindow::DialogXmlWindow(AppContext &context, const QString &address, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmDialogXML"));
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Daten werden übertragen"));

    auto *outer = new QVBoxLayout(this);
    auto *frame = named(new QFrame(this), "fraDialog");
    frame->setFrameShape(QFrame::Box);
    outer->addWidget(frame);

    imgLogo = named(new QLabel(frame), "imgLogo");
    imgLogo->setPixmap(ProgramIcons::program(128));
    imgLogo->setScaledContents(true);
    imgLogo->setFixedSize(96, 96);
    imgLogo->setAccessibleName(QString::fromLatin1(AppTitle));

    lblTransfer = named(new QLabel(QStringLiteral("Daten werden übertragen"), frame), "lblTransfer");
    QFont transferFont(QStringLiteral("Arial"));
    transferFont.setPointSizeF(18);
    transferFont.setBold(true);
    lblTransfer->setFont(transferFont);

    lblWait = named(new QLabel(QStringLiteral("Bitte warten!"), frame), "lblWait");
    QFont waitFont(QStringLiteral("Arial"));
    waitFont.setPointSizeF(32.25);
    waitFont.setBold(true);
    lblWait->setFont(waitFont);

    lblTarget = named(new QLabel(QStringLiteral("Zieladresse: ") + address, frame), "lblTarget");
    lblTarget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTransfer);
    texts->addWidget(lblWait);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    auto *inside = new QVBoxLayout(frame);
    inside->addLayout(top);
    inside->addWidget(lblTarget);

    setFixedSize(sizeHint());
    CenterForm(this);
    InstallHelpKey(context, this, QStringLiteral("Sourcecode/def/4web.asp#a1"));

    context.WriteEventLog(QStringLiteral("DialogXML"), LocalComputerName(), QStringLiteral("XML Dialog gestartet"),
                          context.logUser(), QStringLiteral("1"));
}
