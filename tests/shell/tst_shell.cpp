// Start-up, main window and common services on a temporary installation.

#include "Cs1504Emulator.h"
#include "MainControls.h"
#include "RealFaults.h"
#include "ShopSim.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "core/db/Schema.h"
#include "ui/settings/SetSetupWindow.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/WidgetDialogs.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Windows.h"
#include "ui/shop/SuggestionWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

// Tests the shell part of the program against a temporary installation: the database initialiser
// tool, start-up of the main window in its normal, first-run and failing cases, the event log,
// help, menus, message boxes and keyboard access. Most tests build a TestInstall, may add settings
// rows or break the database, construct MainWindow and call startUp(). They then check the
// returned StartResult, the widgets reached through ui(window), the dialogs recorded in
// install.dialogs and the rows of the event log table. Hooks on the context and dialogs (clock,
// updateCheck, answers, whileShown) stand in for time, network update checks and the user, so
// results do not depend on the machine or its speed. Because cleanup() runs after each test,
// windows opened by one test do not reach the next, and within a test the installation must be
// declared before any window that works on it.
void closeStrayWindows()
{
    // Every top-level widget is closed except the one whose objectName is frmImportScan, which
    // stays open across tests.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() != QLatin1String("frmImportScan"))
            w->close();
    // Closing can queue deleteLater() for widgets that delete themselves on close. Sending the
    // posted DeferredDelete events now destroys them before the next test starts, rather than on
    // some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One event-log row as text, holding exactly the five columns the tests compare, in the order
// Vorgang, VorgangID, Bemerkung, Benutzer, Erfolg.
struct LogRow
{
    QString vorgang, vorgangId, bemerkung, benutzer, erfolg;
};

// Reads every row of db15_LogfileNubrel, ordered by ID so the list follows the order of the
// writes. It returns an empty list when nothing has been logged.
QList<LogRow> eventLog(TestInstall &install)
{
    QList<LogRow> rows;
    // The database handle lives only in this function and is released at return, so it is not held
    // while the caller goes on working with the installation.
    auto db = install.db();
    DbRows r = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel ORDER BY ID"));
    while (r.next())
        rows.append({r.text("Vorgang"), r.text("VorgangID"), r.text("Bemerkung"), r.text("Benutzer"),
                     r.text("Erfolg")});
    return rows;
}

} // namespace

