#include "settings/SetSetupWindow.h"

#include "db/Database.h"
#include "export/SetExportWindow.h"
#include "scanner/ScannerAutoDetect.h"
#include "settings/SettingsStore.h"
#include "settings/ButtonColour.h"
#include "settings/SetLogfilesWindow.h"
#include "app/AppContext.h"
#include "shell/BusyGuard.h"
#include "shell/CommonServices.h"
#include "app/Dialogs.h"
#include "shell/HelpPicture.h"
#include "shell/ProgramIcons.h"
#include "shell/Widgets.h"
#include "shell/Windows.h"
#include "shop/ShopClient.h"
#include "shop/ShopToken.h"
#include "app/LocalNames.h"
#include "shell/MainWindowLink.h"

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

const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a1");
const QString crlf = QStringLiteral("\r\n");

QLabel *label(const QString &text, const char *name, QWidget *parent, QWidget *buddy = nullptr)
{
    auto *result = named(new QLabel(text, parent), name);
    if (buddy)
        result->setBuddy(buddy);
    return result;
}

} // namespace

SetSetupWindow::SetSetupWindow(AppContext &context)
    : m_context(context), m_pendingToken(QStringLiteral("-")), m_pendingKnr(QStringLiteral("-"))
{
    setObjectName(QStringLiteral("frmSetSetup"));
    setWindowTitle(QStringLiteral("Tarvolo - Grundeinstellungen"));
    setAttribute(Qt::WA_DeleteOnClose);
    // no control box: no close, minimise or maximise button
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    buildUi();

    InstallHelpKey(m_context, this, helpTopic);

    connect(imgHelp, &HelpPicture::clicked, this, [this] { ShowHelpTopic(m_context, helpTopic); });
    connect(img2, &HelpPicture::clicked, this, [this] {
        showHelpText(QStringLiteral("Wenn Sie Kunde in unserem Online-Shop sind, können Sie Ihren Benutzername "
                                    "und das Kennwort eintippen. Nach einer kurzen Prüfung der Daten merkt sich "
                                    "unser Webserver Ihren Computer und Sie müssen sich künftig nicht mehr "
                                    "anmelden."));
    });
    connect(img3, &HelpPicture::clicked, this, [this] {
        showHelpText(QStringList{QStringLiteral("1. Stecken Sie alle Kabel aus"),
                                 QStringLiteral("2. Stecken Sie das Kabel an den PC an"),
                                 QStringLiteral("3. Stecken Sie das Kabel danach an den Scanner an"),
                                 QStringLiteral("4. Klicken Sie jetzt auf 'Scanner automatisch erkennen'")}
                         .join(crlf));
    });
    connect(cboKTypus, &QComboBox::currentIndexChanged, this, &SetSetupWindow::setShopLabels);
    connect(chkKNR, &QCheckBox::toggled, this, [this](bool ticked) { setShopInputsEnabled(!ticked); });
    connect(optScanner, &QRadioButton::toggled, this, [this](bool set) {
        if (set) {
            cmdAutosetup->setEnabled(true);
            SelectCOMcb->setEnabled(true);
        }
    });
    connect(optScannerNo, &QRadioButton::toggled, this, [this](bool set) {
        if (set) {
            cmdAutosetup->setEnabled(false);
            SelectCOMcb->setEnabled(false);
        }
    });
    connect(cmdAutosetup, &QPushButton::clicked, this, &SetSetupWindow::DetectScanner);
    connect(cmdQuicklogin, &QPushButton::clicked, this, &SetSetupWindow::GetToken);
    connect(cmdLog, &QPushButton::clicked, this, &SetSetupWindow::openAdvancedSettings);
    connect(cmdAbbruch, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdOK, &QPushButton::clicked, this, &SetSetupWindow::SaveSettings);
    for (QLineEdit *box : {txtKLogin, txtKName, txtPasswort})
        box->installEventFilter(this);

    loadSettings();
    m_loaded = collectSettings();
    CenterForm(this);
}

