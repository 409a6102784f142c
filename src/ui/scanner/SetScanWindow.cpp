/*
 * Builds and runs the scanner tools window and its date dialog. Every button calls the shared
 * scanner driver directly and writes what happened to the protocol box, the expert log or the
 * barcode box. A once-a-second timer, started by opening the port, shows the CTS line; when
 * automatic download is active, each tick with CTS on reads the memory and then erases it. Erases
 * and factory resets go through EraseRecorded, and parameter writes and resets are logged as
 * events. Closing the window releases the driver's port and brings back the main window. The free
 * functions turn the scanner's six-byte clock into text and back, and read the leading number from
 * a text box.
 */
#include "ui/scanner/SetScanWindow.h"

#include "core/settings/StoredSettings.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/scanner/ImportStep.h"
#include "core/scanner/ScannerDriver.h"
#include "core/scanner/ScannerImport.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"
#include "core/app/LocalNames.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The help topic is shared by the tools window and the date dialog.
const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a63");
const QString crlf = QStringLiteral("\r\n");

// No padding or prefix: 5 gives "5", 255 gives "FF", and 4096 gives "1000".
QString hex(qint64 value) { return QString::number(value, 16).toUpper(); }

QLineEdit *readOnlyBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Byte layout: 0 second, 1 minute, 2 hour, 3 day, 4 month, 5 year after 2000. The text puts month
// first, then day and year, then the time, with no zero padding. A buffer shorter than six bytes
// reads the missing bytes as 0.
QString ScannerClockText(const QByteArray &clock)
{
    const auto at = [&clock](int i) { return i < clock.size() ? int(quint8(clock.at(i))) : 0; };
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(at(4))
        .arg(at(3))
        .arg(at(5) + 2000)
        .arg(at(2))
        .arg(at(1))
        .arg(at(0));
}

// The inverse of ScannerClockText, using the same byte order.
QByteArray ScannerClockBuffer(const QDateTime &when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    QByteArray clock(6, '\0');
    clock[0] = char(time.second());
    clock[1] = char(time.minute());
    clock[2] = char(time.hour());
    clock[3] = char(date.day());
    clock[4] = char(date.month());
    // Any year of 2000 or earlier becomes 0, the same byte as 2000 itself. Years from 2001 to 2255
    // fit the byte.
    clock[5] = char(date.year() > 2000 ? date.year() - 2000 : 0);
    return clock;
}

// Reads a number at the start of TEXT after leading spaces and returns 0 when there is none. Text
// after the number is ignored.
qint64 LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    // A "&H" prefix (in either case) switches to hexadecimal: "&HFF" gives 255, and "&H1G" stops
    // at G and gives 1.
    if (text.mid(i, 2).compare(QLatin1String("&H"), Qt::CaseInsensitive) == 0) {
        qint64 value = 0;
        for (i += 2; i < text.size(); ++i) {
            const int digit = QStringLiteral("0123456789ABCDEF").indexOf(text.at(i).toUpper());
            // Stops once the value passes 2^55, so the next multiplication by 16 cannot overflow
            // qint64.
            if (digit < 0 || value > (Q_INT64_C(1) << 55))
                break;
            value = value * 16 + digit;
        }
        return value;
    }
    QString number;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        number += text.at(i++);
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only the first point is taken: "1.2.3" stops at the second point and reads 1.2.
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (!c.isDigit() || c.unicode() > '9')
            break;
        number += c;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // whole numbers the way the library's integer arguments take them: half to even
    return qint64(std::nearbyint(qBound(-9.0e15, value, 9.0e15)));
}

// The window deletes itself when closed.
SetScanWindow::SetScanWindow(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmSetScan"));
    setWindowTitle(QStringLiteral("Tarvolo - Einstellungen für Scanner"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildUi();
    InstallHelpKey(m_context, this, helpTopic);
    // Esc and Enter are the window's own
    InstallWindowKeys(this, nullptr, false);

    // loading
    m_context.scanner.csp2SetDebugMode(1);
    m_statusBox->clear();
    m_protocol->clear();
    // With m_connected false, UpdateMainFormCtrls disables every device button until a port is
    // opened.
    m_connected = false;
    UpdateMainFormCtrls();
    m_closePortButton->setEnabled(false);
    m_tabs->setCurrentIndex(0);
    m_lastTab = 0;
    m_autoDownload = false;
    // At most 30 characters of the library's version text are shown.
    m_libraryVersion->setText(m_context.scanner.csp2GetDllVersion().left(30));
    // Fills the port list last, so a stored port can preselect its entry.
    LoadComPortList();
}

SetScanWindow::~SetScanWindow() = default;

void SetScanWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);

    const WindowHeader header = MakeWindowHeader(m_context, this, QStringLiteral("Scanner-Tools"), helpTopic);
    m_helpPicture = header.help;
    root->addLayout(header.layout);

    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);
    body->addLayout(buildConnectionArea(), 2);

    // right: the tabs
    m_tabs = named(new QTabWidget(this), "FunctionsTab");
    // Order matters: "Barcodes lesen" must stay at index 3, which the currentChanged handler tests
    // for.
    body->addWidget(m_tabs, 3);
    m_tabs->addTab(buildBasicTab(), QStringLiteral("Basis"));
    m_tabs->addTab(buildExpertTab(), QStringLiteral("Experte"));
    m_tabs->addTab(buildDllTab(), QStringLiteral("DLL Einstellungen"));
    m_tabs->addTab(buildBarcodeTab(), QStringLiteral("Barcodes lesen"));
    m_tabs->addTab(buildDeviceInfoTab(), QStringLiteral("Geräte-Info"));

    m_okButton = named(new QPushButton(QStringLiteral("Speichern"), this), "cmdOK");
    m_okButton->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    root->addLayout(bottom);

    m_ctsTimer = named(new QTimer(this), "CTSStateTimer");
    // One-second interval. The timer does not run until OpenComPort starts it.
    m_ctsTimer->setInterval(1000);

    connectControls();
    resize(860, 560);
}

