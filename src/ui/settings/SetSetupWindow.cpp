/*
 * Collects the basic settings of this computer: the order-form printer, the web shop login, the
 * scanner's COM port and the update and internet switches. The constructor builds four numbered
 * frames, wires their signals, loads what is stored for this computer and keeps that state in
 * m_loaded, so Esc can tell whether anything would be lost. SaveSettings writes the entries
 * together with any token from a password check still pending, logs a newly created computer,
 * announces the save, gives a new computer its export defaults, clears FirstRun and closes. While
 * FirstRun is set the close is refused, so a successful save is the only way out, and closing
 * shows the main window.
 */
#include "ui/settings/SetSetupWindow.h"

#include "ui/export/SetExportWindow.h"
#include "core/scanner/ScannerAutoDetect.h"
#include "core/scanner/ScannerDriver.h"
#include "core/scanner/SerialLine.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/StoredSettings.h"
#include "core/settings/StoredSystemRecord.h"
#include "ui/settings/ButtonColour.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "core/app/AppContext.h"
#include "ui/shell/BusyGuard.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"
#include "core/shop/ShopClient.h"
#include "ui/shell/FailureReport.h"
#include "core/shop/ShopToken.h"
#include "core/app/EventLog.h"
#include "core/app/LocalNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by the F1 key and the header's help picture, so both open the same topic.
const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a1");
// Joins the lines of the scanner help and the internet note with CR LF.
const QString crlf = QStringLiteral("\r\n");

// Names the new label through named() and, when BUDDY is given, makes it the label's buddy, so the
// label's shortcut moves the focus to that input.
QLabel *label(const QString &text, const char *name, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *result = named(new QLabel(text, parent), name);
    if (buddy)
        result->setBuddy(buddy);
    return result;
}

} // namespace

// "-" is the marker for "no password check pending"; LeaveByEscape compares against it, and
// SaveSettings passes it on as is when no check was made.
SetSetupWindow::SetSetupWindow(AppContext &context)
    : m_context(context), m_pendingToken(QStringLiteral("-")), m_pendingKnr(QStringLiteral("-"))
{
    setObjectName(QStringLiteral("frmSetSetup"));
    setWindowTitle(QStringLiteral("Tarvolo - Grundeinstellungen"));
    // The window deletes itself once a close is accepted; closeEvent ignores the close during a
    // first run, so the window survives until a save succeeds.
    setAttribute(Qt::WA_DeleteOnClose);
    // no control box: no close, minimise or maximise button
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Every widget must exist before the signals below are connected and before loadSettings fills
    // them.
    buildUi();

    InstallHelpKey(m_context, this, helpTopic);
    // Esc and Enter are the window's own (it asks before losing changes)
    InstallWindowKeys(this, nullptr, false);

    connect(m_helpPicture, &HelpPicture::clicked, this, [this] { ShowHelpTopic(m_context, helpTopic); });
    connect(m_shopHelpPicture, &HelpPicture::clicked, this, [this] {
        showHelpText(QStringLiteral("Wenn Sie Kunde in unserem Online-Shop sind, können Sie Ihren Benutzername "
                                    "und das Kennwort eintippen. Nach einer kurzen Prüfung der Daten merkt sich "
                                    "unser Webserver Ihren Computer und Sie müssen sich künftig nicht mehr "
                                    "anmelden."));
    });
    connect(m_scannerHelpPicture, &HelpPicture::clicked, this, [this] {
        showHelpText(QStringList{QStringLiteral("1. Stecken Sie alle Kabel aus"),
                                 QStringLiteral("2. Stecken Sie das Kabel an den PC an"),
                                 QStringLiteral("3. Stecken Sie das Kabel danach an den Scanner an"),
                                 QStringLiteral("4. Klicken Sie jetzt auf 'Scanner automatisch erkennen'")}
                         .join(crlf));
    });
    // A change of shop relabels the login and name fields; this also fires when loadSettings or
    // GetToken sets the shop.
    connect(m_shopBox, &QComboBox::currentIndexChanged, this, &SetSetupWindow::setShopLabels);
    // Ticking "no customer number yet" disables every shop input; unticking enables them again.
    connect(m_noCustomerNumberCheck, &QCheckBox::toggled, this, [this](bool ticked) { setShopInputsEnabled(!ticked); });
    // Both radio buttons emit toggled on every change, so each handler acts only for the button
    // that became set; otherwise the two would undo each other.
    connect(m_scannerAttachedOption, &QRadioButton::toggled, this, [this](bool set) {
        if (set) {
            m_detectScannerButton->setEnabled(true);
            m_portBox->setEnabled(true);
        }
    });
    connect(m_noScannerOption, &QRadioButton::toggled, this, [this](bool set) {
        if (set) {
            m_detectScannerButton->setEnabled(false);
            m_portBox->setEnabled(false);
        }
    });
    connect(m_detectScannerButton, &QPushButton::clicked, this, &SetSetupWindow::DetectScanner);
    connect(m_checkPasswordButton, &QPushButton::clicked, this, &SetSetupWindow::GetToken);
    connect(m_advancedButton, &QPushButton::clicked, this, &SetSetupWindow::openAdvancedSettings);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_saveButton, &QPushButton::clicked, this, &SetSetupWindow::SaveSettings);
    // The filter selects a box's whole text when it gains the focus, and for the password box it
    // also turns Enter into a password check.
    for (QLineEdit *box : {m_loginEdit, m_companyNameEdit, m_passwordEdit})
        box->installEventFilter(this);

    // loadSettings must run first, so that m_loaded holds the stored state and not the widgets'
    // built-in defaults; any later change then counts in LeaveByEscape.
    loadSettings();
    m_loaded = collectSettings();
    CenterForm(this);
}

