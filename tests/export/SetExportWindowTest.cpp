/*
 * Tests the export settings window: which values it shows from the newest settings record or from
 * defaults, how resets, OK, Abbrechen, Enter, Escape and the file pickers change the record and
 * the main window's export boxes, the per-computer switches kept in ComputerSettings, the rule
 * that picks the printer entry, and help on F1 or the picture. Tests either open the window
 * through OpenSetExport, which closes it on OK or Abbrechen and is watched through a QPointer, or
 * build SetExportWindow on the stack and call SaveExportSettings directly. Stored results are read
 * with storedRow and compared with the defaults or with customValues.
 */
#include "ExportFixture.h"
#include "MainControls.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "ui/export/SetExportWindow.h"
#include "core/settings/ComputerSettings.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// The export columns in a fixed order; storedRow follows it, so hiddenFirstSaveKeepsPrinter's
// expected list is in this order.
const QStringList exportColumns{
    "TXT", "TXT_Verzeichnis", "TXT_Datei", "TXT_Trennzeichen", "TXT_Modus", "TXT_Start", "TXT_StartFile",
    "TXT_StartParam", "XLS", "XLS_Verzeichnis", "XLS_Datei", "XLS_Start", "XLS_Print", "XLS_Modus", "MDB",
    "MDB_Verzeichnis", "MDB_Datei", "MDB_Modus", "PRN", "PRN_Drucker", "PRN_Vorschau", "XML", "XML_URL",
    "XML_Parameter", "XML_Browser", "SetupExport"};

// The export columns of row ID as "column=value" lines.
QStringList storedRow(const ExportFixture &fixture, qint64 id)
{
    // One "column=value" line per column in exportColumns, read through fixture.setting.
    QStringList result;
    for (const QString &column : exportColumns)
        result << column + QLatin1Char('=') + fixture.setting(id, column);
    return result;
}

// A row as the window stored it earlier, with values different from every default.
DbValues customValues()
{
    // Every value differs from the defaults in firstOpeningShowsDefaults; SetupExport is absent,
    // so a save adds "SetupExport=1".
    return {{"TXT", "1"},
            {"TXT_Verzeichnis", "/daten/"},
            {"TXT_Datei", "bestellung.csv"},
            {"TXT_Trennzeichen", "|"},
            {"TXT_Modus", "1"},
            {"TXT_Start", "1"},
            {"TXT_StartFile", "/usr/bin/editor"},
            {"TXT_StartParam", "[Dateiname]"},
            {"XLS", "1"},
            {"XLS_Verzeichnis", "/xls/"},
            {"XLS_Datei", "a.xlsx"},
            {"XLS_Start", "0"},
            {"XLS_Print", "0"},
            {"XLS_Modus", "0"},
            {"MDB", "1"},
            {"MDB_Verzeichnis", "/mdb/"},
            {"MDB_Datei", "a.mdb"},
            {"MDB_Modus", "1"},
            {"PRN", "1"},
            {"PRN_Drucker", "Alpha"},
            {"PRN_Vorschau", "1"},
            {"XML", "0"},
            {"XML_URL", "https://anders.example"},
            {"XML_Parameter", "[XMLLogin][XMLData]"},
            {"XML_Browser", "1"}};
}

} // namespace

class SetExportWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstOpeningShowsDefaults();
    void storedValuesAreShownAndSavedBack();
    void resetAllThenCancelStoresNothing();
    void tabResetTouchesOnlyItsTarget();
    void textValuesAreTrimmedAndCut_data();
    void textValuesAreTrimmedAndCut();
    void savingTicksMainWindowBoxes();
    void noSettingsRecord();
    void reviewSettingPerComputer();
    void hiddenFirstSaveKeepsPrinter();
    void choosePrinter_data();
    void choosePrinter();
    void pickers();
    void enterSavesEscapeCancels_data();
    void enterSavesEscapeCancels();
    void helpKeyAndPicture();
};