// Left: communication, states and the protocol box.
QLayout *SetScanWindow::buildConnectionArea()
{
    auto *left = new QVBoxLayout;
    auto *frameCom = named(new QGroupBox(QStringLiteral("Kommunikation"), this), "frameKommunikation");
    auto *com = new QGridLayout(frameCom);
    m_portLabel = named(new QLabel(QStringLiteral("Communications"), frameCom), "SelectedComPort");
    m_portBox = named(new QComboBox(frameCom), "SelectCOMcb");
    m_openPortButton = named(new QPushButton(QStringLiteral("Öffne COM"), frameCom), "OpenCom");
    m_closePortButton = named(new QPushButton(QStringLiteral("Beende COM"), frameCom), "CloseCom");
    // The buddy ties the label to the port box for keyboard focus.
    m_portLabel->setBuddy(m_portBox);
    com->addWidget(m_portLabel, 0, 0, 1, 2);
    com->addWidget(m_portBox, 1, 0, 1, 2);
    com->addWidget(m_openPortButton, 2, 0);
    com->addWidget(m_closePortButton, 2, 1);
    left->addWidget(frameCom);

    auto *states = new QFormLayout;
    m_deviceState = readOnlyBox(this, "tbDeviceState");
    m_statusBox = readOnlyBox(this, "Status");
    m_ctsState = readOnlyBox(this, "CTSState");
    m_libraryVersion = readOnlyBox(this, "dllVersionTb");
    states->addRow(buddyLabel(QStringLiteral("Status"), m_deviceState, this), m_deviceState);
    states->addRow(buddyLabel(QStringLiteral("Status"), m_statusBox, this), m_statusBox);
    states->addRow(buddyLabel(QStringLiteral("CTS"), m_ctsState, this), m_ctsState);
    states->addRow(buddyLabel(QStringLiteral("dll Version"), m_libraryVersion, this), m_libraryVersion);
    left->addLayout(states);

    m_protocol = named(new QPlainTextEdit(this), "Text1");
    m_protocol->setReadOnly(true);
    // every line whole: a long one wraps at a word instead of running off the right
    m_protocol->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_protocol->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_protocol->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_protocol->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addWidget(buddyLabel(QStringLiteral("Logdatei"), m_protocol, this));
    left->addWidget(m_protocol, 1);

    return left;
}

// Clock, power and factory reset.
QWidget *SetScanWindow::buildBasicTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *warning = new QLabel(
        QStringLiteral("Ändern Sie diese Einstellungen nur auf Anweisung eines Mitarbeiters von Symbol Inc. "
                       "oder eines fachkundigen Anwenders. Für falsche Einstellungen kann keine Garantie "
                       "gewährt werden. Im schlimmsten Fall wird Ihr Symbol Scanner irreparabel beschädigt."),
        page);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    m_setClockButton = named(new QPushButton(QStringLiteral("Zeit einstellen"), page), "SetTime");
    m_readClockButton = named(new QPushButton(QStringLiteral("Zeit auslesen"), page), "GetTime");
    m_powerDownButton = named(new QPushButton(QStringLiteral("Ausschalten"), page), "PowerDown");
    m_wakeUpButton = named(new QPushButton(QStringLiteral("Aufwachen"), page), "WakeUp");
    m_factoryResetButton = named(new QPushButton(QStringLiteral("Werks-Reset"), page), "SetDefaults");
    for (QPushButton *button : {m_setClockButton, m_readClockButton, m_powerDownButton, m_wakeUpButton, m_factoryResetButton})
        layout->addWidget(button);
    layout->addStretch(1);
    return page;
}