SetSetupWindow::~SetSetupWindow() = default;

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

    labHelp = label(QString(), "labHelp", this);
    labHelp->setWordWrap(true);
    labHelp->setMinimumHeight(labHelp->fontMetrics().lineSpacing() * 4);
    labHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    root->addWidget(labHelp);
    root->addLayout(buildButtons());
}

// Program symbol, greeting, help picture.
QLayout *SetSetupWindow::buildHeader()
{
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(ProgramIcons::program());
    icon->setAccessibleName(QStringLiteral("Programmsymbol"));
    auto *greeting = new QVBoxLayout;
    lblTitle = label(QStringLiteral("Willkommen,"), "lblTitle", this);
    SetHeadingFont(lblTitle);
    lab1 = label(QStringLiteral("beim Setup für Tarvolo der Quarnholt GmbH."), "lab1", this);
    // captions laid out with blanks for fixed-width labels read as flowing text
    lab2 = label(FlowingText(QStringLiteral("Tarvolo wird auf diesem Computer das erste Mal gestartet.           "
                                            "Daher wird auf diesem Rechner der Assistent für die Erste Verwendung "
                                            "ausgeführt. ")),
                 "lab2", this);
    lab2->setWordWrap(true);
    greeting->addWidget(lblTitle);
    greeting->addWidget(lab1);
    greeting->addWidget(lab2);
    imgHelp = new HelpPicture(QStringLiteral("imgHelp"), QStringLiteral("Hilfe"), this);
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addLayout(greeting, 1);
    header->addWidget(imgHelp, 0, Qt::AlignTop);
    return header;
}

// (1) the printer of the order form
QGroupBox *SetSetupWindow::buildPrinterFrame()
{
    auto *printerFrame = new QGroupBox(QStringLiteral(" (1)  Drucker einstellen  "), this);
    auto *printer = new QGridLayout(printerFrame);
    cmboPrinter = named(new QComboBox(printerFrame), "cmboPrinter");
    labDrucker = label(QStringLiteral("DIN A4-Drucker"), "labDrucker", printerFrame, cmboPrinter);
    chkDruckvorschau = named(new QCheckBox(QStringLiteral("Druckvorschau anzeigen"), printerFrame),
                             "chkDruckvorschau");
    chkDruckvorschau->setChecked(true);
    printer->addWidget(labDrucker, 0, 0);
    printer->addWidget(cmboPrinter, 0, 1);
    printer->addWidget(chkDruckvorschau, 1, 1);
    printer->setColumnStretch(1, 1);
    return printerFrame;
}

// (2) web shop access
QGroupBox *SetSetupWindow::buildShopFrame()
{
    auto *shopFrame = new QGroupBox(QStringLiteral(" (2)  Shop-Kundennummer  "), this);
    auto *shop = new QGridLayout(shopFrame);
    Label7 = label(FlowingText(QStringLiteral("Speichern Sie Ihr Login im Webshop und Sie werden "
                                              "automa-           tisch eingeloggt, sobald Sie Daten zum "
                                              "Webshop übertragen.")),
                   "Label7", shopFrame);
    Label7->setWordWrap(true);
    img2 = new HelpPicture(QStringLiteral("img2"), QStringLiteral("Hilfe zum Webshop-Login"), shopFrame, 20);
    cboKTypus = named(new QComboBox(shopFrame), "cboKTypus");
    Label2 = label(QStringLiteral("Shop"), "Label2", shopFrame, cboKTypus);
    chkKNR = named(new QCheckBox(QStringLiteral(" Ich habe noch keine  Shop-Kunden-Nr."), shopFrame), "chkKNR");
    txtKLogin = named(new QLineEdit(shopFrame), "txtKLogin");
    Label1 = label(QStringLiteral("Login:"), "Label1", shopFrame, txtKLogin);
    txtPasswort = named(new QLineEdit(shopFrame), "txtPasswort");
    txtPasswort->setEchoMode(QLineEdit::Password);
    Label6 = label(QStringLiteral("Passwort:"), "Label6", shopFrame, txtPasswort);
    cmdQuicklogin = named(new QPushButton(QStringLiteral("Passwort prüfen"), shopFrame), "cmdQuicklogin");
    txtKName = named(new QLineEdit(QStringLiteral("-"), shopFrame), "txtKName");
    Label3 = label(QStringLiteral("Firmenname:"), "Label3", shopFrame, txtKName);
    shop->addWidget(Label7, 0, 0, 1, 3);
    shop->addWidget(img2, 0, 3, Qt::AlignTop);
    shop->addWidget(Label2, 1, 0);
    shop->addWidget(cboKTypus, 1, 1);
    shop->addWidget(chkKNR, 1, 2, 1, 2);
    shop->addWidget(Label1, 2, 0);
    shop->addWidget(txtKLogin, 2, 1);
    shop->addWidget(Label6, 3, 0);
    shop->addWidget(txtPasswort, 3, 1);
    shop->addWidget(cmdQuicklogin, 3, 2, 1, 2);
    shop->addWidget(Label3, 4, 0);
    shop->addWidget(txtKName, 4, 1, 1, 3);
    shop->setColumnStretch(1, 1);
    return shopFrame;
}

