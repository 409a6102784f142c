// The basic settings window and the first-run assistant on the real windows.

#include "MainControls.h"
#include "SettingsFixture.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/shell/HelpPicture.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Shown without a parent, so it is a top-level window; the fixture's destructor closes it if a
// test leaves it visible.
SetSetupWindow *openSetup(SettingsFixture &f)
{
    auto *window = new SetSetupWindow(f.install.context());
    window->show();
    return window;
}

// Types through key events rather than setText, so the window's edit handling runs; an empty TEXT
// just leaves the box cleared.
void replaceText(QLineEdit *box, const QString &text)
{
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows for the slot of
// the same name.
class SetupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunEndToEnd();
    void captionsReadAsFlowingText();
    void menuGreetsAsSettings();
    void laterSaveUpdatesEveryRowOfTheComputer();
    void loginAndNameAsStored_data();
    void loginAndNameAsStored();
    void previewBox_data();
    void previewBox();
    void printerChoice_data();
    void printerChoice();
    void portOutsideTheListStoresZero();
    void escapeAsksWhenChanged_data();
    void escapeAsksWhenChanged();
    void cancelOutsideFirstRunStoresNothing();
    void shopTypeAndNoCustomerNumber();
    void advancedSettingsKeepUnsavedEntries();
    void helpKeyAndPicture_data();
    void helpKeyAndPicture();
};

