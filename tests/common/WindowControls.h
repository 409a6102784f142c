/*
 * Declares, for each secondary window type, a struct of pointers to the controls the tests use,
 * and a ui() overload that returns that struct, so a test can write ui(window).cmdOK the way it
 * does for the main window. FindControl looks up one child of a window by object name and class.
 * When nothing matches, it ends the whole run with a fatal message, so its callers never receive
 * null. The structs have only implicit destructors, so their raw pointers own nothing and delete
 * nothing.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// Forward declarations are enough because this header only stores pointers and takes references. A
// source file that dereferences a field must include that class's own header.
class DialogXmlWindow;
class FileImportWindow;
class HelpPicture;
class ImprintWindow;
class ScanInputWindow;
class SetLogfilesWindow;
class SetScanDateWindow;
class SetScanWindow;
class SetSetupWindow;
class SuggestionWindow;
class VersionWindow;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class QTreeWidget;

// The control of WINDOW named NAME, found as a user's tools find it. A
// missing name ends the test run.
template <typename Control>
Control *FindControl(const QObject &window, const char *name)
{
    // findChild searches the whole subtree, not only direct children, and it must match both the
    // name and the type. A control with the right name but a different class counts as missing.
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    // qFatal aborts the process, so the return below only ever passes a non-null pointer. A
    // renamed control in the form shows up here as an immediate, named failure, not as a null
    // dereference later in a test.
    if (!control)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), Control::staticMetaObject.className(),
               name);
    // Control needs a staticMetaObject, so it must be a QObject subclass declared with the
    // meta-object macros. A plain type would not compile here.
    return control;
}

// The controls the tests use of the secondary windows, by their names; each
// window type has its ui(window) as the main window has.

// frmHelpVerb
struct SuggestionControls
{
    // The constructor is explicit, so a window reference never turns silently into a controls
    // struct. The ui() overload below it is the intended way to get one.
    explicit SuggestionControls(const SuggestionWindow &window);

    QLabel *lblTitle;
    QPlainTextEdit *Text1;
    QPushButton *cmdOK;
};
// Each window type has its own ui() overload. The compiler picks the overload from the static type
// of the argument, so passing a base-class reference would not compile.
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
    // Here imgHelp is looked up as a HelpPicture, while frmSetScan's imgHelp is a QLabel. The
    // lookup is by type as well as name, so each struct must carry the class the form really uses.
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
    // A QTimer is not a widget, but it is still a QObject child of the window. A lookup by name
    // and type reaches it just like the buttons.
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

// frmImportFile
struct FileImportControls
{
    explicit FileImportControls(const FileImportWindow &window);

    QComboBox *cboSeparator;
    QLabel *labLayout;
    QLabel *labSummary;
    QTableWidget *lvwColumns;
    QTreeWidget *lvwPreview;
    QPlainTextEdit *txtNotes;
    QPushButton *cmdImport;
    QPushButton *cmdCancel;
    // the role of each column, "cboRole1" on, as the rows of lvwColumns hold them
    QList<QComboBox *> cboRoles;
};
// cboRoles has one entry per column shown in lvwColumns, so its size follows the imported file and
// is not fixed.
FileImportControls ui(const FileImportWindow &window);

// frmScanInput
struct ScanInputControls
{
    explicit ScanInputControls(const ScanInputWindow &window);

    QLineEdit *txtBarcode;
    QListWidget *lstBarcodes;
    QLabel *labCount;
    QLabel *labStatus;
    QPushButton *cmdRemoveLast;
    QPushButton *cmdRemoveSelected;
    QPushButton *cmdDone;
    QPushButton *cmdCancel;
};
ScanInputControls ui(const ScanInputWindow &window);

// frmHelpImp
struct ImprintControls
{
    explicit ImprintControls(const ImprintWindow &window);

    QLabel *lblTitle;
    QPlainTextEdit *txtImpressum;
    QPushButton *cmdOK;
};
ImprintControls ui(const ImprintWindow &window);

// frmHelpVers
struct VersionControls
{
    explicit VersionControls(const VersionWindow &window);

    QLabel *lblTitle;
    QLabel *lblVersion;
    QLabel *lblDescription;
    QPushButton *cmdOK;
    QPushButton *cmdSysInfo;
};
VersionControls ui(const VersionWindow &window);

// frmDialogXML
struct ShopWaitControls
{
    explicit ShopWaitControls(const DialogXmlWindow &window);

    QLabel *lblTransfer;
    QLabel *lblWait;
    QLabel *lblTarget;
};
// This window exposes only labels and no buttons, so a test can read its texts but cannot close it
// through these controls.
ShopWaitControls ui(const DialogXmlWindow &window);
