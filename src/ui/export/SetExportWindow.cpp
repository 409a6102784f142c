#include "export/SetExportWindow.h"

#include "db/Database.h"
#include "db/Schema.h"
#include "settings/ComputerSettings.h"
#include "settings/SettingsStore.h"
#include "settings/SystemRecord.h"
#include "export/ExportTarget.h"
#include "shell/Accessibility.h"
#include "app/AppContext.h"
#include "app/EventLog.h"
#include "shell/CommonServices.h"
#include "app/Dialogs.h"
#include "shell/HelpPicture.h"
#include "shell/MainWindowLink.h"
#include "shell/Widgets.h"
#include "shell/Windows.h"
#include "app/LocalNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a62");

QComboBox *listBox(QWidget *parent, const char *name, const QStringList &entries)
{
    auto *box = named(new QComboBox(parent), name);
    box->addItems(entries);
    return box;
}

// The entry whose number the column holds; the default entry for anything
// that names no entry.
void chooseEntry(QComboBox *box, const QString &value, int fallback)
{
    bool number = false;
    const int index = value.trimmed().toInt(&number);
    box->setCurrentIndex(number && index >= 0 && index < box->count() ? index : fallback);
}

// How a file export treats a file that exists already.
QStringList writeModes() { return {QStringLiteral("Anhängen"), QStringLiteral("Überschreiben")}; }

QPushButton *browseButton(QWidget *parent, const char *name)
{
    auto *button = named(new QPushButton(QStringLiteral("..."), parent), name);
    button->setFixedWidth(32);
    return button;
}

QWidget *withButton(QWidget *field, QPushButton *button)
{
    auto *row = new QWidget(field->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

} // namespace

SetExportWindow::SetExportWindow(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmSetExport"));
    setWindowTitle(QStringLiteral("Tarvolo - Einstellungen für Export"));
    readShopAddresses();
    buildUi();
    NameInputsAfterLabels(this);
    InstallHelpKey(m_context, this, helpTopic);
    loadSettings();
}

SetExportWindow::~SetExportWindow() = default;

void SetExportWindow::readShopAddresses()
{
    try {
        const SystemRecord system(m_context.GetConnectionString());
        m_shopInterfaceUrl = SettingsStore::ShopAddress(system.shopApiUrl());
        m_shopDomain = system.shopWebHost();
        if (m_shopDomain.startsWith(QLatin1String("www.")))
            m_shopDomain = m_shopDomain.mid(4);
    } catch (const DbError &) {
        // the tab then names no domain and the address default stays empty
    }
}

void SetExportWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);

    const WindowHeader header = MakeWindowHeader(m_context, this, QStringLiteral("Export-Einstellungen"), helpTopic);
    imgHelp = header.help;
    root->addLayout(header.layout);
    auto *intro = new QLabel(QStringLiteral("Hier definieren Sie, welche Arten von Datenexport Sie nutzen "
                                            "wollen, und wie diese gespeichert werden."),
                             this);
    intro->setWordWrap(true);
    root->addWidget(intro);

    FunctionsTab = named(new QTabWidget(this), "FunctionsTab");
    // every tab caption stays whole (the shop's domain can be long): the
    // window is as wide as its tabs rather than scrolling or cutting them
    FunctionsTab->tabBar()->setUsesScrollButtons(false);
    FunctionsTab->tabBar()->setElideMode(Qt::ElideNone);
    root->addWidget(FunctionsTab, 1);
    buildTextTab();
    buildWorkbookTab();
    buildAccessTab();
    buildShopTab();
    buildPrinterTab();
    FunctionsTab->setCurrentIndex(4);
    chkPruefen = named(new QCheckBox(QStringLiteral("Bestellung vor dem Export &prüfen"), this), "chkPruefen");
    chkPruefen->setChecked(true);
    root->addWidget(chkPruefen);

    root->addLayout(buildHelpAndButtons());

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (SaveExportSettings(LocalComputerName(), false)) {
            try {
                DbConnection db(m_context.GetConnectionString());
                ComputerSettings::SetReviewBeforeExport(db, LocalComputerName(), chkPruefen->isChecked());
            } catch (const DbError &error) {
                ShowDatabaseError(m_context, this, QStringLiteral("Die Einstellung \"Bestellung vor dem Export "
                                                                  "prüfen\" konnte nicht gespeichert werden."),
                                  error.message());
            }
        }
        close();
    });
    connect(cmdAbbruch, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSetback, &QPushButton::clicked, this, [this] {
        LogEvent(m_context, QStringLiteral("Export"), QString(), QStringLiteral("Einstellungen setback: ALL"));
        ResetExportSettings();
    });
    connect(cmdSuche1, &QPushButton::clicked, this, [this] { pickFolderInto(txtTXT_Verzeichnis); });
    connect(cmdSuche3, &QPushButton::clicked, this, [this] { pickFolderInto(txtXLS_Verzeichnis); });
    connect(cmdSuche4, &QPushButton::clicked, this, [this] { pickFolderInto(txtMDB_Verzeichnis); });
    connect(cmdSuche2, &QPushButton::clicked, this, &SetExportWindow::pickProgram);

    resize(700, 560);
}

