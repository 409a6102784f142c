/*
 * Gives tests typed access to the controls of each program window. There is one struct per window
 * class whose constructor looks up each control by object name, plus a ui() overload per window
 * class that builds it. The structs keep what the lookups returned at construction, so they match
 * the window only as it was then. Calling ui() again repeats every lookup, which matters once a
 * window has replaced or added children, such as the role boxes in the file import table.
 */
#include "WindowControls.h"

#include "ui/export/DialogXmlWindow.h"
#include "ui/info/InfoWindows.h"
#include "ui/scanner/FileImportWindow.h"
#include "ui/scanner/ScanInputWindow.h"
#include "ui/scanner/SetScanWindow.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shop/SuggestionWindow.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

// These are three lookups for the suggestion window. The names and classes here must match what
// the window gives its children.
SuggestionControls::SuggestionControls(const SuggestionWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      Text1(FindControl<QPlainTextEdit>(window, "Text1")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

// Overloads are chosen by the argument's static type. A window held only as a plain QWidget
// reference does not reach this overload.
SuggestionControls ui(const SuggestionWindow &window) { return SuggestionControls(window); }

// txtVerlauf is requested as a QTableWidget, so a test reads the log through table rows and cells,
// not as text.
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

// imgHelp is requested as HelpPicture here, while MainControls asks for a QLabel under the same
// name. The help pictures of the two windows are therefore reached through different types.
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

// Builds a fresh SetupControls on each call, so all 26 lookups run again every time.
SetupControls ui(const SetSetupWindow &window) { return SetupControls(window); }

// CTSStateTimer is a QTimer rather than a widget, yet it is found by object name like the rest,
// which lets a test reach the timer itself.
ScanToolsControls::ScanToolsControls(const SetScanWindow &window)
    : Text1(FindControl<QPlainTextEdit>(window, "Text1")),
      SelectCOMcb(FindControl<QComboBox>(window, "SelectCOMcb")),
      OpenCom(FindControl<QPushButton>(window, "OpenCom")),
      CloseCom(FindControl<QPushButton>(window, "CloseCom")),
      tbDeviceState(FindControl<QLineEdit>(window, "tbDeviceState")),
      SelectedComPort(FindControl<QLabel>(window, "SelectedComPort")),
      Status(FindControl<QLineEdit>(window, "Status")),
      CTSState(FindControl<QLineEdit>(window, "CTSState")),
      dllVersionTb(FindControl<QLineEdit>(window, "dllVersionTb")),
      CTSStateTimer(FindControl<QTimer>(window, "CTSStateTimer")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK")),
      imgHelp(FindControl<QLabel>(window, "imgHelp")),
      FunctionsTab(FindControl<QTabWidget>(window, "FunctionsTab")),
      SetTime(FindControl<QPushButton>(window, "SetTime")),
      GetTime(FindControl<QPushButton>(window, "GetTime")),
      PowerDown(FindControl<QPushButton>(window, "PowerDown")),
      WakeUp(FindControl<QPushButton>(window, "WakeUp")),
      SetDefaults(FindControl<QPushButton>(window, "SetDefaults")),
      AdvancedText(FindControl<QPlainTextEdit>(window, "AdvancedText")),
      GetParamNum(FindControl<QLineEdit>(window, "GetParamNum")),
      GetParam(FindControl<QPushButton>(window, "GetParam")),
      ParamValue(FindControl<QLineEdit>(window, "ParamValue")),
      SetParam(FindControl<QPushButton>(window, "SetParam")),
      DLLRetryCountText(FindControl<QLineEdit>(window, "DLLRetryCountText")),
      RetryCount(FindControl<QSpinBox>(window, "RetryCount")),
      DLLSettingsDefault(FindControl<QPushButton>(window, "DLLSettingsDefault")),
      DLLSettingsApply(FindControl<QPushButton>(window, "DLLSettingsApply")),
      DLLSettingsRefresh(FindControl<QPushButton>(window, "DLLSettingsRefresh")),
      BarCodeData(FindControl<QPlainTextEdit>(window, "BarCodeData")),
      ReadBarCode(FindControl<QPushButton>(window, "ReadBarCode")),
      ClearBarcodes(FindControl<QPushButton>(window, "ClearBarcodes")),
      ClearDisplay(FindControl<QPushButton>(window, "ClearDisplay")),
      AutoDownloadEnabled(FindControl<QCheckBox>(window, "AutoDownloadEnabled")),
      AutoDownloadApply(FindControl<QPushButton>(window, "AutoDownloadApply")),
      DeviceIDText(FindControl<QLineEdit>(window, "DeviceIDText")),
      Protocoltext(FindControl<QLineEdit>(window, "Protocoltext")),
      SystemStatusText(FindControl<QLineEdit>(window, "SystemStatusText")),
      SWVersionText(FindControl<QLineEdit>(window, "SWVersionText")),
      AsciiModeText(FindControl<QLineEdit>(window, "AsciiModeText")),
      RTCModeText(FindControl<QLineEdit>(window, "RTCModeText")),
      CS1504InfoRefresh(FindControl<QPushButton>(window, "CS1504InfoRefresh"))
{
}

// Each call repeats all 41 lookups. A test that touches several controls can call it once and keep
// the result while the window stays open.
ScanToolsControls ui(const SetScanWindow &window) { return ScanToolsControls(window); }

// Date and time are separate controls here: MonthView1 is a QCalendarWidget and DTPicker1 a
// QTimeEdit, with UseSystemDT beside them.
ScanDateControls::ScanDateControls(const SetScanDateWindow &window)
    : MonthView1(FindControl<QCalendarWidget>(window, "MonthView1")),
      DTPicker1(FindControl<QTimeEdit>(window, "DTPicker1")),
      UseSystemDT(FindControl<QCheckBox>(window, "UseSystemDT")),
      OKButton(FindControl<QPushButton>(window, "OKButton")),
      CancelButton(FindControl<QPushButton>(window, "CancelButton"))
{
}

ScanDateControls ui(const SetScanDateWindow &window) { return ScanDateControls(window); }

// The fixed controls are found by name. The role boxes inside lvwColumns are gathered from the
// table's cells in the body instead.
FileImportControls::FileImportControls(const FileImportWindow &window)
    : cboSeparator(FindControl<QComboBox>(window, "cboSeparator")),
      labLayout(FindControl<QLabel>(window, "labLayout")),
      labSummary(FindControl<QLabel>(window, "labSummary")),
      lvwColumns(FindControl<QTableWidget>(window, "lvwColumns")),
      lvwPreview(FindControl<QTreeWidget>(window, "lvwPreview")),
      txtNotes(FindControl<QPlainTextEdit>(window, "txtNotes")),
      cmdImport(FindControl<QPushButton>(window, "cmdImport")),
      cmdCancel(FindControl<QPushButton>(window, "cmdCancel"))
{
    // This runs after every field is initialized, so lvwColumns is already set and its row count
    // is the table's at the time ui() is called. cboRoles entry i belongs to row i, and it is null
    // where column 2 of that row holds no QComboBox. Rows the window adds later are missing until
    // ui() is called again.
    for (int row = 0; row < lvwColumns->rowCount(); ++row)
        cboRoles << qobject_cast<QComboBox *>(lvwColumns->cellWidget(row, 2));
}

FileImportControls ui(const FileImportWindow &window) { return FileImportControls(window); }

ScanInputControls::ScanInputControls(const ScanInputWindow &window)
    : txtBarcode(FindControl<QLineEdit>(window, "txtBarcode")),
      lstBarcodes(FindControl<QListWidget>(window, "lstBarcodes")),
      labCount(FindControl<QLabel>(window, "labCount")),
      labStatus(FindControl<QLabel>(window, "labStatus")),
      cmdRemoveLast(FindControl<QPushButton>(window, "cmdRemoveLast")),
      cmdRemoveSelected(FindControl<QPushButton>(window, "cmdRemoveSelected")),
      cmdDone(FindControl<QPushButton>(window, "cmdDone")),
      cmdCancel(FindControl<QPushButton>(window, "cmdCancel"))
{
}

// This is built fresh on each call, so a control the window replaced since the last call is found
// anew.
ScanInputControls ui(const ScanInputWindow &window) { return ScanInputControls(window); }

// This has the same three-control shape as SuggestionControls, with the text in txtImpressum
// instead of Text1.
ImprintControls::ImprintControls(const ImprintWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      txtImpressum(FindControl<QPlainTextEdit>(window, "txtImpressum")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK"))
{
}

ImprintControls ui(const ImprintWindow &window) { return ImprintControls(window); }

// cmdSysInfo is the only button here besides cmdOK.
VersionControls::VersionControls(const VersionWindow &window)
    : lblTitle(FindControl<QLabel>(window, "lblTitle")),
      lblVersion(FindControl<QLabel>(window, "lblVersion")),
      lblDescription(FindControl<QLabel>(window, "lblDescription")),
      cmdOK(FindControl<QPushButton>(window, "cmdOK")),
      cmdSysInfo(FindControl<QPushButton>(window, "cmdSysInfo"))
{
}

VersionControls ui(const VersionWindow &window) { return VersionControls(window); }

// There are three labels and no button, so a test can read this window's text but has no control
// here to close it.
ShopWaitControls::ShopWaitControls(const DialogXmlWindow &window)
    : lblTransfer(FindControl<QLabel>(window, "lblTransfer")),
      lblWait(FindControl<QLabel>(window, "lblWait")),
      lblTarget(FindControl<QLabel>(window, "lblTarget"))
{
}

// The overload takes DialogXmlWindow, so ui() on any window of that class returns these three
// labels.
ShopWaitControls ui(const DialogXmlWindow &window) { return ShopWaitControls(window); }