void SetupTest::firstRunEndToEnd()
{
    SettingsFixture f;
    // FirstRun because the fixture stores no settings row for this computer; with one row, as in
    // menuGreetsAsSettings, the result is Ready.
    QCOMPARE(f.main.startUp(), MainWindow::StartResult::FirstRun);
    // Held in a QPointer so later checks can see the window deleted after it closes.
    QPointer<SetSetupWindow> setup = qobject_cast<SetSetupWindow *>(SettingsFixture::visibleWindow("frmSetSetup"));
    QVERIFY(setup);
    QVERIFY(!f.main.isVisible());

    // the defaults of a computer without settings
    QCOMPARE(ui(*setup).cmboPrinter->count(), 3);
    QCOMPARE(ui(*setup).cmboPrinter->currentText(), QStringLiteral("PDF Drucker"));
    QVERIFY(ui(*setup).chkDruckvorschau->isChecked());
    QVERIFY(ui(*setup).chkUpdates->isChecked());
    QVERIFY(ui(*setup).chkInternetFix->isChecked());
    QCOMPARE(ui(*setup).cboKTypus->currentText(), QStringLiteral("Firmen-Shop"));
    QCOMPARE(ui(*setup).Label1->text(), QStringLiteral("Kunden-Nr."));
    QCOMPARE(ui(*setup).Label3->text(), QStringLiteral("Firmenname"));
    QCOMPARE(ui(*setup).txtKName->text(), QStringLiteral("-"));
    // Sixteen COM choices with the first one selected; the stored port number is the index plus
    // one.
    QCOMPARE(ui(*setup).SelectCOMcb->count(), 16);
    QCOMPARE(ui(*setup).SelectCOMcb->currentText(), QStringLiteral("COM1"));
    QCOMPARE(ui(*setup).Label5->text(), QStringLiteral("- z.B. DSL mit Router\r\n- zu jedem gescannten Artikel werden\r\n"
                                                   "   Daten (Bezeichnung, DIN, ISO)\r\n   angezeigt. Dazu muss eine\r\n"
                                                   "   Internetverbindung bestehen."));
    // The title bar has no close button, so leaving the assistant goes through its own buttons.
    QVERIFY(setup->windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(setup->windowFlags() & Qt::WindowCloseButtonHint));

    // the assistant cannot be left without saving
    QVERIFY(!ui(*setup).cmdAbbruch->isEnabled());
    // Clearing the recorded dialogs first means `shown` holds only what this close attempt
    // produced.
    f.install.dialogs.clear();
    // close() returns false because the window refuses to close; only the warning below is shown.
    QVERIFY(!setup->close());
    QVERIFY(setup && setup->isVisible());
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.install.dialogs.shown[0].title, QStringLiteral("Setup muss beendet werden"));
    QCOMPARE(f.install.dialogs.shown[0].text,
             QStringLiteral("Der Erst-Setup kann nicht beendet werden, speichern Sie bitte Ihre Einstellungen!"));
    // The refused close wrote nothing to the settings table.
    QVERIFY(f.settingsRows(LocalComputerName()).isEmpty());

    replaceText(ui(*setup).txtKLogin, QStringLiteral("K4711"));
    replaceText(ui(*setup).txtKName, QStringLiteral("Holz & Co"));
    // Index 2 is COM3, which is stored as COMport "3".
    ui(*setup).SelectCOMcb->setCurrentIndex(2);
    // Unticking stores InternetFix "0" and also turns the InternetFixOn switch off after saving.
    ui(*setup).chkInternetFix->setChecked(false);
    // a printer other than the default and no preview: the export defaults must not replace them
    ui(*setup).cmboPrinter->setCurrentText(QStringLiteral("Etiketten"));
    // The preview column is inverted: an unticked box is stored as PRN_Vorschau "1", as previewBox
    // shows case by case.
    ui(*setup).chkDruckvorschau->setChecked(false);
    f.install.dialogs.clear();
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);

    const auto rows = f.settingsRows(LocalComputerName());
    QCOMPARE(rows.size(), 1);
    // Datum and SetupDatum take the fixture clock, and CheckUpdatesNext is seven days later.
    // KTypus "F" is index 0, "Firmen-Shop". KNR and XML_Graphity get "-".
    const QMap<QString, QString> expected{
        {"Computername", LocalComputerName()}, {"PRN_Drucker", "Etiketten"}, {"Datum", "05.03.2026 10:07:03"},
        {"COMport", "3"}, {"PRN_Vorschau", "1"}, {"SetupStatus", "1"}, {"SetupDatum", "05.03.2026 10:07:03"},
        {"ScanReadDelAfter", "1"}, {"ScanReadCloseAfter", "1"}, {"KLogin", "K4711"}, {"KTypus", "F"},
        {"KName", "Holz & Co"}, {"CheckUpdates", "1"}, {"CheckUpdatesNext", "12.03.2026 10:07:03"},
        {"InternetFix", "0"}, {"XML_Graphity", "-"}, {"KNR", "-"},
        // the default export settings, stored at once
        {"SetupExport", "1"}, {"TXT", "0"}, {"XLS", "0"}, {"MDB", "0"}, {"PRN", "0"}, {"XML", "1"},
        {"TXT_Verzeichnis", "[AppPath]EXPORT\\"}, {"TXT_Datei", "Tarvolo[Datum].txt"}, {"TXT_Trennzeichen", ";"},
        {"XLS_Modus", "1"}, {"XML_Parameter", "[Login][Data]"}};
    // Only the listed columns are compared. On a mismatch the message names the column and the
    // value actually stored.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(rows[0].value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + rows[0].value(it.key())));

    QStringList log = f.eventLog();
    // The fields come in the order eventLog joins them: Vorgang, VorgangID (here the computer
    // name), Bemerkung, Benutzer, Erfolg.
    QCOMPARE(log.last(), QStringLiteral("SetSetup|%1|Erstelle neuen Computer|-VB|1").arg(LocalComputerName()));
    // Saving showed no dialog, since `shown` was cleared just before the click.
    QVERIFY(f.install.dialogs.shown.isEmpty());

    // the first run is over: the main window is back with its scanner boxes ticked
    QVERIFY(!f.install.context().switches.FirstRun);
    QVERIFY(!f.install.context().switches.InternetFixOn);
    // QTRY_VERIFY waits, because the window is deleted after the event loop runs, not at once.
    QTRY_VERIFY(setup.isNull());
    QVERIFY(f.main.isVisible());
    // The main window reloads the new row: its COM box has the index chosen in the assistant, and
    // the XML and TXT boxes follow XML "1" and TXT "0".
    QVERIFY(ui(f.main).chkReadDel->isChecked());
    QVERIFY(ui(f.main).chkSeparateCom->isChecked());
    QVERIFY(ui(f.main).chkXML->isChecked());
    QVERIFY(!ui(f.main).chkTXT->isChecked());
    QCOMPARE(ui(f.main).SelectCOMcb->currentIndex(), 2);
    // The export settings window never opened; its defaults were written straight into the row.
    QVERIFY(!SettingsFixture::visibleWindow("frmSetExport"));
}