// (3) the scanner's port
QGroupBox *SetSetupWindow::buildScannerFrame()
{
    auto *scannerFrame = new QGroupBox(QStringLiteral(" (3)  Scanner einstellen  "), this);
    auto *scanner = new QGridLayout(scannerFrame);
    optScanner = named(new QRadioButton(QStringLiteral("angeschlossen"), scannerFrame), "optScanner");
    optScannerNo = named(new QRadioButton(QStringLiteral("kein Scanner"), scannerFrame), "optScannerNo");
    optScanner->setChecked(true);
    cmdAutosetup = named(new QPushButton(QStringLiteral("Scanner automatisch erkennen"), scannerFrame),
                         "cmdAutosetup");
    SelectCOMcb = named(new QComboBox(scannerFrame), "SelectCOMcb");
    labCOM = label(QStringLiteral("COM-Port"), "labCOM", scannerFrame, SelectCOMcb);
    img3 = new HelpPicture(QStringLiteral("img3"), QStringLiteral("Hilfe zum Scanner-Anschluss"), scannerFrame, 20);
    scanner->addWidget(optScanner, 0, 0);
    scanner->addWidget(optScannerNo, 0, 1);
    scanner->addWidget(img3, 0, 2, Qt::AlignRight);
    scanner->addWidget(cmdAutosetup, 1, 0, 1, 3);
    scanner->addWidget(labCOM, 2, 0);
    scanner->addWidget(SelectCOMcb, 2, 1, 1, 2);
    return scannerFrame;
}

// (4) update check and internet connection
QGroupBox *SetSetupWindow::buildOtherFrame()
{
    auto *otherFrame = new QGroupBox(QStringLiteral(" (4)  Sonstiges  "), this);
    auto *other = new QVBoxLayout(otherFrame);
    chkUpdates = named(new QCheckBox(QStringLiteral("auf Updates der Software prüfen"), otherFrame), "chkUpdates");
    chkUpdates->setChecked(true);
    Label4 = label(
        FlowingText(QStringLiteral("- kein Automatisches Update                - Prüfung einmal wöchentlich")),
                   "Label4", otherFrame);
    Label4->setWordWrap(true);
    chkInternetFix = named(new QCheckBox(QStringLiteral("dauerhafte Internetverbindung liegt vor"), otherFrame),
                           "chkInternetFix");
    chkInternetFix->setChecked(true);
    Label5 = label(QString(), "Label5", otherFrame);
    other->addWidget(chkUpdates);
    other->addWidget(Label4);
    other->addWidget(chkInternetFix);
    other->addWidget(Label5);
    other->addStretch(1);
    return otherFrame;
}