void SetExportWindowTest::firstOpeningShowsDefaults()
{
    ExportFixture fixture;
    fixture.context().printers = [] { return InstalledPrinters{{"Alpha", "Beta"}, "Beta"}; };
    // A row with only TXT set; the window still shows chkTXT unticked below, so on this opening
    // the defaults win over the stored value.
    const qint64 id = fixture.install.addSettingsRow({{"TXT", "1"}});
    const QStringList before = storedRow(fixture, id);

    QPointer<QWidget> window = OpenSetExport(fixture.context());
    QCOMPARE(window->objectName(), QStringLiteral("frmSetExport"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvolo - Einstellungen für Export"));
    auto *tabs = FindControl<QTabWidget>(*window, "FunctionsTab");
    // Five tabs, opening on the printer tab.
    QCOMPARE(tabs->count(), 5);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("  Drucker  "));
    QCOMPARE(tabs->tabText(3), QStringLiteral(" Webshop - quarnholt.example  "));
    // the workbook is written as .xlsx, and the tab says so
    QCOMPARE(tabs->tabText(1), QStringLiteral("  Excel (.xlsx)  "));

    // All of these boxes start unticked; chkXML alone is on.
    for (const char *box : {"chkTXT", "chkXLS", "chkMDB", "chkPRN", "chkTXT_Start"})
        QVERIFY2(!FindControl<QCheckBox>(*window, box)->isChecked(), box);
    QVERIFY(FindControl<QCheckBox>(*window, "chkXML")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXT_Verzeichnis")->text(), QStringLiteral("[AppPath]EXPORT\\"));
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXT_Datei")->text(), QStringLiteral("Tarvolo[Datum].txt"));
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXT_Trennzeichen")->text(), QStringLiteral(";"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbTXT_Modus")->currentText(), QStringLiteral("Anhängen"));
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXTStart_Verzeichnis")->text(), QStringLiteral("xdg-open"));
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXTStart_Parameter")->text(), QStringLiteral("[Verzeichnis][Dateiname]"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbXLS_Start")->currentText(), QStringLiteral("nein"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbXLS_Print")->currentText(), QStringLiteral("nein"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbXLS_Modus")->currentText(), QStringLiteral("Überschreiben"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbMDB_Modus")->currentText(), QStringLiteral("Anhängen"));
    // Beta is shown because it is the default printer.
    QCOMPARE(FindControl<QComboBox>(*window, "cmbPRN_Drucker")->currentText(), QStringLiteral("Beta"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbPRN_Vorschau")->currentText(), QStringLiteral("mit Druckvorschau"));
    QCOMPARE(FindControl<QLineEdit>(*window, "txtXML_URL")->text(), QStringLiteral("https://api.quarnholt.example"));
    QCOMPARE(FindControl<QPlainTextEdit>(*window, "txtXML_Parameter")->toPlainText(), QStringLiteral("[Login][Data]"));
    QCOMPARE(FindControl<QComboBox>(*window, "cmbXML_Browser")->currentText(), QStringLiteral("starten"));
    // The help text has seven lines.
    QCOMPARE(FindControl<QPlainTextEdit>(*window, "txtHilfe")->toPlainText().split(QLatin1Char('\n')).size(), 7);

    // Opening alone writes nothing and logs nothing; cancelling afterwards changes nothing either.
    QCOMPARE(storedRow(fixture, id), before);
    QVERIFY(fixture.logEntries().isEmpty());
    FindControl<QPushButton>(*window, "cmdAbbruch")->click();
    // QTRY waits until the window is deleted and the QPointer turns null.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(storedRow(fixture, id), before);
}

void SetExportWindowTest::storedValuesAreShownAndSavedBack()
{
    ExportFixture fixture;
    // Alpha is no longer installed: the default printer is shown and stored
    fixture.context().printers = [] { return InstalledPrinters{{"alpha", "Beta"}, "Beta"}; };
    // Two records; the newer one, made second, is the one the window edits.
    const qint64 older = fixture.addExportSettings();
    const qint64 id = fixture.addExportSettings(customValues());
    const QStringList olderBefore = storedRow(fixture, older);

    SetExportWindow window(fixture.context());
    QVERIFY(FindControl<QCheckBox>(window, "chkTXT")->isChecked());
    QVERIFY(!FindControl<QCheckBox>(window, "chkXML")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(window, "txtTXT_Trennzeichen")->text(), QStringLiteral("|"));
    QCOMPARE(FindControl<QComboBox>(window, "cmbXLS_Start")->currentText(), QStringLiteral("ja, starten"));
    QCOMPARE(FindControl<QComboBox>(window, "cmbPRN_Vorschau")->currentText(), QStringLiteral("ohne Druckvorschau"));
    QCOMPARE(FindControl<QComboBox>(window, "cmbPRN_Drucker")->currentText(), QStringLiteral("Beta"));

    QVERIFY(window.SaveExportSettings(LocalComputerName(), false));
    QStringList expected;
    for (const auto &[column, value] : customValues())
        expected << column + QLatin1Char('=') + (column == QLatin1String("PRN_Drucker") ? QStringLiteral("Beta") : value.toString());
    expected << QStringLiteral("SetupExport=1");
    QStringList stored = storedRow(fixture, id);
    // Both are sorted because customValues lists the columns in another order than exportColumns.
    stored.sort();
    expected.sort();
    QCOMPARE(stored, expected);
    QCOMPARE(storedRow(fixture, older), olderBefore); // the newest record is the one edited
}

void SetExportWindowTest::resetAllThenCancelStoresNothing()
{
    ExportFixture fixture;
    const qint64 id = fixture.addExportSettings(customValues());
    MainWindow main(fixture.context());
    // Hidden first, so the later visibility check shows that closing the settings window shows the
    // main window again.
    main.hide();
    const QStringList before = storedRow(fixture, id);

    QPointer<QWidget> window = OpenSetExport(fixture.context());
    // Resetting all sets the defaults in the window only; Abbrechen then leaves the record
    // unchanged.
    FindControl<QPushButton>(*window, "cmdSetback")->click();
    QVERIFY(!FindControl<QCheckBox>(*window, "chkTXT")->isChecked());
    QVERIFY(FindControl<QCheckBox>(*window, "chkXML")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(*window, "txtTXT_Datei")->text(), QStringLiteral("Tarvolo[Datum].txt"));
    FindControl<QPushButton>(*window, "cmdAbbruch")->click();
    QTRY_VERIFY(window.isNull());

    QCOMPARE(storedRow(fixture, id), before);
    // The main window keeps the record's XML of 0, not the reset value.
    QVERIFY(!ui(main).chkXML->isChecked());
    QVERIFY(main.isVisible());
    // The reset writes one log line naming ALL.
    QCOMPARE(fixture.logEntries(), QStringList{QStringLiteral("Export|-|Einstellungen setback: ALL|0")});
}

void SetExportWindowTest::tabResetTouchesOnlyItsTarget()
{
    ExportFixture fixture;
    fixture.context().printers = [] { return InstalledPrinters{{"Alpha", "Beta"}, "Beta"}; };
    fixture.addExportSettings(customValues());
    SetExportWindow window(fixture.context());

    // Resets only the text file tab: its values return to defaults while the Excel folder and the
    // printer keep theirs.
    FindControl<QPushButton>(window, "cmdSetbackTXT")->click();
    QCOMPARE(FindControl<QLineEdit>(window, "txtTXT_Verzeichnis")->text(), QStringLiteral("[AppPath]EXPORT\\"));
    QVERIFY(!FindControl<QCheckBox>(window, "chkTXT_Start")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(window, "txtXLS_Verzeichnis")->text(), QStringLiteral("/xls/"));
    QCOMPARE(FindControl<QComboBox>(window, "cmbPRN_Drucker")->currentText(), QStringLiteral("Alpha"));

    FindControl<QPushButton>(window, "cmdSetbackPRN")->click();
    // The printer reset picks the default printer and the first preview entry and leaves chkMDB
    // ticked.
    QCOMPARE(FindControl<QComboBox>(window, "cmbPRN_Drucker")->currentText(), QStringLiteral("Beta"));
    QCOMPARE(FindControl<QComboBox>(window, "cmbPRN_Vorschau")->currentIndex(), 0);
    QVERIFY(FindControl<QCheckBox>(window, "chkMDB")->isChecked());

    FindControl<QPushButton>(window, "cmdSetbackXML")->click();
    QVERIFY(FindControl<QCheckBox>(window, "chkXML")->isChecked());
    // Each tab reset writes its own log line naming its target.
    QCOMPARE(fixture.logEntries(), (QStringList{QStringLiteral("Export|-|Einstellungen setback: TXT|0"),
                                                QStringLiteral("Export|-|Einstellungen setback: PRN|0"),
                                                QStringLiteral("Export|-|Einstellungen setback: XML|0")}));
}

void SetExportWindowTest::textValuesAreTrimmedAndCut_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("storedDelimiter");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("storedFile");

    // Rows show the trimming rule: blanks at either end go, so a lone blank becomes empty, but a
    // tab is kept.
    QTest::newRow("one blank is empty") << " " << "" << " a.txt " << "a.txt";
    QTest::newRow("tab kept") << "\t" << "\t" << "\ta.txt" << "\ta.txt";
    QTest::newRow("blanks around") << "  |  " << "|" << "a b.txt" << "a b.txt";
    // A 5010-character file name is cut to 5000 characters.
    QTest::newRow("long file name cut") << ";" << ";" << QString(5010, QLatin1Char('x')) << QString(5000, QLatin1Char('x'));
}

void SetExportWindowTest::textValuesAreTrimmedAndCut()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, storedDelimiter);
    QFETCH(QString, file);
    QFETCH(QString, storedFile);

    ExportFixture fixture;
    const qint64 id = fixture.addExportSettings();
    SetExportWindow window(fixture.context());
    FindControl<QLineEdit>(window, "txtTXT_Trennzeichen")->setText(delimiter);
    FindControl<QLineEdit>(window, "txtTXT_Datei")->setText(file);
    QVERIFY(window.SaveExportSettings(LocalComputerName(), false));
    QCOMPARE(fixture.setting(id, QStringLiteral("TXT_Trennzeichen")), storedDelimiter);
    QCOMPARE(fixture.setting(id, QStringLiteral("TXT_Datei")), storedFile);
}