void SetupTest::captionsReadAsFlowingText()
{
    SettingsFixture f;
    QCOMPARE(f.main.startUp(), MainWindow::StartResult::FirstRun);
    auto *setup = qobject_cast<SetSetupWindow *>(SettingsFixture::visibleWindow("frmSetSetup"));
    QVERIFY(setup);
    // laid out with blanks for a label of fixed width; read here as meant
    QCOMPARE(ui(*setup).lab2->text(), QStringLiteral("Tarvolo wird auf diesem Computer das erste Mal gestartet. Daher wird "
                                                 "auf diesem Rechner der Assistent für die Erste Verwendung "
                                                 "ausgeführt. "));
    QCOMPARE(ui(*setup).Label7->text(), QStringLiteral("Speichern Sie Ihr Login im Webshop und Sie werden automatisch "
                                                   "eingeloggt, sobald Sie Daten zum Webshop übertragen."));
    QCOMPARE(ui(*setup).Label4->text(), QStringLiteral("- kein Automatisches Update\n- Prüfung einmal wöchentlich"));
    // and so on the screen: the word whole on one line, each item on a line of its own
    const QFontMetrics metrics(ui(*setup).Label4->font());
    // Tall enough for two lines, so each "- " item sits on a line of its own.
    QVERIFY(ui(*setup).Label4->height() >= 2 * metrics.lineSpacing());
    // At least as wide as the longest word in the text, so that word is never broken.
    QVERIFY(ui(*setup).Label7->width() >= metrics.horizontalAdvance(QStringLiteral("automatisch")));
}

// Opened from the menu on a computer that has its settings, the window
// greets as the settings it is, not as a first start.
void SetupTest::menuGreetsAsSettings()
{
    SettingsFixture f;
    // One stored row is enough for startUp to return Ready instead of FirstRun.
    f.install.addSettingsRow();
    QCOMPARE(f.main.startUp(), MainWindow::StartResult::Ready);
    QPointer<SetSetupWindow> setup = openSetup(f);
    QVERIFY(setup);
    QCOMPARE(ui(*setup).lblTitle->text(), QStringLiteral("Grundeinstellungen"));
    QVERIFY2(!ui(*setup).lab2->text().contains(QStringLiteral("erste Mal")), qPrintable(ui(*setup).lab2->text()));
    QVERIFY2(ui(*setup).lab2->text().startsWith(QStringLiteral("Hier ändern Sie")), qPrintable(ui(*setup).lab2->text()));
    setup->close();
}

