/*
 * Edits the local computer's export settings. There is one tab per target (text file, Excel,
 * Access, shop, printer), and each control maps to one settings column through columnControls.
 * putControls writes a SettingsRecord into those controls and takeControls reads them back, both
 * walking that same list, so the two stay in step. Construction reads the shop addresses first,
 * then builds the tabs, then loads the stored record; when there is none or reading fails, it
 * loads the defaults. Speichern goes through StoreExportSettings, which stores the record and
 * tells the main window which targets are on.
 */
#include "ui/export/SetExportWindow.h"

#include "core/db/DbText.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/StoredSettings.h"
#include "core/settings/StoredSystemRecord.h"
#include "core/export/ExportTarget.h"
#include "ui/shell/Accessibility.h"
#include "core/app/AppContext.h"
#include "core/app/EventLog.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/HelpPicture.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"
#include "core/app/LocalNames.h"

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

// Used by both the help key and the header's help picture, so both open the same topic.
const QString helpTopic = QStringLiteral("Sourcecode/def/3lokal.htm#a62");

// Combo box named NAME holding ENTRIES. Settings store the chosen entry's index, not its text (see
// takeControls).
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
    // Surrounding spaces are ignored. In a two-entry box, " 1 " selects entry 1, while "2", "-1"
    // or "ja" select FALLBACK.
    const int index = value.trimmed().toInt(&number);
    box->setCurrentIndex(number && index >= 0 && index < box->count() ? index : fallback);
}

// How a file export treats a file that exists already.
QStringList writeModes() { return {QStringLiteral("Anhängen"), QStringLiteral("Überschreiben")}; }

QPushButton *browseButton(QWidget *parent, const char *name)
{
    auto *button = named(new QPushButton(QStringLiteral("..."), parent), name);
    // A fixed width keeps the "..." button small beside its stretching field.
    button->setFixedWidth(32);
    return button;
}

// Puts FIELD and BUTTON into one row widget so a single form row can hold both, with the field
// taking all spare width. Adding them to the row's layout reparents both into the row.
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
    // Must run before buildUi: the shop tab's caption is built from m_shopDomain, and
    // defaultSources, used by loadSettings, reads m_shopInterfaceUrl.
    readShopAddresses();
    buildUi();
    NameInputsAfterLabels(this);
    InstallHelpKey(m_context, this, helpTopic);
    // Esc and Enter are the window's own
    InstallWindowKeys(this, nullptr, false);
    // Last, because it fills controls that buildUi created.
    loadSettings();
}

SetExportWindow::~SetExportWindow() = default;

void SetExportWindow::readShopAddresses()
{
    const Result<StoredSystemRecord::ShopAddresses> shop =
        StoredSystemRecord(m_context.GetConnectionString()).shopAddresses();
    if (!shop)
        return; // the tab then names no domain and the address default stays empty
    m_shopInterfaceUrl = SettingsStore::ShopAddress(shop->apiUrl);
    m_shopDomain = shop->webHost;
    if (m_shopDomain.startsWith(QLatin1String("www.")))
        m_shopDomain = m_shopDomain.mid(4);
}

