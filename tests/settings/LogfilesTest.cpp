// The advanced settings window: event log listing and clearing, the
// reference number and the support codes.

#include "MainControls.h"
#include "RealFaults.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "WindowControls.h"

#include "core/app/LocalNames.h"
#include "core/db/Schema.h"
#include "ui/settings/SetLogfilesWindow.h"
#include "ui/settings/SupportConsole.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// One reference time shared by several tests and data functions, so that codes computed in a _data
// function match the clock the window is given.
const QDateTime fixedTime(QDate(2026, 3, 5), QTime(10, 7, 3));

// Clears the field first so earlier text cannot merge with the new command, then submits with
// Return. codesetStoresMarker submits with the button instead.
void typeCommand(SetLogfilesWindow &window, const QString &text)
{
    ui(window).txtKommando->clear();
    QTest::keyClicks(ui(window).txtKommando, text);
    QTest::keyClick(ui(window).txtKommando, Qt::Key_Return);
}

// The rows of the log table as shown, cells joined by "|"; the notice
// alone when the log is empty.
QStringList listed(const SetLogfilesWindow &window)
{
    // isVisibleTo judges visibility relative to the window, so it also works for a window that was
    // never shown, such as the reopened one below.
    if (!ui(window).txtVerlauf->isVisibleTo(&window))
        return {ui(window).labNoLog->text()};
    // Reads the cells in display order, so a row's position reflects the table's current sort.
    QStringList rows;
    for (int row = 0; row < ui(window).txtVerlauf->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < ui(window).txtVerlauf->columnCount(); ++column)
            cells << ui(window).txtVerlauf->item(row, column)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class LogfilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void referenceNumber_data();
    void referenceNumber();
    void codesArePinnedAndDistinct();
    void listingNewestFirstAndClearing();
    void sharedLogClearsOnlyThisComputer();
    void debugAndUndebug();
    void debugModeReachesTheNewestMainWindowOnly();
    void wrongCodesDoNothing_data();
    void wrongCodesDoNothing();
    void codesetStoresMarker();
    void accessCodeComesFromSystemRecord();
    void codesetWithDatabaseAway_data() { EngineRows(); }
    void codesetWithDatabaseAway();
    void closingReturnsToBasicSettings();
};

void LogfilesTest::referenceNumber_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("number");
    // The three rows fit a number built from second, day, minute and month, each two digits, with
    // the hour playing no part: 10:07:03 on 5 March gives 03 05 07 03.
    QTest::newRow("10:07:03 on 5 March") << fixedTime << QStringLiteral("03050703");
    QTest::newRow("23:59:59 on 31 December")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << QStringLiteral("59315912");
    QTest::newRow("midnight on 1 January")
        << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)) << QStringLiteral("00010001");
}

void LogfilesTest::referenceNumber()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, number);
    TestInstall install;
    // The window takes the fixed time from the context clock and not from the system time.
    install.context().clock = [time] { return time; };
    SetLogfilesWindow window(install.context(), nullptr);
    // The number is already set after construction; the window does not need to be shown.
    QCOMPARE(ui(window).Label3->text(), number);
}

void LogfilesTest::codesArePinnedAndDistinct()
{
    // The support works the codes out on its own side: the rule must not drift.
    QCOMPARE(SupportConsole::DebugCode(fixedTime), 3948LL);
    // The values for fixedTime are pinned to catch any change in the code rule.
    QCOMPARE(SupportConsole::UndebugCode(fixedTime), 232569LL);

    // For no reference time may one code switch debug mode both on and off.
    for (int month = 1; month <= 12; ++month) {
        // The year 2000 is a leap year, so 29 February is included. The hour stays 0 because it
        // has no place in the reference number. That makes 366 × 60 × 60 = 1,317,600 times
        // checked.
        const int days = QDate(2000, month, 1).daysInMonth();
        for (int day = 1; day <= days; ++day) {
            for (int minute = 0; minute < 60; ++minute) {
                for (int second = 0; second < 60; ++second) {
                    // UTC keeps every built time valid, so no local clock change can skip or shift
                    // one.
                    const QDateTime t(QDate(2000, month, day), QTime(0, minute, second), Qt::UTC);
                    // A collision fails with the reference number of the time involved, so the
                    // failing time can be found again.
                    if (SupportConsole::DebugCode(t) == SupportConsole::UndebugCode(t))
                        QFAIL(qPrintable(QStringLiteral("same codes for %1").arg(SupportConsole::ReferenceNumber(t))));
                }
            }
        }
    }
}