// The expert protocol and reading and writing one parameter.
QWidget *SetScanWindow::buildExpertTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    m_expertLog = named(new QPlainTextEdit(page), "AdvancedText");
    m_expertLog->setAccessibleName(QStringLiteral("Experten-Protokoll"));
    layout->addWidget(m_expertLog, 1);
    auto *frame = named(new QGroupBox(QStringLiteral("Get/Set Parameter"), page), "frameParameter");
    auto *grid = new QGridLayout(frame);
    m_parameterNumber = named(new QLineEdit(frame), "GetParamNum");
    m_readParameterButton = named(new QPushButton(QStringLiteral("Lesen"), frame), "GetParam");
    m_parameterValue = named(new QLineEdit(frame), "ParamValue");
    m_writeParameterButton = named(new QPushButton(QStringLiteral("Speichern"), frame), "SetParam");
    grid->addWidget(buddyLabel(QStringLiteral("Parameter Nummer"), m_parameterNumber, frame), 0, 0);
    grid->addWidget(m_parameterNumber, 0, 1);
    grid->addWidget(m_readParameterButton, 0, 2);
    grid->addWidget(buddyLabel(QStringLiteral("Parameter Wert"), m_parameterValue, frame), 1, 0);
    grid->addWidget(m_parameterValue, 1, 1);
    grid->addWidget(m_writeParameterButton, 1, 2);
    layout->addWidget(frame);
    return page;
}

// How often the driver repeats a failed exchange.
QWidget *SetScanWindow::buildDllTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    m_retryCountShown = readOnlyBox(page, "DLLRetryCountText");
    m_retryCountShown->setText(QStringLiteral("0"));
    m_retryCountShown->setMaximumWidth(60);
    m_retryCount = named(new QSpinBox(page), "RetryCount");
    // the driver repeats a failed exchange at most this often
    m_retryCount->setRange(0, Cs1504Driver::MaxRetryCount);
    m_retryCount->setValue(0);
    m_retryCount->setAccessibleName(QStringLiteral("Wiederholungs-Zähler"));
    // The read-only box mirrors every change of the spin box, whether it comes from the user, the
    // Standard button or ReadRetryCount.
    connect(m_retryCount, &QSpinBox::valueChanged, this,
            [this](int value) { m_retryCountShown->setText(QString::number(value)); });
    row->addWidget(buddyLabel(QStringLiteral("Wiederholungs-Zähler"), m_retryCountShown, page));
    row->addWidget(m_retryCountShown);
    row->addWidget(m_retryCount);
    row->addStretch(1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    m_retryDefaultButton = named(new QPushButton(QStringLiteral("Standard"), page), "DLLSettingsDefault");
    m_retryApplyButton = named(new QPushButton(QStringLiteral("Speichern"), page), "DLLSettingsApply");
    m_retryRefreshButton = named(new QPushButton(QStringLiteral("Lesen"), page), "DLLSettingsRefresh");
    buttons->addWidget(m_retryDefaultButton);
    buttons->addWidget(m_retryApplyButton);
    buttons->addWidget(m_retryRefreshButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return page;
}

// Reading and erasing the memory, and the automatic download.
QWidget *SetScanWindow::buildBarcodeTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QHBoxLayout(page);
    m_barcodes = named(new QPlainTextEdit(page), "BarCodeData");
    m_barcodes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_barcodes->setAccessibleName(QStringLiteral("Barcodes"));
    layout->addWidget(m_barcodes, 1);
    auto *side = new QVBoxLayout;
    layout->addLayout(side);
    auto *codes = named(new QGroupBox(QStringLiteral("Barcodes"), page), "frameBarcodes");
    auto *codesLayout = new QVBoxLayout(codes);
    m_readMemoryButton = named(new QPushButton(QStringLiteral("Lese Speicher"), codes), "ReadBarCode");
    m_eraseMemoryButton = named(new QPushButton(QStringLiteral("Lösche Speicher"), codes), "ClearBarcodes");
    codesLayout->addWidget(m_readMemoryButton);
    codesLayout->addWidget(m_eraseMemoryButton);
    auto *display = named(new QGroupBox(QStringLiteral("Anzeige"), page), "frameAnzeige");
    auto *displayLayout = new QVBoxLayout(display);
    m_clearBarcodesButton = named(new QPushButton(QStringLiteral("Lösche Anzeige"), display), "ClearDisplay");
    displayLayout->addWidget(m_clearBarcodesButton);
    auto *automatic = named(new QGroupBox(QStringLiteral("Auto Barcode Download"), page), "frameAutoDownload");
    auto *autoLayout = new QVBoxLayout(automatic);
    m_autoDownloadCheck = named(new QCheckBox(QStringLiteral("Aktiv"), automatic), "AutoDownloadEnabled");
    autoLayout->addWidget(m_autoDownloadCheck);
    // The apply button sits on the page, outside the automatic group, and is placed below it in
    // the side column.
    m_autoDownloadApplyButton = named(new QPushButton(QStringLiteral("Anwenden"), page), "AutoDownloadApply");
    side->addWidget(codes);
    side->addWidget(display);
    side->addWidget(automatic);
    side->addWidget(m_autoDownloadApplyButton);
    side->addStretch(1);
    return page;
}