void SetExportWindow::buildUi()
{
    auto *root = new QVBoxLayout(this);

    const WindowHeader header = MakeWindowHeader(m_context, this, QStringLiteral("Export-Einstellungen"), helpTopic);
    m_helpPicture = header.help;
    root->addLayout(header.layout);
    auto *intro = new QLabel(QStringLiteral("Hier definieren Sie, welche Arten von Datenexport Sie nutzen "
                                            "wollen, und wie diese gespeichert werden."),
                             this);
    intro->setWordWrap(true);
    root->addWidget(intro);

    m_tabs = named(new QTabWidget(this), "FunctionsTab");
    // every tab caption stays whole (the shop's domain can be long): the
    // window is as wide as its tabs rather than scrolling or cutting them
    m_tabs->tabBar()->setUsesScrollButtons(false);
    m_tabs->tabBar()->setElideMode(Qt::ElideNone);
    root->addWidget(m_tabs, 1);
    buildTextTab();
    buildWorkbookTab();
    buildAccessTab();
    buildShopTab();
    buildPrinterTab();
    // Tabs are added in the order text, Excel, Access, shop, printer, so index 4 opens the printer
    // tab.
    m_tabs->setCurrentIndex(4);
    m_reviewCheck = named(new QCheckBox(QStringLiteral("Bestellung vor dem Export &prüfen"), this), "chkPruefen");
    // Stays ticked when loadSettings cannot read the stored value; otherwise loadSettings sets it.
    m_reviewCheck->setChecked(true);
    root->addWidget(m_reviewCheck);

    root->addLayout(buildHelpAndButtons());

    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        // The export record is saved first. The review flag is stored only if that worked, and the
        // quantity flag only if the review flag was stored. The window closes in every case,
        // including after an error.
        if (SaveExportSettings(LocalComputerName(), false)) {
            const StoredSettings stored(m_context.GetConnectionString(), LocalComputerName());
            Outcome saved = stored.setReviewBeforeExport(m_reviewCheck->isChecked());
            if (saved)
                saved = stored.setTextFileQuantity(m_textQuantityCheck->isChecked());
            if (!saved) {
                ShowDatabaseError(m_context, this, QStringLiteral("Die Einstellung \"Bestellung vor dem Export "
                                                                  "prüfen\" konnte nicht gespeichert werden."),
                                  saved.failure().cause);
            }
        }
        close();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Logs the reset, then loads every target's defaults into the controls. Nothing is stored
    // until Speichern is pressed.
    connect(m_resetAllButton, &QPushButton::clicked, this, [this] {
        std::ignore =
            LogEvent(m_context, QStringLiteral("Export"), QString(), QStringLiteral("Einstellungen setback: ALL"));
        ResetExportSettings();
    });
    connect(m_pickTextFolderButton, &QPushButton::clicked, this, [this] { pickFolderInto(m_textFolderEdit); });
    connect(m_pickWorkbookFolderButton, &QPushButton::clicked, this, [this] { pickFolderInto(m_workbookFolderEdit); });
    connect(m_pickAccessFolderButton, &QPushButton::clicked, this, [this] { pickFolderInto(m_accessFolderEdit); });
    connect(m_pickStartProgramButton, &QPushButton::clicked, this, &SetExportWindow::pickProgram);

    resize(700, 560);
}

QGroupBox *SetExportWindow::addExportTab(const QString &caption, const char *frameName)
{
    // Each tab is a page holding one group box that fills it; the caller lays out the box's
    // contents.
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QVBoxLayout(page);
    auto *frame = named(new QGroupBox(page), frameName);
    pageLayout->addWidget(frame, 1);
    m_tabs->addTab(page, caption);
    return frame;
}