void LogfilesTest::listingNewestFirstAndClearing()
{
    TestInstall install;
    // The prefix plus a clause repeated five times, long enough that the remark column has to wrap
    // it.
    const QString longRemark = QStringLiteral("Setup wird gestartet, ") + QStringLiteral("weil dieser Computer noch keine "
                                                                                      "Einstellungen hat; ").repeated(5);
    {
        // The database handle lives only inside this block, so the inserts are complete before any
        // window reads the table.
        auto db = install.db();
        // Writes straight into the log table. VorgangID appears in the "Computer" column and
        // Erfolg "1"/"0" appears as "ja"/"nein".
        const auto add = [&db](const char *date, const char *operation, const char *success, const QString &remark) {
            db->insert(QStringLiteral("db15_LogfileNubrel"),
                       {{QStringLiteral("Datum"), QString::fromLatin1(date)},
                        {QStringLiteral("Vorgang"), QString::fromLatin1(operation)},
                        {QStringLiteral("VorgangID"), QStringLiteral("PC1")},
                        {QStringLiteral("Erfolg"), QString::fromLatin1(success)},
                        {QStringLiteral("Benutzer"), QStringLiteral("-VB")},
                        {QStringLiteral("Bemerkung"), remark}});
        };
        // Insertion order gives the Nr. values 1, 2 and 3 seen in the listing below.
        add("01.02.2026 08:00:00", "SetSetup", "1", QStringLiteral("Erstelle neuen Computer"));
        add("02.02.2026 09:30:15", "modExport", "0", QStringLiteral("Fehler [err-K002]"));
        // written later with an earlier time (the clock was set back): by
        // time it is the oldest, though its text and number sort last
        add("31.01.2026 23:59:59", "ImportScan_StartSetup", "1", longRemark);
    }
    {
        SetLogfilesWindow window(install.context(), nullptr);
        window.show();
        // Waits until the window is exposed, so that column widths and row heights come from real
        // layout.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableWidget *table = ui(window).txtVerlauf;
        QStringList titles;
        for (int column = 0; column < table->columnCount(); ++column)
            titles << table->horizontalHeaderItem(column)->text();
        // Column 4 is "Bemerkung", the one column left out of the width check below.
        QCOMPARE(titles, (QStringList{"Datum", "Vorgang", "Computer", "Erfolg", "Bemerkung", "Benutzer", "Nr."}));
        // newest first
        QCOMPARE(listed(window),
                 (QStringList{"02.02.2026 09:30:15|modExport|PC1|nein|Fehler [err-K002]|-VB|2",
                              "01.02.2026 08:00:00|SetSetup|PC1|ja|Erstelle neuen Computer|-VB|1",
                              "31.01.2026 23:59:59|ImportScan_StartSetup|PC1|ja|" + longRemark + "|-VB|3"}));
        // a click on "Datum" sorts the other way round, by time
        QHeaderView *header = table->horizontalHeader();
        // A click five pixels into section 0 of the header's viewport toggles the sort on "Datum".
        // Afterwards the oldest time comes first, even though that row has the highest number.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        // Nineteen characters is the length of a "dd.MM.yyyy hh:mm:ss" date.
        QCOMPARE(listed(window).first().left(19), QStringLiteral("31.01.2026 23:59:59"));
        QCOMPARE(listed(window).last().left(19), QStringLiteral("02.02.2026 09:30:15"));

        // readable: every column but the remark as wide as its widest cell,
        // the remark wrapping inside the table's width
        for (int column = 0; column < table->columnCount(); ++column) {
            // The remark is allowed to wrap, so its width is bounded only by the table's width
            // check after the loop.
            if (column == 4)
                continue;
            for (int row = 0; row < table->rowCount(); ++row) {
                const QString text = table->item(row, column)->text();
                QVERIFY2(header->sectionSize(column) >= table->fontMetrics().horizontalAdvance(text),
                         qPrintable(text));
            }
        }
        // The whole header fits inside the viewport, so no column is pushed out of sight.
        QVERIFY2(header->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(table->viewport()->width())));
        // The row is found by its exact text, because the sort above has moved it.
        const int wrapped = table->findItems(longRemark, Qt::MatchExactly).value(0)->row();
        // A retrying check, because the row height can settle only after layout events. It must be
        // at least two lines tall.
        QTRY_VERIFY2(table->rowHeight(wrapped) >= 2 * table->fontMetrics().lineSpacing(),
                     qPrintable(QString::number(table->rowHeight(wrapped))));

        // asked first; "Nein", the default, keeps every entry
        const QStringList before = listed(window);
        // No answers are scripted, so the question gets the default "Nein".
        QTest::mouseClick(ui(window).cmdLogdel, Qt::LeftButton);
        QCOMPARE(install.dialogs.shown.size(), 1);
        QVERIFY(install.dialogs.shown[0].question);
        QCOMPARE(install.dialogs.shown[0].title, QStringLiteral("Logfile löschen"));
        // The question gives the number of entries, here 3.
        QCOMPARE(install.dialogs.shown[0].text,
                 QStringLiteral("Das Logfile enthält 3 Einträge. Sie werden endgültig gelöscht.\r\n\r\n"
                                "Logfile jetzt löschen?"));
        QCOMPARE(listed(window), before);
        // The table still holds all three rows after "Nein".
        QCOMPARE(install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel")), QStringLiteral("3"));

        // Scripts "Ja" for the next question.
        install.dialogs.answers = {true};
        QTest::mouseClick(ui(window).cmdLogdel, Qt::LeftButton);
        QCOMPARE(install.dialogs.shown.size(), 2);
        // Once the log is emptied, the table is hidden and only the notice is listed.
        QCOMPARE(listed(window), QStringList{QStringLiteral("Keine Logdaten vorhanden.")});
        // an empty log has nothing to lose: no question
        QTest::mouseClick(ui(window).cmdLogdel, Qt::LeftButton);
        // The dialog count stays at 2, so no new question was asked.
        QCOMPARE(install.dialogs.shown.size(), 2);
    }
    // Checked after the window is gone, so the rows are really deleted and not just hidden.
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel")), QStringLiteral("0"));
    SetLogfilesWindow reopened(install.context(), nullptr);
    QCOMPARE(listed(reopened), QStringList{QStringLiteral("Keine Logdaten vorhanden.")});
}

