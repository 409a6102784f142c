#pragma once

#include <QByteArray>
#include <QDialog>
#include <QWidget>

class AppContext;
class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTimer;

// frmSetScan: the scanner tools. Its own connection to the scanner, device
// information, reading and erasing the memory (nothing is stored), automatic
// download while the CTS line is on, clock, parameters and the library's
// retry count. Closing it releases the scanner port.
class SetScanWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SetScanWindow(AppContext &context, QWidget *parent = nullptr);
    ~SetScanWindow() override;

    // Each appends the text and CR LF to the protocol, barcode or expert box.
    void WriteToLog(const QString &text);
    void DisplayInBCWindow(const QString &text);
    void WriteToAdvance(const QString &text);
    // Enables the buttons that need a connection exactly while connected and
    // shows the state.
    void UpdateMainFormCtrls();
    // COM1 … COM16, the stored port chosen.
    void LoadComPortList();

    bool connected() const { return m_connected; }
    bool autoDownloadActive() const { return m_autoDownload; }

    // event handlers
    void OpenComPort();
    void CloseComPort();
    void CtsTimerTick();
    void ReadMemory();
    void EraseMemory();
    void RefreshDeviceInfo();
    void ReadClock();
    void FactoryReset();
    void ReadParameter();
    void WriteParameter();
    void ReadRetryCount();
    void WriteRetryCount();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    QLayout *buildConnectionArea();
    QWidget *buildBasicTab();
    QWidget *buildExpertTab();
    QWidget *buildDllTab();
    QWidget *buildBarcodeTab();
    QWidget *buildDeviceInfoTab();
    void connectControls();
    void applyAutoDownloadRule();
    void applyAutoDownload();
    // False when the entry could not be written (the protocol box says so).
    bool logEvent(const QString &remark);

    AppContext &m_context;
    bool m_connected = false;
    bool m_autoDownload = false;
    bool m_busy = false;
    int m_lastTab = 0;
    QByteArray m_paramBuffer; // the last parameter value read

    // Outside the tabs
    QPlainTextEdit *m_protocol;
    QComboBox *m_portBox;
    QPushButton *m_openPortButton;
    QPushButton *m_closePortButton;
    QLineEdit *m_deviceState;
    QLabel *m_portLabel;
    QLineEdit *m_statusBox;
    QLineEdit *m_ctsState;
    QLineEdit *m_libraryVersion;
    QTimer *m_ctsTimer;
    QPushButton *m_okButton; // "Speichern": closes the window, also on Esc
    QLabel *m_helpPicture;
    QTabWidget *m_tabs;
    // 0 "Basis"
    QPushButton *m_setClockButton;
    QPushButton *m_readClockButton;
    QPushButton *m_powerDownButton;
    QPushButton *m_wakeUpButton;
    QPushButton *m_factoryResetButton;
    // 1 "Experte"
    QPlainTextEdit *m_expertLog;
    QLineEdit *m_parameterNumber;
    QPushButton *m_readParameterButton;
    QLineEdit *m_parameterValue;
    QPushButton *m_writeParameterButton;
    // 2 "DLL Einstellungen"
    QLineEdit *m_retryCountShown;
    QSpinBox *m_retryCount;
    QPushButton *m_retryDefaultButton;
    QPushButton *m_retryApplyButton;
    QPushButton *m_retryRefreshButton;
    // 3 "Barcodes lesen"
    QPlainTextEdit *m_barcodes;
    QPushButton *m_readMemoryButton;
    QPushButton *m_eraseMemoryButton;
    QPushButton *m_clearBarcodesButton;
    QCheckBox *m_autoDownloadCheck;
    QPushButton *m_autoDownloadApplyButton;
    // 4 "Geräte-Info"
    QLineEdit *m_deviceId;
    QLineEdit *m_protocolVersion;
    QLineEdit *m_systemStatus;
    QLineEdit *m_softwareVersion;
    QLineEdit *m_asciiMode;
    QLineEdit *m_clockMode;
    QPushButton *m_deviceInfoRefreshButton;
};

// frmSetScanDate: the date and time that "Zeit einstellen" sends to the
// scanner; modal over the tools window, whose protocol box gets the result.
class SetScanDateWindow : public QDialog
{
    Q_OBJECT
public:
    SetScanDateWindow(AppContext &context, SetScanWindow &tools);

    // Calendar on today, time picker on the current time.
    void InitDateTime();
    void SendDateTime();

private:
    AppContext &m_context;
    SetScanWindow &m_tools;

    QCalendarWidget *m_calendar;
    QTimeEdit *m_timeEdit;
    QCheckBox *m_systemTimeCheck;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

// The clock buffer (second, minute, hour, day, month, year - 2000) as
// "month/day/year hour:minute:second", without leading zeros.
QString ScannerClockText(const QByteArray &clock);
// The clock buffer of a date and time; years up to 2000 give 0 as year byte.
QByteArray ScannerClockBuffer(const QDateTime &when);
// A number as typed into a field: leading blanks skipped, an optional sign,
// digits with a decimal point or "&H" and hexadecimal digits; what follows is
// ignored, no number gives 0. Rounded to a whole number.
qint64 LeadingNumber(const QString &text);