QLayout *SetExportWindow::resetRow(QGroupBox *frame, const char *name, const QString &target)
{
    auto *button = named(new QPushButton(QStringLiteral("zurücksetzen"), frame), name);
    // TARGET is captured by value, so each button resets only its own target's defaults, e.g.
    // "TXT" for the text tab.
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
    m_textFileCheck = named(new QCheckBox(QStringLiteral("Export in Datei aktiv"), frame), "chkTXT");
    m_textFolderEdit = named(new QLineEdit(frame), "txtTXT_Verzeichnis");
    m_pickTextFolderButton = browseButton(frame, "cmdSuche1");
    m_textFileNameEdit = named(new QLineEdit(frame), "txtTXT_Datei");
    m_textSeparatorEdit = named(new QLineEdit(frame), "txtTXT_Trennzeichen");
    // A stored separator longer than 10 characters is also cut to 10 when putControls sets the
    // text.
    m_textSeparatorEdit->setMaxLength(10);
    m_textModeBox = listBox(frame, "cmbTXT_Modus", writeModes());
    form->addRow(m_textFileCheck);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(m_textFolderEdit, m_pickTextFolderButton));
    form->addRow(QStringLiteral("Dateiname:"), m_textFileNameEdit);
    form->addRow(QStringLiteral("Trennzeichen:"), m_textSeparatorEdit);
    form->addRow(QStringLiteral("Schreibmodus:"), m_textModeBox);
    // Not in columnControls: loadSettings and the save handler read and store this check through
    // StoredSettings.
    m_textQuantityCheck =
        named(new QCheckBox(QStringLiteral("Menge als sechste Spalte schreiben"), frame), "chkTXT_Menge");
    m_textQuantityCheck->setToolTip(QStringLiteral("Schreibt die Pakete jeder Zeile als sechste Spalte \"Menge\". "
                                                   "Programme, die die Datei lesen, müssen sie kennen."));
    form->addRow(m_textQuantityCheck);

    auto *start = named(new QGroupBox(QStringLiteral("öffne Programm nach Speichern  "), frame), "FrameTXTStart");
    auto *startForm = new QFormLayout(start);
    m_textStartCheck = named(new QCheckBox(QStringLiteral("aktiv"), start), "chkTXT_Start");
    m_textStartProgramEdit = named(new QLineEdit(start), "txtTXTStart_Verzeichnis");
    m_pickStartProgramButton = browseButton(start, "cmdSuche2");
    m_textStartParametersEdit = named(new QLineEdit(start), "txtTXTStart_Parameter");
    startForm->addRow(m_textStartCheck);
    startForm->addRow(QStringLiteral("Anwendung:"), withButton(m_textStartProgramEdit, m_pickStartProgramButton));
    startForm->addRow(QStringLiteral("Parameter:"), m_textStartParametersEdit);

    // The frame's layout is made last. The stretch keeps the reset row at the bottom of the tab.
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
    m_workbookCheck = named(new QCheckBox(QStringLiteral("Export nach Excel aktiv"), frame), "chkXLS");
    m_workbookFolderEdit = named(new QLineEdit(frame), "txtXLS_Verzeichnis");
    m_pickWorkbookFolderButton = browseButton(frame, "cmdSuche3");
    m_workbookFileNameEdit = named(new QLineEdit(frame), "txtXLS_Datei");
    // Entry 0 means yes and 1 means no; the stored value is that index.
    m_workbookStartBox = listBox(frame, "cmbXLS_Start", {QStringLiteral("ja, starten"), QStringLiteral("nein")});
    m_workbookPrintBox = listBox(frame, "cmbXLS_Print", {QStringLiteral("ja, sofort drucken"), QStringLiteral("nein")});
    m_workbookModeBox = listBox(frame, "cmbXLS_Modus", writeModes());
    form->addRow(m_workbookCheck);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(m_workbookFolderEdit, m_pickWorkbookFolderButton));
    form->addRow(QStringLiteral("Dateiname:"), m_workbookFileNameEdit);
    form->addRow(QStringLiteral("Excel starten:"), m_workbookStartBox);
    form->addRow(QStringLiteral("Drucken:"), m_workbookPrintBox);
    form->addRow(QStringLiteral("Schreibmodus:"), m_workbookModeBox);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackXLS", QStringLiteral("XLS")));
}

void SetExportWindow::buildAccessTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Access (.mdb)  "), "FrameMDB");
    auto *form = new QFormLayout;
    m_accessCheck = named(new QCheckBox(QStringLiteral("Export nach Access aktiv"), frame), "chkMDB");
    m_accessFolderEdit = named(new QLineEdit(frame), "txtMDB_Verzeichnis");
    m_pickAccessFolderButton = browseButton(frame, "cmdSuche4");
    m_accessFileNameEdit = named(new QLineEdit(frame), "txtMDB_Datei");
    m_accessModeBox = listBox(frame, "cmbMDB_Modus", writeModes());
    form->addRow(m_accessCheck);
    form->addRow(QStringLiteral("Verzeichnis:"), withButton(m_accessFolderEdit, m_pickAccessFolderButton));
    form->addRow(QStringLiteral("Dateiname:"), m_accessFileNameEdit);
    form->addRow(QStringLiteral("Schreibmodus:"), m_accessModeBox);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackMDB", QStringLiteral("MDB")));
}

void SetExportWindow::buildShopTab()
{
    // The caption holds the shop's domain, which stays empty when readShopAddresses could not read
    // it.
    QGroupBox *frame = addExportTab(QStringLiteral(" Webshop - ") + m_shopDomain + QStringLiteral("  "), "FrameXML");
    auto *form = new QFormLayout;
    m_shopCheck = named(new QCheckBox(QStringLiteral("Export in den Shop aktiv"), frame), "chkXML");
    m_shopAddressEdit = named(new QLineEdit(frame), "txtXML_URL");
    m_shopParametersEdit = named(new QPlainTextEdit(frame), "txtXML_Parameter");
    // Tab moves to the next control instead of inserting a tab character into the parameters.
    m_shopParametersEdit->setTabChangesFocus(true);
    // Three times the height of the single-line address field.
    m_shopParametersEdit->setFixedHeight(m_shopAddressEdit->sizeHint().height() * 3);
    m_shopBrowserBox = listBox(frame, "cmbXML_Browser", {QStringLiteral("starten"), QStringLiteral("nicht starten")});
    form->addRow(m_shopCheck);
    form->addRow(QStringLiteral("WWW-Adresse:"), m_shopAddressEdit);
    form->addRow(QStringLiteral("Parameter:"), m_shopParametersEdit);
    form->addRow(QStringLiteral("Browser starten:"), m_shopBrowserBox);
    auto *layout = new QVBoxLayout(frame);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(resetRow(frame, "cmdSetbackXML", QStringLiteral("XML")));
}

