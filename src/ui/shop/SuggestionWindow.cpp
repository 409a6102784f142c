#include "shop/SuggestionWindow.h"

#include "db/Database.h"
#include "info/Maker.h"
#include "app/AppContext.h"
#include "shell/BusyGuard.h"
#include "shell/CommonServices.h"
#include "app/Dialogs.h"
#include "shell/ProgramIcons.h"
#include "shell/Widgets.h"
#include "shell/Windows.h"
#include "shop/ShopClient.h"
#include "shell/MainWindowLink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SuggestionWindow::SuggestionWindow(AppContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("frmHelpVerb"));
    setWindowTitle(QStringLiteral("Tarvolo - Impressum"));
    setAttribute(Qt::WA_DeleteOnClose);
    // a fixed dialog frame without minimize and maximize buttons
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(ProgramIcons::program());
    Image1->setAccessibleName(QStringLiteral("Programmsymbol"));
    lblTitle = named(new QLabel(QStringLiteral("Verbesserung für Tarvolo der Quarnholt GmbH"), this), "lblTitle");
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    lblTitle->setFont(titleFont);
    header->addWidget(Image1);
    header->addWidget(lblTitle, 1);
    root->addLayout(header);

    Text1 = named(new QPlainTextEdit(this), "Text1");
    Text1->setAccessibleName(QStringLiteral("Ihr Vorschlag"));
    Text1->setTabChangesFocus(true);
    root->addWidget(Text1, 1);

    cmdOK = named(new QPushButton(QStringLiteral("Vorschlag senden"), this), "cmdOK");
    cmdOK->setAutoDefault(false);
    root->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, &SuggestionWindow::SendSuggestion);

    setFixedSize(480, 320);
    CenterForm(this);
    InstallHelpKey(m_context, this, QString());
    Text1->setFocus();
}

void SuggestionWindow::keyPressEvent(QKeyEvent *event)
{
    // "Vorschlag senden" is the window's cancel button: Escape presses it
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SuggestionWindow::SendSuggestion()
{
    if (BusyGuard::holds(cmdOK))
        return;
    const BusyGuard busy{cmdOK};
    const QString text = Text1->toPlainText();
    if (text.size() <= 1) {
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Fehler!"),
                                  QStringLiteral("Ihr Vorschlag ist zu kurz!"), this);
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool sent = false;
    bool databaseFailed = false;
    QString databaseFault;
    try {
        ShopClient client(m_context, MainWindowLink::windowOf(m_context));
        const QString document = client.BuildShopRequest(QStringLiteral("SendImprove"), QString(),
                                                         ShopClient::SuggestionItemsText(text));
        client.ShowRequestText(document);
        sent = client.PostShopRequest(document, QStringLiteral("SendImprove")).isTrue();
    } catch (const DbError &e) {
        databaseFailed = true;
        databaseFault = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (databaseFailed)
        ShowDatabaseError(m_context, this, QStringLiteral("Der Verbesserungsvorschlag wurde nicht gesendet."),
                          databaseFault);

    if (sent) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Einreichen erfolgreich!"),
                                  QStringLiteral("Ihr Verbesserungsvorschlag wurde gesendet. Vielen Dank!"), this);
    } else {
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Einreichen schlug fehl"),
                                  QStringLiteral("Fehler beim Einreichen des Verbesserungsvorschlags.\r\n"
                                                 "Reichen Sie den Vorschlag bitte per Email oder im Internet "
                                                 "unter\r\n")
                                      + QString::fromLatin1(Maker::SuggestionPage) + QStringLiteral(" ein!"),
                                  this);
    }
    close();
}

void SuggestionWindow::closeEvent(QCloseEvent *event)
{
    ShowMainWindow(m_context);
    event->accept();
}

QWidget *OpenHelpVerb(AppContext &context)
{
    auto *window = new SuggestionWindow(context);
    window->show();
    return window;
}