void SetupTest::laterSaveUpdatesEveryRowOfTheComputer()
{
    SettingsFixture f;
    // Columns the window does not edit. Both rows carry them, so the save can be seen leaving them
    // as they were.
    const DbValues kept{{"ScanReadDelAfter", "0"}, {"ScanReadCloseAfter", "0"},
                        {"CheckUpdatesNext", "01.01.2026 00:00:00"}, {"XML_Graphity", "gbxra"}, {"KNR", "4711"}};
    // The older row has SetupStatus "0" and its own login. The save must still overwrite both.
    f.install.addSettingsRow(kept + DbValues{{"SetupStatus", "0"}, {"KLogin", "alt"}});
    f.install.addSettingsRow(kept + DbValues{{"COMport", "4"}, {"PRN_Drucker", "Etiketten"}, {"PRN_Vorschau", "1"},
                                             {"KLogin", "meier"}, {"KTypus", "P"}, {"KName", "Meier"},
                                             {"CheckUpdates", "0"}, {"InternetFix", "1"}});
    // A row of another computer, inserted directly. The save must not touch it.
    f.install.db()->insert("db07_Einstellungen", {{"Computername", "ANDERER-PC"}, {"KLogin", "fremd"},
                                                  {"SetupStatus", "1"}});
    QCOMPARE(f.main.startUp(), MainWindow::StartResult::Ready);

    QPointer<SetSetupWindow> setup = openSetup(f);
    // the newest record with SetupStatus '1' is shown
    QCOMPARE(ui(*setup).SelectCOMcb->currentText(), QStringLiteral("COM4"));
    QCOMPARE(ui(*setup).cmboPrinter->currentText(), QStringLiteral("Etiketten"));
    // PRN_Vorschau "1" shows the box unticked.
    QVERIFY(!ui(*setup).chkDruckvorschau->isChecked());
    QCOMPARE(ui(*setup).txtKLogin->text(), QStringLiteral("meier"));
    // KTypus "P" selects index 1, which also switches the captions to the login and name form.
    QCOMPARE(ui(*setup).cboKTypus->currentIndex(), 1);
    QCOMPARE(ui(*setup).Label1->text(), QStringLiteral("Loginname"));
    QCOMPARE(ui(*setup).Label3->text(), QStringLiteral("Name"));
    QCOMPARE(ui(*setup).txtKName->text(), QStringLiteral("Meier"));
    QVERIFY(!ui(*setup).chkUpdates->isChecked());
    QVERIFY(ui(*setup).chkInternetFix->isChecked());
    // Outside the first run, Cancel is enabled.
    QVERIFY(ui(*setup).cmdAbbruch->isEnabled());

    ui(*setup).cboKTypus->setCurrentIndex(0);
    replaceText(ui(*setup).txtKLogin, QStringLiteral("90210"));
    ui(*setup).chkUpdates->setChecked(true);
    // Moving the clock one day shows that Datum and SetupDatum take the time of the save, not of
    // the load.
    f.now = f.now.addDays(1);
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    QTRY_VERIFY(setup.isNull());
    QVERIFY(f.main.isVisible());

    const auto rows = f.settingsRows(LocalComputerName());
    // Both rows of this computer are updated; no new row is added.
    QCOMPARE(rows.size(), 2);
    for (const auto &row : rows) {
        // The older row's SetupStatus "0" and login "alt" are replaced by what the window showed
        // and edited.
        QCOMPARE(row["SetupStatus"], QStringLiteral("1"));
        QCOMPARE(row["KLogin"], QStringLiteral("90210"));
        QCOMPARE(row["KTypus"], QStringLiteral("F"));
        // The name was not edited, so the value loaded from the newer row is written to both rows.
        QCOMPARE(row["KName"], QStringLiteral("Meier"));
        QCOMPARE(row["COMport"], QStringLiteral("4"));
        QCOMPARE(row["PRN_Drucker"], QStringLiteral("Etiketten"));
        QCOMPARE(row["PRN_Vorschau"], QStringLiteral("1"));
        QCOMPARE(row["CheckUpdates"], QStringLiteral("1"));
        QCOMPARE(row["InternetFix"], QStringLiteral("1"));
        QCOMPARE(row["Datum"], QStringLiteral("06.03.2026 10:07:03"));
        QCOMPARE(row["SetupDatum"], QStringLiteral("06.03.2026 10:07:03"));
        // what the window does not own stays as it was
        QCOMPARE(row["ScanReadDelAfter"], QStringLiteral("0"));
        QCOMPARE(row["ScanReadCloseAfter"], QStringLiteral("0"));
        QCOMPARE(row["CheckUpdatesNext"], QStringLiteral("01.01.2026 00:00:00"));
        QCOMPARE(row["XML_Graphity"], QStringLiteral("gbxra"));
        QCOMPARE(row["KNR"], QStringLiteral("4711"));
    }
    // The other computer's row keeps its login.
    QCOMPARE(f.settingsRows("ANDERER-PC").first()["KLogin"], QStringLiteral("fremd"));
    // An update writes no event log entry; only the first save logged "Erstelle neuen Computer".
    QVERIFY(f.eventLog().isEmpty());
    // The main window reloads too: ScanReadDelAfter "0" leaves this box unticked, and COMport "4"
    // becomes index 3.
    QVERIFY(!ui(f.main).chkReadDel->isChecked());
    QCOMPARE(ui(f.main).SelectCOMcb->currentIndex(), 3);
}

void SetupTest::loginAndNameAsStored_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storedLogin");
    // On insert, a login shorter than two characters is stored as "-". On update it is stored as
    // typed, so "7" stays "7" and an empty login stays empty.
    QTest::newRow("one character on insert") << false << "7" << "-" << "-";
    QTest::newRow("one character on update") << true << "7" << "-" << "7";
    QTest::newRow("empty on insert") << false << "" << "-" << "-";
    // On update an empty name is stored empty. The insert rows type "-" as the name, so KName
    // always equals what was typed.
    QTest::newRow("empty on update") << true << "" << "" << "";
    QTest::newRow("two characters on insert") << false << "AB" << "-" << "AB";
    // Quotes and SQL text must be stored exactly as typed, in both the login and the name.
    QTest::newRow("apostrophes on insert") << false << "o'neil" << "O'Brien's Werkstatt" << "o'neil";
    QTest::newRow("apostrophes on update") << true << "o'neil" << "'; DROP TABLE db07_Einstellungen; --"
                                           << "o'neil";
}