void SetExportWindow::buildPrinterTab()
{
    QGroupBox *frame = addExportTab(QStringLiteral("  Drucker  "), "FramePRN");
    auto *form = new QFormLayout;
    m_printCheck = named(new QCheckBox(QStringLiteral("Drucken aktiv"), frame), "chkPRN");
    m_printerBox = named(new QComboBox(frame), "cmbPRN_Drucker");
    // Holds the printers known to the context when the tab is built; putControls chooses among
    // these names.
    m_printerBox->addItems(m_context.printers().names);
    m_printPreviewBox = listBox(frame, "cmbPRN_Vorschau",
                              {QStringLiteral("mit Druckvorschau"), QStringLiteral("ohne Druckvorschau")});
    form->addRow(m_printCheck);
    form->addRow(QStringLiteral("Drucker:"), m_printerBox);
    form->addRow(QStringLiteral("Druckvorschau:"), m_printPreviewBox);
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
    m_helpText = named(new QPlainTextEdit(this), "txtHilfe");
    m_helpText->setReadOnly(true);
    m_helpText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_helpText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_helpText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_helpText->setAccessibleName(QStringLiteral("Platzhalter"));
    // Lists the placeholders with examples built from this installation's data folder and the date
    // stamp format.
    m_helpText->setPlainText(QStringList{
        QStringLiteral("Platzhalter:"),
        QStringLiteral("[AppPath] = Datenordner von Tarvolo, hier %1").arg(m_context.appPath()),
        QStringLiteral("[Datum] = Datum und Uhrzeit des Exports als JJJJ-MM-TT_HHMM, z. B. %1")
            .arg(ExportDateStamp(QDateTime(QDate(2026, 2, 16), QTime(9, 15)))),
        QStringLiteral("[Verzeichnis] = Pfad der neu angelegten Text/Excel/Access-Datei"),
        QStringLiteral("[Dateiname] = Dateiname der neue angelegten Datei"),
        QStringLiteral("[XMLLogin] = System-Platzhalter für die Anmeldedaten am Webshop (Pflicht)"),
        QStringLiteral("[XMLData] = System-Platzhalter für die zu sendenden Daten an den Webshop (Pflicht)"),
    }.join(QLatin1Char('\n')));
    m_helpText->setFixedHeight(110);
    bottom->addWidget(m_helpText, 1);
    auto *buttons = new QVBoxLayout;
    m_saveButton = named(new QPushButton(QStringLiteral("&Speichern"), this), "cmdOK");
    // Enter is also routed to this button by keyPressEvent when no button has the focus.
    m_saveButton->setDefault(true);
    m_cancelButton = named(new QPushButton(QStringLiteral("Abbre&chen"), this), "cmdAbbruch");
    m_resetAllButton = named(new QPushButton(QStringLiteral("&Alles zurücksetzen"), this), "cmdSetback");
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_resetAllButton);
    buttons->addStretch(1);
    bottom->addLayout(buttons);
    return bottom;
}