SetSetupWindow::~SetSetupWindow() = default;

// Places the header above a two-by-two grid of frames (printer and shop on the left, scanner and
// other settings on the right), with the button row below.
void SetSetupWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);
    root->addLayout(buildHeader());

    auto *frames = new QGridLayout;
    root->addLayout(frames, 1);
    frames->addWidget(buildPrinterFrame(), 0, 0);
    frames->addWidget(buildShopFrame(), 1, 0);
    frames->addWidget(buildScannerFrame(), 0, 1);
    frames->addWidget(buildOtherFrame(), 1, 1);

    // The help label must be made before buildButtons, which places it in the button row.
    m_helpText = label(QString(), "labHelp", this);
    m_helpText->setWordWrap(true);
    // At least three lines high, so the longer help texts fit without resizing the window.
    m_helpText->setMinimumHeight(m_helpText->fontMetrics().lineSpacing() * 3);
    m_helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // the help texts stand between the buttons, so a laptop's screen shows
    // the whole window without scrolling
    root->addLayout(buildButtons());
}

// Program symbol, greeting, help picture.
QLayout *SetSetupWindow::buildHeader()
{
    // The icon and the help picture keep their size at the top; the greeting column takes the
    // spare width.
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    auto *greeting = new QVBoxLayout;
    m_title = label(QStringLiteral("Willkommen,"), "lblTitle", this);
    SetHeadingFont(m_title);
    m_subtitle = label(QStringLiteral("beim Setup für Tarvolo der Quarnholt GmbH."), "lab1", this);
    // captions laid out with blanks for fixed-width labels read as flowing text
    m_introduction = label(FlowingText(QStringLiteral("Tarvolo wird auf diesem Computer das erste Mal gestartet.           "
                                            "Daher wird auf diesem Rechner der Assistent für die Erste Verwendung "
                                            "ausgeführt. ")),
                 "lab2", this);
    m_introduction->setWordWrap(true);
    greeting->addWidget(m_title);
    greeting->addWidget(m_subtitle);
    greeting->addWidget(m_introduction);
    m_helpPicture = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), this);
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addLayout(greeting, 1);
    header->addWidget(m_helpPicture, 0, Qt::AlignTop);
    return header;
}

// (1) the printer of the order form
QGroupBox *SetSetupWindow::buildPrinterFrame()
{
    // The preview box starts ticked; loadSettings overwrites it only when a stored record exists.
    auto *printerFrame = new QGroupBox(QStringLiteral(" (1)  Drucker einstellen  "), this);
    auto *printer = new QGridLayout(printerFrame);
    m_printerBox = named(new QComboBox(printerFrame), "cmboPrinter");
    m_printerLabel = label(QStringLiteral("DIN A4-Drucker"), "labDrucker", printerFrame, m_printerBox);
    m_printPreviewCheck = named(new QCheckBox(QStringLiteral("Druckvorschau anzeigen"), printerFrame),
                             "chkDruckvorschau");
    m_printPreviewCheck->setChecked(true);
    printer->addWidget(m_printerLabel, 0, 0);
    printer->addWidget(m_printerBox, 0, 1);
    printer->addWidget(m_printPreviewCheck, 1, 1);
    printer->setColumnStretch(1, 1);
    return printerFrame;
}

