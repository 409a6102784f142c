#include "WindowControls.h"

#include "settings/SetLogfilesWindow.h"
#include "settings/SetSetupWindow.h"
#include "shell/HelpPicture.h"
#include "shop/SuggestionWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

SuggestionControls::SuggestionControls(const SuggestionWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      Text1(FindControl<QPlainTextEdit>(window, "Text1")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

SuggestionControls ui(const SuggestionWindow &window) { return SuggestionControls(window); }

LogfilesControls::LogfilesControls(const SetLogfilesWindow &window)
    : txtKommando(FindControl<QLineEdit>(window, "txtKommando")),
      cmdKommando(FindControl<QPushButton>(window, "cmdKommando")),
      Label3(FindControl<QLabel>(window, "Label3")),
      txtVerlauf(FindControl<QTableWidget>(window, "txtVerlauf")),
      labNoLog(FindControl<QLabel>(window, "labNoLog")),
      cmdLogdel(FindControl<QPushButton>(window, "cmdLogdel")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

LogfilesControls ui(const SetLogfilesWindow &window) { return LogfilesControls(window); }

SetupControls::SetupControls(const SetSetupWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      lab2(FindControl<QLabel>(window, "lab2")),
      imgHelp(FindControl<HelpPicture>(window, "imgHelp")),
      cmboPrinter(FindControl<QComboBox>(window, "cmboPrinter")),
      chkDruckvorschau(FindControl<QCheckBox>(window, "chkDruckvorschau")),
      Label7(FindControl<QLabel>(window, "Label7")),
      cboKTypus(FindControl<QComboBox>(window, "cboKTypus")),
      chkKNR(FindControl<QCheckBox>(window, "chkKNR")),
      Label1(FindControl<QLabel>(window, "Label1")),
      txtKLogin(FindControl<QLineEdit>(window, "txtKLogin")),
      txtPasswort(FindControl<QLineEdit>(window, "txtPasswort")),
      cmdQuicklogin(FindControl<QPushButton>(window, "cmdQuicklogin")),
      Label3(FindControl<QLabel>(window, "Label3")),
      txtKName(FindControl<QLineEdit>(window, "txtKName")),
      optScanner(FindControl<QRadioButton>(window, "optScanner")),
      optScannerNo(FindControl<QRadioButton>(window, "optScannerNo")),
      cmdAutosetup(FindControl<QPushButton>(window, "cmdAutosetup")),
      SelectCOMcb(FindControl<QComboBox>(window, "SelectCOMcb")),
      chkUpdates(FindControl<QCheckBox>(window, "chkUpdates")),
      Label4(FindControl<QLabel>(window, "Label4")),
      chkInternetFix(FindControl<QCheckBox>(window, "chkInternetFix")),
      Label5(FindControl<QLabel>(window, "Label5")),
      labHelp(FindControl<QLabel>(window, "labHelp")),
      cmdLog(FindControl<QPushButton>(window, "cmdLog")),
      cmdAbbruch(FindControl<QPushButton>(window, "cmdAbbruch")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

SetupControls ui(const SetSetupWindow &window) { return SetupControls(window); }