// Pairs each settings column with its control. A column absent from this list is neither shown by
// putControls nor saved by takeControls. The printer box is also a QComboBox, so both methods test
// for it by identity before the generic list case.
QList<QPair<QString, QWidget *>> SetExportWindow::columnControls() const
{
    return {
        {QStringLiteral("TXT"), m_textFileCheck},
        {QStringLiteral("TXT_Verzeichnis"), m_textFolderEdit},
        {QStringLiteral("TXT_Datei"), m_textFileNameEdit},
        {QStringLiteral("TXT_Trennzeichen"), m_textSeparatorEdit},
        {QStringLiteral("TXT_Modus"), m_textModeBox},
        {QStringLiteral("TXT_Start"), m_textStartCheck},
        {QStringLiteral("TXT_StartFile"), m_textStartProgramEdit},
        {QStringLiteral("TXT_StartParam"), m_textStartParametersEdit},
        {QStringLiteral("XLS"), m_workbookCheck},
        {QStringLiteral("XLS_Verzeichnis"), m_workbookFolderEdit},
        {QStringLiteral("XLS_Datei"), m_workbookFileNameEdit},
        {QStringLiteral("XLS_Start"), m_workbookStartBox},
        {QStringLiteral("XLS_Print"), m_workbookPrintBox},
        {QStringLiteral("XLS_Modus"), m_workbookModeBox},
        {QStringLiteral("MDB"), m_accessCheck},
        {QStringLiteral("MDB_Verzeichnis"), m_accessFolderEdit},
        {QStringLiteral("MDB_Datei"), m_accessFileNameEdit},
        {QStringLiteral("MDB_Modus"), m_accessModeBox},
        {QStringLiteral("PRN"), m_printCheck},
        {QStringLiteral("PRN_Drucker"), m_printerBox},
        {QStringLiteral("PRN_Vorschau"), m_printPreviewBox},
        {QStringLiteral("XML"), m_shopCheck},
        {QStringLiteral("XML_URL"), m_shopAddressEdit},
        {QStringLiteral("XML_Parameter"), m_shopParametersEdit},
        {QStringLiteral("XML_Browser"), m_shopBrowserBox},
    };
}

void SetExportWindow::putControls(const SettingsRecord &record)
{
    // Defaults for all targets (empty target) supply the fallback index for each list box whose
    // stored value names no entry.
    const SettingsRecord defaults = SettingsStore::ExportDefaults(QString(), defaultSources());
    for (const auto &[column, control] : columnControls()) {
        // Controls whose column RECORD lacks keep their current state, so a record holding only
        // some columns changes only those controls.
        if (!record.contains(column))
            continue;
        const QString value = record.value(column);
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            box->setChecked(Settings::flagOn(value));
        } else if (auto *line = qobject_cast<QLineEdit *>(control)) {
            line->setText(value);
        } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
            text->setPlainText(value);
        } else if (control == m_printerBox) {
            const InstalledPrinters printers = m_context.printers();
            m_printerBox->setCurrentIndex(ChoosePrinterEntry(printers.names, value, printers.defaultName));
        } else if (auto *list = qobject_cast<QComboBox *>(control)) {
            chooseEntry(list, value, defaults.value(column).toInt());
        }
    }
}

// Every listed column is written, whether or not it was loaded: checks as DbText flags, edits as
// text, the printer by name, and other lists by index, so "Überschreiben" becomes "1".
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
        else if (control == m_printerBox)
            record.set(column, m_printerBox->currentText());
        else if (auto *list = qobject_cast<QComboBox *>(control))
            record.set(column, QString::number(list->currentIndex()));
    }
    return record;
}

SettingsStore::ExportDefaultSources SetExportWindow::defaultSources() const
{
    // The shop address part stays empty when readShopAddresses failed.
    return {m_context.printers().defaultName, m_shopInterfaceUrl};
}

void SetExportWindow::loadSettings()
{
    std::optional<SettingsRecord> stored;
    const StoredSettings settings(m_context.GetConnectionString(), LocalComputerName());
    // The three reads run in order, each only after the one before succeeded. Any failure passes
    // through to quantity, so a single error is shown.
    Result<std::optional<SettingsRecord>> saved = settings.loadSavedExport();
    const Result<bool> review = saved ? settings.reviewBeforeExport() : Result<bool>(saved.failure());
    const Result<bool> quantity = review ? settings.textFileQuantity() : Result<bool>(review.failure());
    if (!quantity) {
        ShowDatabaseError(m_context, this, QStringLiteral("Die Export-Einstellungen konnten nicht gelesen werden."),
                          quantity.failure().cause);
    } else {
        // Reached only when all three reads succeeded.
        stored = std::move(saved.value());
        m_reviewCheck->setChecked(review.value());
        m_textQuantityCheck->setChecked(quantity.value());
    }
    // With no stored record, or after a failed read, the defaults of every target are loaded
    // through an empty target, which logs nothing.
    if (stored)
        putControls(*stored);
    else
        ResetExportSettings();
}

int SetExportWindow::ChoosePrinterEntry(const QStringList &installed, const QString &stored,
                                        const QString &defaultPrinter)
{
    // A stored name counts only if installed with exact case; otherwise the default printer's
    // index is used. With installed {A, B}, stored "C" and default "B", the result is 1. An empty
    // default, or a default not installed, gives -1, which leaves the box with no selection.
    if (!stored.isEmpty() && installed.contains(stored, Qt::CaseSensitive))
        return int(installed.indexOf(stored));
    return defaultPrinter.isEmpty() ? -1 : int(installed.indexOf(defaultPrinter));
}