// What the scanner tells about itself.
QWidget *SetScanWindow::buildDeviceInfoTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    m_deviceId = readOnlyBox(page, "DeviceIDText");
    m_protocolVersion = readOnlyBox(page, "Protocoltext");
    m_systemStatus = readOnlyBox(page, "SystemStatusText");
    m_softwareVersion = readOnlyBox(page, "SWVersionText");
    m_asciiMode = readOnlyBox(page, "AsciiModeText");
    m_clockMode = readOnlyBox(page, "RTCModeText");
    form->addRow(buddyLabel(QStringLiteral("Geräte ID (Hex)"), m_deviceId, page), m_deviceId);
    form->addRow(buddyLabel(QStringLiteral("Protokoll Version"), m_protocolVersion, page), m_protocolVersion);
    form->addRow(buddyLabel(QStringLiteral("System Status"), m_systemStatus, page), m_systemStatus);
    form->addRow(buddyLabel(QStringLiteral("Firmware Version"), m_softwareVersion, page), m_softwareVersion);
    form->addRow(buddyLabel(QStringLiteral("ASCII Mode"), m_asciiMode, page), m_asciiMode);
    form->addRow(buddyLabel(QStringLiteral("RTC Mode"), m_clockMode, page), m_clockMode);
    layout->addLayout(form);
    m_deviceInfoRefreshButton = named(new QPushButton(QStringLiteral("Neu laden"), page), "CS1504InfoRefresh");
    layout->addWidget(m_deviceInfoRefreshButton, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

void SetScanWindow::connectControls()
{
    connect(m_openPortButton, &QPushButton::clicked, this, &SetScanWindow::OpenComPort);
    connect(m_closePortButton, &QPushButton::clicked, this, &SetScanWindow::CloseComPort);
    connect(m_ctsTimer, &QTimer::timeout, this, &SetScanWindow::CtsTimerTick);
    connect(m_readMemoryButton, &QPushButton::clicked, this, &SetScanWindow::ReadMemory);
    connect(m_eraseMemoryButton, &QPushButton::clicked, this, &SetScanWindow::EraseMemory);
    connect(m_clearBarcodesButton, &QPushButton::clicked, m_barcodes, &QPlainTextEdit::clear);
    // Ticking the box only enables the apply button. Automatic download changes only when
    // applyAutoDownload runs.
    connect(m_autoDownloadCheck, &QCheckBox::clicked, this, &SetScanWindow::applyAutoDownloadRule);
    connect(m_autoDownloadApplyButton, &QPushButton::clicked, this, &SetScanWindow::applyAutoDownload);
    // Entering the barcode tab from another tab refreshes the apply button's state. Switching back
    // and forth between other tabs leaves it untouched.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 3 && m_lastTab != 3)
            applyAutoDownloadRule();
        m_lastTab = index;
    });
    connect(m_deviceInfoRefreshButton, &QPushButton::clicked, this, &SetScanWindow::RefreshDeviceInfo);
    connect(m_setClockButton, &QPushButton::clicked, this, [this] {
        // A modal dialog on the stack: exec blocks until it is closed, and then it is destroyed.
        SetScanDateWindow dateWindow(m_context, *this);
        dateWindow.exec();
    });
    connect(m_readClockButton, &QPushButton::clicked, this, &SetScanWindow::ReadClock);
    connect(m_wakeUpButton, &QPushButton::clicked, this, [this] { m_context.scanner.csp2WakeUp(); });
    connect(m_powerDownButton, &QPushButton::clicked, this, [this] { m_context.scanner.csp2PowerDown(); });
    connect(m_factoryResetButton, &QPushButton::clicked, this, &SetScanWindow::FactoryReset);
    connect(m_readParameterButton, &QPushButton::clicked, this, &SetScanWindow::ReadParameter);
    connect(m_writeParameterButton, &QPushButton::clicked, this, &SetScanWindow::WriteParameter);
    connect(m_retryRefreshButton, &QPushButton::clicked, this, &SetScanWindow::ReadRetryCount);
    connect(m_retryApplyButton, &QPushButton::clicked, this, &SetScanWindow::WriteRetryCount);
    // Standard only puts 5 into the spin box. Nothing reaches the driver until "Speichern" runs
    // WriteRetryCount.
    connect(m_retryDefaultButton, &QPushButton::clicked, this, [this] { m_retryCount->setValue(5); });
    // Closing runs closeEvent, which releases the port.
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);
}

// All three writers append a line to their own text box.
void SetScanWindow::WriteToLog(const QString &text) { AppendLine(m_protocol, text); }

void SetScanWindow::DisplayInBCWindow(const QString &text) { AppendLine(m_barcodes, text); }

void SetScanWindow::WriteToAdvance(const QString &text) { AppendLine(m_expertLog, text); }

