/*
 * A fixed-size dialog where the user types an improvement suggestion and sends it to the shop as a
 * "SendImprove" request. The constructor builds the header, the text box and the send button.
 * SendSuggestion checks, sends, reports and then closes. reject handles Esc, and closeEvent brings
 * the main window back however the window closes. OpenHelpVerb creates and shows one without
 * blocking, and WA_DeleteOnClose frees it after it closes.
 */
#include "ui/shop/SuggestionWindow.h"

#include "ui/info/Maker.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"
#include "core/shop/ShopClient.h"
#include "ui/shell/FailureReport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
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
    m_programIcon = named(new QLabel(this), "Image1");
    m_programIcon->setPixmap(ProgramIcons::program());
    m_programIcon->setAccessibleName(QStringLiteral("Programmsymbol"));
    m_title = named(new QLabel(QStringLiteral("Verbesserung für Tarvolo der Quarnholt GmbH"), this), "lblTitle");
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    m_title->setFont(titleFont);
    header->addWidget(m_programIcon);
    header->addWidget(m_title, 1);
    root->addLayout(header);

    m_suggestion = named(new QPlainTextEdit(this), "Text1");
    m_suggestion->setAccessibleName(QStringLiteral("Ihr Vorschlag"));
    // Tab leaves the text box instead of inserting a tab, so the keyboard reaches the send button.
    m_suggestion->setTabChangesFocus(true);
    root->addWidget(m_suggestion, 1);

    m_sendButton = named(new QPushButton(QStringLiteral("Vorschlag senden"), this), "cmdOK");
    // With autoDefault off, the button never becomes the dialog's default button, so Enter does
    // not send.
    m_sendButton->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    // never pressed by Enter as a default button; Esc leaves the window (see reject)
    buttons->addButton(m_sendButton, QDialogButtonBox::ActionRole);
    root->addWidget(buttons);
    connect(m_sendButton, &QPushButton::clicked, this, &SuggestionWindow::SendSuggestion);

    setFixedSize(480, 320);
    CenterForm(this);
    InstallHelpKey(m_context, this, QString());
    InstallWindowKeys(this, nullptr, false);
    m_suggestion->setFocus();
}

// A blank or whitespace-only text closes at once; otherwise closing waits for a yes to the discard
// question, and a no keeps the window and its text.
void SuggestionWindow::reject()
{
    // Esc never sends: it leaves an empty window, and asks before a typed
    // suggestion is lost
    if (!m_suggestion->toPlainText().trimmed().isEmpty()
        && !m_context.dialogs.question(Dialogs::Icon::Question, QStringLiteral("Verbesserung vorschlagen"),
                                       QStringLiteral("Ihr Vorschlag ist noch nicht gesendet. Verwerfen?"), this))
        return;
    close();
}

void SuggestionWindow::SendSuggestion()
{
    // Returns at once while a guard already holds the button, so a click during a running send is
    // ignored; the guard below holds it for the rest of this call.
    if (BusyGuard::holds(m_sendButton))
        return;
    const BusyGuard busy{m_sendButton};
    const QString text = m_suggestion->toPlainText();
    // The length is counted without trimming: "a" is refused, while "ab" or two blanks are sent.
    if (text.size() <= 1) {
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Fehler!"),
                                  QStringLiteral("Ihr Vorschlag ist zu kurz!"), this);
        return;
    }

    // The wait cursor covers only the request; the messages below appear with the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ShopReply reply = ShopClient(m_context, MainWindowOf(m_context))
                                .Ask(QStringLiteral("SendImprove"), QString(), ShopClient::SuggestionItemsText(text));
    QApplication::restoreOverrideCursor();
    if (!reply) {
        // an internet error belongs to the main window, the database's to this one
        ReportShopFailure(m_context, reply.failure().database ? static_cast<QWidget *>(this) : MainWindowOf(m_context),
                          reply.failure(), QStringLiteral("Der Verbesserungsvorschlag wurde nicht gesendet."));
    }
    // sent needs both a reply and a true answer; a reply whose value is not true gets the same
    // critical message as a failed request.
    const bool sent = reply && reply.value().isTrue();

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
    // Both outcomes close the window, so the text of a failed suggestion is not kept.
    close();
}

void SuggestionWindow::closeEvent(QCloseEvent *event)
{
    // Runs however the window closes: after sending, on Esc, or from the title bar's close button.
    ShowMainWindow(m_context);
    event->accept();
}

QWidget *OpenHelpVerb(AppContext &context)
{
    // No parent: WA_DeleteOnClose deletes the window after it closes, so the returned pointer is
    // valid only until then.
    auto *window = new SuggestionWindow(context);
    window->show();
    return window;
}