void SetExportWindow::ResetExportSettings(const QString &target)
{
    // An empty TARGET resets every target without logging here; the reset-all button logs its own
    // event.
    if (!target.isEmpty()) {
        std::ignore = LogEvent(m_context, QStringLiteral("Export"), QString(),
                               QStringLiteral("Einstellungen setback: ") + target);
    }
    putControls(SettingsStore::ExportDefaults(target, defaultSources()));
}

bool SetExportWindow::SaveExportSettings(const QString &computer, bool keepPrinter)
{
    // KEEPPRINTER goes unchanged to saveExport. Messages are owned by this window only while it is
    // visible.
    return StoreExportSettings(m_context, computer, takeControls(), keepPrinter, isVisible() ? this : nullptr);
}

bool StoreExportSettings(AppContext &context, const QString &computer, const SettingsRecord &values,
                         bool keepPrinter, QWidget *owner)
{
    // There are three outcomes. A failed call shows a database error. A call that reports false
    // shows a warning and logs. Only true notifies the main window. The caller gets false in both
    // failure cases.
    const Result<bool> saved = StoredSettings(context.GetConnectionString(), computer).saveExport(values, keepPrinter);
    if (!saved) {
        ShowDatabaseError(context, owner, QStringLiteral("Die Export-Einstellungen konnten nicht gespeichert werden."),
                          saved.failure().cause);
        return false;
    }
    if (!saved.value()) {
        context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Datenbankfehler"),
                                QStringLiteral("Datenbank konnte nicht gelesen werden, Aktion abgebrochen! "
                                               "[#err-K001]"),
                                owner);
        // If even the log entry fails, that failure is shown as a database error as well.
        if (const Outcome logged = LogEvent(context, QStringLiteral("modExport"), computer,
                                            QString::fromLatin1(SettingsStore::NoRecordToStoreRemark),
                                            QStringLiteral("1"));
            !logged) {
            ShowDatabaseError(context, owner,
                              QStringLiteral("Die Export-Einstellungen konnten nicht gespeichert werden."),
                              logged.failure().cause);
        }
        return false;
    }

    // The main window's boxes follow; each box that changes stores itself.
    Q_EMIT context.events.exportTargetsStored({values.flag("TXT"), values.flag("XLS"), values.flag("MDB"),
                                               values.flag("PRN"), values.flag("XML")});
    return true;
}

void SetExportWindow::pickFolderInto(QLineEdit *box)
{
    // The picker starts at the field's folder with its placeholders expanded, so a chosen folder
    // replaces any placeholder the field held.
    const QString start = QDir::fromNativeSeparators(ExportPlatformPath(ExpandExportDirectory(m_context, box->text())));
    const QString folder = m_context.dialogs.pickFolder(QStringLiteral("Wählen Sie einen Ordner aus"), start, this);
    // A cancelled picker leaves the folder as it was.
    if (folder.isEmpty())
        return;
    // Native separators and exactly one trailing separator, so "/data/out" becomes "/data/out/"
    // where "/" is the separator.
    QString chosen = QDir::toNativeSeparators(folder);
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    box->setText(chosen);
}

void SetExportWindow::pickProgram()
{
    // Unlike folders, the program path is not expanded before picking. An empty result leaves the
    // field unchanged.
    const QString start = QDir::fromNativeSeparators(ExportPlatformPath(m_textStartProgramEdit->text()));
    const QString file = m_context.dialogs.pickFile(QStringLiteral("Wählen Sie bitte eine Datei aus ..."), start,
                                                    QString(), this);
    if (!file.isEmpty())
        m_textStartProgramEdit->setText(QDir::toNativeSeparators(file));
}

void SetExportWindow::closeEvent(QCloseEvent *event)
{
    // Every close (Speichern, Abbrechen, Esc or the title bar) shows the main window again, and
    // the close is always accepted.
    ShowMainWindow(m_context);
    event->accept();
}

void SetExportWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter saves and Escape cancels, as with the default and cancel buttons;
    // Enter on a button that has the focus presses that button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only a focused push button is pressed itself; focus in any other control, such as an
        // edit or check box, makes Enter save.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        (focused ? focused : m_saveButton)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_cancelButton->click();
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
    // The returned pointer is valid only until the window closes, because closing deletes it.
    return window;
}