// (2) web shop access
QGroupBox *SetSetupWindow::buildShopFrame()
{
    // The company name box starts as "-", and the login and password boxes start empty; the
    // captions of login and name follow the chosen shop.
    auto *shopFrame = new QGroupBox(QStringLiteral(" (2)  Shop-Kundennummer  "), this);
    auto *shop = new QGridLayout(shopFrame);
    m_shopLoginNote = label(FlowingText(QStringLiteral("Speichern Sie Ihr Login im Webshop und Sie werden "
                                              "automa-           tisch eingeloggt, sobald Sie Daten zum "
                                              "Webshop übertragen.")),
                   "Label7", shopFrame);
    m_shopLoginNote->setWordWrap(true);
    m_shopHelpPicture = new HelpPicture(QStringLiteral("img2"), QStringLiteral("Hilfe zum Webshop-Login"), shopFrame, 20);
    m_shopBox = named(new QComboBox(shopFrame), "cboKTypus");
    m_shopLabel = label(QStringLiteral("Shop"), "Label2", shopFrame, m_shopBox);
    m_noCustomerNumberCheck = named(new QCheckBox(QStringLiteral(" Ich habe noch keine  Shop-Kunden-Nr."), shopFrame), "chkKNR");
    m_loginEdit = named(new QLineEdit(shopFrame), "txtKLogin");
    m_loginLabel = label(QStringLiteral("Login:"), "Label1", shopFrame, m_loginEdit);
    m_passwordEdit = named(new QLineEdit(shopFrame), "txtPasswort");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordLabel = label(QStringLiteral("Passwort:"), "Label6", shopFrame, m_passwordEdit);
    m_checkPasswordButton = named(new QPushButton(QStringLiteral("Passwort prüfen"), shopFrame), "cmdQuicklogin");
    m_companyNameEdit = named(new QLineEdit(QStringLiteral("-"), shopFrame), "txtKName");
    m_companyNameLabel = label(QStringLiteral("Firmenname:"), "Label3", shopFrame, m_companyNameEdit);
    shop->addWidget(m_shopLoginNote, 0, 0, 1, 3);
    shop->addWidget(m_shopHelpPicture, 0, 3, Qt::AlignTop);
    shop->addWidget(m_shopLabel, 1, 0);
    shop->addWidget(m_shopBox, 1, 1);
    shop->addWidget(m_noCustomerNumberCheck, 1, 2, 1, 2);
    shop->addWidget(m_loginLabel, 2, 0);
    shop->addWidget(m_loginEdit, 2, 1);
    shop->addWidget(m_passwordLabel, 3, 0);
    shop->addWidget(m_passwordEdit, 3, 1);
    shop->addWidget(m_checkPasswordButton, 3, 2, 1, 2);
    shop->addWidget(m_companyNameLabel, 4, 0);
    shop->addWidget(m_companyNameEdit, 4, 1, 1, 3);
    shop->setColumnStretch(1, 1);
    return shopFrame;
}

// (3) the scanner's port
QGroupBox *SetSetupWindow::buildScannerFrame()
{
    // "angeschlossen" starts set, so detection and the port list are usable until the user picks
    // "kein Scanner".
    auto *scannerFrame = new QGroupBox(QStringLiteral(" (3)  Scanner einstellen  "), this);
    auto *scanner = new QGridLayout(scannerFrame);
    m_scannerAttachedOption = named(new QRadioButton(QStringLiteral("angeschlossen"), scannerFrame), "optScanner");
    m_noScannerOption = named(new QRadioButton(QStringLiteral("kein Scanner"), scannerFrame), "optScannerNo");
    m_scannerAttachedOption->setChecked(true);
    m_detectScannerButton = named(new QPushButton(QStringLiteral("Scanner automatisch erkennen"), scannerFrame),
                         "cmdAutosetup");
    m_portBox = named(new QComboBox(scannerFrame), "SelectCOMcb");
    m_portLabel = label(QStringLiteral("COM-Port"), "labCOM", scannerFrame, m_portBox);
    m_scannerHelpPicture = new HelpPicture(QStringLiteral("img3"), QStringLiteral("Hilfe zum Scanner-Anschluss"), scannerFrame, 20);
    scanner->addWidget(m_scannerAttachedOption, 0, 0);
    scanner->addWidget(m_noScannerOption, 0, 1);
    scanner->addWidget(m_scannerHelpPicture, 0, 2, Qt::AlignRight);
    scanner->addWidget(m_detectScannerButton, 1, 0, 1, 3);
    scanner->addWidget(m_portLabel, 2, 0);
    scanner->addWidget(m_portBox, 2, 1, 1, 2);
    return scannerFrame;
}