void SetupTest::loginAndNameAsStored()
{
    QFETCH(bool, existing);
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, storedLogin);
    SettingsFixture f;
    // With a row present, OK updates it; without one, OK inserts the first row.
    if (existing)
        f.install.addSettingsRow({{"KLogin", "vorher"}, {"KName", "vorher"}});
    QPointer<SetSetupWindow> setup = openSetup(f);
    replaceText(ui(*setup).txtKLogin, login);
    replaceText(ui(*setup).txtKName, name);
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    const auto rows = f.settingsRows(LocalComputerName());
    // Either way the computer ends with exactly one row.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0]["KLogin"], storedLogin);
    QCOMPARE(rows[0]["KName"], name);
}

void SetupTest::previewBox_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ticked");
    // Only the exact value "1" shows the box unticked. "0", unknown text and empty all show it
    // ticked.
    QTest::newRow("1 shows the box unticked") << "1" << false;
    QTest::newRow("0 shows it ticked") << "0" << true;
    QTest::newRow("anything else shows it ticked") << "x" << true;
    QTest::newRow("empty shows it ticked") << "" << true;
}

void SetupTest::previewBox()
{
    QFETCH(QString, stored);
    QFETCH(bool, ticked);
    SettingsFixture f;
    f.install.addSettingsRow({{"PRN_Vorschau", stored}});
    QPointer<SetSetupWindow> setup = openSetup(f);
    QCOMPARE(ui(*setup).chkDruckvorschau->isChecked(), ticked);
    // saving writes the box back in the stored form
    ui(*setup).chkDruckvorschau->setChecked(!ticked);
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    QCOMPARE(f.settingsRows(LocalComputerName())[0]["PRN_Vorschau"], ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void SetupTest::printerChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("defaultPrinter");
    QTest::addColumn<QString>("shown");
    // A stored name is shown only if it matches an installed printer exactly, case included. An
    // empty stored name falls back to the default printer; otherwise nothing is selected.
    QTest::newRow("stored printer installed") << "Etiketten" << "PDF Drucker" << "Etiketten";
    QTest::newRow("none stored: default printer") << "" << "PDF Drucker" << "PDF Drucker";
    QTest::newRow("stored printer gone: none") << "Alter Drucker" << "PDF Drucker" << "";
    QTest::newRow("name differs by case: none") << "etiketten" << "PDF Drucker" << "";
    QTest::newRow("no default printer: none") << "" << "" << "";
}

void SetupTest::printerChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, defaultPrinter);
    QFETCH(QString, shown);
    SettingsFixture f;
    f.printers.defaultName = defaultPrinter;
    f.install.addSettingsRow({{"PRN_Drucker", stored}});
    QPointer<SetSetupWindow> setup = openSetup(f);
    QCOMPARE(ui(*setup).cmboPrinter->currentText(), shown);
    // No text shown goes together with index -1, meaning no selection at all.
    QCOMPARE(ui(*setup).cmboPrinter->currentIndex() == -1, shown.isEmpty());
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    // Saving with nothing selected writes an empty name, so a printer that is not installed is
    // dropped.
    QCOMPARE(f.settingsRows(LocalComputerName())[0]["PRN_Drucker"], shown);
}

void SetupTest::portOutsideTheListStoresZero()
{
    SettingsFixture f;
    // Port 17 would be index 16, past the sixteen choices, so nothing is selected.
    f.install.addSettingsRow({{"COMport", "17"}});
    QPointer<SetSetupWindow> setup = openSetup(f);
    QCOMPARE(ui(*setup).SelectCOMcb->currentIndex(), -1);
    QTest::mouseClick(ui(*setup).cmdOK, Qt::LeftButton);
    // Saving with index -1 stores -1 + 1 = 0.
    QCOMPARE(f.settingsRows(LocalComputerName())[0]["COMport"], QStringLiteral("0"));
}