void SetExportWindowTest::savingTicksMainWindowBoxes()
{
    ExportFixture fixture;
    // Two records; the second, made last, is the one the window edits.
    const qint64 first = fixture.addExportSettings();
    const qint64 second = fixture.addExportSettings();
    MainWindow main(fixture.context());
    main.hide();

    QPointer<QWidget> window = OpenSetExport(fixture.context());
    FindControl<QCheckBox>(*window, "chkPRN")->click();
    FindControl<QCheckBox>(*window, "chkXML")->click(); // off
    // OK saves and closes; the main window then shows the saved ticks.
    FindControl<QPushButton>(*window, "cmdOK")->click();
    QTRY_VERIFY(window.isNull());

    QVERIFY(main.isVisible());
    QVERIFY(ui(main).chkPRN->isChecked());
    QVERIFY(!ui(main).chkXML->isChecked());
    QVERIFY(!ui(main).chkTXT->isChecked());
    // PRN ends up 1 in both records, while XML is 0 only in the newest one and the first keeps its
    // 1.
    for (qint64 id : {first, second})
        QCOMPARE(fixture.setting(id, QStringLiteral("PRN")), QStringLiteral("1"));
    QCOMPARE(fixture.setting(first, QStringLiteral("XML")), QStringLiteral("1")); // box unchanged: nothing stored
    QCOMPARE(fixture.setting(second, QStringLiteral("XML")), QStringLiteral("0"));
    // Saving shows no dialog.
    QVERIFY(fixture.dialogs().shown.isEmpty());
}