void SetScanWindow::UpdateMainFormCtrls()
{
    // The erase button is not in this list. Only applyAutoDownload enables or disables it.
    for (QWidget *control : std::initializer_list<QWidget *>{m_readClockButton, m_setClockButton, m_factoryResetButton, m_powerDownButton, m_wakeUpButton,
                                                             m_readMemoryButton, m_autoDownloadCheck, m_autoDownloadApplyButton})
        control->setEnabled(m_connected);
    m_deviceState->setText(m_connected ? QStringLiteral("Verbunden") : QStringLiteral("Nicht verbunden"));
}

void SetScanWindow::LoadComPortList()
{
    m_portBox->clear();
    // The list always holds COM1 to COM16, so index i stands for COM(i+1).
    for (int port = 1; port <= 16; ++port)
        m_portBox->addItem(QStringLiteral("COM%1").arg(port));
    m_portBox->setCurrentIndex(0);
    const Result<std::optional<SettingsRecord>> stored =
        StoredSettings(m_context.GetConnectionString(), LocalComputerName()).load();
    // If reading fails, COM1 stays selected and the cause goes to the protocol.
    if (!stored) {
        WriteToLog(QStringLiteral("Der gespeicherte COM-Port konnte nicht gelesen werden: %1")
                       .arg(stored.failure().cause));
    } else if (const std::optional<SettingsRecord> &settings = stored.value()) {
        // The stored port is one-based (3 selects index 2, COM3). With no stored record or no port
        // in it, COM1 stays selected.
        if (const std::optional<int> port = settings->port())
            m_portBox->setCurrentIndex(*port - 1);
    }
}

void SetScanWindow::OpenComPort()
{
    const int port = m_portBox->currentIndex();
    // The same zero-based index the main window uses; a nonzero return means failure.
    if (m_context.scanner.csp2Init(port) != 0) {
        WriteToLog(QStringLiteral("Fehler beim Öffnen von COM%1").arg(port + 1));
    } else {
        WriteToLog(QStringLiteral("COM%1 geöffnet").arg(port + 1));
        m_openPortButton->setEnabled(false);
        m_portBox->setEnabled(false);
        m_closePortButton->setEnabled(true);
        m_connected = true;
    }
    // The timer starts even when opening failed. Each tick then shows "Fehler", because
    // m_connected stays false.
    m_ctsTimer->start();
    UpdateMainFormCtrls();
}

void SetScanWindow::CloseComPort()
{
    // Releases whatever port the driver holds, whether this window opened it or not.
    m_context.scanner.csp2Restore();
    m_connected = false;
    m_closePortButton->setEnabled(false);
    m_openPortButton->setEnabled(true);
    m_portBox->setEnabled(true);
    UpdateMainFormCtrls();
    // The timer stops, so no tick polls the closed port.
    m_ctsTimer->stop();
    WriteToLog(QStringLiteral("COM Port Geschlossen"));
}

void SetScanWindow::CtsTimerTick()
{
    // a tick that arrives while the previous download still runs is dropped
    if (m_busy)
        return;
    if (!m_connected) {
        m_ctsState->setText(QStringLiteral("Fehler"));
        return;
    }
    // 0 is shown as OFF, 1 as ON, and any other value as Fehler.
    const int cts = m_context.scanner.csp2GetCTS();
    if (cts == 0) {
        m_ctsState->setText(QStringLiteral("OFF"));
        return;
    }
    if (cts != 1) {
        m_ctsState->setText(QStringLiteral("Fehler"));
        return;
    }
    m_ctsState->setText(QStringLiteral("ON"));
    if (!m_autoDownload)
        return;
    // The 100 ms and 1 s pauses block the GUI thread, so one download tick holds the window for
    // over a second plus the driver's time. While CTS stays ON with automatic download active,
    // every tick repeats the read and the erase.
    m_busy = true;
    WriteToLog(QStringLiteral("Auto Download aktiviert!"));
    QThread::msleep(100);
    ReadMemory();
    QThread::msleep(1000);
    EraseMemory();
    m_busy = false;
}

void SetScanWindow::applyAutoDownloadRule()
{
    // Example: automatic download off with the box ticked enables the button. After applying, the
    // two match and the button is disabled again.
    m_autoDownloadApplyButton->setEnabled(m_autoDownloadCheck->isChecked() != m_autoDownload);
}

void SetScanWindow::applyAutoDownload()
{
    // While automatic download is active, the manual read and erase buttons are disabled so they
    // cannot run alongside the timer's download.
    m_autoDownload = m_autoDownloadCheck->isChecked();
    m_readMemoryButton->setEnabled(!m_autoDownload);
    m_eraseMemoryButton->setEnabled(!m_autoDownload);
    applyAutoDownloadRule();
}