// On a server every computer writes to one log: "Logfile löschen" asks and
// then takes only this computer's entries.
void LogfilesTest::sharedLogClearsOnlyThisComputer()
{
    TestInstall install;
    QString why;
    // Skips with the reason given when no database server is available.
    if (!install.useServer(&why))
        QSKIP(qPrintable(why));
    const QString computer = LocalComputerName();
    {
        auto db = install.db();
        // Two entries for this computer and one for another, so the question below must count 2.
        for (const QString &who : {computer, QStringLiteral("LAGER-PC"), computer})
            db->insert(QStringLiteral("db15_LogfileNubrel"),
                       {{QStringLiteral("Datum"), QStringLiteral("01.02.2026 08:00:00")},
                        {QStringLiteral("Vorgang"), QStringLiteral("SetSetup")},
                        {QStringLiteral("VorgangID"), who},
                        {QStringLiteral("Erfolg"), QStringLiteral("1")},
                        {QStringLiteral("Benutzer"), QStringLiteral("-VB")},
                        {QStringLiteral("Bemerkung"), QStringLiteral("Eintrag")}});
    }
    // Reads the computer column of every row in ID order, straight from the database.
    const auto held = [&install] {
        QStringList computers;
        const auto db = install.db();
        DbRows rows = db->query(QStringLiteral("SELECT VorgangID FROM db15_LogfileNubrel ORDER BY ID"));
        while (rows.next())
            computers << rows.text(QStringLiteral("VorgangID"));
        return computers;
    };
    // The window is never shown; the delete button works on an unshown window.
    SetLogfilesWindow window(install.context(), nullptr);
    // "Nein" keeps everything
    QTest::mouseClick(ui(window).cmdLogdel, Qt::LeftButton);
    QCOMPARE(install.dialogs.shown.size(), 1);
    QVERIFY(install.dialogs.shown.first().question);
    QCOMPARE(install.dialogs.shown.first().text,
             QStringLiteral("Das Logfile auf dem Datenbankserver teilen sich alle Computer. Gelöscht werden nur die 2 "
                            "Einträge dieses Computers (%1); die Einträge der anderen Computer bleiben erhalten.\r\n\r\n"
                            "Logfile jetzt löschen?")
                 .arg(computer));
    QCOMPARE(held().size(), 3);
    // "Ja" takes this computer's entries
    install.dialogs.clear();
    install.dialogs.answers = {true};
    QTest::mouseClick(ui(window).cmdLogdel, Qt::LeftButton);
    QCOMPARE(install.dialogs.shown.size(), 1);
    // Only the other computer's entry remains, in the database and in the refreshed table alike.
    QCOMPARE(held(), QStringList{QStringLiteral("LAGER-PC")});
    QCOMPARE(listed(window).size(), 1);
    QVERIFY2(listed(window).first().contains(QStringLiteral("|LAGER-PC|")), qPrintable(listed(window).first()));
}

