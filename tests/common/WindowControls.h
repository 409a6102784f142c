#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

class HelpPicture;
class SetLogfilesWindow;
class SetScanDateWindow;
class SetScanWindow;
class SetSetupWindow;
class SuggestionWindow;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;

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

// frmSetScan
struct ScanToolsControls
{
    explicit ScanToolsControls(const SetScanWindow &window);

    QPlainTextEdit *Text1;
    QComboBox *SelectCOMcb;
    QPushButton *OpenCom;
    QPushButton *CloseCom;
    QLineEdit *tbDeviceState;
    QLabel *SelectedComPort;
    QLineEdit *Status;
    QLineEdit *CTSState;
    QLineEdit *dllVersionTb;
    QTimer *CTSStateTimer;
    QPushButton *cmdOK;
    QLabel *imgHelp;
    QTabWidget *FunctionsTab;
    QPushButton *SetTime;
    QPushButton *GetTime;
    QPushButton *PowerDown;
    QPushButton *WakeUp;
    QPushButton *SetDefaults;
    QPlainTextEdit *AdvancedText;
    QLineEdit *GetParamNum;
    QPushButton *GetParam;
    QLineEdit *ParamValue;
    QPushButton *SetParam;
    QLineEdit *DLLRetryCountText;
    QSpinBox *RetryCount;
    QPushButton *DLLSettingsDefault;
    QPushButton *DLLSettingsApply;
    QPushButton *DLLSettingsRefresh;
    QPlainTextEdit *BarCodeData;
    QPushButton *ReadBarCode;
    QPushButton *ClearBarcodes;
    QPushButton *ClearDisplay;
    QCheckBox *AutoDownloadEnabled;
    QPushButton *AutoDownloadApply;
    QLineEdit *DeviceIDText;
    QLineEdit *Protocoltext;
    QLineEdit *SystemStatusText;
    QLineEdit *SWVersionText;
    QLineEdit *AsciiModeText;
    QLineEdit *RTCModeText;
    QPushButton *CS1504InfoRefresh;
};
ScanToolsControls ui(const SetScanWindow &window);

// frmSetScanDate
struct ScanDateControls
{
    explicit ScanDateControls(const SetScanDateWindow &window);

    QCalendarWidget *MonthView1;
    QTimeEdit *DTPicker1;
    QCheckBox *UseSystemDT;
    QPushButton *OKButton;
    QPushButton *CancelButton;
};
ScanDateControls ui(const SetScanDateWindow &window);