QGroupBox *SetExportWindow::addExportTab(const QString &caption, const char *frameName)
{
    auto *page = new QWidget(FunctionsTab);
    auto *pageLayout = new QVBoxLayout(page);
    auto *frame = named(new QGroupBox(page), frameName);
    pageLayout->addWidget(frame, 1);
    FunctionsTab->addTab(page, caption);
    return frame;
}

QLayout *SetExportWindow::resetRow(QGroupBox *frame, const char *name, const QString &target)
{
    auto *button = named(new QPushButton(QStringLiteral("zurücksetzen"), frame), name);
    connect(button, &QPushButton::clicked, this, [this, target] { ResetExportSettings(target); });
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    return row;
}

void SetExportWindow::buildTextTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Datei (.txt .csv)  "), "FrameTXT");
    auto *form = new QFormLayout;
    chkTXT = named(new QCheckBox(QStringLiteral("Export in Datei aktiv"), frame), "chkTXT");
    txtTXT_Verzeichnis = named(new QLineEdit(frame), "txtTXT_Verzeichnis");
    cmdSuche1 = browseButton(frame, "cmdSuche1");
    txtTXT_Datei = named(new QLineEdit(frame), "txtTXT_Datei");
    txtTXT_Trennzeichen = named(new QLineEdit(frame), "txtTXT_Trennzeichen");
    txtTXT_Trennzeichen->setMaxLength(10);
    cmbTXT_Modus = listBox(frame, "cmbTXT_Modus", writeModes());
    form->addRow(chkTXT);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(txtTXT_Verzeichnis, cmdSuche1));
    form->addRow(QStringLiteral("Dateiname:"), txtTXT_Datei);
    form->addRow(QStringLiteral("Trennzeichen:"), txtTXT_Trennzeichen);
    form->addRow(QStringLiteral("Schreibmodus:"), cmbTXT_Modus);

    auto *start = named(new QGroupBox(QStringLiteral("öffne Programm nach Speichern  "), frame), "FrameTXTStart");
    auto *startForm = new QFormLayout(start);
    chkTXT_Start = named(new QCheckBox(QStringLiteral("aktiv"), start), "chkTXT_Start");
    txtTXTStart_Verzeichnis = named(new QLineEdit(start), "txtTXTStart_Verzeichnis");
    cmdSuche2 = browseButton(start, "cmdSuche2");
    txtTXTStart_Parameter = named(new QLineEdit(start), "txtTXTStart_Parameter");
    startForm->addRow(chkTXT_Start);
    startForm->addRow(QStringLiteral("Anwendung:"), withButton(txtTXTStart_Verzeichnis, cmdSuche2));
    startForm->addRow(QStringLiteral("Parameter:"), txtTXTStart_Parameter);

    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addWidget(start);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackTXT", QStringLiteral("TXT")));
}

void SetExportWindow::buildWorkbookTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Excel (.xlsx)  "), "FrameXLS");
    auto *form = new QFormLayout;
    chkXLS = named(new QCheckBox(QStringLiteral("Export nach Excel aktiv"), frame), "chkXLS");
    txtXLS_Verzeichnis = named(new QLineEdit(frame), "txtXLS_Verzeichnis");
    cmdSuche3 = browseButton(frame, "cmdSuche3");
    txtXLS_Datei = named(new QLineEdit(frame), "txtXLS_Datei");
    cmbXLS_Start = listBox(frame, "cmbXLS_Start", {QStringLiteral("ja, starten"), QStringLiteral("nein")});
    cmbXLS_Print = listBox(frame, "cmbXLS_Print", {QStringLiteral("ja, sofort drucken"), QStringLiteral("nein")});
    cmbXLS_Modus = listBox(frame, "cmbXLS_Modus", writeModes());
    form->addRow(chkXLS);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(txtXLS_Verzeichnis, cmdSuche3));
    form->addRow(QStringLiteral("Dateiname:"), txtXLS_Datei);
    form->addRow(QStringLiteral("Excel starten:"), cmbXLS_Start);
    form->addRow(QStringLiteral("Drucken:"), cmbXLS_Print);
    form->addRow(QStringLiteral("Schreibmodus:"), cmbXLS_Modus);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackXLS", QStringLiteral("XLS")));
}