// "Bestellung vor dem Export prüfen": on until switched off, kept for this
// computer beside its settings record, stored only by "Speichern".
void SetExportWindowTest::reviewSettingPerComputer()
{
    ExportFixture fixture;
    fixture.addExportSettings();
    // Opens the database anew on each call, so each check reads what was stored.
    const auto stored = [&fixture] {
        auto db = fixture.install.db();
        return ComputerSettings::ReviewBeforeExport(*db, LocalComputerName());
    };
    // Before any save the review switch reads as on.
    QVERIFY(stored());

    QPointer<QWidget> window = OpenSetExport(fixture.context());
    QCheckBox *box = FindControl<QCheckBox>(*window, "chkPruefen");
    QCOMPARE(box->text(), QStringLiteral("Bestellung vor dem Export &prüfen"));
    QVERIFY(box->isChecked());
    box->click();
    // Abbrechen stores nothing, so the switch stays on.
    FindControl<QPushButton>(*window, "cmdAbbruch")->click();
    QTRY_VERIFY(window.isNull());
    QVERIFY(stored());

    window = OpenSetExport(fixture.context());
    FindControl<QCheckBox>(*window, "chkPruefen")->click();
    FindControl<QPushButton>(*window, "cmdOK")->click();
    QTRY_VERIFY(window.isNull());
    // OK stores the switch off for this computer only; another computer name still reads on.
    QVERIFY(!stored());
    {
        auto db = fixture.install.db();
        QVERIFY(ComputerSettings::ReviewBeforeExport(*db, QStringLiteral("ANDERER-PC")));
    }
    window = OpenSetExport(fixture.context());
    QVERIFY(!FindControl<QCheckBox>(*window, "chkPruefen")->isChecked());

    // "Menge als sechste Spalte schreiben" on the text file's page: off
    // until switched on, kept per computer the same way
    const auto quantity = [&fixture] {
        auto db = fixture.install.db();
        return ComputerSettings::TextFileQuantity(*db, LocalComputerName());
    };
    QCheckBox *menge = FindControl<QCheckBox>(*window, "chkTXT_Menge");
    // The '&' is removed before comparing, so the mnemonic letter may sit anywhere.
    QCOMPARE(menge->text().remove(QLatin1Char('&')), QStringLiteral("Menge als sechste Spalte schreiben"));
    QVERIFY(!menge->isChecked());
    // The quantity switch reads as off before any save.
    QVERIFY(!quantity());
    menge->click();
    FindControl<QPushButton>(*window, "cmdOK")->click();
    QTRY_VERIFY(window.isNull());
    QVERIFY(quantity());
    window = OpenSetExport(fixture.context());
    QVERIFY(FindControl<QCheckBox>(*window, "chkTXT_Menge")->isChecked());
    // Closed without waiting, since nothing more is checked.
    window->close();
}

