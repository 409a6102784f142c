#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class AppContext;
class HelpPicture;
class QLabel;
class QLineEdit;
class QTableWidget;
class QPushButton;

// frmSetLogfiles: the advanced settings, reached from the basic settings
// window. Shows the event log newest first, clears it, and takes the codes of
// the maker's support: debug mode on and off, foreign-barcode mode for good.
class SetLogfilesWindow : public QWidget
{
    Q_OBJECT
public:
    // RETURNTO is the basic settings window that hid itself; it is shown
    // again when this window closes (a fresh one when it is gone).
    SetLogfilesWindow(AppContext &context, QWidget *returnTo);

    QDateTime referenceTime() const { return m_reference; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void runCommand();
    void clearLog();
    void listLog();
    void setDebugMode(bool on);
    void showDatabaseError(const QString &cause);

    AppContext &m_context;
    QPointer<QWidget> m_returnTo;
    QDateTime m_reference;

    QLabel *m_title;
    HelpPicture *m_helpPicture;
    QLabel *m_warning;
    QLabel *m_commandLabel;
    QLineEdit *m_command;
    QPushButton *m_runCommandButton;
    QLabel *m_referenceNumber;
    QLabel *m_logLabel;
    // the log as a table: Datum, Vorgang, Computer, Erfolg, Bemerkung,
    // Benutzer, Nr.; sortable by every column, by time for Datum
    QTableWidget *m_log;
    QLabel *m_noLogNotice; // "Keine Logdaten vorhanden." in place of the table
    QPushButton *m_clearLogButton;
    QPushButton *m_backButton;
};

// Opens frmSetLogfiles for the basic settings window RETURNTO.
QWidget *OpenSetLogfiles(AppContext &context, QWidget *returnTo);
