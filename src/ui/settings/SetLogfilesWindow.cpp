#include "settings/SetLogfilesWindow.h"

#include "db/Database.h"
#include "shell/HelpPicture.h"
#include "settings/SupportConsole.h"
#include "app/AppContext.h"
#include "shell/CommonServices.h"
#include "app/Dialogs.h"
#include "shell/ProgramIcons.h"
#include "shell/Windows.h"
#include "shell/MainWindowLink.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a1");

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

SetLogfilesWindow::SetLogfilesWindow(AppContext &context, QWidget *returnTo)
    : m_context(context), m_returnTo(returnTo)
{
    setObjectName(QStringLiteral("frmSetLogfiles"));
    setWindowTitle(QStringLiteral("Tarvolo - Erweiterte Einstellungen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildUi();
    resize(623, 582);
    CenterForm(this);
    InstallHelpKey(m_context, this, helpTopic);

    connect(imgHelp, &HelpPicture::clicked, this, [this] { ShowHelpTopic(m_context, helpTopic); });
    connect(cmdKommando, &QPushButton::clicked, this, &SetLogfilesWindow::runCommand);
    // "start" is the window's default button: Enter in the command box presses it
    connect(txtKommando, &QLineEdit::returnPressed, cmdKommando, &QPushButton::click);
    connect(cmdLogdel, &QPushButton::clicked, this, &SetLogfilesWindow::clearLog);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    try {
        DbConnection db(m_context.GetConnectionString());
        txtVerlauf->setPlainText(SupportConsole::EventLogListing(db));
    } catch (const DbError &e) {
        showDatabaseError(e.message());
    }
    m_reference = m_context.now();
    Label3->setText(SupportConsole::ReferenceNumber(m_reference));
    // a screen reader names the number together with what it is
    Label3->setAccessibleName(QStringLiteral("Referenznummer ") + Label3->text());
}

void SetLogfilesWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    lblTitle = new QLabel(QStringLiteral("Erweiterte Einstellungen"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    imgHelp = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), this);
    header->addWidget(icon);
    header->addWidget(lblTitle);
    header->addStretch(1);
    header->addWidget(imgHelp);
    root->addLayout(header);
    root->addWidget(rule(this));

    lab2 = new QLabel(QStringLiteral("Treffen Sie hier keine Einstellungen ohne Rücksprache mit unserem "
                                     "Support."),
                      this);
    lab2->setObjectName(QStringLiteral("lab2"));
    lab2->setWordWrap(true);
    root->addWidget(lab2);

    auto *console = new QGridLayout;
    txtKommando = new QLineEdit(this);
    txtKommando->setObjectName(QStringLiteral("txtKommando"));
    Label2 = new QLabel(QStringLiteral("Kommando"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(txtKommando);
    cmdKommando = new QPushButton(QStringLiteral("start"), this);
    cmdKommando->setObjectName(QStringLiteral("cmdKommando"));
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);
    console->addWidget(Label2, 0, 0);
    console->addWidget(txtKommando, 0, 1);
    console->addWidget(cmdKommando, 0, 2);
    console->addWidget(Label3, 0, 3);
    console->setColumnStretch(1, 1);
    root->addLayout(console);
    root->addWidget(rule(this));

    txtVerlauf = new QPlainTextEdit(this);
    txtVerlauf->setObjectName(QStringLiteral("txtVerlauf"));
    txtVerlauf->setReadOnly(true);
    txtVerlauf->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtVerlauf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtVerlauf->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Label1 = new QLabel(QStringLiteral("Verlauf"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(txtVerlauf);
    root->addWidget(Label1);
    root->addWidget(txtVerlauf, 1);

    auto *buttons = new QHBoxLayout;
    cmdLogdel = new QPushButton(QStringLiteral("Logfile löschen"), this);
    cmdLogdel->setObjectName(QStringLiteral("cmdLogdel"));
    cmdOK = new QPushButton(QStringLiteral("Zurück"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    buttons->addWidget(cmdLogdel);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    root->addLayout(buttons);
}

void SetLogfilesWindow::runCommand()
{
    const QString typed = txtKommando->text();
    QString accessCode;
    try {
        DbConnection db(m_context.GetConnectionString());
        accessCode = SupportConsole::AccessCode(db);
    } catch (const DbError &e) {
        showDatabaseError(e.message());
        return;
    }

    const QString title = QString::fromLatin1(AppTitle);
    switch (SupportConsole::MapCommand(typed, m_reference, accessCode)) {
    case SupportConsole::Command::None:
        break;
    case SupportConsole::Command::Debug:
        setDebugMode(true);
        m_context.dialogs.message(Dialogs::Icon::Critical, title, QStringLiteral("Debugmodus wurde aktiviert"),
                                  this);
        break;
    case SupportConsole::Command::Undebug:
        setDebugMode(false);
        m_context.dialogs.message(Dialogs::Icon::Critical, title,
                                  QStringLiteral("Debugmodus wurde DE-aktiviert"), this);
        break;
    case SupportConsole::Command::CodeSet:
        try {
            DbConnection db(m_context.GetConnectionString());
            SupportConsole::StoreForeignBarcodeMarker(db);
        } catch (const DbError &e) {
            showDatabaseError(e.message());
            return;
        }
        m_context.dialogs.message(Dialogs::Icon::Information, title,
                                  QStringLiteral("Scannen von Barcodes außer Code-39 und Code-128 wurde "
                                                 "freigeschalten"),
                                  this);
        m_context.switches.ForeignBarcodeMode = true;
        break;
    }
}

void SetLogfilesWindow::setDebugMode(bool on)
{
    m_context.switches.DebugMode = on;
    if (MainWindowLink *main = MainWindowLink::of(m_context))
        main->showRequestBox(on);
}

void SetLogfilesWindow::clearLog()
{
    try {
        int entries = 0;
        {
            DbConnection db(m_context.GetConnectionString());
            entries = SupportConsole::EventLogCount(db);
        }
        // an empty log loses nothing; else the user is asked first
        if (entries > 0
            && !m_context.dialogs.question(Dialogs::Icon::Warning, QStringLiteral("Logfile löschen"),
                                           SupportConsole::ClearLogQuestion(entries), this))
            return;
        DbConnection db(m_context.GetConnectionString());
        SupportConsole::ClearEventLog(db);
    } catch (const DbError &e) {
        showDatabaseError(e.message());
        return;
    }
    txtVerlauf->setPlainText(QString::fromLatin1(SupportConsole::EmptyLogText));
}

void SetLogfilesWindow::showDatabaseError(const QString &cause) { ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), cause); }

void SetLogfilesWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_returnTo) {
        m_returnTo->show();
        m_returnTo->raise();
    } else {
        OpenSetSetup(m_context);
    }
}

QWidget *OpenSetLogfiles(AppContext &context, QWidget *returnTo)
{
    auto *window = new SetLogfilesWindow(context, returnTo);
    window->show();
    return window;
}