// "Erweitert" on the left, "Abbruch" and "Speichern" on the right.
QLayout *SetSetupWindow::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    cmdLog = named(new QPushButton(QStringLiteral("Erweitert"), this), "cmdLog");
    cmdAbbruch = named(new QPushButton(QStringLiteral("Abbruch"), this), "cmdAbbruch");
    cmdOK = named(new QPushButton(QStringLiteral("Speichern"), this), "cmdOK");
    buttons->addWidget(cmdLog);
    buttons->addStretch(1);
    buttons->addWidget(cmdAbbruch);
    buttons->addWidget(cmdOK);
    return buttons;
}

void SetSetupWindow::FillComPortList()
{
    SelectCOMcb->clear();
    for (int port = 1; port <= 16; ++port)
        SelectCOMcb->addItem(QStringLiteral("COM%1").arg(port));
    SelectCOMcb->setCurrentIndex(0);
}

void SetSetupWindow::loadSettings()
{
    FillComPortList();
    cboKTypus->addItem(QStringLiteral("Firmen-Shop"));
    cboKTypus->addItem(QStringLiteral("Privat-Shop"));
    cboKTypus->setCurrentIndex(0);
    setShopLabels(0);

    m_pendingToken = QStringLiteral("-");
    m_pendingKnr = QStringLiteral("-");
    if (m_context.switches.FirstRun)
        cmdAbbruch->setEnabled(false);

    QString storedPrinter;
    try {
        DbConnection db(m_context.GetConnectionString());
        if (const auto stored = SettingsStore::LoadBasic(db, LocalComputerName())) {
            SelectCOMcb->setCurrentIndex(stored->portIndex);
            storedPrinter = stored->printer;
            txtKLogin->setText(stored->login);
            cboKTypus->setCurrentIndex(stored->privateShop ? 1 : 0);
            txtKName->setText(stored->name);
            chkDruckvorschau->setChecked(stored->preview);
            chkUpdates->setChecked(stored->checkUpdates);
            chkInternetFix->setChecked(stored->internetFix);
        }
    } catch (const DbError &e) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), e.message());
    }

    const InstalledPrinters printers = m_context.printers();
    cmboPrinter->addItems(printers.names);
    cmboPrinter->setCurrentIndex(
        BasicSettings::ChoosePrinter(printers.names, storedPrinter, printers.defaultName));

    Label5->setText(QStringList{QStringLiteral("- z.B. DSL mit Router"),
                                QStringLiteral("- zu jedem gescannten Artikel werden"),
                                QStringLiteral("   Daten (Bezeichnung, DIN, ISO)"),
                                QStringLiteral("   angezeigt. Dazu muss eine"),
                                QStringLiteral("   Internetverbindung bestehen.")}
                        .join(crlf));
}

void SetSetupWindow::setShopLabels(int index)
{
    if (index == 0) {
        Label1->setText(QStringLiteral("Kunden-Nr."));
        Label3->setText(QStringLiteral("Firmenname"));
    } else {
        Label1->setText(QStringLiteral("Loginname"));
        Label3->setText(QStringLiteral("Name"));
    }
}

void SetSetupWindow::setShopInputsEnabled(bool enabled)
{
    for (QWidget *input : std::initializer_list<QWidget *>{txtKLogin, cboKTypus, txtKName, cmdQuicklogin, txtPasswort})
        input->setEnabled(enabled);
}

void SetSetupWindow::showHelpText(const QString &text)
{
    labHelp->setText(text);
    QPalette palette = labHelp->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    labHelp->setPalette(palette);
    labHelp->setAutoFillBackground(true);
}

void SetSetupWindow::openAdvancedSettings()
{
    // only hidden, so the entries not yet saved survive the visit
    OpenSetLogfiles(m_context, this);
    hide();
}

BasicSettings SetSetupWindow::collectSettings() const
{
    BasicSettings settings;
    settings.printer = cmboPrinter->currentText();
    settings.preview = chkDruckvorschau->isChecked();
    settings.portIndex = SelectCOMcb->currentIndex();
    settings.login = txtKLogin->text();
    settings.privateShop = cboKTypus->currentIndex() == 1;
    settings.name = txtKName->text();
    settings.checkUpdates = chkUpdates->isChecked();
    settings.internetFix = chkInternetFix->isChecked();
    return settings;
}

