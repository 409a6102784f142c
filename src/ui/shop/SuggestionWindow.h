#pragma once

#include <QDialog>

class AppContext;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// frmHelpVerb: the user types an improvement suggestion and sends it to the
// maker through the web shop ("SendImprove"). Esc presses "Vorschlag
// senden"; the title bar's close button leaves without sending.
class SuggestionWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SuggestionWindow(AppContext &context);

    // Sends the typed suggestion; a text of one character or none is refused
    // and the window stays, otherwise the window closes after the result.
    void SendSuggestion();

    // Esc: "Vorschlag senden" is the window's cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_context;
    QLabel *m_programIcon;
    QLabel *m_title;
    QPlainTextEdit *m_suggestion; // Text1
    QPushButton *m_sendButton;    // cmdOK, also pressed by Esc
};