void SetScanWindow::ReadMemory()
{
    ScannerDriver &scanner = m_context.scanner;
    // The return value is the number of barcodes held. Below zero means the read failed.
    const int count = scanner.csp2ReadData();
    if (count <= 0) {
        DisplayInBCWindow(QStringLiteral("Keine Barcodes zu Lesen."));
        // a failed read is not an empty scanner
        if (count < 0)
            WriteToLog(QStringLiteral("Fehler: Lesen des Speichers (%1)").arg(scanner.lastError()));
        return;
    }
    // The same moment feeds both the barcode box and the protocol line, but the context clock is
    // read twice.
    const QString time = m_context.now().toString(QStringLiteral("HH:mm:ss"));
    DisplayInBCWindow(ImportStep::ReadingText(count, m_context.now()));
    WriteToLog(QStringLiteral("Reading %1 Barcodes um %2").arg(count).arg(time));
    // Only mode 1 lists the packets. Any other value, error codes included, ends after the "Binary
    // Mode ON" line.
    if (scanner.csp2GetASCIIMode() != 1) {
        DisplayInBCWindow(QStringLiteral("Binary Mode ON"));
        return;
    }
    DisplayInBCWindow(QStringLiteral("ASCII Mode ON"));
    for (int j = 0; j < count; ++j) {
        QByteArray packet;
        // n is the number of valid bytes in PACKET. Packets reporting 0 or fewer are skipped, and
        // the loop goes on with the next index.
        const int n = scanner.csp2GetPacket(packet, j, 100);
        if (n <= 0)
            continue;
        // The code type comes from the driver for the packet's code id, cut to 50 characters.
        DisplayInBCWindow(scanner.csp2GetCodeType(PacketCodeId(packet, n)).left(50));
        const QString barcode = PacketBarcodeText(packet, n);
        // The last four valid bytes of the packet are its time stamp. A packet shorter than four
        // bytes gets four zero bytes instead.
        const QByteArray stamp = n >= 4 ? packet.left(n).right(4) : QByteArray(4, '\0');
        const QString stampText = scanner.csp2TimeStamp2Str(stamp).left(50);
        // Each barcode is followed by at most 20 characters of its time stamp text.
        DisplayInBCWindow(barcode + QLatin1Char(' ') + stampText.left(20));
    }
}

void SetScanWindow::EraseMemory()
{
    WriteToLog(QStringLiteral("Lösche Barcodes im Scanner"));
    // recorded, so the import takes the same labels scanned again for new ones
    const Result<EraseResult> result = EraseRecorded(m_context, [this] { return m_context.scanner.csp2ClearData(); });
    // Only failures are logged. A successful erase leaves just the opening line.
    if (!result)
        WriteToLog(QStringLiteral("Nicht gelöscht: %1").arg(result.failure().cause));
    else if (result.value() == EraseResult::Failed)
        WriteToLog(QStringLiteral("Löschen schlug fehl!"));
}

void SetScanWindow::RefreshDeviceInfo()
{
    ScannerDriver &scanner = m_context.scanner;
    // A field that cannot be read shows question marks, and its error goes to the protocol. Each
    // of the six reads is independent, so one failure does not stop the others.
    const auto fail = [this](QLineEdit *box, const QString &line, const QString &text) {
        WriteToLog(line);
        box->setText(text);
    };

    // A 20-byte buffer with a maximum of 10 passed to the driver.
    QByteArray id(20, '\0');
    const int n = scanner.csp2GetDeviceId(id, 10);
    if (n < 1) {
        fail(m_deviceId, QStringLiteral("Fehler: Device-ID lesen"), QStringLiteral("0x??????????"));
    } else {
        // the identifier and the buffer byte behind it
        if (id.size() < n + 1)
            id.append(QByteArray(n + 1 - id.size(), '\0'));
        QString digits;
        // Bytes 0 to n, that is n+1 of them, each in unpadded hex, so byte 0x05 adds "5" and 0xA0
        // adds "A0".
        for (int i = 0; i <= n; ++i)
            digits += hex(quint8(id.at(i)));
        m_deviceId->setText(QStringLiteral("0x") + digits);
    }

    const int protocol = scanner.csp2GetProtocol();
    if (protocol < 0)
        fail(m_protocolVersion, QStringLiteral("Fehler: Protokollversion lesen"), QStringLiteral("0x??"));
    else
        m_protocolVersion->setText(QStringLiteral("0x") + hex(protocol));

    const int status = scanner.csp2GetSystemStatus();
    if (status < 0)
        fail(m_systemStatus, QStringLiteral("Fehler: Systemstatus lesen"), QStringLiteral("0x????"));
    else
        m_systemStatus->setText(QStringLiteral("0x") + hex(status));

    // Empty text counts as a failed read. At most 10 characters are shown.
    const QString firmware = scanner.csp2GetSwVersion().left(10);
    if (firmware.isEmpty())
        fail(m_softwareVersion, QStringLiteral("Fehler: Firmwareversion lesen"), QStringLiteral("????????"));
    else
        m_softwareVersion->setText(firmware);

    const int ascii = scanner.csp2GetASCIIMode();
    if (ascii < 0)
        fail(m_asciiMode, QStringLiteral("Fehler: ASCII Modus lesen"), QStringLiteral("0x????"));
    else
        m_asciiMode->setText(QStringLiteral("0x") + hex(ascii));

    const int rtc = scanner.csp2GetRTCMode();
    if (rtc < 0)
        fail(m_clockMode, QStringLiteral("Fehler: RTC Modus lesen"), QStringLiteral("0x????"));
    else
        m_clockMode->setText(QStringLiteral("0x") + hex(rtc));
}