void SetExportWindowTest::noSettingsRecord()
{
    // No settings record is added, so saving finds none.
    ExportFixture fixture;
    MainWindow main(fixture.context());
    main.hide();

    QPointer<QWidget> window = OpenSetExport(fixture.context());
    FindControl<QCheckBox>(*window, "chkTXT")->click();
    FindControl<QPushButton>(*window, "cmdOK")->click();
    // The error comes from saving, after the click, yet the window closes.
    QTRY_VERIFY(window.isNull()); // the window still closes

    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Datenbank konnte nicht gelesen werden, Aktion abgebrochen! [#err-K001]")});
    QCOMPARE(fixture.dialogs().shown.first().title, QStringLiteral("Datenbankfehler"));
    // The error is logged with this computer's name.
    QCOMPARE(fixture.logEntries(), QStringList{QStringLiteral("modExport|%1|db07_Einstellungen Computer nicht "
                                                              "gefunden [err-K001]|1")
                                                   .arg(LocalComputerName())});
    // The main window's boxes stay as they were, and the main window is shown again.
    QVERIFY(!ui(main).chkTXT->isChecked());
    QVERIFY(main.isVisible());
}

void SetExportWindowTest::hiddenFirstSaveKeepsPrinter()
{
    // what the basic settings window does on the first save of a computer
    ExportFixture fixture;
    fixture.context().printers = [] { return InstalledPrinters{{"Alpha", "Beta"}, "Beta"}; };
    // A row written directly with the printer Alpha and PRN_Vorschau 1.
    const qint64 id = fixture.install.addSettingsRow({{"PRN_Drucker", "Alpha"}, {"PRN_Vorschau", "1"}});
    MainWindow main(fixture.context());
    main.hide();
    {
        SetExportWindow exportSettings(fixture.context());
        // The window is never shown: it is reset and saved with the second argument true, as the
        // comment above describes.
        exportSettings.ResetExportSettings();
        QVERIFY(exportSettings.SaveExportSettings(LocalComputerName(), true));
        QVERIFY(!exportSettings.isVisible());
    }
    // Unlike saving through OK, this save leaves the main window hidden, yet its chkXML follows
    // the saved XML=1.
    QVERIFY(!main.isVisible());
    QVERIFY(ui(main).chkXML->isChecked());
    QStringList stored = storedRow(fixture, id);
    // Every column takes its default but PRN_Drucker and PRN_Vorschau, which keep the row's
    // values.
    QCOMPARE(stored, (QStringList{
        "TXT=0", "TXT_Verzeichnis=[AppPath]EXPORT\\", "TXT_Datei=Tarvolo[Datum].txt", "TXT_Trennzeichen=;",
        "TXT_Modus=0", "TXT_Start=0", "TXT_StartFile=xdg-open",
        "TXT_StartParam=[Verzeichnis][Dateiname]", "XLS=0", "XLS_Verzeichnis=[AppPath]EXPORT\\",
        "XLS_Datei=Tarvolo[Datum].xlsx", "XLS_Start=1", "XLS_Print=1", "XLS_Modus=1", "MDB=0",
        "MDB_Verzeichnis=[AppPath]EXPORT\\", "MDB_Datei=Tarvolo[Datum].mdb", "MDB_Modus=0", "PRN=0",
        "PRN_Drucker=Alpha", "PRN_Vorschau=1", "XML=1", "XML_URL=https://api.quarnholt.example",
        "XML_Parameter=[Login][Data]", "XML_Browser=0", "SetupExport=1"}));
    // This reset writes no log line, unlike the reset buttons.
    QVERIFY(fixture.logEntries().isEmpty());
}

void SetExportWindowTest::choosePrinter_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<int>("entry");

    const QStringList printers{"Alpha", "Beta", "Gamma"};
    // Rows trace ChoosePrinterEntry: a stored name found in the list gives its index, "gamma" does
    // not match "Gamma" so the default Beta's index 1 is used, and nothing stored takes Alpha's 0.
    QTest::newRow("stored and installed") << printers << "Gamma" << "Beta" << 2;
    QTest::newRow("stored, other case") << printers << "gamma" << "Beta" << 1;
    QTest::newRow("nothing stored") << printers << "" << "Alpha" << 0;
    // When neither the stored name nor the default is in the list, or no printer is installed, the
    // result is -1.
    QTest::newRow("default not in list") << printers << "Delta" << "Omega" << -1;
    QTest::newRow("no default printer") << printers << "" << "" << -1;
    QTest::newRow("no printer installed") << QStringList{} << "Alpha" << "" << -1;
}