// (4) update check and internet connection
QGroupBox *SetSetupWindow::buildOtherFrame()
{
    // Both boxes start ticked, so a computer without a stored record saves with update checks and
    // a permanent internet connection.
    auto *otherFrame = new QGroupBox(QStringLiteral(" (4)  Sonstiges  "), this);
    auto *other = new QVBoxLayout(otherFrame);
    m_updatesCheck = named(new QCheckBox(QStringLiteral("auf Updates der Software prüfen"), otherFrame), "chkUpdates");
    m_updatesCheck->setChecked(true);
    m_updatesNote = label(
        FlowingText(QStringLiteral("- kein Automatisches Update                - Prüfung einmal wöchentlich")),
                   "Label4", otherFrame);
    m_updatesNote->setWordWrap(true);
    m_internetCheck = named(new QCheckBox(QStringLiteral("dauerhafte Internetverbindung liegt vor"), otherFrame),
                           "chkInternetFix");
    m_internetCheck->setChecked(true);
    m_internetNote = label(QString(), "Label5", otherFrame);
    other->addWidget(m_updatesCheck);
    other->addWidget(m_updatesNote);
    other->addWidget(m_internetCheck);
    other->addWidget(m_internetNote);
    other->addStretch(1);
    return otherFrame;
}

// "Erweitert" on the left, "Abbruch" and "Speichern" on the right.
QLayout *SetSetupWindow::buildButtons()
{
    // The help text sits between the buttons with stretch 1; the buttons keep to the bottom edge,
    // so a long text grows upward and does not push them apart.
    auto *buttons = new QHBoxLayout;
    m_advancedButton = named(new QPushButton(QStringLiteral("Erweitert"), this), "cmdLog");
    m_cancelButton = named(new QPushButton(QStringLiteral("Abbruch"), this), "cmdAbbruch");
    m_saveButton = named(new QPushButton(QStringLiteral("Speichern"), this), "cmdOK");
    buttons->addWidget(m_advancedButton, 0, Qt::AlignBottom);
    buttons->addWidget(m_helpText, 1);
    buttons->addWidget(m_cancelButton, 0, Qt::AlignBottom);
    buttons->addWidget(m_saveButton, 0, Qt::AlignBottom);
    return buttons;
}

// Lists COM1 to COM16 in order, so list index i stands for COM(i+1): index 0 is COM1 and index 15
// is COM16. The stored portIndex and the port that DetectScanner finds use this same mapping.
void SetSetupWindow::FillComPortList()
{
    m_portBox->clear();
    for (int port = 1; port <= 16; ++port)
        m_portBox->addItem(QStringLiteral("COM%1").arg(port));
    m_portBox->setCurrentIndex(0);
}