// Each private slot is one Qt test. A slot ending in _data supplies the rows for the slot of the
// same name, which reads them with QFETCH and runs once per row.
class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls cleanup after every test function, and after each row of a data-driven one, so
    // no window a test opened is left for the next.
    void cleanup() { closeStrayWindows(); }

    // Runs the initialiser tool twice on one file. The first run must create the schema with a
    // zero counter and a system row. The second run must keep existing data, which the counter
    // value 41 surviving it proves.
    void initdbCreatesSchemaOnceAndNeverOverwrites()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DATA/bin.db"));
        QProcess initdb;
        initdb.start(TestInstall::toolPath(QStringLiteral("tarvolo-initdb")), {file});
        // The tool gets 20 s. If it hangs, waitForFinished returns false and the test fails here
        // rather than blocking.
        QVERIFY(initdb.waitForFinished(20000));
        QCOMPARE(initdb.exitCode(), 0);
        {
            DbConnection db(file);
            // Counter row ID 1 starts at the text "0" in a fresh database.
            QCOMPARE(db.scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'")),
                     QStringLiteral("0"));
            DbRows system = db.query(QStringLiteral("SELECT * FROM db20_System WHERE ID = '1'"));
            QVERIFY(system.next());
            QCOMPARE(system.text("VDB"), QString::fromLatin1(Schema::DatabaseVersion));
            // A fresh database must not carry the foreign-barcode marker, so that mode is off
            // until the value is set on purpose.
            QVERIFY(system.text("CodeSetParam") != QLatin1String(Schema::ForeignBarcodeMarker));
            QCOMPARE(system.text("InetErr"), QString());
            QVERIFY(system.text("ShopApiUrl").startsWith(QLatin1String("https://")));
            QVERIFY(system.text("ShopApiUrl").endsWith(QLatin1String("/_global/api/send.asp")));
            // every column the program uses exists
            const QStringList columns = Schema::settingsColumns();
            // The results of these three queries are never read; they only have to run against the
            // schema with the listed column names.
            db.query(QStringLiteral("SELECT %1 FROM db07_Einstellungen").arg(columns.join(QLatin1Char(','))));
            db.query(QStringLiteral("SELECT ID, ANR, ScanID, Benutzer, Datum, Status FROM db03_ArtikelScan"));
            db.query(QStringLiteral("SELECT ID, Datum, Vorgang, VorgangID, Erfolg, Benutzer, Bemerkung "
                                    "FROM db15_LogfileNubrel"));
            // The counter is raised to 41 so the second run can show it did not reset it. The
            // closing brace drops the connection before the tool opens the file again.
            db.exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '41' WHERE ID = '1'"));
        }
        // The same QProcess is reused after it finished, starting a fresh run with the same file
        // argument.
        initdb.start(TestInstall::toolPath(QStringLiteral("tarvolo-initdb")), {file});
        QVERIFY(initdb.waitForFinished(20000));
        QCOMPARE(initdb.exitCode(), 0);
        DbConnection db(file);
        // The value is still "41": the second run left the existing database as it was.
        QCOMPARE(db.scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'")),
                 QStringLiteral("41"));
    }

    // Each row names a fault the test body sets up and the cause text expected in the first
    // dialog. %1 and %2 are replaced there by native paths.
    void databaseFaultStopsWithBothMessages_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause"); // %1 the database file, %2 the DATA folder
        // For "missing" the body changes nothing, because TestInstall is built with false for it;
        // the test also checks afterwards that the file still does not exist.
        QTest::newRow("missing") << "missing" << "Die Datenbankdatei \"%1\" fehlt.";
        // A non-database text file and an empty file expect the same cause text.
        QTest::newRow("not a database") << "text" << "Die Datei \"%1\" ist keine Tarvolo-Datenbank oder ist beschädigt.";
        QTest::newRow("empty file") << "empty" << "Die Datei \"%1\" ist keine Tarvolo-Datenbank oder ist beschädigt.";
        QTest::newRow("DATA folder missing") << "no folder" << "Ordner fehlt: den Ordner \"%2\" gibt es nicht.";
        QTest::newRow("read-only file")
            << "read-only file" << "Die Datenbankdatei \"%1\" ist schreibgeschützt. Zugriff verweigert";
        QTest::newRow("read-only DATA folder")
            << "read-only folder" << "Der Ordner \"%2\" ist schreibgeschützt; die Datenbank legt dort beim Schreiben "
                                     "ihre Hilfsdateien an. Zugriff verweigert";
        QTest::newRow("locked by another program")
            << "locked" << "Die Datenbank ist gesperrt: ein anderes Programm schreibt gerade in \"%1\"";
    }

    void databaseFaultStopsWithBothMessages()
    {
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        // true is passed only for the read-only file, read-only folder and locked faults; every
        // other row gets false.
        TestInstall install(fault == QLatin1String("read-only file") || fault == QLatin1String("read-only folder")
                            || fault == QLatin1String("locked"));
        const QString data = install.path(QStringLiteral("DATA"));
        if (fault == QLatin1String("text") || fault == QLatin1String("empty")) {
            QFile f(install.databaseFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // For "empty", opening WriteOnly truncates the file and nothing is written, so the
            // file exists with size 0.
            f.write(fault == QLatin1String("text") ? "this is a text file, not a database\n" : "");
        } else if (fault == QLatin1String("no folder")) {
            QVERIFY(QDir(data).removeRecursively());
        } else if (fault == QLatin1String("read-only file")) {
            // Leaves only read permission for owner, group and others, so the database file cannot
            // be written.
            QVERIFY(QFile::setPermissions(install.databaseFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (fault == QLatin1String("read-only folder")) {
            // The folder keeps read and execute, so it can be listed and entered, but loses write
            // permission, so no new file can be created inside it.
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        }
        // another program in the middle of writing the database
        std::optional<DatabaseAway> holder;
        if (fault == QLatin1String("locked")) {
            holder.emplace(install);
            // If the lock cannot be taken, the row fails with the holder's own reason instead of
            // testing an unlocked database.
            QVERIFY2(holder->held(), qPrintable(holder->why()));
        }

        MainWindow window(install.context());
        {
            // The guard lives only for the startUp() call and ends at the closing brace.
            const PermissionsBindRoot asAnyUser;
            QCOMPARE(window.startUp(), MainWindow::StartResult::Stopped);
        }
        // Gives the owner full access to the DATA folder again after start-up, whichever fault row
        // ran.
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Releases the lock of the "locked" row; for the other rows the optional is empty and
        // reset() does nothing.
        holder.reset();

        // Exactly two dialogs appear, in this order: the database error, then the notice that the
        // program ends.
        QCOMPARE(install.dialogs.shown.size(), 2);
        QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Datenbankfehler aufgetreten!"));
        QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
        QVERIFY(install.dialogs.shown[0].text.startsWith(
            QStringLiteral("Allgemeiner Datenbankfehler aufgetreten. Die Haupt-Datenbank wurde nicht gefunden.")));
        // Builds the expected tail of the first dialog: a fixed sentence, a blank CRLF line,
        // "Ursache: " and the cause with %1 and %2 replaced by the database file and DATA folder
        // in native separators (backslashes on Windows).
        const QString expected = QStringLiteral(". Dort können Sie auch einen Technischen Ansprechpartner anrufen."
                                                "\r\n\r\nUrsache: ")
                                 + cause.replace(QStringLiteral("%1"), QDir::toNativeSeparators(install.databaseFile()))
                                       .replace(QStringLiteral("%2"), QDir::toNativeSeparators(data));
        // On failure only the last CRLF-separated section of the text, which holds the cause, is
        // printed, so the message stays short.
        QVERIFY2(install.dialogs.shown[0].text.contains(expected),
                 qPrintable(install.dialogs.shown[0].text.section(QStringLiteral("\r\n"), -1)));
        QCOMPARE(install.dialogs.shown[1].title, QStringLiteral("Programmfehler"));
        QCOMPARE(install.dialogs.shown[1].text, QStringLiteral("Die Anwendung wird aufgrund eines Fehlers beendet."));
        QCOMPARE(install.dialogs.shown[1].icon, Dialogs::Icon::Information);
        // A stopped start never shows the main window.
        QVERIFY(!window.isVisible());
        // the program never creates the missing file itself
        if (fault == QLatin1String("missing"))
            QVERIFY(!QFile::exists(install.databaseFile()));
    }

    void firstStartHandsOverToTheAssistant()
    {
        TestInstall install;
        // a row of this computer that never finished setup counts as missing
        install.addSettingsRow({{"SetupStatus", "0"}, {"InternetFix", "1"}, {"CheckUpdates", "1"},
                                {"CheckUpdatesNext", "01.01.2000 00:00:00"}});
        int updateChecks = 0;
        // Counts calls in place of a real update check over the network.
        install.context().updateCheck = [&](AppContext &, bool) { ++updateChecks; };
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::FirstRun);

        QVERIFY(install.context().switches.FirstRun);
        QVERIFY(install.context().switches.InternetFixOn); // read from any row of the computer
        QVERIFY(!window.isVisible());
        // VisibleWindow looks up a visible top-level window by its objectName; a null result fails
        // the next check.
        QWidget *setup = VisibleWindow(QStringLiteral("frmSetSetup"));
        QVERIFY(setup);
        QCOMPARE(setup->windowTitle(), QStringLiteral("Tarvolo - Grundeinstellungen"));
        QCOMPARE(updateChecks, 0);

        // A first start writes exactly one log row: the setup start, keyed by the local computer
        // name, with user "-VB" and success "1".
        const QList<LogRow> log = eventLog(install);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].vorgang, QStringLiteral("ImportScan_StartSetup"));
        QCOMPARE(log[0].vorgangId, LocalComputerName());
        QCOMPARE(log[0].bemerkung, QStringLiteral("Setup wird gestartet"));
        QCOMPARE(log[0].benutzer, QStringLiteral("-VB"));
        QCOMPARE(log[0].erfolg, QStringLiteral("1"));

        // the rest of the start-up still ran behind the assistant
        QCOMPARE(ui(window).cboScanID->itemText(0), QStringLiteral("alle"));
        // Start-up leaves the scanner unconnected, so CloseCom is disabled because there is
        // nothing to close.
        QCOMPARE(ui(window).tbDeviceState->text(), QStringLiteral("Nicht Verbunden"));
        QVERIFY(!ui(window).CloseCom->isEnabled());

        // the assistant refuses to close during the first run; end it while the installation lives
        install.context().switches.FirstRun = false;
        setup->close();
    }

    // port is the stored COMport value. flags holds one character per column, in the order of the
    // column comment. expectedIndex is the combo box row that must be selected.
    void settingsRecordRestoresTheWindow_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("flags"); // ScanReadDelAfter ScanReadCloseAfter TXT XLS MDB PRN XML
        QTest::addColumn<int>("expectedIndex");
        // COM16 is at index 15 because the list holds COM1 to COM16 with COMn at index n-1.
        QTest::newRow("COM16, all on") << "16" << "1111111" << 15;
        QTest::newRow("COM1, all off") << "1" << "0000000" << 0;
        QTest::newRow("COM3, mixed") << "3" << "1010010" << 2;
        // Port 99 is not in the list, so the selection falls back to index 0. In the flag text
        // only positions 1, 3 and 5 hold '1', so only those boxes may end up checked.
        QTest::newRow("nonsense falls back") << "99" << "x1?1-1 " << 0;
    }

    void settingsRecordRestoresTheWindow()
    {
        QFETCH(QString, port);
        QFETCH(QString, flags);
        QFETCH(int, expectedIndex);
        TestInstall install;
        const char *columns[] = {"ScanReadDelAfter", "ScanReadCloseAfter", "TXT", "XLS", "MDB", "PRN", "XML"};
        DbValues row{{"COMport", port}, {"InternetFix", "0"}};
        // The loop reads flags[0] to flags[6], so every data row must have at least seven
        // characters; all rows here have exactly seven.
        for (int i = 0; i < 7; ++i)
            row.append({QString::fromLatin1(columns[i]), QString(flags[i])});
        install.addSettingsRow(row);
        MainWindow window(install.context());
        // A complete settings row means a normal start: Ready, with the window shown.
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QVERIFY(window.isVisible());
        QCOMPARE(ui(window).SelectCOMcb->count(), 16);
        QCOMPARE(ui(window).SelectCOMcb->itemText(15), QStringLiteral("COM16"));
        QCOMPARE(ui(window).SelectCOMcb->currentIndex(), expectedIndex);
        QCheckBox *boxes[] = {ui(window).chkReadDel, ui(window).chkSeparateCom, ui(window).chkTXT, ui(window).chkXLS,
                              ui(window).chkMDB, ui(window).chkPRN, ui(window).chkXML};
        for (int i = 0; i < 7; ++i)
            QVERIFY2(boxes[i]->isChecked() == (flags[i] == QLatin1Char('1')), columns[i]);
        // A normal start sets no first-run switch, shows no dialog and writes no log row.
        QVERIFY(!install.context().switches.FirstRun);
        QVERIFY(install.dialogs.shown.isEmpty());
        QVERIFY(eventLog(install).isEmpty());
    }

    // Four rows are added in order. The one with COMport 5 must win even though later rows exist:
    // the third never finished setup (SetupStatus 0) and the fourth belongs to another computer
    // name.
    void highestIdWins()
    {
        TestInstall install;
        install.addSettingsRow({{"COMport", "2"}, {"TXT", "0"}});
        install.addSettingsRow({{"COMport", "5"}, {"TXT", "1"}});
        install.addSettingsRow({{"COMport", "9"}, {"TXT", "0"}, {"SetupStatus", "0"}});
        install.addSettingsRow({{"COMport", "7"}, {"TXT", "0"}, {"Computername", "ANDERER-PC"}});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QCOMPARE(ui(window).SelectCOMcb->currentText(), QStringLiteral("COM5"));
        QVERIFY(ui(window).chkTXT->isChecked());
    }

    // nextInDays is counted from the date of the fixed test clock, not from the real day.
    void updateCheckDueRule_data()
    {
        QTest::addColumn<QString>("checkUpdates");
        QTest::addColumn<int>("nextInDays"); // relative to today
        QTest::addColumn<bool>("due");
        // Only the rows with CheckUpdates "1" and a next date strictly before today are due.
        // "today" and "tomorrow" are not, and "switched off" is not due even with a past date.
        QTest::newRow("yesterday") << "1" << -1 << true;
        QTest::newRow("last month") << "1" << -30 << true;
        QTest::newRow("today") << "1" << 0 << false;
        QTest::newRow("tomorrow") << "1" << 1 << false;
        QTest::newRow("switched off") << "0" << -10 << false;
    }

    void updateCheckDueRule()
    {
        QFETCH(QString, checkUpdates);
        QFETCH(int, nextInDays);
        QFETCH(bool, due);
        TestInstall install;
        // A fixed clock makes today's date independent of when the test runs.
        const QDateTime now(QDate(2026, 3, 5), QTime(10, 7, 3));
        install.context().clock = [now] { return now; };
        // late in the evening of the day: only the calendar date counts
        const QDateTime next(now.date().addDays(nextInDays), QTime(23, 59, 0));
        // DbText::fromDateTime writes the date in the database's text form, the same one the log
        // test expects in Datum.
        install.addSettingsRow({{"CheckUpdates", checkUpdates}, {"CheckUpdatesNext", DbText::fromDateTime(next)}});
        QList<bool> calls;
        install.context().updateCheck = [&](AppContext &, bool manual) { calls.append(manual); };
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        // A due check runs exactly once with manual set to false, marking it as automatic; a check
        // that is not due runs no call.
        QCOMPARE(calls, due ? QList<bool>{false} : QList<bool>{});
    }

    // A CheckUpdatesNext value that cannot be read as a date is treated as not due, and start-up
    // still ends Ready.
    void nonsenseUpdateDateIsNotDue()
    {
        TestInstall install;
        install.addSettingsRow({{"CheckUpdates", "1"}, {"CheckUpdatesNext", "gestern"}});
        int calls = 0;
        install.context().updateCheck = [&](AppContext &, bool) { ++calls; };
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QCOMPARE(calls, 0);
    }

    void foreignBarcodeMarker_data()
    {
        QTest::addColumn<QVariant>("codeSet"); // invalid: no system record at all
        QTest::addColumn<bool>("on");
        // Only the exact text turns the mode on; the same letters in other case or with a trailing
        // blank do not.
        QTest::newRow("exact") << QVariant(QStringLiteral("mT3vqWxB")) << true;
        QTest::newRow("other case") << QVariant(QStringLiteral("MT3VQWXB")) << false;
        QTest::newRow("trailing blank") << QVariant(QStringLiteral("mT3vqWxB ")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("no system record") << QVariant() << false;
    }

    void foreignBarcodeMarker()
    {
        QFETCH(QVariant, codeSet);
        QFETCH(bool, on);
        TestInstall install;
        install.addSettingsRow();
        {
            auto db = install.db();
            if (codeSet.isValid())
                db->exec(QStringLiteral("UPDATE db20_System SET CodeSetParam = ? WHERE ID = '1'"), {codeSet});
            else
                db->exec(QStringLiteral("DELETE FROM db20_System"));
        }
        // Setting the switch true first proves that start-up clears it before checking the marker;
        // otherwise "false" rows could pass by default.
        install.context().switches.ForeignBarcodeMode = true; // start-up clears it first
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QCOMPARE(install.context().switches.ForeignBarcodeMode, on);
    }

    // stored lists the five column texts expected after one WriteEventLog call, in the order given
    // in the comment.
    void writeEventLogCutsAndDefaults_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QStringList>("stored"); // Vorgang VorgangID Bemerkung Benutzer Erfolg
        QTest::newRow("empty texts")
            << "" << "" << "" << "" << "1" << QStringList{"-", "-", "-", "", "1"};
        QTest::newRow("long texts")
            << QString(60, 'o') << QString(50, 'r') << QString(400, 'b') << QString(55, 'u') << "10x"
            << QStringList{QString(49, 'o'), QString(49, 'r'), QString(299, 'b'), QString(49, 'u'), "10"};
        QTest::newRow("quotes kept")
            << "modExport" << "PC'1" << "Fehler 'x' [err-K004]" << "-VB" << "0"
            << QStringList{"modExport", "PC'1", "Fehler 'x' [err-K004]", "-VB", "0"};
    }

    void writeEventLogCutsAndDefaults()
    {
        QFETCH(QString, operation);
        QFETCH(QString, reference);
        QFETCH(QString, remark);
        QFETCH(QString, user);
        QFETCH(QString, success);
        QFETCH(QStringList, stored);
        TestInstall install;
        const QDateTime now(QDate(2009, 2, 5), QTime(14, 3, 27));
        // The fixed clock decides the Datum column, which is stored as two-digit day, month,
        // hours, minutes and seconds with a four-digit year.
        install.context().clock = [now] { return now; };
        install.context().WriteEventLog(operation, reference, remark, user, success);
        auto db = install.db();
        DbRows row = db->query(QStringLiteral("SELECT * FROM db15_LogfileNubrel"));
        QVERIFY(row.next());
        QCOMPARE((QStringList{row.text("Vorgang"), row.text("VorgangID"), row.text("Bemerkung"),
                              row.text("Benutzer"), row.text("Erfolg")}),
                 stored);
        QCOMPARE(row.text("Datum"), QStringLiteral("05.02.2009 14:03:27"));
    }

    void helpKeyAndPicture()
    {
        TestInstall install;
        install.addSettingsRow();
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        // Waits until the window is really exposed so focus and key events go to a live window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ui(window).txtANR->setFocus();
        // QTRY_VERIFY retries for a while because focus arrives asynchronously after the window is
        // activated.
        QTRY_VERIFY(ui(window).txtANR->hasFocus());
        QTest::keyClick(ui(window).txtANR, Qt::Key_F1);
        auto *help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
        QVERIFY(help);
        QCOMPARE(help->currentTopic(), QStringLiteral("Sourcecode/def/3lokal.htm"));
        // F1 is taken as the help shortcut and never reaches the line edit as text.
        QCOMPARE(ui(window).txtANR->text(), QString()); // the key did not reach the field

        QTest::mouseClick(ui(window).imgHelp, Qt::LeftButton);
        // The help pointer obtained earlier now shows index.htm, so the click changed the topic of
        // the window already open.
        QCOMPARE(help->currentTopic(), QStringLiteral("index.htm"));
    }

    void helpTopicsWithAnchorsExist_data()
    {
        QTest::addColumn<QString>("topic");
        // Each anchored topic becomes its own row, named by the topic text.
        for (const char *topic : {"Sourcecode/def/3lokal.htm#a63", "Sourcecode/def/3lokal.htm#a1",
                                  "Sourcecode/def/3lokal.htm#a62", "Sourcecode/def/4web.asp#a1"})
            QTest::newRow(topic) << QString::fromLatin1(topic);
    }

    void helpTopicsWithAnchorsExist()
    {
        QFETCH(QString, topic);
        TestInstall install;
        ShowHelpTopic(install.context(), topic);
        auto *help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
        QVERIFY(help);
        QCOMPARE(help->currentTopic(), topic);
        // section('#', 0, 0) drops the anchor, so the page file under help/ in the installation
        // must exist.
        QFile page(install.path(QStringLiteral("help/") + topic.section('#', 0, 0)));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // section('#', 1) takes the anchor; for the topic ending in #a63 the page must contain
        // name="a63".
        QVERIFY(page.readAll().contains("name=\"" + topic.section('#', 1).toLatin1() + "\""));
    }

    void menusAndPlaceholder()
    {
        TestInstall install;
        install.addSettingsRow();
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QStringList captions;
        // Every top-level action's menu() is used without a null check, so each must own a menu.
        // Items are prefixed with two spaces so the flat list shows how they nest.
        for (QAction *menu : ui(window).menuBar->actions()) {
            captions << menu->text();
            for (QAction *item : menu->menu()->actions())
                captions << QStringLiteral("  ") + item->text();
        }
        QCOMPARE(captions, (QStringList{"&Datei", "  Barcodes aus Datei &importieren …", "  Bes&tellungen …", "  &Updates prüfen",
                                        "  &Beenden", "&Einstellungen", "  &Benutzer und Rechte", "  &Scanner", "  &Datenexport einstellen",
                                        "  &Grundeinstellungen", "&Hilfe", "  &Hilfe zeigen",
                                        "  &Verbesserung vorschlagen", "  &Impressum", "  V&ersion"}));
        // The first item of the second menu, "Benutzer und Rechte", only shows a critical
        // placeholder message titled with the program name.
        ui(window).menuBar->actions()[1]->menu()->actions()[0]->trigger();
        QCOMPARE(install.dialogs.shown.size(), 1);
        QCOMPARE(install.dialogs.shown[0].text,
                 QStringLiteral("Benutzerverwaltung wird nachgeliefert, nutzen Sie ggf. später Datei > Updates"));
        QCOMPARE(install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
        QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Tarvolo"));

        // a window opened from a menu hides the main window and shows it again on close
        ui(window).menuBar->actions()[1]->menu()->actions()[1]->trigger();
        QWidget *scan = VisibleWindow(QStringLiteral("frmSetScan"));
        QVERIFY(scan);
        QVERIFY(!window.isVisible());
        scan->close();
        QVERIFY(window.isVisible());
    }

    // A scanner's Enter right after a box appears does not answer it: keys
    // in the first second are dropped, later ones work. The clock is the
    // test's, so nothing depends on how fast the machine is.
    void messageBoxesIgnoreEarlyKeys()
    {
        // The dialogs read time from this millisecond clock, starting at 5000, so the key pause
        // depends only on the test.
        WidgetDialogs dialogs;
        qint64 now = 5000;
        dialogs.clock = [&now] { return now; };
        QStringList seen;
        // Runs inside the modal box's event loop. Digits, Return and Space come at the moment the
        // box opened and are dropped. At KeyPause-1 ms later Enter is still dropped ("open");
        // exactly KeyPause ms after opening Return closes the box ("closed").
        const auto pressKeys = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Keys go to the box's focused child, such as its default button, when it has one,
            // otherwise to the box itself.
            QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClicks(keys, QStringLiteral("4711"));
            QTest::keyClick(keys, Qt::Key_Return);
            QTest::keyClick(keys, Qt::Key_Space);
            now += WidgetDialogs::KeyPause - 1;
            QTest::keyClick(keys, Qt::Key_Enter, Qt::KeypadModifier);
            seen << (box->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
            now += 1;
            QTest::keyClick(keys, Qt::Key_Return);
            seen << (box->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        };
        // Queued before message() so it runs once the box's modal loop has started; message()
        // returns only when the box is closed.
        QTimer::singleShot(0, pressKeys);
        dialogs.message(Dialogs::Icon::Information, QStringLiteral("Erfolgreich"),
                        QStringLiteral("3 Barcodes gespeichert."), nullptr);
        // The clock keeps the time the first round reached. The second box still needs a full
        // pause of its own, so the pause is measured from each box's opening.
        QTimer::singleShot(0, pressKeys);
        // the Enter after the pause answers the question with its default
        dialogs.question(Dialogs::Icon::Question, QStringLiteral("Frage"), QStringLiteral("Weiter?"), nullptr);
        QCOMPARE(seen, (QStringList{"open", "closed", "open", "closed"}));
    }

    // The real message boxes and questions show a shop answer or a scanned
    // text as it is: markup in it stays visible.
    void messageBoxesShowPlainText()
    {
        WidgetDialogs dialogs;
        const QString text = QStringLiteral("Mutter <b>fett</b> & <i>A&amp;B</i>");
        QStringList seen;
        // Reads the label text through the accessibility interface and closes the box with done(0)
        // so message() or question() returns. If no modal box is open, nothing is recorded and the
        // comparison fails.
        const auto readOpenBox = [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            seen << (label ? QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name) : QString());
            box->done(0);
        };
        QTimer::singleShot(0, readOpenBox);
        dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Fehler"), text, nullptr);
        QTimer::singleShot(0, readOpenBox);
        dialogs.question(Dialogs::Icon::Question, QStringLiteral("Frage"), text, nullptr);
        // Both boxes must present the raw string, so tags such as <b> and the entity &amp; appear
        // as typed and are not rendered.
        QCOMPARE(seen, (QStringList{text, text}));
    }

    // A question before something is lost answers "Nein" to Enter and Esc;
    // "Änderungen speichern?" answers "Abbrechen", which changes nothing.
    void questionsDefaultToTheSafeAnswer_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer"); // Dialogs::Choice
        QTest::newRow("Ja/Nein, Enter") << false << int(Qt::Key_Return) << int(Dialogs::Choice::No);
        QTest::newRow("Ja/Nein, Esc") << false << int(Qt::Key_Escape) << int(Dialogs::Choice::No);
        // J and N are the buttons' access keys and are pressed with Alt; they pick their button
        // directly rather than the default one.
        QTest::newRow("Ja/Nein, J") << false << int(Qt::Key_J) << int(Dialogs::Choice::Yes);
        QTest::newRow("Ja/Nein/Abbrechen, Enter") << true << int(Qt::Key_Return) << int(Dialogs::Choice::Cancel);
        QTest::newRow("Ja/Nein/Abbrechen, Esc") << true << int(Qt::Key_Escape) << int(Dialogs::Choice::Cancel);
        QTest::newRow("Ja/Nein/Abbrechen, N") << true << int(Qt::Key_N) << int(Dialogs::Choice::No);
    }

    void questionsDefaultToTheSafeAnswer()
    {
        QFETCH(bool, withCancel);
        QFETCH(int, key);
        QFETCH(int, answer);
        WidgetDialogs dialogs;
        // the first second's keys are dropped: this clock lets them through
        qint64 now = 0;
        // Each reading of the clock moves it on by a full KeyPause, so any two readings are a
        // pause apart and no key is dropped.
        dialogs.clock = [&now] { return now += WidgetDialogs::KeyPause; };
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            pressed = true;
            // Waits until the box is active so the key goes to it and not to another window.
            QVERIFY(QTest::qWaitForWindowActive(box));
            if (key == Qt::Key_J || key == Qt::Key_N)
                QTest::keyClick(box, Qt::Key(key), Qt::AltModifier);
            else
                QTest::keyClick(box, Qt::Key(key));
            // a button's key clicks it after a short animation
            (void)QTest::qWaitFor([box] { return !box->isVisible(); }, 2000);
            if (box->isVisible())
                box->done(0); // the key did nothing: the test fails below
        });
        // question() returns a bool; it is mapped to Yes or No so both branches compare as
        // Dialogs::Choice values.
        Dialogs::Choice choice;
        if (withCancel)
            choice = dialogs.questionWithCancel(Dialogs::Icon::Question, QStringLiteral("Frage"),
                                                QStringLiteral("Änderungen speichern?"), nullptr);
        else
            choice = dialogs.question(Dialogs::Icon::Warning, QStringLiteral("Frage"), QStringLiteral("Löschen?"),
                                      nullptr)
                         ? Dialogs::Choice::Yes
                         : Dialogs::Choice::No;
        // Shows the box really appeared; without it the choice would come from a path the key
        // never reached.
        QVERIFY(pressed);
        QCOMPARE(int(choice), answer);
    }

    // The main window is worked from the keyboard: the focus starts on
    // "Auslesen", every menu and the window itself have access keys that
    // differ, and every button has one.
    void keyboard()
    {
        TestInstall install;
        install.addSettingsRow({{"CheckUpdates", "0"}});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        // Start-up puts the focus on the "Auslesen" button ReadBarCode.
        QCOMPARE(window.focusWidget(), ui(window).ReadBarCode);

        // QKeySequence::mnemonic gives the Alt-key for the letter after '&' in a caption, or an
        // empty sequence when there is none.
        const auto accessKey = [](const QString &text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            return key.isEmpty() ? QString() : key.toString();
        };
        // Checks that every text has an access key and no key appears twice. A QVERIFY2 failure
        // returns only from the lambda, but the failure is still recorded for the test.
        const auto distinct = [&](const QStringList &texts, const QString &where) {
            QStringList keys;
            for (const QString &text : texts) {
                const QString key = accessKey(text);
                QVERIFY2(!key.isEmpty(), qPrintable(where + QStringLiteral(": no access key in ") + text));
                QVERIFY2(!keys.contains(key), qPrintable(where + QStringLiteral(": ") + key + QStringLiteral(" twice")));
                keys << key;
            }
        };
        // the menu bar's titles with the window's own controls, then each menu
        QStringList windowKeys;
        // Menu titles go into windowKeys because they share the window's Alt keys with buttons and
        // labels. Items are compared only within their own menu, with separators left out because
        // they have no caption.
        for (QAction *menu : ui(window).menuBar->actions()) {
            windowKeys << menu->text();
            QStringList items;
            for (QAction *item : menu->menu()->actions())
                if (!item->isSeparator())
                    items << item->text();
            distinct(items, menu->text());
        }
        // Takes every button that has an access key and every push button even without one, so a
        // push button lacking a key fails the check.
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
            if (!accessKey(button->text()).isEmpty() || qobject_cast<QPushButton *>(button))
                windowKeys << button->text();
        // Only labels with a buddy are counted, since their access key moves focus to that buddy.
        for (QLabel *label : window.findChildren<QLabel *>())
            if (label->buddy())
                windowKeys << label->text();
        distinct(windowKeys, QStringLiteral("Hauptfenster"));

        // Alt and the key reach the control
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Alt+R must move the focus to the article number field txtANR.
        QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
        QCOMPARE(window.focusWidget(), ui(window).txtANR);
    }

    // The help opens in the middle of the window it was asked for from and
    // closes with Esc.
    void helpWindowCentredOnItsWindowClosesWithEsc()
    {
        TestInstall install;
        install.addSettingsRow({{"CheckUpdates", "0"}});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        // A fixed window geometry leaves room around its centre, so the help window is not pushed
        // aside by the screen edge.
        window.setGeometry(50, 60, 700, 500); // the help fits around its middle
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        // QPointer becomes null if Esc deletes the help window, which the final check allows.
        QPointer<HelpWindow> help = qobject_cast<HelpWindow *>(VisibleWindow(QStringLiteral("HelpWindow")));
        QVERIFY(help);
        // Compares the frame centres: at most 4 px apart across and 16 px up or down.
        const QPoint offset = help->frameGeometry().center() - window.frameGeometry().center();
        // up and down by the title bar, which the offscreen screen frames late
        QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 16,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(QTest::qWaitForWindowActive(help));
        // Esc goes to the help window's focused child, or to the window itself when nothing inside
        // has focus.
        QTest::keyClick(help->focusWidget() ? help->focusWidget() : help.data(), Qt::Key_Escape);
        QTRY_VERIFY(help.isNull() || !help->isVisible());
    }

    // A long protocol line is shown whole, wrapped, not cut at the right.
    void protocolLinesWrap()
    {
        TestInstall install;
        install.addSettingsRow({{"CheckUpdates", "0"}});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        const QString line = QStringLiteral("Diese Barcodes wurden bereits als Import-Nr. 4711 gespeichert; "
                                            "Scanner-Speicher wurde gelöscht.");
        window.WriteToLog(line);
        QPlainTextEdit *box = ui(window).Text1;
        // Processes pending events so the viewport width and the text layout are up to date before
        // they are measured.
        QCoreApplication::processEvents();
        // Precondition: the line is wider than the visible area. Otherwise a missing wrap could
        // not show in the later checks.
        QVERIFY(box->fontMetrics().horizontalAdvance(line) > box->viewport()->width());
        // A horizontal scroll range of 0 means no part of the line lies outside to the right.
        QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
        const QTextBlock block = box->document()->findBlockByNumber(0);
        // The first block is laid out on two or more lines; on failure its text is printed.
        QVERIFY2(block.layout()->lineCount() >= 2, qPrintable(block.text()));
    }

    void mainWindowLooksRight()
    {
        TestInstall install;
        install.addSettingsRow();
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        QCOMPARE(window.windowTitle(), QStringLiteral("..::  Tarvolo  (Quarnholt GmbH)  ::.."));
        // The window offers no maximize button.
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        // txtXML is hidden but filled with debug placeholder text beginning "XMLdebugText".
        QVERIFY(!ui(window).txtXML->isVisible());
        QVERIFY(ui(window).txtXML->toPlainText().startsWith(QStringLiteral("XMLdebugText")));
        // on a wide screen frames (1) to (3) side by side, the positions left
        // of the article panel and protocol
        window.resize(1100, 600);
        // Activating the layout applies the new size to the children's geometry without waiting
        // for events.
        window.layout()->activate();
        // The six frames are looked up by name and dereferenced without a null check, so each name
        // must exist in the window.
        auto *cable = window.findChild<QWidget *>(QStringLiteral("frameCable"));
        auto *read = window.findChild<QWidget *>(QStringLiteral("frameRead"));
        auto *exp = window.findChild<QWidget *>(QStringLiteral("frameExport"));
        auto *positions = window.findChild<QWidget *>(QStringLiteral("framePositions"));
        auto *article = window.findChild<QWidget *>(QStringLiteral("frameArticle"));
        auto *protocol = window.findChild<QWidget *>(QStringLiteral("frameProtocol"));
        // At 1100 px the three numbered frames sit left to right, the positions frame lies below
        // them and left of the article frame, and the protocol frame lies under the article frame.
        QVERIFY(cable->geometry().right() < read->geometry().left());
        QVERIFY(read->geometry().right() < exp->geometry().left());
        QVERIFY(positions->geometry().top() > cable->geometry().bottom());
        QVERIFY(positions->geometry().right() < article->geometry().left());
        QVERIFY(article->geometry().bottom() < protocol->geometry().top());
        // on a narrow one frame (3) wraps below the others, the order the same
        window.resize(700, 600);
        window.layout()->activate();
        // At 700 px cable and read stay side by side, the export frame moves below read, and the
        // positions frame comes after export.
        QVERIFY(cable->geometry().right() < read->geometry().left());
        QVERIFY(exp->geometry().top() > read->geometry().bottom());
        QVERIFY(positions->geometry().top() > exp->geometry().bottom());
        // When TARVOLO_SCREENSHOT names a file, the window image is saved there; when it is unset
        // or empty, nothing is written.
        const QString shot = qEnvironmentVariable("TARVOLO_SCREENSHOT");
        if (!shot.isEmpty())
            window.grab().save(shot);
    }
    // One click, one action: a click on the import, erase, password check,
    // update check or suggestion while that step is still under way (here:
    // while it shows its result) finds the control disabled and is dropped.
    // Against the scanner emulator and the shop server.
    void busyStepTakesNoSecondClick_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("import") << "import";
        QTest::newRow("erase") << "erase";
        QTest::newRow("password check") << "password";
        QTest::newRow("update check") << "update";
        QTest::newRow("suggestion") << "suggestion";
    }

    void busyStepTakesNoSecondClick()
    {
        QFETCH(QString, step);
        TestInstall install;
        // Scanner on COM1, no erase after reading, and the connection closed after reading.
        install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("1")},
                                {QStringLiteral("ScanReadDelAfter"), QStringLiteral("0")},
                                {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("1")}});
        // A local shop server records each request; useIn points the installation at it.
        ShopSim shop;
        QVERIFY2(shop.start(), qPrintable(shop.error()));
        shop.useIn(install);
        // The scanner emulator serves the port file inside the installation's DATA folder, so
        // reading uses no real hardware.
        Cs1504Emulator scanner(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(3, 6));
        QVERIFY2(scanner.started(), qPrintable(scanner.error()));
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        std::unique_ptr<QWidget> settingsWindow; // goes before the installation it works on

        // Counts the recorded shop requests whose action field matches; each comparison adds 0 or
        // 1.
        const auto requests = [&shop](const char *action) {
            int count = 0;
            for (const QJsonObject &request : shop.requests())
                count += request.value(QStringLiteral("action")).toString() == QLatin1String(action);
            return count;
        };
        // Reads the batch counter from row ID 1; each stored import raises it by one.
        const auto batches = [&install] {
            return install.db()->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'")).toInt();
        };
        const int batchesBefore = batches();

        QPointer<QObject> control;
        std::function<int()> done; // how often the step did its work
        if (step == QLatin1String("import")) {
            control = ui(window).ReadBarCode;
            // The import's count of work is how far the counter grew from its value before the
            // test.
            done = [&] { return batches() - batchesBefore; };
        } else if (step == QLatin1String("erase")) {
            control = ui(window).ClearBarcodes;
            done = [&] { return scanner.state(QStringLiteral("clears")); };
            install.dialogs.answers = {true, true}; // "Ja" to the question before the erase
        } else if (step == QLatin1String("password")) {
            // The password check runs from a settings window holding test credentials.
            // settingsWindow owns it, so it is destroyed before the installation.
            auto *setup = new SetSetupWindow(install.context());
            settingsWindow.reset(setup);
            setup->show();
            ui(*setup).txtKLogin->setText(QStringLiteral("kunde"));
            ui(*setup).txtPasswort->setText(QStringLiteral("geheim"));
            control = ui(*setup).cmdQuicklogin;
            done = [&] { return requests("GetToken"); };
        } else if (step == QLatin1String("update")) {
            control = window.findChild<QAction *>(QStringLiteral("mnuUpdates"));
            done = [&] { return requests("GetUpdatesAmIOld"); };
        } else {
            // OpenHelpVerb opens the suggestion window; its text is filled so cmdOK sends a
            // request.
            auto *suggestion = qobject_cast<SuggestionWindow *>(OpenHelpVerb(install.context()));
            ui(*suggestion).Text1->setPlainText(QStringLiteral("Bitte eine Sortierung nach Lieferant"));
            control = ui(*suggestion).cmdOK;
            done = [&] { return requests("SendImprove"); };
        }
        QVERIFY(control);
        // An action is triggered once or twice; a widget gets a single click, or a double click
        // for "twice".
        const auto press = [](QObject *target, bool twice) {
            if (auto *action = qobject_cast<QAction *>(target)) {
                action->trigger();
                if (twice)
                    action->trigger();
            } else if (twice) {
                QTest::mouseDClick(qobject_cast<QWidget *>(target), Qt::LeftButton);
            } else {
                QTest::mouseClick(qobject_cast<QWidget *>(target), Qt::LeftButton);
            }
        };

        bool pressedMeanwhile = false;
        bool enabledMeanwhile = true;
        // whileShown runs while the step's result dialog is open. The first time, it records
        // whether the control was enabled and presses it twice more.
        install.dialogs.whileShown = [&] {
            if (pressedMeanwhile) // a second step would show its result as well
                return;
            pressedMeanwhile = true;
            enabledMeanwhile = qobject_cast<QAction *>(control) ? qobject_cast<QAction *>(control)->isEnabled()
                                                               : qobject_cast<QWidget *>(control)->isEnabled();
            press(control, true);
        };
        // One press starts the step; it returns only after the result dialog, and with it the
        // hook, has run.
        press(control, false);

        QVERIFY(pressedMeanwhile);
        // The control was disabled while its result was shown, so the extra presses were dropped.
        QVERIFY(!enabledMeanwhile);
        // The step did its work exactly once, although the control was pressed three times in all.
        QCOMPARE(done(), 1);
        // Once the step ends the control is enabled again. QPointer turns control into null when
        // the window owning it is gone, and then the check is skipped.
        if (auto *action = qobject_cast<QAction *>(control))
            QVERIFY(action->isEnabled());
        else if (control) // the suggestion window has closed itself
            QVERIFY(qobject_cast<QWidget *>(control)->isEnabled());
    }

    // A tick the database does not take goes back: the box shows what is
    // stored (what the next start and the export read), and the user is told.
    void boxNotStoredGoesBack_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        // the caption as it reads, without the access key's "&"
        QTest::addColumn<QString>("caption");
        // Each of the four boxes is tested on both engines, giving eight rows.
        for (const bool server : {false, true}) {
            const char *engine = server ? "PostgreSQL" : "SQLite";
            QTest::addRow("text file ticked, %s", engine) << server << "chkTXT" << "TXT" << "TXT-Datei erzeugen";
            QTest::addRow("web shop cleared, %s", engine) << server << "chkXML" << "XML" << "an Webshop senden";
            QTest::addRow("erase after reading, %s", engine)
                << server << "chkReadDel" << "ScanReadDelAfter" << "Lösche Scanner nach Lesen";
            QTest::addRow("close after reading, %s", engine)
                << server << "chkSeparateCom" << "ScanReadCloseAfter" << "Trenne Verbind. nach Lesen";
        }
    }

    void boxNotStoredGoesBack()
    {
        QFETCH(bool, server);
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        TestInstall install;
        QString noServer;
        // Server rows are skipped with the reason useServer() reports when no server can be used.
        if (server && !install.useServer(&noServer))
            QSKIP(qPrintable(noServer));
        // Known start values (TXT off, XML on, both reading ticks off) make the first click tick
        // or clear a box as the row name says.
        install.addSettingsRow({{"TXT", "0"}, {"XML", "1"}, {"ScanReadDelAfter", "0"}, {"ScanReadCloseAfter", "0"}});
        MainWindow window(install.context());
        QCOMPARE(window.startUp(), MainWindow::StartResult::Ready);
        auto *tick = window.findChild<QCheckBox *>(box);
        QVERIFY(tick);
        const bool before = tick->isChecked();
        const auto stored = [&] {
            return install.db()->scalar(QStringLiteral("SELECT %1 FROM db07_Einstellungen").arg(column));
        };
        const QString storedBefore = stored();
        // The box shows exactly what is stored, as "1" or "0".
        QCOMPARE(storedBefore, QString::fromLatin1(before ? "1" : "0"));
        {
            // DatabaseAway holds the database only inside these braces; if it cannot, the row is
            // skipped with its reason.
            DatabaseAway away(install);
            if (!away.held())
                QSKIP(qPrintable(away.why()));
            QTest::mouseClick(tick, Qt::LeftButton);
            // The refused click puts the box back to its previous state.
            QCOMPARE(tick->isChecked(), before);
        }
        // With the database free again, the stored value is still the old one.
        QCOMPARE(stored(), storedBefore);
        QCOMPARE(install.dialogs.shown.size(), 1);
        const ScriptedDialogs::Shown shown = install.dialogs.shown.first();
        QCOMPARE(shown.icon, Dialogs::Icon::Critical);
        // The message names the box by its caption without the '&' of its access key.
        QVERIFY2(shown.text.contains(QStringLiteral("\"%1\" konnte nicht gespeichert werden; sie bleibt, wie sie war.")
                                         .arg(caption)),
                 qPrintable(shown.text));
        // in German, naming the holder: the engine's "database is locked" says neither
        if (!server)
            QVERIFY2(shown.text.contains(QStringLiteral("Die Datenbank ist gesperrt: ein anderes Programm schreibt gerade "
                                                        "in \"%1\" oder hält sie gesperrt.")
                                             .arg(QDir::toNativeSeparators(install.databaseFile()))),
                     qPrintable(shown.text));

        // with the database back, the click is stored
        QTest::mouseClick(tick, Qt::LeftButton);
        // The same click now goes through: the box flips, the column holds the new value and no
        // further dialog appears.
        QCOMPARE(tick->isChecked(), !before);
        QCOMPARE(stored(), QString::fromLatin1(before ? "0" : "1"));
        QCOMPARE(install.dialogs.shown.size(), 1);
    }
};

TARVOLO_TEST_MAIN(ShellTest, StaysWithoutWindows)
#include "tst_shell.moc"