void LogfilesTest::debugAndUndebug()
{
    TestInstall install;
    // The clock is fixed before any window is built.
    install.context().clock = [] { return fixedTime; };
    MainWindow main(install.context());
    main.show();
    SetLogfilesWindow window(install.context(), nullptr);
    // The main window's txtXML starts hidden.
    QVERIFY(!ui(main).txtXML->isVisibleTo(&main));

    // The code for the fixed time turns debug mode on, and the open main window shows txtXML at
    // once.
    typeCommand(window, QString::number(SupportConsole::DebugCode(fixedTime)));
    QVERIFY(install.context().switches.DebugMode);
    QVERIFY(ui(main).txtXML->isVisibleTo(&main));
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown.last().text, QStringLiteral("Debugmodus wurde aktiviert"));
    QCOMPARE(install.dialogs.shown.last().icon, Dialogs::Icon::Critical);
    QCOMPARE(install.dialogs.shown.last().title, QStringLiteral("Tarvolo"));

    // the clock moving on does not change the codes of an open window
    install.context().clock = [] { return fixedTime.addSecs(3600); };
    // The code is UndebugCode of fixedTime, not of the clock's new time an hour later.
    typeCommand(window, QString::number(SupportConsole::UndebugCode(fixedTime)));
    QVERIFY(!install.context().switches.DebugMode);
    QVERIFY(!ui(main).txtXML->isVisibleTo(&main));
    QCOMPARE(install.dialogs.shown.last().text, QStringLiteral("Debugmodus wurde DE-aktiviert"));
    QCOMPARE(install.dialogs.shown.size(), 2);
    // the code typed is read by nobody: shown as dots while typed, gone after the command
    QCOMPARE(ui(window).txtKommando->echoMode(), QLineEdit::Password);
    // The field is emptied after a command is accepted.
    QCOMPARE(ui(window).txtKommando->text(), QString());
}