// A failed read shows a database error, and a missing record leaves the defaults; in both cases
// the printer falls back to the choice ChoosePrinter makes from an empty stored name and the
// default printer.
void SetSetupWindow::loadSettings()
{
    FillComPortList();
    m_shopBox->addItem(QStringLiteral("Firmen-Shop"));
    m_shopBox->addItem(QStringLiteral("Privat-Shop"));
    m_shopBox->setCurrentIndex(0);
    // Index 0 is the company shop, so the captions start as customer number and company name.
    setShopLabels(0);

    // A fresh load drops any token from an earlier check, so Esc and Save see no pending check.
    m_pendingToken = QStringLiteral("-");
    m_pendingKnr = QStringLiteral("-");
    // On a first run, "Abbruch" is disabled because closeEvent would refuse it anyway; otherwise
    // the greeting is replaced by captions for changing existing settings.
    if (m_context.switches.FirstRun) {
        m_cancelButton->setEnabled(false);
    } else {
        // opened from the menu: the settings of a computer that has them
        m_title->setText(QStringLiteral("Grundeinstellungen"));
        m_subtitle->setText(QStringLiteral("von Tarvolo der Quarnholt GmbH auf diesem Computer."));
        m_introduction->setText(QStringLiteral("Hier ändern Sie Drucker, Webshop-Zugang, COM-Port des Scanners und "
                                               "Update-Prüfung dieses Computers; \"Speichern\" übernimmt die "
                                               "Änderungen."));
    }

    QString storedPrinter;
    const Result<std::optional<BasicSettings>> read =
        StoredSettings(m_context.GetConnectionString(), LocalComputerName()).loadBasic();
    if (!read) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), read.failure().cause);
    } else if (const std::optional<BasicSettings> &stored = read.value()) {
        // privateShop true selects index 1 ("Privat-Shop"), and that change relabels the login and
        // name fields.
        m_portBox->setCurrentIndex(stored->portIndex);
        storedPrinter = stored->printer;
        m_loginEdit->setText(stored->login);
        m_shopBox->setCurrentIndex(stored->privateShop ? 1 : 0);
        m_companyNameEdit->setText(stored->name);
        m_printPreviewCheck->setChecked(stored->preview);
        m_updatesCheck->setChecked(stored->checkUpdates);
        m_internetCheck->setChecked(stored->internetFix);
    }

    // The stored printer name only steers which entry ChoosePrinter selects; the list itself holds
    // the printers installed now.
    const InstalledPrinters printers = m_context.printers();
    m_printerBox->addItems(printers.names);
    m_printerBox->setCurrentIndex(
        BasicSettings::ChoosePrinter(printers.names, storedPrinter, printers.defaultName));

    m_internetNote->setText(QStringList{QStringLiteral("- z.B. DSL mit Router"),
                                QStringLiteral("- zu jedem gescannten Artikel werden"),
                                QStringLiteral("   Daten (Bezeichnung, DIN, ISO)"),
                                QStringLiteral("   angezeigt. Dazu muss eine"),
                                QStringLiteral("   Internetverbindung bestehen.")}
                        .join(crlf));
}

// Index 0 (company shop) asks for customer number and company name; every other index (private
// shop) asks for login name and name.
void SetSetupWindow::setShopLabels(int index)
{
    if (index == 0) {
        m_loginLabel->setText(QStringLiteral("Kunden-Nr."));
        m_companyNameLabel->setText(QStringLiteral("Firmenname"));
    } else {
        m_loginLabel->setText(QStringLiteral("Loginname"));
        m_companyNameLabel->setText(QStringLiteral("Name"));
    }
}

// Covers all five shop inputs, the password check button included, so no check can start while "no
// customer number" is ticked.
void SetSetupWindow::setShopInputsEnabled(bool enabled)
{
    for (QWidget *input : std::initializer_list<QWidget *>{m_loginEdit, m_shopBox, m_companyNameEdit, m_checkPasswordButton, m_passwordEdit})
        input->setEnabled(enabled);
}

// The new text replaces the old one; the yellow background is painted only once auto-fill is on,
// and nothing here clears the text again.
void SetSetupWindow::showHelpText(const QString &text)
{
    m_helpText->setText(text);
    QPalette palette = m_helpText->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    m_helpText->setPalette(palette);
    m_helpText->setAutoFillBackground(true);
}

// The advanced window gets this window as the one to show again when it closes.
void SetSetupWindow::openAdvancedSettings()
{
    // only hidden, so the entries not yet saved survive the visit
    OpenSetLogfiles(m_context, this);
    hide();
}

// Snapshot of every stored entry. LeaveByEscape compares it with m_loaded, so a field that is
// collected here but missing from BasicSettings' comparison would never count as a change.
BasicSettings SetSetupWindow::collectSettings() const
{
    BasicSettings settings;
    settings.printer = m_printerBox->currentText();
    settings.preview = m_printPreviewCheck->isChecked();
    settings.portIndex = m_portBox->currentIndex();
    settings.login = m_loginEdit->text();
    settings.privateShop = m_shopBox->currentIndex() == 1;
    settings.name = m_companyNameEdit->text();
    settings.checkUpdates = m_updatesCheck->isChecked();
    settings.internetFix = m_internetCheck->isChecked();
    return settings;
}