void SetScanWindow::ReadClock()
{
    QByteArray clock(6, '\0');
    m_context.scanner.csp2GetTime(clock);
    // The clock bytes go through ScannerClockText, on a new line after the heading.
    WriteToLog(QStringLiteral("CS1504 Lese Zeit: ") + crlf + ScannerClockText(clock));
}

void SetScanWindow::FactoryReset()
{
    // "Nein" returns without touching the scanner.
    if (!m_context.dialogs.question(Dialogs::Icon::Question, QStringLiteral("Scanner Werkstzustand Reset"),
                                    QStringLiteral("Dies Löscht alle Daten auf dem ") + crlf +
                                        QStringLiteral("Scanner. Wollen Sie alle Daten löschen?"),
                                    this))
        return;
    // the reset empties the memory too: recorded as an erase
    if (const Result<EraseResult> reset =
            EraseRecorded(m_context, [this] { return m_context.scanner.csp2SetDefaults(); });
        !reset) {
        // When EraseRecorded fails, no event is logged.
        WriteToLog(QStringLiteral("Werks-Reset nicht ausgeführt: %1").arg(reset.failure().cause));
        return;
    }
    logEvent(QStringLiteral("FactoryDefault"));
}

void SetScanWindow::ReadParameter()
{
    ScannerDriver &scanner = m_context.scanner;
    // The scanner is woken before the parameter request.
    scanner.csp2WakeUp();
    const qint64 number = LeadingNumber(m_parameterNumber->text());
    // LeadingNumber may return a value beyond int, so it is clamped into int's range. The log
    // lines show the unclamped number.
    const int parameter = int(qBound(qint64(INT_MIN), number, qint64(INT_MAX)));
    // The buffer is rebuilt with zeros on every read, so a short or empty answer shows 0 in the
    // first byte.
    m_paramBuffer = QByteArray(1024, '\0');
    QByteArray value;
    if (scanner.csp2GetParam(parameter, value, 1024) != 0) {
        WriteToLog(QStringLiteral("Fehler: Lesen von Parameter %1").arg(number));
        return;
    }
    // At most 1024 bytes are copied. Only the first byte is shown, as in "Wert:  0x1F".
    m_paramBuffer.replace(0, qMin<qsizetype>(value.size(), 1024), value.left(1024));
    WriteToAdvance(QStringLiteral("Get Param %1").arg(number));
    WriteToAdvance(QStringLiteral("Wert: ") + QStringLiteral(" 0x") + hex(quint8(m_paramBuffer.at(0))));
}

void SetScanWindow::WriteParameter()
{
    const qint64 number = LeadingNumber(m_parameterNumber->text());
    const qint64 value = LeadingNumber(m_parameterValue->text());
    // one byte goes to the scanner; anything else is not sent at all
    if (value < 0 || value > 255) {
        WriteToLog(QStringLiteral("Fehler: Parameter Wert %1 liegt nicht zwischen 0 und 255; nichts gesendet")
                       .arg(value));
        return;
    }
    // a change nobody could trace later is not made: the entry comes first
    if (!logEvent(QStringLiteral("ParameterModify"))) {
        WriteToLog(QStringLiteral("Parameter %1 nicht gesendet").arg(number));
        return;
    }
    ScannerDriver &scanner = m_context.scanner;
    scanner.csp2WakeUp();
    // Only the first byte of this buffer goes to the driver.
    QByteArray bytes(2, '\0');
    bytes[0] = char(value);
    const int parameter = int(qBound(qint64(INT_MIN), number, qint64(INT_MAX)));
    if (scanner.csp2SetParam(parameter, bytes.left(1)) != 0) {
        WriteToLog(QStringLiteral("Fehler beim Ändern von Parameter %1").arg(number));
        WriteToLog(QStringLiteral("   auf ") + hex(value));
        return;
    }
    WriteToAdvance(QStringLiteral("Setze Parameter %1 auf %2").arg(number).arg(hex(value)));
}

void SetScanWindow::ReadRetryCount()
{
    const int count = m_context.scanner.csp2GetRetryCount();
    // QSpinBox clamps the value into 0 to MaxRetryCount, so a negative return shows 0 in the box.
    // The protocol line shows the raw count.
    m_retryCount->setValue(count);
    WriteToLog(QStringLiteral("Get Retry Count ergab %1").arg(count));
}