// Debug mode and the call to come back reach the main window that was made
// last, while it exists; an earlier one and a closed one hear nothing.
void LogfilesTest::debugModeReachesTheNewestMainWindowOnly()
{
    TestInstall install;
    install.context().clock = [] { return fixedTime; };
    MainWindow earlier(install.context());
    earlier.show();
    {
        MainWindow newest(install.context());
        newest.show();
        SetLogfilesWindow window(install.context(), nullptr);
        // Only the newest main window shows txtXML; the earlier one stays unchanged.
        typeCommand(window, QString::number(SupportConsole::DebugCode(fixedTime)));
        QVERIFY(ui(newest).txtXML->isVisibleTo(&newest));
        QVERIFY(!ui(earlier).txtXML->isVisibleTo(&earlier));
        newest.hide();
        // Shows the newest main window again after it was hidden.
        ShowMainWindow(install.context());
        QVERIFY(newest.isVisible());
    }
    earlier.hide();
    ShowMainWindow(install.context());
    // Once the newest window is destroyed, the earlier one is not shown in its place.
    QVERIFY(!earlier.isVisible());
    SetLogfilesWindow window(install.context(), nullptr);
    // Debug mode still switches off, and the message is still given, with no live newest window.
    typeCommand(window, QString::number(SupportConsole::UndebugCode(fixedTime)));
    QVERIFY(!install.context().switches.DebugMode);
    QCOMPARE(install.dialogs.shown.last().text, QStringLiteral("Debugmodus wurde DE-aktiviert"));
}

void LogfilesTest::wrongCodesDoNothing_data()
{
    QTest::addColumn<QString>("typed");
    const QString debug = QString::number(SupportConsole::DebugCode(fixedTime));
    // A trailing blank is not trimmed away, so the code no longer matches.
    QTest::newRow("code with a trailing blank") << debug + QLatin1Char(' ');
    // A leading zero breaks the match, so the code is compared as text and not as a number.
    QTest::newRow("code with a leading zero") << QLatin1Char('0') + debug;
    // The code for one minute later differs from the code for the window's time.
    QTest::newRow("code of another minute")
        << QString::number(SupportConsole::DebugCode(fixedTime.addSecs(60)));
    QTest::newRow("the reference number") << SupportConsole::ReferenceNumber(fixedTime);
    // The same text with a lower-case "k" is accepted in codesetStoresMarker, so the comparison is
    // case-sensitive.
    QTest::newRow("access code with capital") << QStringLiteral("5130867K");
    QTest::newRow("empty") << QString();
}

void LogfilesTest::wrongCodesDoNothing()
{
    QFETCH(QString, typed);
    TestInstall install;
    install.context().clock = [] { return fixedTime; };
    SetLogfilesWindow window(install.context(), nullptr);
    typeCommand(window, typed);
    QVERIFY(install.dialogs.shown.isEmpty());
    QVERIFY(!install.context().switches.DebugMode);
    QVERIFY(!install.context().switches.ForeignBarcodeMode);
    // CodeSetParam keeps the value "-" that a new install has.
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System")), QStringLiteral("-"));
}

void LogfilesTest::codesetStoresMarker()
{
    TestInstall install;
    SetLogfilesWindow window(install.context(), nullptr);
    // Typed, then submitted with the button, the other path besides Return.
    QTest::keyClicks(ui(window).txtKommando, QStringLiteral("5130867k"));
    QTest::mouseClick(ui(window).cmdKommando, Qt::LeftButton);
    QVERIFY(install.context().switches.ForeignBarcodeMode);
    // The marker is stored in the system row with ID 1.
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System WHERE ID = '1'")),
             QString::fromLatin1(Schema::ForeignBarcodeMarker));
    QCOMPARE(install.dialogs.shown.size(), 1);
    QCOMPARE(install.dialogs.shown.first().icon, Dialogs::Icon::Information);
    QCOMPARE(install.dialogs.shown.first().text,
             QStringLiteral("Scannen von Barcodes außer Code-39 und Code-128 wurde freigeschalten"));
    QVERIFY(!install.context().switches.DebugMode);
}