// InternetFixOn is set before the store, so the running program takes the new value even when the
// store fails. The token goes to the store through RotateLetters, together with the customer
// number pending from GetToken, or "-" when no check was made.
void SetSetupWindow::SaveSettings()
{
    const BasicSettings settings = collectSettings();
    m_context.switches.InternetFixOn = settings.internetFix;
    const QString computer = LocalComputerName();

    const Result<SettingsStore::Saved> stored =
        StoredSettings(m_context.GetConnectionString(), computer)
            .saveBasic(settings, m_context.now(), RotateLetters(m_pendingToken), m_pendingKnr);
    if (!stored) {
        // nothing was stored: the window stays open (and the first run goes on)
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), stored.failure().cause);
        return;
    }
    // Inserted means this computer had no settings row until now.
    const bool inserted = stored.value() == SettingsStore::Saved::Inserted;
    if (inserted) {
        // The new computer is logged with success "1". If the log fails, the settings are already
        // stored, but the announcement and the export defaults are skipped and FirstRun stays set,
        // so the window stays open.
        if (const Outcome logged = LogEvent(m_context, QStringLiteral("SetSetup"), computer,
                                            QStringLiteral("Erstelle neuen Computer"), QStringLiteral("1"));
            !logged) {
            ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."),
                              logged.failure().cause);
            return;
        }
    }

    // Listeners learn the chosen list index (0 for COM1) and whether the computer is new.
    Q_EMIT m_context.events.basicSettingsStored(settings.portIndex, inserted);
    // Only a new computer gets export defaults; for an existing one, its stored export settings
    // stay untouched.
    if (inserted)
        storeDefaultExportSettings(computer); // tells of its own failure

    // FirstRun must be cleared before close(), or closeEvent would refuse the close.
    m_context.switches.FirstRun = false;
    close();
}

// The default printer's name and, when the system record can be read, an address taken from its
// apiUrl are the sources of the export defaults.
void SetSetupWindow::storeDefaultExportSettings(const QString &computer)
{
    // The export columns get their defaults; the printer columns just saved stay.
    SettingsStore::ExportDefaultSources sources{m_context.printers().defaultName, QString()};
    // without the system record the shop address default stays empty
    if (const Result<StoredSystemRecord::ShopAddresses> shop =
            StoredSystemRecord(m_context.GetConnectionString()).shopAddresses())
        sources.shopAddress = SettingsStore::ShopAddress(shop->apiUrl);
    // The defaults are built with an empty first argument and written for this computer by
    // StoreExportSettings.
    const SettingsRecord defaults = SettingsStore::ExportDefaults(QString(), sources);
    QThread::msleep(500);
    StoreExportSettings(m_context, computer, defaults, true, nullptr);
}