void SetScanWindow::WriteRetryCount()
{
    const int count = m_retryCount->value();
    // A nonzero return from the driver means the count was not set.
    if (m_context.scanner.csp2SetRetryCount(count) != 0)
        WriteToLog(QStringLiteral("Fehler: Setzen des DLL Retry Zählers"));
    else
        WriteToLog(QStringLiteral("Setze Retry Zähler auf %1").arg(count));
}

bool SetScanWindow::logEvent(const QString &remark)
{
    // Logged under the operation "SetScan" with an empty second argument. Returns whether the
    // entry was written, so callers can stop before acting.
    const Outcome logged = LogEvent(m_context, QStringLiteral("SetScan"), QString(), remark);
    if (!logged)
        WriteToLog(QStringLiteral("Ereignisprotokoll konnte nicht geschrieben werden: %1").arg(logged.failure().cause));
    return bool(logged);
}

void SetScanWindow::closeEvent(QCloseEvent *event)
{
    // The timer is stopped first, so no tick polls the driver after the port is released.
    m_ctsTimer->stop();
    // The port the main window may have held is released as well; the main
    // window hears of it from the driver.
    m_context.scanner.csp2Restore();
    m_connected = false;
    // The event is accepted unconditionally, and WA_DeleteOnClose then deletes the window.
    ShowMainWindow(m_context);
    event->accept();
}

void SetScanWindow::keyPressEvent(QKeyEvent *event)
{
    // "Speichern" is the default and the cancel button; Enter on another
    // button presses that button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : m_okButton)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape also clicks "Speichern", which closes the window.
        m_okButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Parented to the tools window, so the clock result is written to the tools window's protocol box.
SetScanDateWindow::SetScanDateWindow(AppContext &context, SetScanWindow &tools)
    : QDialog(&tools), m_context(context), m_tools(tools)
{
    setObjectName(QStringLiteral("frmSetScanDate"));
    setWindowTitle(QStringLiteral("Tarvolo - Scannerdatum"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_calendar = named(new QCalendarWidget(this), "MonthView1");
    // the scanner keeps the year as one byte after 2000
    m_calendar->setDateRange(QDate(1900, 1, 1), QDate(2255, 12, 31));
    m_calendar->setAccessibleName(QStringLiteral("Datum"));
    m_timeEdit = named(new QTimeEdit(this), "DTPicker1");
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_timeEdit->setAccessibleName(QStringLiteral("Uhrzeit"));
    m_systemTimeCheck = named(new QCheckBox(QStringLiteral("Aktuelle Systemzeit verwenden"), this), "UseSystemDT");
    m_okButton = named(new QPushButton(QStringLiteral("Ok"), this), "OKButton");
    m_cancelButton = named(new QPushButton(QStringLiteral("Abbruch"), this), "CancelButton");
    m_okButton->setDefault(true);
    layout->addWidget(m_calendar);
    layout->addWidget(m_timeEdit);
    layout->addWidget(m_systemTimeCheck);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_systemTimeCheck, &QCheckBox::clicked, this, [this] {
        // With system time ticked, both pickers are disabled and SendDateTime takes the context's
        // current time instead.
        m_calendar->setEnabled(!m_systemTimeCheck->isChecked());
        m_timeEdit->setEnabled(!m_systemTimeCheck->isChecked());
    });
    // Moving focus to Ok after a calendar click lets Enter confirm the picked date.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] { m_okButton->setFocus(); });
    connect(m_okButton, &QPushButton::clicked, this, &SetScanDateWindow::SendDateTime);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    InstallHelpKey(m_context, this, helpTopic);
    InstallWindowKeys(this, nullptr, false);
    InitDateTime();
}

void SetScanDateWindow::InitDateTime()
{
    const QDateTime now = m_context.now();
    m_calendar->setSelectedDate(now.date());
    // The time is rebuilt from hour, minute and second, so milliseconds are dropped.
    m_timeEdit->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

void SetScanDateWindow::SendDateTime()
{
    const QDateTime when = m_systemTimeCheck->isChecked() ? m_context.now()
                                                    : QDateTime(m_calendar->selectedDate(), m_timeEdit->time());
    // Both the sent buffer and the logged text come from the same bytes, so the log shows what the
    // scanner received.
    const QByteArray clock = ScannerClockBuffer(when);
    if (m_context.scanner.csp2SetTime(clock) != 0)
        m_tools.WriteToLog(QStringLiteral("Error: Could not set Date/Time"));
    else
        m_tools.WriteToLog(QStringLiteral("Date/Time Set to:") + crlf + ScannerClockText(clock));
    // The dialog closes whether or not the scanner took the time; the protocol line tells which.
    accept();
}

QWidget *OpenSetScan(AppContext &context)
{
    // The window has no parent. WA_DeleteOnClose frees it when it is closed.
    auto *window = new SetScanWindow(context);
    CenterForm(window);
    window->show();
    return window;
}
