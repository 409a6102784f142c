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

    QLabel *lblTitle;
    HelpPicture *imgHelp;
    QLabel *lab2;
    QLabel *Label2;
    QLineEdit *txtKommando;
    QPushButton *cmdKommando;
    QLabel *Label3;
    QLabel *Label1;
    // the log as a table: Datum, Vorgang, Computer, Erfolg, Bemerkung,
    // Benutzer, Nr.; sortable by every column, by time for Datum
    QTableWidget *txtVerlauf;
    QLabel *labNoLog; // "Keine Logdaten vorhanden." in place of the table
    QPushButton *cmdLogdel;
    QPushButton *cmdOK;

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
};

// Opens frmSetLogfiles for the basic settings window RETURNTO.
QWidget *OpenSetLogfiles(AppContext &context, QWidget *returnTo);