// paint() lets the window repaint during the long probe while user input stays queued. The
// m_detecting flag stops a second run from starting inside the first; every path below reaches the
// reset at the end.
void SetSetupWindow::DetectScanner()
{
    if (m_detecting)
        return;
    m_detecting = true;
    const auto paint = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    m_detectScannerButton->setText(QStringLiteral("... bitte warten ..."));
    SetButtonColour(m_detectScannerButton, Qt::yellow);
    // The port list shows COM1 while the probe runs, so a failed or unusable result already leaves
    // COM1 selected.
    m_portBox->setCurrentIndex(0);
    paint();

    // a port the user may not open is the likelier cause than no scanner
    QString noRights;
    // Only the first error from the scanner that IsPortRightsProblem flags is kept. It is checked
    // before each port's probe and once after the last one, so a failure on the final port is seen
    // too.
    const auto noteRights = [&] {
        if (const QString why = m_context.scanner.lastError(); noRights.isEmpty() && IsPortRightsProblem(why))
            noRights = why;
    };
    // The callback gets each zero-based port before its probe, and the button shows it one-based,
    // so port 2 reads "Prüfe COM 3". A negative result means no scanner was found.
    const int found = ScannerAutoDetect::FindScannerPort(m_context.scanner, [&](int port) {
        noteRights();
        m_detectScannerButton->setText(QStringLiteral("Prüfe COM %1").arg(port + 1));
        SetButtonColour(m_detectScannerButton, Qt::yellow);
        paint();
    });
    noteRights();

    const QString computer = LocalComputerName();
    // a log entry the database refuses is told, and the step stops there
    const auto logged = [&](const QString &remark) {
        const Outcome written = LogEvent(m_context, QStringLiteral("SetSetup"), computer, remark, QStringLiteral("0"));
        if (!written)
            ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), written.failure().cause);
        return written.ok();
    };
    // The list holds 16 ports, so found 0 to 15 can be chosen: found 2 selects index 2 and shows
    // "COM 3". Found 19 lands in the next branch and names COM 20, and any negative result means
    // nothing was found.
    if (found >= 0 && found < m_portBox->count()) {
        m_detectScannerButton->setText(QStringLiteral("Scanner gefunden an COM %1").arg(found + 1));
        SetButtonColour(m_detectScannerButton, Qt::green);
        m_portBox->setCurrentIndex(found);
        // Turning Save green, the hint to store the found port, depends on the log entry having
        // been written.
        if (logged(QStringLiteral("Scanner gefunden COM %1").arg(found + 1)))
            SetButtonColour(m_saveButton, Qt::green);
    } else if (found >= 0) {
        // The list offers COM1 to COM16 only; a scanner further up cannot
        // be chosen, so the user is told to move it instead of getting COM1.
        m_detectScannerButton->setText(QStringLiteral("Scanner an COM %1 nicht nutzbar").arg(found + 1));
        SetButtonColour(m_detectScannerButton, Qt::red);
        m_portBox->setCurrentIndex(0);
        m_context.dialogs.message(
            Dialogs::Icon::Warning, QStringLiteral("Scanner nicht nutzbar"),
            QStringLiteral("Der Scanner wurde an COM %1 erkannt. Tarvolo kann nur COM 1 bis COM 16 verwenden. "
                           "Weisen Sie dem Anschluss des Scanners einen dieser Ports zu und lassen Sie den "
                           "Scanner danach erneut erkennen.")
                .arg(found + 1),
            this);
        logged(QStringLiteral("Scanner gefunden COM %1, nicht nutzbar").arg(found + 1));
    } else {
        m_detectScannerButton->setText(QStringLiteral("Scanner nicht gefunden."));
        SetButtonColour(m_detectScannerButton, Qt::red);
        m_portBox->setCurrentIndex(0);
        // When a rights problem was seen, its text replaces the advice to set the port by hand,
        // since such a port could not be probed.
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Kein Scanner erkannt"),
                                  noRights.isEmpty()
                                      ? QStringLiteral("Der Scanner wurde nicht erkannt. Es wird standardmäßig COM 1 "
                                                       "einstellt. Stellen Sie den COM-Port per Hand ein, wenn Sie "
                                                       "einen Scanner besitzen.")
                                      : QStringLiteral("Der Scanner wurde nicht erkannt. %1 Bis dahin wird COM 1 "
                                                       "eingestellt.")
                                            .arg(noRights),
                                  this);
        logged(QStringLiteral("Kein Scanner im Autosetup"));
    }
    // The flag is reset on every path, so detection can be run again after any result.
    m_detecting = false;
}

// Only a bare Esc is handled here; Esc with modifiers and all other keys go on to QWidget.
void SetSetupWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        LeaveByEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A change counts when the entries differ from m_loaded, when a password check left a token
// pending, or during a first run. With no change Esc just closes. Yes saves, which closes only if
// the save succeeds; No closes; Cancel keeps the window open.
void SetSetupWindow::LeaveByEscape()
{
    // Esc used to save whatever was typed. Now it asks when there is
    // something to lose: changed entries, a password check not yet stored,
    // or a first run, which has stored nothing yet.
    const bool changed = collectSettings() != m_loaded || m_pendingToken != QLatin1String("-")
                         || m_context.switches.FirstRun;
    if (!changed) {
        close();
        return;
    }
    switch (m_context.dialogs.questionWithCancel(Dialogs::Icon::Question, windowTitle(),
                                                 QStringLiteral("Änderungen speichern?"), this)) {
    case Dialogs::Choice::Yes:
        SaveSettings();
        break;
    case Dialogs::Choice::No:
        close(); // the first run refuses this with its message
        break;
    case Dialogs::Choice::Cancel:
        break;
    }
}