void SetExportWindowTest::choosePrinter()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, stored);
    QFETCH(QString, defaultPrinter);
    QFETCH(int, entry);
    QCOMPARE(SetExportWindow::ChoosePrinterEntry(installed, stored, defaultPrinter), entry);
}

void SetExportWindowTest::pickers()
{
    ExportFixture fixture;
    const qint64 id = fixture.addExportSettings();
    const QString folder = fixture.install.path(QStringLiteral("gewählt"));
    // Picks are used in the order of the clicks below: the folder, then an empty string for a
    // cancelled dialog, then a program path.
    fixture.dialogs().picks = QStringList{folder, QString(), QStringLiteral("/usr/bin/mousepad")};
    SetExportWindow window(fixture.context());

    FindControl<QPushButton>(window, "cmdSuche1")->click();
    // A chosen folder gets native separators and a trailing separator.
    QCOMPARE(FindControl<QLineEdit>(window, "txtTXT_Verzeichnis")->text(), QDir::toNativeSeparators(folder) + QDir::separator());
    FindControl<QPushButton>(window, "cmdSuche3")->click(); // cancelled
    // A cancelled pick leaves the Excel folder at its default.
    QCOMPARE(FindControl<QLineEdit>(window, "txtXLS_Verzeichnis")->text(), QStringLiteral("[AppPath]EXPORT\\"));
    FindControl<QPushButton>(window, "cmdSuche2")->click();
    QCOMPARE(FindControl<QLineEdit>(window, "txtTXTStart_Verzeichnis")->text(), QDir::toNativeSeparators(QStringLiteral("/usr/bin/mousepad")));
    QVERIFY(window.SaveExportSettings(LocalComputerName(), false));
    QCOMPARE(fixture.setting(id, QStringLiteral("TXT_Verzeichnis")), QDir::toNativeSeparators(folder) + QDir::separator());
}