void LogfilesTest::accessCodeComesFromSystemRecord()
{
    TestInstall install;
    // The code is passed as a bound parameter, so its apostrophe and blank are stored as typed.
    install.db()->exec(QStringLiteral("UPDATE db20_System SET SupportCode = ?"), {QStringLiteral("x7'Q 9")});
    SetLogfilesWindow window(install.context(), nullptr);
    // The code accepted elsewhere is refused here, because the code is read from the system row.
    typeCommand(window, QStringLiteral("5130867k"));
    QVERIFY(install.dialogs.shown.isEmpty());
    typeCommand(window, QStringLiteral("x7'Q 9"));
    QVERIFY(install.context().switches.ForeignBarcodeMode);

    // without an access code in the record, nothing (not even an empty text) unlocks it
    TestInstall bare;
    // A NULL SupportCode must not match empty input.
    bare.db()->exec(QStringLiteral("UPDATE db20_System SET SupportCode = NULL"));
    SetLogfilesWindow other(bare.context(), nullptr);
    typeCommand(other, QString());
    QVERIFY(!bare.context().switches.ForeignBarcodeMode);
    QVERIFY(bare.dialogs.shown.isEmpty());
}

// The database is away as the support code is typed (on a server the code
// cannot be read, on the file the marker cannot be stored): the user is
// told, and foreign-barcode mode stays off, switched and stored alike.
void LogfilesTest::codesetWithDatabaseAway()
{
    TestInstall install;
    ON_ENGINE(install);
    SetLogfilesWindow window(install.context(), nullptr);
    {
        DatabaseAway away(install);
        if (!away.held())
            QSKIP(qPrintable(away.why()));
        // The code is typed while the database is away and the window is already open.
        typeCommand(window, QStringLiteral("5130867k"));
    }
    QVERIFY(!install.context().switches.ForeignBarcodeMode);
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System WHERE ID = '1'")),
             QStringLiteral("-"));
    QCOMPARE(install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown shown = install.dialogs.shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    QVERIFY2(shown.text.startsWith(QStringLiteral("Die Aktion wurde abgebrochen.\r\n\r\n")), qPrintable(shown.text));

    // with the database back, the same code unlocks it
    install.dialogs.clear();
    // The same open window accepts the same code once the database is back.
    typeCommand(window, QStringLiteral("5130867k"));
    QVERIFY(install.context().switches.ForeignBarcodeMode);
    QCOMPARE(install.db()->scalar(QStringLiteral("SELECT CodeSetParam FROM db20_System WHERE ID = '1'")),
             QString::fromLatin1(Schema::ForeignBarcodeMarker));
}

void LogfilesTest::closingReturnsToBasicSettings()
{
    TestInstall install;
    QWidget basic;
    // The window is given this parent, named frmSetSetup.
    basic.setObjectName(QStringLiteral("frmSetSetup"));
    QPointer<SetLogfilesWindow> window = new SetLogfilesWindow(install.context(), &basic);
    window->show();
    // The parent was never shown, and showing the window does not show it.
    QVERIFY(!basic.isVisible());
    QTest::mouseClick(ui(*window).cmdOK, Qt::LeftButton);
    QVERIFY(basic.isVisible());
    // A retrying check, because the window's deletion may happen only once events are processed.
    QTRY_VERIFY(window.isNull());
}

TARVOLO_TEST_MAIN(LogfilesTest, GermanFormats | StaysWithoutWindows)

#include "LogfilesTest.moc"