void SetupTest::escapeAsksWhenChanged_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<QString>("typed"); // the new name; empty: nothing changed
    QTest::addColumn<int>("choice");    // answer to "Änderungen speichern?"
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("storedName"); // empty: no settings row
    const int yes = int(Dialogs::Choice::Yes), no = int(Dialogs::Choice::No), cancel = int(Dialogs::Choice::Cancel);
    // With nothing changed, Escape closes without asking, and the queued Cancel is never used.
    QTest::newRow("nothing changed") << false << QString() << cancel << false << true << "Alt GmbH";
    QTest::newRow("changed, Ja") << false << "Neu GmbH" << yes << true << true << "Neu GmbH";
    // "Nein" closes the window but keeps the old name in the row.
    QTest::newRow("changed, Nein") << false << "Neu GmbH" << no << true << true << "Alt GmbH";
    // "Abbrechen" keeps the window open and writes nothing.
    QTest::newRow("changed, Abbrechen") << false << "Neu GmbH" << cancel << true << false << "Alt GmbH";
    // the first run has stored nothing yet: it always asks, and cannot be left unsaved
    QTest::newRow("first run, Ja") << true << QString() << yes << true << true << "-";
    // "Ja" in the first run saves the untouched defaults, so KName is "-". "Nein" stores no row
    // and the window stays open.
    QTest::newRow("first run, Nein") << true << "Neu GmbH" << no << true << false << QString();
}

void SetupTest::escapeAsksWhenChanged()
{
    QFETCH(bool, firstRun);
    QFETCH(QString, typed);
    QFETCH(int, choice);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(QString, storedName);
    SettingsFixture f;
    // The switch is set directly and no row is added, so the window opens in first-run mode
    // without startUp.
    if (firstRun)
        f.install.context().switches.FirstRun = true;
    else
        f.install.addSettingsRow({{"KName", "Alt GmbH"}});
    QPointer<SetSetupWindow> setup = openSetup(f);
    if (!typed.isEmpty())
        replaceText(ui(*setup).txtKName, typed);
    // The answer the dialog stub gives when the window asks its question.
    f.install.dialogs.choices = {Dialogs::Choice(choice)};
    // Escape in a text box must still reach the window's close handling.
    QTest::keyClick(ui(*setup).txtKName, Qt::Key_Escape);

    // Any shown dialog counts as asked.
    QCOMPARE(!f.install.dialogs.shown.isEmpty(), asked);
    if (asked) {
        QCOMPARE(f.install.dialogs.shown[0].text, QStringLiteral("Änderungen speichern?"));
        QCOMPARE(f.install.dialogs.shown[0].title, QStringLiteral("Tarvolo - Grundeinstellungen"));
        QVERIFY(f.install.dialogs.shown[0].question);
    }
    if (closed)
        QTRY_VERIFY(setup.isNull());
    else
        QVERIFY(setup && setup->isVisible());
    const auto rows = f.settingsRows(LocalComputerName());
    // An empty storedName means no row may exist.
    QCOMPARE(rows.isEmpty(), storedName.isEmpty());
    if (!rows.isEmpty())
        QCOMPARE(rows[0]["KName"], storedName);
    // FirstRun stays set only while the first-run window remains open; closing it clears the
    // switch.
    QCOMPARE(f.install.context().switches.FirstRun, firstRun && !closed);
    if (firstRun && !closed) // "Nein" in the first run: the window says it must be saved
        QCOMPARE(f.install.dialogs.shown.constLast().title, QStringLiteral("Setup muss beendet werden"));
}

void SetupTest::cancelOutsideFirstRunStoresNothing()
{
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = openSetup(f);
    replaceText(ui(*setup).txtKName, QStringLiteral("verworfen"));
    // Cancel after an edit asks nothing and stores nothing, unlike Escape with changes.
    QTest::mouseClick(ui(*setup).cmdAbbruch, Qt::LeftButton);
    QTRY_VERIFY(setup.isNull());
    QVERIFY(f.main.isVisible());
    QVERIFY(f.settingsRows(LocalComputerName()).isEmpty());
    QVERIFY(f.install.dialogs.shown.isEmpty());
}