void SetSetupWindow::SaveSettings()
{
    const BasicSettings settings = collectSettings();
    m_context.switches.InternetFixOn = settings.internetFix;
    const QString computer = LocalComputerName();

    SettingsStore::Saved saved;
    try {
        DbConnection db(m_context.GetConnectionString());
        saved = SettingsStore::SaveBasic(db, computer, settings, m_context.now(), RotateLetters(m_pendingToken),
                                         m_pendingKnr);
        if (saved == SettingsStore::Saved::Inserted)
            m_context.WriteEventLog(QStringLiteral("SetSetup"), computer, QStringLiteral("Erstelle neuen Computer"),
                                    m_context.logUser(), QStringLiteral("1"));
    } catch (const DbError &e) {
        // nothing was stored: the window stays open (and the first run goes on)
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), e.message());
        return;
    }

    MainWindowLink *main = MainWindowLink::of(m_context);
    if (main)
        main->choosePort(settings.portIndex);
    if (saved == SettingsStore::Saved::Inserted) {
        if (main)
            main->tickReadOptions();
        try {
            storeDefaultExportSettings(computer);
        } catch (const DbError &e) {
            ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), e.message());
        }
    }

    m_context.switches.FirstRun = false;
    close();
}

void SetSetupWindow::storeDefaultExportSettings(const QString &computer)
{
    // The export columns get their defaults; the printer columns just saved stay.
    SettingsStore::ExportDefaultSources sources{m_context.printers().defaultName, QString()};
    try {
        DbConnection db(m_context.GetConnectionString());
        sources.shopAddress = SettingsStore::ShopAddress(db);
    } catch (const DbError &) {
        // the shop address default stays empty
    }
    const SettingsRecord defaults = SettingsStore::ExportDefaults(QString(), sources);
    QThread::msleep(500);
    StoreExportSettings(m_context, computer, defaults, true, nullptr);
}

void SetSetupWindow::DetectScanner()
{
    if (m_detecting)
        return;
    m_detecting = true;
    const auto paint = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };

    cmdAutosetup->setText(QStringLiteral("... bitte warten ..."));
    SetButtonColour(cmdAutosetup, Qt::yellow);
    SelectCOMcb->setCurrentIndex(0);
    paint();

    const int found = ScannerAutoDetect::FindScannerPort(m_context.scanner, [&](int port) {
        cmdAutosetup->setText(QStringLiteral("Prüfe COM %1").arg(port + 1));
        SetButtonColour(cmdAutosetup, Qt::yellow);
        paint();
    });

    const QString computer = LocalComputerName();
    try {
        if (found >= 0 && found < SelectCOMcb->count()) {
            cmdAutosetup->setText(QStringLiteral("Scanner gefunden an COM %1").arg(found + 1));
            SetButtonColour(cmdAutosetup, Qt::green);
            SelectCOMcb->setCurrentIndex(found);
            m_context.WriteEventLog(QStringLiteral("SetSetup"), computer,
                                    QStringLiteral("Scanner gefunden COM %1").arg(found + 1), m_context.logUser(),
                                    QStringLiteral("0"));
            SetButtonColour(cmdOK, Qt::green);
        } else if (found >= 0) {
            // The list offers COM1 to COM16 only; a scanner further up cannot
            // be chosen, so the user is told to move it instead of getting COM1.
            cmdAutosetup->setText(QStringLiteral("Scanner an COM %1 nicht nutzbar").arg(found + 1));
            SetButtonColour(cmdAutosetup, Qt::red);
            SelectCOMcb->setCurrentIndex(0);
            m_context.dialogs.message(
                Dialogs::Icon::Warning, QStringLiteral("Scanner nicht nutzbar"),
                QStringLiteral("Der Scanner wurde an COM %1 erkannt. Tarvolo kann nur COM 1 bis COM 16 verwenden. "
                               "Weisen Sie dem Anschluss des Scanners einen dieser Ports zu und lassen Sie den "
                               "Scanner danach erneut erkennen.")
                    .arg(found + 1),
                this);
            m_context.WriteEventLog(QStringLiteral("SetSetup"), computer,
                                    QStringLiteral("Scanner gefunden COM %1, nicht nutzbar").arg(found + 1),
                                    m_context.logUser(), QStringLiteral("0"));
        } else {
            cmdAutosetup->setText(QStringLiteral("Scanner nicht gefunden."));
            SetButtonColour(cmdAutosetup, Qt::red);
            SelectCOMcb->setCurrentIndex(0);
            m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Kein Scanner erkannt"),
                                      QStringLiteral("Der Scanner wurde nicht erkannt. Es wird standardmäßig COM 1 "
                                                     "einstellt. Stellen Sie den COM-Port per Hand ein, wenn Sie "
                                                     "einen Scanner besitzen."),
                                      this);
            m_context.WriteEventLog(QStringLiteral("SetSetup"), computer, QStringLiteral("Kein Scanner im Autosetup"),
                                    m_context.logUser(), QStringLiteral("0"));
        }
    } catch (const DbError &e) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), e.message());
    }
    m_detecting = false;
}

void SetSetupWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        LeaveByEscape();
        return;
    }
    QWidget::keyPressEvent(event);
}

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

void SetSetupWindow::GetToken()
{
    if (BusyGuard::holds(cmdQuicklogin))
        return;
    const BusyGuard busy{cmdQuicklogin};
    cmdQuicklogin->setText(QStringLiteral("... bitte warten ..."));
    SetButtonColour(cmdQuicklogin, Qt::yellow);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    ShopClient client(m_context, MainWindowLink::windowOf(m_context),
                      cboKTypus->currentIndex() != 0 ? ShopClient::Shop::Private : ShopClient::Shop::Company);
    ShopToken::Answer answer;
    try {
        const QString document =
            client.BuildShopRequest(QStringLiteral("GetToken"),
                                    ShopClient::TokenActionText(txtPasswort->text(), txtKLogin->text()), QString());
        client.ShowRequestText(document);
        answer = ShopToken::ReadAnswer(client.PostShopRequest(document, QStringLiteral("GetToken")));
    } catch (const DbError &e) {
        answer.message = QStringLiteral("Unbekannter Fehler - ") + e.message();
    }

    const QString title = QString::fromLatin1(AppTitle);
    if (!answer.accepted) {
        m_context.dialogs.message(Dialogs::Icon::Critical, title, answer.message, this);
        cmdQuicklogin->setText(QStringLiteral("Passwort prüfen"));
        SetButtonColour(cmdQuicklogin, QColor());
        return;
    }

    cmdQuicklogin->setText(QStringLiteral("Passwort korrekt"));
    SetButtonColour(cmdQuicklogin, Qt::green);
    cboKTypus->setCurrentIndex(0);
    if (answer.shopType == QLatin1String("P"))
        cboKTypus->setCurrentIndex(1);
    txtKName->setText(answer.name);
    try {
        DbConnection db(m_context.GetConnectionString());
        if (!ShopToken::Store(db, LocalComputerName(), answer.token, answer.knr)) {
            // a new computer: the first save stores them
            m_pendingToken = answer.token;
            m_pendingKnr = answer.knr;
        }
    } catch (const DbError &e) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Aktion wurde abgebrochen."), e.message());
        cmdQuicklogin->setText(QStringLiteral("Passwort prüfen"));
        SetButtonColour(cmdQuicklogin, QColor());
        return;
    }
    m_context.dialogs.message(Dialogs::Icon::Information, title,
                              QStringLiteral("Passwort ist korrekt! Tarvolo loggt sich nun automatisch in den "
                                             "Webshop ein."),
                              this);
}

bool SetSetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtPasswort && event->type() == QEvent::KeyPress) {
        // Enter, the main key or the keypad's, checks the password; every
        // letter, a lower-case l too, is part of it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            GetToken();
            return true;
        }
    }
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

QWidget *OpenSetSetup(AppContext &context)
{
    auto *window = new SetSetupWindow(context);
    window->show();
    return window;
}