// BusyGuard marks the button busy for the whole call, so a second Enter or click during the shop
// request returns at once. The request is sent to the private shop unless the company shop is
// selected.
void SetSetupWindow::GetToken()
{
    if (BusyGuard::holds(m_checkPasswordButton))
        return;
    const BusyGuard busy{m_checkPasswordButton};
    m_checkPasswordButton->setText(QStringLiteral("... bitte warten ..."));
    SetButtonColour(m_checkPasswordButton, Qt::yellow);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    ShopClient client(m_context, MainWindowOf(m_context),
                      m_shopBox->currentIndex() != 0 ? ShopClient::Shop::Private : ShopClient::Shop::Company);
    const ShopReply reply = client.Ask(QStringLiteral("GetToken"),
                                       ShopClient::TokenActionText(m_passwordEdit->text(), m_loginEdit->text()));
    ShopToken::Answer answer;
    // A database failure yields only its cause as the message and is not reported. Any other
    // failure is reported and then read as an empty, failed result, so ReadAnswer still supplies
    // the message to show.
    if (!reply && reply.failure().database) {
        answer.message = QStringLiteral("Unbekannter Fehler - ") + reply.failure().cause;
    } else {
        if (!reply)
            ReportShopFailure(m_context, MainWindowOf(m_context), reply.failure(), QString());
        answer = ShopToken::ReadAnswer(reply ? reply.value() : ShopResult(false));
    }

    const QString title = QString::fromLatin1(AppTitle);
    // A refused check puts the button back to its neutral text and colour and changes nothing
    // else.
    if (!answer.accepted) {
        m_context.dialogs.message(Dialogs::Icon::Critical, title, answer.message, this);
        m_checkPasswordButton->setText(QStringLiteral("Passwort prüfen"));
        SetButtonColour(m_checkPasswordButton, QColor());
        return;
    }

    m_checkPasswordButton->setText(QStringLiteral("Passwort korrekt"));
    SetButtonColour(m_checkPasswordButton, Qt::green);
    // The shop follows the shop's answer: "P" selects the private shop and every other type the
    // company shop.
    m_shopBox->setCurrentIndex(0);
    if (answer.shopType == QLatin1String("P"))
        m_shopBox->setCurrentIndex(1);
    m_companyNameEdit->setText(answer.name);
    // If the store fails, the button is reset and the accepted token is not kept.
    const Result<bool> stored =
        StoredSettings(m_context.GetConnectionString(), LocalComputerName()).storeToken(answer.token, answer.knr);
    if (!stored) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), stored.failure().cause);
        m_checkPasswordButton->setText(QStringLiteral("Passwort prüfen"));
        SetButtonColour(m_checkPasswordButton, QColor());
        return;
    }
    // false means this computer has no row yet, so the token and customer number wait in the
    // pending fields until SaveSettings inserts the row; when storing succeeds, the pending fields
    // are left as they were.
    if (!stored.value()) {
        // a new computer: the first save stores them
        m_pendingToken = answer.token;
        m_pendingKnr = answer.knr;
    }
    m_context.dialogs.message(Dialogs::Icon::Information, title,
                              QStringLiteral("Passwort ist korrekt! Tarvolo loggt sich nun automatisch in den "
                                             "Webshop ein."),
                              this);
}

// Returning true for Enter in the password box stops the key from reaching the box; every other
// event also goes on to QWidget::eventFilter.
bool SetSetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_passwordEdit && event->type() == QEvent::KeyPress) {
        // Enter, the main key or the keypad's, checks the password; every
        // letter, a lower-case l too, is part of it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            GetToken();
            return true;
        }
    }
    // A FocusIn is ignored when the window merely becomes active again or a popup closes, so text
    // is selected only when the user moves into the box.
    if (event->type() == QEvent::FocusIn) {
        // Not when the window merely becomes active again (after a message
        // box): the box keeps what the user was typing.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (box && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // after the click that gave the focus has placed the cursor
            QTimer::singleShot(0, box, [box] { SelectAllText(box); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// During a first run every close is refused with a warning, whether it comes from Esc, from "No"
// or from anywhere else. Otherwise the close is accepted, which deletes the window, and the main
// window is shown.
void SetSetupWindow::closeEvent(QCloseEvent *event)
{
    if (m_context.switches.FirstRun) {
        event->ignore();
        m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Setup muss beendet werden"),
                                  QStringLiteral("Der Erst-Setup kann nicht beendet werden, speichern Sie bitte "
                                                 "Ihre Einstellungen!"),
                                  this);
        return;
    }
    event->accept();
    ShowMainWindow(m_context);
}

// The window deletes itself on an accepted close, so the returned pointer is only good while the
// window is open.
QWidget *OpenSetSetup(AppContext &context)
{
    auto *window = new SetSetupWindow(context);
    window->show();
    return window;
}