void SetupTest::shopTypeAndNoCustomerNumber()
{
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = openSetup(f);
    // Index 1 switches both captions to the login and name form; index 0 brings back customer
    // number and company name.
    ui(*setup).cboKTypus->setCurrentIndex(1);
    QCOMPARE(ui(*setup).Label1->text(), QStringLiteral("Loginname"));
    QCOMPARE(ui(*setup).Label3->text(), QStringLiteral("Name"));
    ui(*setup).cboKTypus->setCurrentIndex(0);
    QCOMPARE(ui(*setup).Label1->text(), QStringLiteral("Kunden-Nr."));
    QCOMPARE(ui(*setup).Label3->text(), QStringLiteral("Firmenname"));

    const QList<QWidget *> shopInputs{ui(*setup).txtKLogin, ui(*setup).cboKTypus, ui(*setup).txtKName, ui(*setup).cmdQuicklogin,
                                      ui(*setup).txtPasswort};
    // Each click toggles chkKNR. Ticked, it disables the five shop inputs; unticked again, it
    // enables all five.
    QTest::mouseClick(ui(*setup).chkKNR, Qt::LeftButton);
    for (QWidget *input : shopInputs)
        QVERIFY2(!input->isEnabled(), qPrintable(input->objectName()));
    QTest::mouseClick(ui(*setup).chkKNR, Qt::LeftButton);
    for (QWidget *input : shopInputs)
        QVERIFY2(input->isEnabled(), qPrintable(input->objectName()));

    // the password box never shows what is typed
    QCOMPARE(ui(*setup).txtPasswort->echoMode(), QLineEdit::Password);
}

void SetupTest::advancedSettingsKeepUnsavedEntries()
{
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = openSetup(f);
    replaceText(ui(*setup).txtKName, QStringLiteral("noch nicht gespeichert"));
    // The advanced button hides this window while the logfiles window is open.
    QTest::mouseClick(ui(*setup).cmdLog, Qt::LeftButton);
    QVERIFY(!setup->isVisible());
    auto *advanced = qobject_cast<SetLogfilesWindow *>(SettingsFixture::visibleWindow("frmSetLogfiles"));
    QVERIFY(advanced);
    // OK in the advanced window brings this window back with its unsaved text kept and no row
    // written.
    QTest::mouseClick(FindControl<QPushButton>(*advanced, "cmdOK"), Qt::LeftButton);
    QVERIFY(setup && setup->isVisible());
    QCOMPARE(ui(*setup).txtKName->text(), QStringLiteral("noch nicht gespeichert"));
    QVERIFY(f.settingsRows(LocalComputerName()).isEmpty());
}

void SetupTest::helpKeyAndPicture_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::newRow("basic settings") << false;
    QTest::newRow("advanced settings") << true;
}

void SetupTest::helpKeyAndPicture()
{
    QFETCH(bool, advanced);
    SettingsFixture f;
    QPointer<SetSetupWindow> setup = openSetup(f);
    QWidget *window = setup;
    QLineEdit *field = ui(*setup).txtKLogin;
    if (advanced) {
        // Parented to the setup window and shown over it, so F1 and the help picture are checked
        // on the advanced window instead.
        auto *logfiles = new SetLogfilesWindow(f.install.context(), setup);
        logfiles->show();
        window = logfiles;
        field = ui(*logfiles).txtKommando;
    }
    // The window must be exposed and the field focused, or F1 would not go to the field.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Kept so the check after F1 can show the key was consumed rather than typed.
    const QString before = field->text();
    QTest::keyClick(field, Qt::Key_F1);
    auto *help = qobject_cast<HelpWindow *>(SettingsFixture::visibleWindow("HelpWindow"));
    QVERIFY(help);
    // Both windows lead to the same help topic.
    QCOMPARE(help->currentTopic(), QStringLiteral("Sourcecode/def/3lokal.htm#a1"));
    QCOMPARE(field->text(), before); // the key did not reach the field
    help->close();

    // Clicking the help picture opens the same topic as F1.
    QTest::mouseClick(window->findChild<HelpPicture *>("imgHelp"), Qt::LeftButton);
    help = qobject_cast<HelpWindow *>(SettingsFixture::visibleWindow("HelpWindow"));
    QVERIFY(help);
    QCOMPARE(help->currentTopic(), QStringLiteral("Sourcecode/def/3lokal.htm#a1"));
    help->close();
}

TARVOLO_TEST_MAIN(SetupTest, GermanFormats | StaysWithoutWindows)

#include "SetupTest.moc"