void SetExportWindow::buildAccessTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Access (.mdb)  "), "FrameMDB");
    auto *form = new QFormLayout;
    chkMDB = named(new QCheckBox(QStringLiteral("Export nach Access aktiv"), frame), "chkMDB");
    txtMDB_Verzeichnis = named(new QLineEdit(frame), "txtMDB_Verzeichnis");
    cmdSuche4 = browseButton(frame, "cmdSuche4");
    txtMDB_Datei = named(new QLineEdit(frame), "txtMDB_Datei");
    cmbMDB_Modus = listBox(frame, "cmbMDB_Modus", writeModes());
    form->addRow(chkMDB);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(txtMDB_Verzeichnis, cmdSuche4));
    form->addRow(QStringLiteral("Dateiname:"), txtMDB_Datei);
    form->addRow(QStringLiteral("Schreibmodus:"), cmbMDB_Modus);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackMDB", QStringLiteral("MDB")));
}

void SetExportWindow::buildShopTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral(" Webshop - ") + m_shopDomain + QStringLiteral("  "), "FrameXML");
    auto *form = new QFormLayout;
    chkXML = named(new QCheckBox(QStringLiteral("Export in den Shop aktiv"), frame), "chkXML");
    txtXML_URL = named(new QLineEdit(frame), "txtXML_URL");
    txtXML_Parameter = named(new QPlainTextEdit(frame), "txtXML_Parameter");
    txtXML_Parameter->setTabChangesFocus(true);
    txtXML_Parameter->setFixedHeight(txtXML_URL->sizeHint().height() * 3);
    cmbXML_Browser = listBox(frame, "cmbXML_Browser", {QStringLiteral("starten"), QStringLiteral("nicht starten")});
    form->addRow(chkXML);
    form->addRow(QStringLiteral("WWW-Adresse:"), txtXML_URL);
    form->addRow(QStringLiteral("Parameter:"), txtXML_Parameter);
    form->addRow(QStringLiteral("Browser starten:"), cmbXML_Browser);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackXML", QStringLiteral("XML")));
}

void SetExportWindow::buildPrinterTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Drucker  "), "FramePRN");
    auto *form = new QFormLayout;
    chkPRN = named(new QCheckBox(QStringLiteral("Drucken aktiv"), frame), "chkPRN");
    cmbPRN_Drucker = named(new QComboBox(frame), "cmbPRN_Drucker");
    cmbPRN_Drucker->addItems(m_context.printers().names);
    cmbPRN_Vorschau = listBox(frame, "cmbPRN_Vorschau",
                              {QStringLiteral("mit Druckvorschau"), QStringLiteral("ohne Druckvorschau")});
    form->addRow(chkPRN);
    form->addRow(QStringLiteral("Drucker:"), cmbPRN_Drucker);
    form->addRow(QStringLiteral("Druckvorschau:"), cmbPRN_Vorschau);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackPRN", QStringLiteral("PRN")));
}