void SetExportWindowTest::enterSavesEscapeCancels_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saved");

    // Rows: Enter in a text box saves, while Escape anywhere or Enter on the Abbrechen button
    // closes without saving.
    QTest::newRow("Enter in a text box saves") << "txtTXT_Datei" << int(Qt::Key_Return) << true;
    QTest::newRow("Escape cancels") << "txtTXT_Datei" << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter on Abbrechen cancels") << "cmdAbbruch" << int(Qt::Key_Return) << false;
}

void SetExportWindowTest::enterSavesEscapeCancels()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, saved);

    ExportFixture fixture;
    const qint64 id = fixture.addExportSettings();
    QPointer<QWidget> window = OpenSetExport(fixture.context());
    FindControl<QLineEdit>(*window, "txtTXT_Datei")->setText(QStringLiteral("neu.txt"));
    // Focus goes to the widget named by the row before the key is sent to it.
    auto *target = window->findChild<QWidget *>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    // The window closes in every row; only the stored file name differs.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(fixture.setting(id, QStringLiteral("TXT_Datei")),
             saved ? QStringLiteral("neu.txt") : QStringLiteral("Tarvolo[Datum].txt"));
}

void SetExportWindowTest::helpKeyAndPicture()
{
    ExportFixture fixture;
    fixture.addExportSettings();
    SetExportWindow window(fixture.context());
    // Shown, exposed and activated so that the key press reaches the focused line edit.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    FindControl<QLineEdit>(window, "txtTXT_Datei")->setFocus();
    QTRY_VERIFY(FindControl<QLineEdit>(window, "txtTXT_Datei")->hasFocus());
    // Looks for a visible help window among the top-level widgets, or null when none is open.
    const auto help = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<HelpWindow *>(w); found && found->isVisible())
                return found;
        }
        return static_cast<HelpWindow *>(nullptr);
    };

    QTest::keyClick(FindControl<QLineEdit>(window, "txtTXT_Datei"), Qt::Key_F1);
    QVERIFY(help());
    // F1 and the picture both open the same help topic.
    QCOMPARE(help()->currentTopic(), QStringLiteral("Sourcecode/def/3lokal.htm#a62"));
    // F1 leaves the focused field's text unchanged.
    QCOMPARE(FindControl<QLineEdit>(window, "txtTXT_Datei")->text(), QStringLiteral("Tarvolo[Datum].txt"));
    help()->close();

    QTest::mouseClick(FindControl<QLabel>(window, "imgHelp"), Qt::LeftButton);
    // QTRY waits until the help window is visible after the click.
    QTRY_VERIFY(help());
    QCOMPARE(help()->currentTopic(), QStringLiteral("Sourcecode/def/3lokal.htm#a62"));
    help()->close();
}

TARVOLO_TEST_MAIN(SetExportWindowTest, GermanFormats)

#include "SetExportWindowTest.moc"
