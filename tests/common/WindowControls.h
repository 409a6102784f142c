#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class HelpPicture;
class SetLogfilesWindow;
class SetSetupWindow;
class SuggestionWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The control of WINDOW named NAME, found as a user's tools find it. A
// missing name ends the test run.
template <typename Control>
Control *FindControl(const QObject &window, const char *name)
{
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (!control)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), Control::staticMetaObject.className(),
               name);
    return control;
}

// The controls the tests use of the secondary windows, by their names; each
// window type has its ui(window) as the main window has.

// frmHelpVerb
struct SuggestionControls
{
    explicit SuggestionControls(const SuggestionWindow &window);

    QLabel *lblTitle;
    QPlainTextEdit *Text1;
    QPushButton *cmdOK;
};
SuggestionControls ui(const SuggestionWindow &window);

// frmSetLogfiles
struct LogfilesControls
{
    explicit LogfilesControls(const SetLogfilesWindow &window);

    QLineEdit *txtKommando;
    QPushButton *cmdKommando;
    QLabel *Label3;
    QTableWidget *txtVerlauf;
    QLabel *labNoLog;
    QPushButton *cmdLogdel;
    QPushButton *cmdOK;
};
LogfilesControls ui(const SetLogfilesWindow &window);

// frmSetSetup
struct SetupControls
{
    explicit SetupControls(const SetSetupWindow &window);

    QLabel *lblTitle;
    QLabel *lab2;
    HelpPicture *imgHelp;
    QComboBox *cmboPrinter;
    QCheckBox *chkDruckvorschau;
    QLabel *Label7;
    QComboBox *cboKTypus;
    QCheckBox *chkKNR;
    QLabel *Label1;
    QLineEdit *txtKLogin;
    QLineEdit *txtPasswort;
    QPushButton *cmdQuicklogin;
    QLabel *Label3;
    QLineEdit *txtKName;
    QRadioButton *optScanner;
    QRadioButton *optScannerNo;
    QPushButton *cmdAutosetup;
    QComboBox *SelectCOMcb;
    QCheckBox *chkUpdates;
    QLabel *Label4;
    QCheckBox *chkInternetFix;
    QLabel *Label5;
    QLabel *labHelp;
    QPushButton *cmdLog;
    QPushButton *cmdAbbruch;
    QPushButton *cmdOK;
};
SetupControls ui(const SetSetupWindow &window);