// The placeholders the file names and parameters may hold; "Speichern",
// "Abbrechen" and "Alles zurücksetzen" beside them.
QLayout *SetExportWindow::buildHelpAndButtons()
{
    auto *bottom = new QHBoxLayout;
    txtHilfe = named(new QPlainTextEdit(this), "txtHilfe");
    txtHilfe->setReadOnly(true);
    txtHilfe->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtHilfe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHilfe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHilfe->setAccessibleName(QStringLiteral("Platzhalter"));
    txtHilfe->setPlainText(QStringList{
        QStringLiteral("Platzhalter:"),
        QStringLiteral("[AppPath] = Pfad, in welchem Tarvolo.exe installiert wurde."),
        QStringLiteral("[Datum] = aktuelle Zeitangabe im Format YYYYMMTT_HHMM, z.B. 20080216_0915"),
        QStringLiteral("[Verzeichnis] = Pfad der neu angelegten Text/Excel/Access-Datei"),
        QStringLiteral("[Dateiname] = Dateiname der neue angelegten Datei"),
        QStringLiteral("[XMLLogin] = System-Platzhalter für die Anmeldedaten am Webshop (Pflicht)"),
        QStringLiteral("[XMLData] = System-Platzhalter für die zu sendenden Daten an den Webshop (Pflicht)"),
    }.join(QLatin1Char('\n')));
    txtHilfe->setFixedHeight(110);
    bottom->addWidget(txtHilfe, 1);
    auto *buttons = new QVBoxLayout;
    cmdOK = named(new QPushButton(QStringLiteral("Speichern"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdAbbruch = named(new QPushButton(QStringLiteral("Abbrechen"), this), "cmdAbbruch");
    cmdSetback = named(new QPushButton(QStringLiteral("Alles zurücksetzen"), this), "cmdSetback");
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbruch);
    buttons->addWidget(cmdSetback);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    return bottom;
}

QList<QPair<QString, QWidget *>> SetExportWindow::columnControls() const
{
    return {
        {QStringLiteral("TXT"), chkTXT},
        {QStringLiteral("TXT_Verzeichnis"), txtTXT_Verzeichnis},
        {QStringLiteral("TXT_Datei"), txtTXT_Datei},
        {QStringLiteral("TXT_Trennzeichen"), txtTXT_Trennzeichen},
        {QStringLiteral("TXT_Modus"), cmbTXT_Modus},
        {QStringLiteral("TXT_Start"), chkTXT_Start},
        {QStringLiteral("TXT_StartFile"), txtTXTStart_Verzeichnis},
        {QStringLiteral("TXT_StartParam"), txtTXTStart_Parameter},
        {QStringLiteral("XLS"), chkXLS},
        {QStringLiteral("XLS_Verzeichnis"), txtXLS_Verzeichnis},
        {QStringLiteral("XLS_Datei"), txtXLS_Datei},
        {QStringLiteral("XLS_Start"), cmbXLS_Start},
        {QStringLiteral("XLS_Print"), cmbXLS_Print},
        {QStringLiteral("XLS_Modus"), cmbXLS_Modus},
        {QStringLiteral("MDB"), chkMDB},
        {QStringLiteral("MDB_Verzeichnis"), txtMDB_Verzeichnis},
        {QStringLiteral("MDB_Datei"), txtMDB_Datei},
        {QStringLiteral("MDB_Modus"), cmbMDB_Modus},
        {QStringLiteral("PRN"), chkPRN},
        {QStringLiteral("PRN_Drucker"), cmbPRN_Drucker},
        {QStringLiteral("PRN_Vorschau"), cmbPRN_Vorschau},
        {QStringLiteral("XML"), chkXML},
        {QStringLiteral("XML_URL"), txtXML_URL},
        {QStringLiteral("XML_Parameter"), txtXML_Parameter},
        {QStringLiteral("XML_Browser"), cmbXML_Browser},
    };
}

void SetExportWindow::putControls(const SettingsRecord &record)
{
    const SettingsRecord defaults = SettingsStore::ExportDefaults(QString(), defaultSources());
    for (const auto &[column, control] : columnControls()) {
        if (!record.contains(column))
            continue;
        const QString value = record.value(column);
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            box->setChecked(Settings::flagOn(value));
        } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
            line->setText(value);
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
            text->setPlainText(value);
        } else if (control == cmbPRN_Drucker) {
            const InstalledPrinters printers = m_context.printers();
            cmbPRN_Drucker->setCurrentIndex(ChoosePrinterEntry(printers.names, value, printers.defaultName));
        } else if (auto *list = qobject_cast<QComboBox *>(control)) {
            chooseEntry(list, value, defaults.value(column).toInt());
        }
    }
}

SettingsRecord SetExportWindow::takeControls() const
{
    SettingsRecord record;
    for (const auto &[column, control] : columnControls()) {
        if (auto *box = qobject_cast<QCheckBox *>(control))
            record.set(column, DbText::flag(box->isChecked()));
        else if (auto *line = qobject_cast<QLineEdit *>(control))
            record.set(column, line->text());
        else if (auto *text = qobject_cast<QPlainTextEdit *>(control))
            record.set(column, text->toPlainText());
        else if (control == cmbPRN_Drucker)
            record.set(column, cmbPRN_Drucker->currentText());
        else if (auto *list = qobject_cast<QComboBox *>(control))
            record.set(column, QString::number(list->currentIndex()));
    }
    return record;
}

SettingsStore::ExportDefaultSources SetExportWindow::defaultSources() const
{
    return {m_context.printers().defaultName, m_shopInterfaceUrl};
}

void SetExportWindow::loadSettings()
{
    std::optional<SettingsRecord> stored;
    try {
        DbConnection db(m_context.GetConnectionString());
        stored = SettingsStore::LoadSavedExport(db, LocalComputerName());
        chkPruefen->setChecked(ComputerSettings::ReviewBeforeExport(db, LocalComputerName()));
    } catch (const DbError &error) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Export-Einstellungen konnten nicht gelesen werden."),
                          error.message());
    }
    if (stored)
        putControls(*stored);
    else
        ResetExportSettings();
}

int SetExportWindow::ChoosePrinterEntry(const QStringList &installed, const QString &stored,
                                        const QString &defaultPrinter)
{
    if (!stored.isEmpty() && installed.contains(stored, Qt::CaseSensitive))
        return int(installed.indexOf(stored));
    return defaultPrinter.isEmpty() ? -1 : int(installed.indexOf(defaultPrinter));
}

void SetExportWindow::ResetExportSettings(const QString &target)
{
    if (!target.isEmpty()) {
        LogEvent(m_context, QStringLiteral("Export"), QString(), QStringLiteral("Einstellungen setback: ") + target);
    }
    putControls(SettingsStore::ExportDefaults(target, defaultSources()));
}

bool SetExportWindow::SaveExportSettings(const QString &computer, bool keepPrinter)
{
    return StoreExportSettings(m_context, computer, takeControls(), keepPrinter, isVisible() ? this : nullptr);
}

bool StoreExportSettings(AppContext &context, const QString &computer, const SettingsRecord &values,
                         bool keepPrinter, QWidget *owner)
{
    try {
        DbConnection db(context.GetConnectionString());
        if (!SettingsStore::SaveExport(db, computer, values, keepPrinter)) {
            context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Datenbankfehler"),
                                    QStringLiteral("Datenbank konnte nicht gelesen werden, Aktion abgebrochen! "
                                                   "[#err-K001]"),
                                    owner);
            context.WriteEventLog(QStringLiteral("modExport"), computer,
                                  QString::fromLatin1(SettingsStore::NoRecordToStoreRemark), context.logUser(),
                                  QStringLiteral("1"));
            return false;
        }
    } catch (const DbError &error) {
        ShowDatabaseError(context, owner, QStringLiteral("Die Export-Einstellungen konnten nicht gespeichert werden."),
                          error.message());
        return false;
    }

    // The main window's boxes follow; each box that changes stores itself.
    if (MainWindowLink *main = MainWindowLink::of(context))
        main->setExportToggles({values.flag("TXT"), values.flag("XLS"), values.flag("MDB"), values.flag("PRN"),
                                values.flag("XML")});
    return true;
}

void SetExportWindow::pickFolderInto(QLineEdit *box)
{
    const QString start = QDir::fromNativeSeparators(ExportPlatformPath(ExpandExportDirectory(m_context, box->text())));
    const QString folder = m_context.dialogs.pickFolder(QStringLiteral("Wählen Sie einen Ordner aus"), start, this);
    // A cancelled picker leaves the folder as it was.
    if (folder.isEmpty())
        return;
    QString chosen = QDir::toNativeSeparators(folder);
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    box->setText(chosen);
}

void SetExportWindow::pickProgram()
{
    const QString start = QDir::fromNativeSeparators(ExportPlatformPath(txtTXTStart_Verzeichnis->text()));
    const QString file = m_context.dialogs.pickFile(QStringLiteral("Wählen Sie bitte eine Datei aus ..."), start,
                                                    QString(), this);
    if (!file.isEmpty())
        txtTXTStart_Verzeichnis->setText(QDir::toNativeSeparators(file));
}

void SetExportWindow::closeEvent(QCloseEvent *event)
{
    ShowMainWindow(m_context);
    event->accept();
}

void SetExportWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter saves and Escape cancels, as with the default and cancel buttons;
    // Enter on a button that has the focus presses that button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : cmdOK)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cmdAbbruch->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *OpenSetExport(AppContext &context)
{
    auto *window = new SetExportWindow(context);
    // the window opened from the menu goes when it closes; one made on the
    // stack for the first save is left to its owner
    window->setAttribute(Qt::WA_DeleteOnClose);
    CenterForm(window);
    window->show();
    return window;
}
