// The other ways to a scan batch: a barcode file (the preview window and the
// file reader) and the scanning window for scanners that type like a keyboard.

#include "MainControls.h"
#include "TestClasses.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "WindowControls.h"
#include "TestPaths.h"

#include "core/scanner/BarcodeFile.h"
#include "core/scanner/ImportStep.h"
#include "ui/scanner/FileImportWindow.h"
#include "ui/scanner/ScanInputWindow.h"
#include "ui/shell/HelpWindow.h"
#include "ui/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Tests the ways into a scan batch other than the scanner. The first group checks the file reader
// alone: BarcodeFile::Read turns raw bytes into a layout, records, quantities and unreadable
// lines, and ReadStamp parses a time text. The second group drives the same reader through the
// FileImportWindow preview opened from the main window's menu. The third group types into the
// ScanInputWindow the way a keyboard-wedge scanner does. Each test builds a Window fixture (a
// TestInstall with a fixed clock and a started MainWindow), drives the widgets with QTest, and
// then checks the stored positions, the batch counter, the table of imported files, the event log
// and the dialogs the scripted dialog object recorded. Scripted picks and answers must be queued
// before the action that asks for them. Tests that store data run once on SQLite and once on
// PostgreSQL.
const QDateTime FixedNow(QDate(2026, 3, 5), QTime(14, 3, 27));
// Fixture folder. copyFixture copies from here into the installation's folder, so a test can
// rename, append to or delete its copy while the fixture itself stays unchanged.
const QString Files = TestDataPath(QStringLiteral("files/"));

// A main window on a temporary installation with a fixed clock.
struct Window
{
    // SERVER: the installation's database is a new one on the tests'
    // PostgreSQL server; onServer tells whether that could be made.
    explicit Window(const std::function<void(DbConnection &)> &beforeStart = {}, bool server = false)
    {
        // A server database is only tried when the row asks for one. useServer writes its reason
        // into noServer when it fails, and ENGINE_WINDOW then uses that text as the skip message.
        if (server)
            onServer = install.useServer(&noServer);
        // Written before MainWindow is built, like every other setup step here, because startUp
        // runs inside this constructor and reads the installation as it finds it.
        install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("1")}});
        // A fixed clock makes the Datum column, the protocol's "um 14:03:27" and the "eingelesen
        // am" text of refusals match literal strings. duringNextStep later replaces this lambda
        // with one that returns the same value.
        install.context().clock = [] { return FixedNow; };
        // Runs on the database before the window exists, so a test can change the schema that
        // startUp then meets; olderDatabaseGetsTheTable drops two tables here.
        if (beforeStart)
            beforeStart(*install.db());
        window = std::make_unique<MainWindow>(install.context());
        window->startUp();
    }
    QString counter() const
    {
        // The batch counter is read back as text. A new installation gives "0", and each stored
        // batch raises it by one, so after an import it equals the new ScanID: fileLayouts sets it
        // to 41 and expects batch 42.
        return install.db()->scalar(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = '1'"));
    }
    QStringList positions(qint64 scanId = 0) const
    {
        // A scanId of 0 means every batch. Either way the rows are ordered by ID, so the list is
        // in insertion order, which the tests compare with file order or scan order.
        auto db = install.db();
        DbRows rows = scanId ? db->query(QStringLiteral("SELECT ANR FROM db03_ArtikelScan WHERE ScanID = ? ORDER BY ID"),
                                         {scanId})
                             : db->query(QStringLiteral("SELECT ANR FROM db03_ArtikelScan ORDER BY ID"));
        QStringList anrs;
        // Only the ANR column is collected; the other columns are checked by checkBatchRows.
        while (rows.next())
            anrs << rows.text(QStringLiteral("ANR"));
        return anrs;
    }
    // Every position of batch SCANID carries what every import writes.
    void checkBatchRows(qint64 scanId) const
    {
        auto db = install.db();
        DbRows rows = db->query(QStringLiteral("SELECT * FROM db03_ArtikelScan WHERE ScanID = ?"), {scanId});
        // With no rows the loop checks nothing, so callers also compare positions() to show that
        // rows exist.
        while (rows.next()) {
            QCOMPARE(rows.text(QStringLiteral("Benutzer")), QStringLiteral("default"));
            QCOMPARE(rows.text(QStringLiteral("Status")), QStringLiteral("n"));
            // The stamp is the program's clock at import time, not a time from the file:
            // fileLayouts files carry 14:01:02, yet every row must hold the fixed clock value.
            QCOMPARE(rows.text(QStringLiteral("Datum")), QStringLiteral("05.03.2026 14:03:27"));
        }
    }
    // The batch selector shows batch SCANID and the list holds its ROWS positions.
    void checkListed(qint64 scanId, int rows) const
    {
        // The selector's text starts with the batch number followed by two blanks and a bar; the
        // message shows the whole text when the check fails.
        QVERIFY2(ui(*window).cboScanID->currentText().startsWith(QStringLiteral("%1  |").arg(scanId)),
                 qPrintable(ui(*window).cboScanID->currentText()));
        QAbstractItemModel *list = ui(*window).lvwCustomer->model();
        // The list model may load rows lazily. Without fetching everything, rowCount could stop
        // short of a large batch such as largeFile's 10000.
        while (list->canFetchMore({}))
            list->fetchMore({});
        QCOMPARE(list->rowCount(), rows);
    }
    QStringList protocol() const
    {
        // Splits on any run of CR and LF and drops empty parts, so contains() matches one whole
        // protocol line.
        return ui(*window).Text1->toPlainText().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    }
    // Picks PATH in "Datei > Barcodes aus Datei importieren …"; the preview
    // window when one opened.
    FileImportWindow *offer(const QString &path)
    {
        // The path is queued before the menu is triggered because the menu handler asks the file
        // dialog at once.
        install.dialogs.picks << path;
        // a preview closed before is gone for good
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Triggering the action runs the whole offer: the file is read, checked against earlier
        // imports and, if accepted, shown in a preview.
        ui(*window).mnuImportFile->trigger();
        // Returns null when no preview opened. Tests use that for refusals: empty files, content
        // already imported, or a database error while checking.
        return window->findChild<FileImportWindow *>(QStringLiteral("frmImportFile"));
    }
    QString copyFixture(const QString &name) const
    {
        // The target lies inside the installation's folder, so a rename to ".importiert" and the
        // appended lines stay within the temporary install.
        const QString target = install.path(name);
        QFile::copy(Files + name, target);
        return target;
    }
    ScanInputWindow *openScanning()
    {
        // The button creates the scanning window; findChild then finds it by object name under the
        // main window.
        QTest::mouseClick(ui(*window).cmdScan, Qt::LeftButton);
        auto *scanning = window->findChild<ScanInputWindow *>(QStringLiteral("frmScanInput"));
        if (scanning) {
            // Activating the window and focusing the input line lets the later checks against
            // QApplication::focusWidget see txtBarcode, and it puts key clicks where a wedge
            // scanner would send them.
            QApplication::setActiveWindow(scanning);
            ui(*scanning).txtBarcode->setFocus();
        }
        return scanning;
    }

    // ACT runs the next time the program reads the clock, as the first
    // thing after the step under way: a user or scanner acting while the
    // window waits for the database.
    void duringNextStep(const std::function<void()> &act)
    {
        // The flag is shared, so every copy of the clock lambda sees the same state; only the
        // first clock read after this call schedules ACT.
        auto armed = std::make_shared<bool>(true);
        install.context().clock = [armed, act] {
            if (*armed) {
                *armed = false;
                // A zero-time single shot does not run ACT inside the clock call. It runs when the
                // event loop next turns, which is while the window processes events during its
                // database wait.
                QTimer::singleShot(0, act);
            }
            // The clock still returns the fixed time, so stamps and protocol lines stay
            // comparable.
            return FixedNow;
        };
    }
    QString events(const QString &like) const
    {
        // Counts event log rows whose Bemerkung matches a LIKE pattern; callers end their pattern
        // with % to match a prefix.
        return install.db()->scalar(
            QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel WHERE Bemerkung LIKE ?"), {like});
    }

    // Members are destroyed in reverse order, so the window is destroyed before the installation
    // and its database.
    TestInstall install;
    bool onServer = false;
    QString noServer;
    std::unique_ptr<MainWindow> window;
};

// Every row of a test that stores runs on the local file and on the server.
// Its table starts with the column "server".
void eachEngine(const std::function<void(const char *engine, bool server)> &rows)
{
    // SQLite comes first, so in each table the local row comes before the server row for the same
    // case.
    rows("SQLite", false);
    // The server row is skipped at run time by ENGINE_WINDOW when no server database could be
    // made.
    rows("PostgreSQL", true);
}

void engineRows()
{
    // The column must be named "server" because ENGINE_WINDOW fetches it by that name. Data
    // functions with more columns add "server" first and call eachEngine themselves.
    QTest::addColumn<bool>("server");
    // Rows are named after the engine, so a failure shows which engine it came from.
    eachEngine([](const char *engine, bool server) { QTest::newRow(engine) << server; });
}

// Fetches the row's engine, builds the window on it and skips the test when a server was asked for
// but could not be made. Because QSKIP returns from the test function, the code after the macro
// only runs with a usable window.
#define ENGINE_WINDOW(w)                                                                                          \
    QFETCH(bool, server);                                                                                         \
    Window w({}, server);                                                                                         \
    if (server && !w.onServer)                                                                                    \
        QSKIP(qPrintable(w.noServer));

// Only top-level items are read, so this returns exactly the rows the preview lists, for example
// the first twenty of largeFile.
QStringList column(QTreeWidget *tree, int column)
{
    QStringList texts;
    // One text per row from the given column; the preview uses column 1 for the article number and
    // column 2 for the quantity.
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        texts << tree->topLevelItem(row)->text(column);
    return texts;
}

// Writes raw bytes, so tests can use encodings, null bytes and line ends that text writing would
// change.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // On failure QVERIFY returns from this helper only; the failure is still recorded for the
    // running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A scanner that types like a keyboard: the characters, then Enter.
void scan(ScanInputWindow *scanning, const QString &barcode)
{
    // keyClicks sends one key event per character, as a wedge scanner types.
    QTest::keyClicks(ui(*scanning).txtBarcode, barcode);
    // Return marks the end of one barcode for the window.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
}

// QPointer turns null once the widget is really deleted. qWaitFor keeps the event loop running for
// up to five seconds, which is what lets a deleteLater take effect.
bool waitDeleted(QPointer<QWidget> window)
{
    return QTest::qWaitFor([&] { return window.isNull(); }, 5000);
}

} // namespace

// QtTest runs each private slot as a test, and a slot named X_data supplies X's rows.
class TestBarcodeImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- the file reader ---------------------------------------------------
    void recognition_data();
    void recognition();
    void stamps_data();
    void stamps();

    // --- barcode files through the preview ------------------------------
    void fileLayouts_data();
    void fileLayouts();
    void emptyFiles_data();
    void emptyFiles();
    void nothingReadable();
    void cancelStoresNothing();
    void fileOfferedTwice();
    void largeFile();
    void importFailsMidway();
    // Using engineRows as the data function runs this test once per engine.
    void earlierImportsUnreadable_data() { engineRows(); }
    void earlierImportsUnreadable();
    void renameFails();
    void fileChangesAfterPreview_data();
    void fileChangesAfterPreview();
    void appFiles_data();
    void appFiles();
    void rolesChosenByHand();
    void quantityOverLimit();
    void againOnPurpose_data() { engineRows(); }
    void againOnPurpose();
    void foreignByContent_data();
    void foreignByContent();
    void olderDatabaseGetsTheTable();

    // --- the scanning window ----------------------------------------------
    void wedgeScanning();
    void wedgeLongAndForeignCharacters();
    void wedgeCancel_data();
    void wedgeCancel();
    void wedgeDatabaseLocked_data() { engineRows(); }
    void wedgeDatabaseLocked();
    void wedgeScanningWhileStoring_data() { engineRows(); }
    void wedgeScanningWhileStoring();
    void wedgeRemoveAndAltKeys();

    // --- help -----------------------------------------------------------
    void helpPages();
};

// --- the file reader -----------------------------------------------------

void TestBarcodeImport::recognition_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("layout");       // Content::layoutText()
    QTest::addColumn<bool>("certain");         // the barcode column is sure
    QTest::addColumn<QStringList>("barcodes");
    QTest::addColumn<QList<int>>("quantities"); // empty: all 1
    QTest::addColumn<QStringList>("stamps");   // empty: not compared
    QTest::addColumn<QList<int>>("unreadable");
    // Shared empty list for rows with no unreadable lines or with every quantity 1.
    const QList<int> none;
    QTest::newRow("a lone header over one column")
        << QByteArray("Barcode\r\n4711\r\n4712\r\n")
        << "ein Barcode je Zeile, erste Zeile mit Spaltennamen, Zeichensatz UTF-8" << true
        << QStringList{"4711", "4712"} << none << QStringList() << none;
    // The separator after the last field makes a third, empty column, which the layout lists as
    // unused; the dates are read as stamps.
    QTest::newRow("separator at the end of every line")
        << QByteArray("4711;05.03.2026;\n4712;06.03.2026;\n")
        << "Felder getrennt durch Semikolon: Barcode | Datum | (nicht verwendet), Zeichensatz UTF-8" << true
        << QStringList{"4711", "4712"} << none << QStringList{"05.03.2026", "06.03.2026"} << none;
    // A lone CR ends each line. The quotes keep the semicolon inside the barcode, and a time
    // without seconds gains them: "14:00" becomes "14:00:00".
    QTest::newRow("old Mac line ends, quoted field with the separator")
        << QByteArray("\"A;1\";14:00\r\"B;2\";14:01\r")
        << "Felder getrennt durch Semikolon: Barcode | Uhrzeit, Zeichensatz UTF-8" << true
        << QStringList{"A;1", "B;2"} << none << QStringList{"14:00:00", "14:01:00"} << none;
    // The header names place the barcode in the last column. The date is read month first because
    // 25 cannot be a month, and "2:03 PM" becomes 14:03:00.
    QTest::newRow("header in another order, American dates")
        << QByteArray("Scan Time,Code Type,Content\n03/25/2026 2:03 PM,EAN-8,96385074\n")
        << "Felder getrennt durch Komma: Datum und Uhrzeit | Code-Typ | Barcode, erste Zeile mit Spaltennamen, "
           "Zeichensatz UTF-8"
        << true << QStringList{"96385074"} << none << QStringList{"25.03.2026 14:03:00"} << none;
    QTest::newRow("empty barcode field")
        << QByteArray("A-1\t05.03.2026\n\t05.03.2026\nA-2\t05.03.2026\n")
        << "Felder getrennt durch Tabulator: Barcode | Datum, Zeichensatz UTF-8" << true
        << QStringList{"A-1", "A-2"} << none << QStringList() << QList<int>{2};
    // one known name makes a header; the others are simply not used
    QTest::newRow("unknown names beside a known one")
        << QByteArray("pinned,Lfd,CONTENT,Gerät-Typ\n1,A,4711-0815,x\n0,B,AB-1,y\n")
        << "Felder getrennt durch Komma: (nicht verwendet) | (nicht verwendet) | Barcode | (nicht verwendet), erste "
           "Zeile mit Spaltennamen, Zeichensatz UTF-8"
        << true << QStringList{"4711-0815", "AB-1"} << none << QStringList() << none;
    // A date on the first line makes it data even if other fields could pass for names, so both
    // lines are records.
    QTest::newRow("a first line with a date is data, whatever names it holds")
        << QByteArray("4006381333931;EAN;05.03.2026\n96385074;EAN;05.03.2026\n")
        << "Felder getrennt durch Semikolon: Barcode | (nicht verwendet) | Datum, Zeichensatz UTF-8" << true
        << QStringList{"4006381333931", "96385074"} << none << QStringList() << none;
    // "Stück" names the quantity column. Blanks around fields are trimmed, so " 12 " is read as
    // 12.
    QTest::newRow("quantity by its name, blanks after the separator")
        << QByteArray("Artikel-Nr; Stück; Datum\n4711-0815; 5; 05.03.2026\nAB-1; 12 ; 05.03.2026\n")
        << "Felder getrennt durch Semikolon: Barcode | Menge | Datum, erste Zeile mit Spaltennamen, Zeichensatz "
           "UTF-8"
        << true << QStringList{"4711-0815", "AB-1"} << QList<int>{5, 12} << QStringList() << none;
    QTest::newRow("quantity 0, negative, text: the lines are unreadable")
        << QByteArray("sku,qty\nA-1,0\nA-2,-3\nA-3,zwei\nA-4,\nA-5,2.0\n")
        << "Felder getrennt durch Komma: Barcode | Menge, erste Zeile mit Spaltennamen, Zeichensatz UTF-8" << true
        << QStringList{"A-5"} << QList<int>{2} << QStringList() << QList<int>{2, 3, 4, 5};
    // without a header: what the columns hold
    QTest::newRow("a device name on every line is no barcode")
        << QByteArray("4711-0815;HANDY-7;1772715662093\nAB-12345;HANDY-7;1772715669930\n")
        << "Felder getrennt durch Semikolon: Barcode | (nicht verwendet) | Datum und Uhrzeit, Zeichensatz UTF-8"
        << true << QStringList{"4711-0815", "AB-12345"} << none << QStringList() << none;
    // The second column repeats the first, so it is treated as the same column and left unused.
    QTest::newRow("the same text twice is one column")
        << QByteArray("\"4711-0815\",\"4711-0815\",\"CODE_128\"\n\"AB-1\",\"AB-1\",\"CODE_39\"\n")
        << "Felder getrennt durch Komma: Barcode | (nicht verwendet) | Code-Typ, Zeichensatz UTF-8" << true
        << QStringList{"4711-0815", "AB-1"} << none << QStringList() << none;
    // The first column counts 1, 2, 3 and is taken for a running number, so the second column is
    // the barcode even though 4711 occurs twice.
    QTest::newRow("a running number is no barcode")
        << QByteArray("1\t4711\n2\t4712\n3\t4711\n")
        << "Felder getrennt durch Tabulator: (nicht verwendet) | Barcode, Zeichensatz UTF-8" << true
        << QStringList{"4711", "4712", "4711"} << none << QStringList() << none;
    // Small numbers beside the codes could be quantities or anything else. The reader still names
    // the barcode column, but certain is false, so nothing is importable until the user chooses.
    QTest::newRow("small numbers beside: the user decides")
        << QByteArray("4711-0815,1\n4712-0001,3\n")
        << "Felder getrennt durch Komma: Barcode | (nicht verwendet), Zeichensatz UTF-8" << false
        << QStringList{"4711-0815", "4712-0001"} << none << QStringList() << none;
    // The comma splits "12,5-A" into two fields. The guess leaves the barcode uncertain, so the
    // user decides.
    QTest::newRow("commas in barcodes: the user decides")
        << QByteArray("12,5-A\n17,7-B\n")
        << "Felder getrennt durch Komma: (nicht verwendet) | Barcode, Zeichensatz UTF-8" << false
        << QStringList{"5-A", "7-B"} << none << QStringList() << none;
    // With three lines, 12, 13 and 14 count up, so the first column is a running number and the
    // guess is certain; the two lines of the row before do not settle it.
    QTest::newRow("a running number before: not used")
        << QByteArray("12,5-A\n13,7-B\n14,9-C\n")
        << "Felder getrennt durch Komma: (nicht verwendet) | Barcode, Zeichensatz UTF-8" << true
        << QStringList{"5-A", "7-B", "9-C"} << none << QStringList() << none;
    // Both the R01 column and the 4711 column could be the barcode, so neither is chosen, no
    // records are read and the layout marks both as unused.
    QTest::newRow("two columns that can be the barcode: the user decides")
        << QByteArray("05.03.2026;R01;4711\n05.03.2026;R02;4712\n")
        << "Felder getrennt durch Semikolon: Datum | (nicht verwendet) | (nicht verwendet), Zeichensatz UTF-8"
        << false << QStringList() << none << QStringList() << none;
    // UTF-16 without a byte order mark: every other byte of its text is zero
    QTest::newRow("UTF-16 little-endian without byte order mark")
        << QByteArray("4\0" "7\0" "1\0" "1\0" "\r\0\n\0" "\xC4\0" "-\0" "1\0" "\r\0\n\0", 22)
        << "ein Barcode je Zeile, Zeichensatz UTF-16" << true << QStringList{"4711", "Ä-1"} << none
        << QStringList() << none;
    // As in the row before, the length is given explicitly because the literal holds zero bytes
    // that would otherwise end it early. Here the zero byte comes first in each pair, and the last
    // line has no line end.
    QTest::newRow("UTF-16 big-endian without byte order mark")
        << QByteArray("\0" "A\0" "-\0" "1\0" "\n\0" "B\0" "-\0" "2", 14)
        << "ein Barcode je Zeile, Zeichensatz UTF-16" << true << QStringList{"A-1", "B-2"} << none
        << QStringList() << none;
}

void TestBarcodeImport::recognition()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, layout);
    QFETCH(bool, certain);
    QFETCH(QStringList, barcodes);
    QFETCH(QList<int>, quantities);
    QFETCH(QStringList, stamps);
    QFETCH(QList<int>, unreadable);
    // Read works on bytes alone; no file or window is involved.
    const BarcodeFile::Content content = BarcodeFile::Read(bytes);
    QCOMPARE(content.layoutText(), layout);
    QCOMPARE(content.certain, certain);
    // A file is importable only when the barcode column is certain and at least one record was
    // read.
    QCOMPARE(content.importable(), certain && !barcodes.isEmpty());
    QStringList read;
    QStringList readStamps;
    for (const ScanRecord &record : content.records) {
        read << record.barcode;
        readStamps << record.timeStamp;
    }
    QCOMPARE(read, barcodes);
    // An empty expectation stands for one piece per barcode, which makes the quantities list as
    // long as the records list.
    QCOMPARE(content.quantities, quantities.isEmpty() ? QList<int>(barcodes.size(), 1) : quantities);
    if (!stamps.isEmpty())
        QCOMPARE(readStamps, stamps);
    QList<int> bad;
    // BadLine.line counts from 1, counting the header line too.
    for (const BarcodeFile::BadLine &line : content.unreadable)
        bad << line.line;
    QCOMPARE(bad, unreadable);
}

void TestBarcodeImport::stamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    const QDate day(2026, 3, 5);
    const QTime at(14, 3, 27);
    // Each row gives a text and the date and time it must yield; an invalid QDate or QTime means
    // that part is absent.
    QTest::newRow("German") << "05.03.2026 14:03:27" << day << at;
    // A date without a time sets only the date and leaves the time invalid.
    QTest::newRow("German, short year") << "5.3.26" << day << QTime();
    QTest::newRow("ISO with T and zone") << "2026-03-05T14:03:27+01:00" << day << at;
    // Fractions of a second are dropped: ".250" still yields 14:03:27 exactly.
    QTest::newRow("ISO with fraction") << "2026-03-05 14:03:27.250" << day << at;
    QTest::newRow("month first") << "03/05/2026" << day << QTime();
    // 25 cannot be a month, so the day is taken first, unlike the row before, which reads month
    // first.
    QTest::newRow("day first when the month cannot be") << "25/03/2026" << QDate(2026, 3, 25) << QTime();
    // A time without a date; "12:15 AM" is 00:15 on the twelve-hour clock.
    QTest::newRow("twelve hours") << "12:15 AM" << QDate() << QTime(0, 15);
    QTest::newRow("milliseconds and colon") << "2026-03-05 14:03:27:250" << day << at;
    QTest::newRow("German, comma between") << "05.03.2026, 14:03:27" << day << at;
    QTest::newRow("month name, twelve hours") << "Mar 5, 2026 2:03:27 PM" << day << at;
    // The blank before PM is a narrow no-break space, which has to be accepted like a plain blank.
    QTest::newRow("month name, newer phones")
        << QStringLiteral("Mar 5, 2026, 2:03:27\u202FPM") << day << at;
    QTest::newRow("ISO, fraction and zone") << "2026-03-05T14:03:27.250123Z" << day << at;
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(1772719407250);
    // The expected value comes from the same number through QDateTime, minus its 250 milliseconds,
    // because fractions are dropped.
    QTest::newRow("milliseconds since 1970") << "1772719407250" << epoch.date() << epoch.time().addMSecs(-250);
    // The same instant given in whole seconds must give the same date and time as the millisecond
    // form.
    QTest::newRow("seconds since 1970") << "1772719407" << epoch.date() << epoch.time().addMSecs(-250);
    // Thirteen digits that form an EAN are refused as a stamp, even though the millisecond row
    // above also has thirteen digits.
    QTest::newRow("no time: an EAN-13") << "4006381333931" << QDate() << QTime();
    QTest::newRow("no time: ten digits of 1990") << "0631152000" << QDate() << QTime();
    // Eight digits in a row are not taken as a date, even though they could spell one.
    QTest::newRow("no date: digits") << "20260305" << QDate() << QTime();
    QTest::newRow("no date: day 32") << "32.01.2026" << QDate() << QTime();
    QTest::newRow("no time: 25 o'clock") << "25:00" << QDate() << QTime();
    QTest::newRow("no date: article number") << "4711-0815" << QDate() << QTime();
}

void TestBarcodeImport::stamps()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    QDate readDate;
    QTime readTime;
    // ReadStamp returns true when at least one of date or time was read, and fills both
    // out-parameters either way.
    QCOMPARE(BarcodeFile::ReadStamp(text, &readDate, &readTime), date.isValid() || time.isValid());
    QCOMPARE(readDate, date);
    QCOMPARE(readTime, time);
}

// --- barcode files through the preview ----------------------------------

void TestBarcodeImport::fileLayouts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("stored");       // article numbers in file order
    QTest::addColumn<QStringList>("firstRow");     // preview: line, article number, type, time
    QTest::addColumn<QList<int>>("unreadable");    // line numbers
    QTest::addColumn<int>("foreign");
    QTest::addColumn<int>("changed");

    QTest::newRow("one a line, UTF-8, LF")
        << "einfach-lf.txt" << "ein Barcode je Zeile, Zeichensatz UTF-8"
        << QStringList{"4711-0815", "AB-12345", "X-1"} << QStringList{"1", "4711-0815", "", ""} << QList<int>() << 0
        << 0;
    QTest::newRow("one a line, Windows-1252, CR LF")
        << "einfach-1252-crlf.txt" << "ein Barcode je Zeile, Zeichensatz Windows-1252"
        << QStringList{"Größe-12", "ÄÖü-7", "€-5"} << QStringList{"1", "Größe-12", "", ""} << QList<int>() << 0 << 0;
    QTest::newRow("semicolon, header, date and time apart")
        << "semikolon-kopfzeile.csv"
        << "Felder getrennt durch Semikolon: Barcode | Datum | Uhrzeit | Code-Typ, erste Zeile mit Spaltennamen, "
           "Zeichensatz UTF-8"
        << QStringList{"4711-0815", "AB-12345", "4006381333931"}
        << QStringList{"2", "4711-0815", "Code 39", "05.03.2026 14:01:02"} << QList<int>() << 1 << 0;
    QTest::newRow("comma, quoted, phone app")
        << "komma-app.csv"
        << "Felder getrennt durch Komma: Datum und Uhrzeit | Code-Typ | Barcode, Zeichensatz UTF-8"
        << QStringList{"4711-0815", "A,B-1", "https://example.org/x", "Zoll \"3/4\""}
        << QStringList{"1", "4711-0815", "CODE_128", "05.03.2026 14:01:02"} << QList<int>() << 1 << 0;
    QTest::newRow("tab, no header, date and time together")
        << "tab-ohne-kopfzeile.txt"
        << "Felder getrennt durch Tabulator: Barcode | Datum und Uhrzeit | Code-Typ, Zeichensatz UTF-8"
        << QStringList{"4711-0815", "AB-12345", "036000291452"}
        << QStringList{"1", "4711-0815", "Code 39", "05.03.2026 14:01:02"} << QList<int>() << 1 << 0;
    QTest::newRow("UTF-16, tab, header, ISO time")
        << "utf16-iso.txt"
        << "Felder getrennt durch Tabulator: Datum und Uhrzeit | Barcode, erste Zeile mit Spaltennamen, "
           "Zeichensatz UTF-16"
        << QStringList{"4711-0815", "ÄB-1"} << QStringList{"2", "4711-0815", "", "05.03.2026 14:01:02"}
        << QList<int>() << 0 << 0;
    QTest::newRow("broken lines")
        << "kaputt.csv" << "Felder getrennt durch Semikolon: Barcode | Datum | Uhrzeit, Zeichensatz UTF-8"
        << QStringList{"4711-0815", "AB-12345", "X-3", "X-5"}
        << QStringList{"1", "4711-0815", "", "05.03.2026 14:01:02"} << QList<int>{3, 5, 7, 8} << 0 << 0;
    QTest::newRow("too long, characters the export lacks")
        << "lang-und-fremde-zeichen.txt" << "ein Barcode je Zeile, Zeichensatz UTF-8"
        << QStringList{"?ÓD?-1", "L" + QStringLiteral("0123456789").repeated(5).left(49), "OK-1"}
        << QStringList{"1", "?ÓD?-1", "", ""} << QList<int>() << 0 << 2;
}

void TestBarcodeImport::fileLayouts()
{
    QFETCH(QString, file);
    QFETCH(QString, layout);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, firstRow);
    QFETCH(QList<int>, unreadable);
    QFETCH(int, foreign);
    QFETCH(int, changed);
    Window w;
    // Starting the counter at 41 shows that the new batch takes the next number (42), not 1.
    w.install.db()->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '41' WHERE ID = '1'"));
    const QString path = w.copyFixture(file);

    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // The preview is shown before anything is stored; the next checks prove the database is
    // untouched so far.
    QVERIFY(preview->isVisible());
    // nothing stored before the user goes on
    QCOMPARE(w.counter(), QStringLiteral("41"));
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(ui(*preview).labLayout->text(), QStringLiteral("Erkannter Aufbau: ") + layout);
    // The summary starts with the number of barcodes that will be stored, not the number of lines
    // in the file.
    QVERIFY2(ui(*preview).labSummary->text().startsWith(QStringLiteral("%1 Barcodes aus").arg(stored.size())),
             qPrintable(ui(*preview).labSummary->text()));
    // Column 1 already shows the article numbers after shortening and replacing characters, so it
    // equals what is stored.
    QCOMPARE(column(ui(*preview).lvwPreview, 1), stored); // as they will be stored
    const QTreeWidgetItem *first = ui(*preview).lvwPreview->topLevelItem(0);
    QCOMPARE((QStringList{first->text(0), first->text(1), first->text(3), first->text(4)}), firstRow);
    QVERIFY(ui(*preview).lvwPreview->isColumnHidden(2)); // no quantities in these files
    const QString notes = ui(*preview).txtNotes->toPlainText();
    // MultilineOption lets ^ match at each line start, so every unreadable line must have its own
    // "Zeile N: " note.
    for (int line : unreadable)
        QVERIFY2(notes.contains(QRegularExpression(QStringLiteral("^Zeile %1: ").arg(line),
                                                   QRegularExpression::MultilineOption)),
                 qPrintable(notes));
    // The general "nicht gelesen werden" remark appears exactly when some line was unreadable.
    QCOMPARE(notes.contains(QStringLiteral("nicht gelesen werden")), !unreadable.isEmpty());
    // The screenshot is named after the fixture so each layout keeps its own image.
    keepScreenshot(preview, QStringLiteral("barcode-file-preview-") + QFileInfo(file).completeBaseName());

    QPointer<QWidget> gone(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // Importing closes the preview and deletes it; the guard waits for the deletion.
    QVERIFY(waitDeleted(gone));

    QCOMPARE(w.counter(), QStringLiteral("42"));
    QCOMPARE(w.positions(42), stored);
    w.checkBatchRows(42);
    w.checkListed(42, int(stored.size()));
    QVERIFY(w.protocol().contains(QStringLiteral("Lese %1 Barcodes um 14:03:27").arg(stored.size())));
    // The imported files table links the file name to the batch that holds its content.
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT ScanID FROM db10_ImportDateien WHERE Datei = ?"), {file}),
             QStringLiteral("42"));

    // one box with the count, the foreign-barcode warning and the changed numbers
    const auto &shown = w.install.dialogs.shown;
    // The first dialog sums up the import; a foreign or changed barcode turns its icon into a
    // warning.
    QCOMPARE(shown.first().title, QStringLiteral("Erfolgreich"));
    QVERIFY(shown.first().text.startsWith(QStringLiteral("%1 Barcodes gespeichert.").arg(stored.size())));
    QCOMPARE(shown.first().icon, foreign > 0 || changed > 0 ? Dialogs::Icon::Warning : Dialogs::Icon::Information);
    // No answer is queued, so the rename question that follows is answered "Nein", and exactly two
    // dialogs appear.
    QCOMPARE(shown.size(), 2); // and the offer to rename the file
    QCOMPARE(shown.first().text.contains(QStringLiteral("kein Quarnholt-Barcode")), foreign > 0);
    if (foreign)
        QVERIFY(shown.first().text.contains(
            foreign == 1 ? QStringLiteral("Es wurde 1 Barcode gescannt, der kein Quarnholt-Barcode ist.")
                         : QStringLiteral("Es wurden %1 Barcodes gescannt").arg(foreign)));
    QCOMPARE(shown.first().text.contains(QStringLiteral("Geänderte Artikelnummern")), changed > 0);
    if (changed) {
        const QString text = shown.first().text;
        // Each changed line starts after CR LF with "Zeile ", so counting that prefix counts the
        // changed lines.
        QCOMPARE(text.count(QStringLiteral("\r\nZeile ")), changed);
        QVERIFY2(text.contains(QStringLiteral("Zeile 1: \"ŁÓDŹ-1\" → \"?ÓD?-1\" (Zeichen ersetzt)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Zeile 2: ")) && text.contains(QStringLiteral("(gekürzt)")),
                 qPrintable(text));
    }
    // the last question offers the rename; "Nein" leaves the file
    QVERIFY(shown.last().question);
    QCOMPARE(shown.last().text, QStringLiteral("Die Datei umbenennen in \"%1.importiert\", damit sie nicht noch "
                                               "einmal eingelesen wird?")
                                    .arg(file));
    // Answering "Nein" leaves the file under its old name.
    QVERIFY(QFile::exists(path));
}

void TestBarcodeImport::emptyFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is a file without a single barcode, including one that holds only a UTF-8 byte
    // order mark.
    QTest::newRow("no byte") << QByteArray();
    QTest::newRow("blank lines only") << QByteArray("\r\n   \r\n\t\n\n");
    QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF");
}

void TestBarcodeImport::emptyFiles()
{
    QFETCH(QByteArray, bytes);
    Window w;
    const QString path = w.install.path(QStringLiteral("leer.txt"));
    writeFile(path, bytes);
    // An empty file opens no preview; the user gets one message with the native path instead.
    QVERIFY(!w.offer(path));
    QCOMPARE(w.install.dialogs.texts(),
             QStringList{QStringLiteral("Die Datei \"%1\" enthält keine Barcodes. Es wurde nichts gespeichert.")
                             .arg(QDir::toNativeSeparators(path))});
    // No batch number is spent and the file is not recorded, so a later file still becomes batch
    // 1.
    QCOMPARE(w.counter(), QStringLiteral("0")); // no batch number used up
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db10_ImportDateien")), QStringLiteral("0"));
}

// A file of which no line can be read opens the preview with its lines
// listed, and nothing can be imported.
void TestBarcodeImport::nothingReadable()
{
    Window w;
    const QString path = w.install.path(QStringLiteral("genullt.txt"));
    // Sixteen null bytes, CR LF, then eight more: two lines, each with null characters, so neither
    // is readable.
    writeFile(path, QByteArray(16, '\0') + "\r\n" + QByteArray(8, '\0'));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // With no readable line the import button is disabled and the preview list stays empty, but
    // the notes explain every line.
    QVERIFY(!ui(*preview).cmdImport->isEnabled());
    QCOMPARE(ui(*preview).lvwPreview->topLevelItemCount(), 0);
    QVERIFY(ui(*preview).txtNotes->toPlainText().contains(QStringLiteral("Zeile 2: enthält Nullzeichen")));
    // Calling Import directly, past the disabled button, must store nothing and show no dialog, so
    // Import checks its state itself.
    preview->Import(); // dropped
    QTest::mouseClick(ui(*preview).cmdCancel, Qt::LeftButton);
    QCOMPARE(w.counter(), QStringLiteral("0"));
    QVERIFY(w.install.dialogs.shown.isEmpty());
}

void TestBarcodeImport::cancelStoresNothing()
{
    Window w;
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    QPointer<QWidget> gone(preview);
    // Cancel closes the preview without touching the database or showing a dialog.
    QTest::mouseClick(ui(*preview).cmdCancel, Qt::LeftButton);
    QVERIFY(waitDeleted(gone));
    QCOMPARE(w.counter(), QStringLiteral("0"));
    QVERIFY(w.positions().isEmpty());
    QVERIFY(w.install.dialogs.shown.isEmpty());
    // not remembered: the same file can be imported afterwards
    preview = w.offer(path);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The counter was still 0, so this first stored batch is number 1.
    QCOMPARE(w.positions(1), (QStringList{"4711-0815", "AB-12345", "X-1"}));
}

// The same content offered again, under its own name, renamed or copied, is
// refused with the batch that holds it; nothing is stored a second time.
void TestBarcodeImport::fileOfferedTwice()
{
    Window w;
    const QString path = w.copyFixture(QStringLiteral("semikolon-kopfzeile.csv"));
    // A copy under another name holds the same bytes, which shows the refusal goes by content and
    // not by file name.
    const QString copy = w.install.path(QStringLiteral("kopie.txt"));
    QVERIFY(QFile::copy(path, copy));

    // This answer is used by the rename question after the import, so the file keeps its name.
    w.install.dialogs.answers << false; // keep the name
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    QCOMPARE(w.positions().size(), 3);

    w.install.dialogs.clear();
    for (const QString &again : {path, copy}) {
        // With no answer queued, the "import again?" question counts as "Nein", so no preview
        // opens.
        QVERIFY(!w.offer(again)); // "Nein" to "noch einmal importieren?"
        QCOMPARE(w.install.dialogs.shown.size(), 1);
        QVERIFY(w.install.dialogs.shown[0].question);
        QCOMPARE(w.install.dialogs.shown[0].title, QStringLiteral("Datei bereits importiert"));
        // The refusal names the batch holding the content, the time of that import and the name
        // the file had then, whatever name it is offered under now.
        QVERIFY2(w.install.dialogs.shown[0].text.startsWith(
                     QStringLiteral("Die Datei \"%1\" wurde bereits eingelesen: ihre Barcodes stehen schon in Import-Nr. 1 "
                                    "(eingelesen am 05.03.2026 14:03:27 aus \"semikolon-kopfzeile.csv\").")
                         .arg(QDir::toNativeSeparators(again))),
                 qPrintable(w.install.dialogs.shown[0].text));
        w.install.dialogs.clear();
    }
    QCOMPARE(w.counter(), QStringLiteral("1"));
    QCOMPARE(w.positions().size(), 3);
    // Each refusal leaves one event log row of this operation, two in all for the two offers.
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db15_LogfileNubrel WHERE Vorgang = "
                                                   "'ImportScan_ReadFile' AND Bemerkung LIKE 'Datei bereits als "
                                                   "Import-Nr. 1 eingelesen%'")),
             QStringLiteral("2"));

    // a second file is renamed after its import, and the renamed one is refused
    const QString second = w.copyFixture(QStringLiteral("tab-ohne-kopfzeile.txt"));
    // "Ja" to the rename, so this file is moved to its ".importiert" name after storing.
    w.install.dialogs.answers = {true};
    preview = w.offer(second);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    QVERIFY(!QFile::exists(second));
    QVERIFY(QFile::exists(second + QStringLiteral(".importiert")));
    // The protocol names the new name with native separators.
    QVERIFY(w.protocol().contains(
        QStringLiteral("Datei umbenannt in %1").arg(QDir::toNativeSeparators(second + QStringLiteral(".importiert")))));
    w.install.dialogs.clear();
    // The renamed file has the same content, so it is refused too and the message names batch 2.
    QVERIFY(!w.offer(second + QStringLiteral(".importiert")));
    QVERIFY(w.install.dialogs.shown[0].text.contains(QStringLiteral("Import-Nr. 2 ")));
    QCOMPARE(w.counter(), QStringLiteral("2"));
}

// 10,000 lines: the preview counts them all and shows the first twenty; one
// batch holds them all, and the list shows it.
void TestBarcodeImport::largeFile()
{
    Window w;
    // A header line, so the file has 10001 lines for 10000 barcodes.
    QByteArray bytes("Artikel;Datum;Uhrzeit;Codetyp\r\n");
    QStringList expected;
    for (int i = 0; i < 10000; ++i) {
        // The article number joins 4000 plus i modulo 997 with i padded to five digits, for
        // example i = 1000 gives "4003-01000". Both parts vary, so no two lines are equal.
        const QString anr = QStringLiteral("%1-%2").arg(4000 + i % 997).arg(i, 5, 10, QLatin1Char('0'));
        expected << anr;
        // Each line has its own time, one second after the last, starting at 08:00:00; toLatin1 is
        // enough because every character is ASCII.
        bytes += QStringLiteral("%1;05.03.2026;%2;Code 128\r\n")
                     .arg(anr, QTime(8, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss")))
                     .toLatin1();
    }
    const QString path = w.install.path(QStringLiteral("SCAN0001.TXT"));
    writeFile(path, bytes);
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // The summary counts all barcodes and lines even though only the first twenty rows are listed.
    QCOMPARE(ui(*preview).labSummary->text(),
             QStringLiteral("10000 Barcodes aus 10001 Zeilen werden als eine neue Import-Nr. gespeichert: je Barcode "
                            "seine Artikel-Nr. Die ersten 20:"));
    QCOMPARE(column(ui(*preview).lvwPreview, 1), expected.mid(0, 20));
    QCOMPARE(ui(*preview).lvwPreview->topLevelItem(19)->text(0), QStringLiteral("21"));
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The single batch holds all 10000 positions in file order.
    QCOMPARE(w.positions(1), expected);
    w.checkListed(1, 10000);
    QCOMPARE(w.install.dialogs.shown.first().text, QStringLiteral("10000 Barcodes gespeichert."));
    // Offering the same file again is refused, and the counter stays at 1.
    QVERIFY(!w.offer(path));
    QCOMPARE(w.counter(), QStringLiteral("1"));
}

// The database refuses a row in the middle of the import: nothing of it is
// kept (no positions, no number, the file not remembered), the user is
// told, and the preview stays for another try.
void TestBarcodeImport::importFailsMidway()
{
    Window w;
    {
        auto db = w.install.db();
        // The trigger aborts the insert of X-1, the third barcode, after two rows went in. Its
        // message is the text the dialog must show. The syntax is SQLite's, which is this default
        // window's engine.
        db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON db03_ArtikelScan WHEN NEW.ANR = 'X-1' "
                                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    }
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The counter and the two rows written before X-1 are gone too, and the file is not recorded.
    QCOMPARE(w.counter(), QStringLiteral("0"));
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db10_ImportDateien")), QStringLiteral("0"));
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(w.install.dialogs.shown[0].text.startsWith(QStringLiteral("Die Barcodes konnten nicht gespeichert werden")),
             qPrintable(w.install.dialogs.shown[0].text));
    QVERIFY(w.install.dialogs.shown[0].text.contains(QStringLiteral("database or disk is full")));
    // Besides the dialog, the protocol gets its own line about the failure.
    QVERIFY(w.protocol().contains(QStringLiteral("Barcodes konnten nicht gespeichert werden!")));

    // The preview stays open with its button enabled, so the user can try again without offering
    // the file a second time.
    QVERIFY(preview->isVisible());
    QVERIFY(ui(*preview).cmdImport->isEnabled());
    // Once the trigger is dropped, the retry stores all three barcodes as batch 1, since the
    // failed attempt spent no number.
    w.install.db()->exec(QStringLiteral("DROP TRIGGER refuse"));
    w.install.dialogs.clear();
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    QCOMPARE(w.positions(1), (QStringList{"4711-0815", "AB-12345", "X-1"}));
    QCOMPARE(w.install.dialogs.shown.first().text, QStringLiteral("3 Barcodes gespeichert."));
}

// The database cannot tell whether the file was imported before: no
// preview opens, nothing is stored, the file keeps its name, and the user is
// told why.
void TestBarcodeImport::earlierImportsUnreadable()
{
    // The table of imported files is dropped after start-up, so the program cannot recreate it and
    // the check for an earlier import fails.
    ENGINE_WINDOW(w)
    w.install.db()->exec(QStringLiteral("DROP TABLE db10_ImportDateien"));
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    // When the check fails, no preview opens: importing without knowing would risk storing the
    // same content twice.
    QVERIFY(!w.offer(path));
    QVERIFY(QFile::exists(path));
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(w.counter(), QStringLiteral("0"));
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown shown = w.install.dialogs.shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    // The title and the first sentences are fixed, and the database's own error text follows after
    // the blank line.
    QVERIFY2(shown.text.startsWith(QStringLiteral("Es ließ sich nicht prüfen, ob die Datei schon eingelesen wurde. "
                                                  "Es wurde nichts gespeichert.\r\n\r\n")),
             qPrintable(shown.text));
}

// The drive is pulled after the preview came up: the batch is stored all
// the same and the user learns that the file keeps its name.
void TestBarcodeImport::renameFails()
{
    Window w;
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // "Ja" to the rename question, so a rename will be tried.
    w.install.dialogs.answers << true;
    // The file disappears after the preview read it, so the import stores from the preview's
    // content and only the rename fails.
    QVERIFY(QFile::remove(path)); // gone before the answer comes
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The three positions are stored even though the file is gone.
    QCOMPARE(w.positions(1).size(), 3);
    const auto &last = w.install.dialogs.shown.last();
    QCOMPARE(last.icon, Dialogs::Icon::Warning);
    QVERIFY2(last.text.startsWith(QStringLiteral("Die Datei \"%1\" konnte nicht umbenannt werden; ihre Barcodes sind "
                                                 "gespeichert.")
                                      .arg(QDir::toNativeSeparators(path))),
             qPrintable(last.text));
    // the file is gone, its folder is not
    QVERIFY2(last.text.endsWith(QStringLiteral("Datei fehlt: die Datei \"%1\" gibt es nicht.")
                                    .arg(QDir::toNativeSeparators(path))),
             qPrintable(last.text));
    // No ".importiert" file is left behind.
    QVERIFY(!QFile::exists(path + QStringLiteral(".importiert")));
}

// A scanner tool still writes the file: lines come after the preview, or
// while the rename is asked. The batch holds what the preview showed, and
// the file keeps its name with the new lines, and the user is told.
void TestBarcodeImport::fileChangesAfterPreview_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("whileAsked"); // the lines come while the rename question is open
    // Two rows per engine, four in all: lines appended before the import, or while the rename
    // question is open.
    eachEngine([](const char *engine, bool server) {
        QTest::addRow("before the import, %s", engine) << server << false;
        QTest::addRow("while the rename is asked, %s", engine) << server << true;
    });
}

void TestBarcodeImport::fileChangesAfterPreview()
{
    QFETCH(bool, whileAsked);
    ENGINE_WINDOW(w)
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    // Appends two lines (12 bytes) to the copied file, changing it after the preview read it.
    const auto append = [&path] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("NEU-1\nNEU-2\n"), 12);
    };
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    w.install.dialogs.answers << true; // "Ja" to a rename, if it were asked
    if (whileAsked) {
        // whileShown runs while a dialog is on screen; it appends only while the rename question
        // is shown, not during the summary.
        w.install.dialogs.whileShown = [&] {
            if (w.install.dialogs.shown.last().question)
                append();
        };
    } else {
        append();
    }
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The hook is cleared so no later dialog appends again.
    w.install.dialogs.whileShown = nullptr;

    // The batch holds only the three lines the preview showed, never the appended ones.
    QCOMPARE(w.positions(), (QStringList{"4711-0815", "AB-12345", "X-1"}));
    const auto &shown = w.install.dialogs.shown;
    QCOMPARE(shown.first().text, QStringLiteral("3 Barcodes gespeichert."));
    // Appended while asked: summary, question, then the warning. Appended before: the change is
    // found before asking, so the question is never shown.
    QCOMPARE(shown.count(), whileAsked ? 3 : 2); // no question when the file changed before it
    QCOMPARE(shown.last().icon, Dialogs::Icon::Warning);
    QCOMPARE(shown.last().title, QStringLiteral("Datei geändert"));
    QVERIFY2(shown.last().text.startsWith(QStringLiteral("Die Datei \"%1\" hat sich seit der Vorschau geändert")
                                              .arg(QDir::toNativeSeparators(path))),
             qPrintable(shown.last().text));
    QVERIFY(shown.last().text.contains(QStringLiteral("die Datei behält ihren Namen")));
    // Even with "Ja" queued, a changed file is not renamed, so the new lines can still be imported
    // later under the old name.
    QVERIFY(!QFile::exists(path + QStringLiteral(".importiert")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file still ends with the original last line followed by the appended ones, so it was
    // neither renamed nor rewritten.
    QVERIFY(file.readAll().endsWith("X-1\nNEU-1\nNEU-2\n"));
    // Exactly one event log row records that the file changed and kept its name.
    QCOMPARE(w.events(QStringLiteral("Datei nach der Vorschau geändert, Name bleibt:%")), QStringLiteral("1"));
}

// Files as real scanner apps write them (see tests/scanner/files/README):
// each through the preview the window shows, on both engines, stores
// exactly its barcodes, each as often as its quantity says.
void TestBarcodeImport::appFiles_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("barcodeColumn"); // chosen by hand (from 1); 0: found by the reader
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("foreign");
    // The URL holds a semicolon and quotes, so it tests quoting and separators inside a barcode
    // field.
    const QString url = QStringLiteral("https://example.org/bestellen?a=1;b=\"2\"");
    const QStringList binaryEye{"4711-0815", url, "4006381333931", "AB-12345"};
    const QStringList binaryEyeOld{url, "4006381333931", "AB-12345", "4711-0815"};
    QStringList counted;
    // Each pair expands into that many copies: 5 + 12 + 1 + 3 gives 21 positions in file order.
    for (const auto &[anr, quantity] : {std::pair{"4711-0815", 5}, {"AB-12345", 12}, {"X-1", 1}, {"4711-0815", 3}})
        counted += QStringList(quantity, QString::fromLatin1(anr));
    // 24 copies of the EAN, then two and one more: 27 positions, of which the 24 EANs are counted
    // as foreign.
    QStringList summed = QStringList(24, QStringLiteral("4006381333931")) + QStringList{"AB-12345", "AB-12345", "X-1"};
    eachEngine([&](const char *engine, bool server) {
        const auto row = [&](const char *file) -> QTestData & {
            // Each row is named after the file and the engine, and its first two values are the
            // engine flag and the file name.
            return QTest::addRow("%s, %s", file, engine) << server << QString::fromLatin1(file);
        };
        // 0 means the reader finds the barcode column by itself; these rows expect two foreign
        // barcodes.
        row("binaryeye-komma.csv") << 0 << binaryEye << 2;
        row("binaryeye-semikolon.csv") << 0 << binaryEye << 2;
        row("binaryeye-alt-komma.csv") << 0 << binaryEyeOld << 2;
        row("binaryeye-alt-semikolon.csv") << 0 << binaryEyeOld << 2;
        row("zxing-verlauf.csv") << 0
                                 << QStringList{"https://example.org/bestellen?a=1,b=2", "4006381333931", "AB-12345",
                                                "4711-0815"}
                                 << 2;
        row("zaehl-app.csv") << 0 << counted << 0;
        row("inventur-summe.csv") << 0 << summed << 24;
        // Only this file needs its barcode column chosen by hand: column 3, counted from 1.
        row("handscanner-lagerplatz.txt") << 3
                                          << QStringList{"4711-0815", "AB-12345", "4711-0815", "X-1", "4006381333931"}
                                          << 1;
    });
}

void TestBarcodeImport::appFiles()
{
    QFETCH(QString, file);
    QFETCH(int, barcodeColumn);
    QFETCH(QStringList, stored);
    QFETCH(int, foreign);
    ENGINE_WINDOW(w)
    const QString path = w.copyFixture(file);
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // Only a file whose barcode column was chosen by hand goes through the role combo boxes.
    if (barcodeColumn) {
        // nothing can be imported before the user says which column is the barcode
        QVERIFY(!ui(*preview).cmdImport->isEnabled());
        QVERIFY2(ui(*preview).labSummary->text().startsWith(QStringLiteral("Welche Spalte ist der Barcode?")),
                 qPrintable(ui(*preview).labSummary->text()));
        keepScreenshot(preview, QStringLiteral("barcode-file-roles-asked"));
        // cboRoles holds one combo per file column, from 0, so the column counted from 1 is
        // shifted by one.
        QComboBox *role = ui(*preview).cboRoles.at(barcodeColumn - 1);
        role->setCurrentIndex(role->findText(QStringLiteral("Barcode")));
        // setCurrentIndex alone does not emit activated, which only comes from user interaction,
        // so the test emits it to make the preview react as if the user had chosen.
        Q_EMIT role->activated(role->currentIndex());
        keepScreenshot(preview, QStringLiteral("barcode-file-roles-chosen"));
    }
    // The summary is printed on failure because it says why the import is blocked.
    QVERIFY2(ui(*preview).cmdImport->isEnabled(), qPrintable(ui(*preview).labSummary->text()));
    // The preview shows its quantity column exactly when the layout has a quantity column.
    const bool quantities = preview->content().layout.columns.contains(BarcodeFile::Column::Quantity);
    QCOMPARE(!ui(*preview).lvwPreview->isColumnHidden(2), quantities);
    if (quantities) {
        // With quantities, the summary counts positions after expansion, for example 21 for the
        // counting file.
        QVERIFY2(ui(*preview).labSummary->text().contains(QStringLiteral("mit zusammen %1 Positionen").arg(stored.size())),
                 qPrintable(ui(*preview).labSummary->text()));
        keepScreenshot(preview, QStringLiteral("barcode-file-preview-") + QFileInfo(file).completeBaseName());
    }
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    QCOMPARE(w.positions(1), stored);
    QVERIFY(w.install.dialogs.shown.first().text.startsWith(QStringLiteral("%1 Barcodes gespeichert.").arg(stored.size())));
    // The warning text is the one ImportStep::ForeignWarning builds for that count, and it appears
    // only when the count is above zero.
    QCOMPARE(w.install.dialogs.shown.first().text.contains(ImportStep::ForeignWarning(foreign)), foreign > 0);
}

// The roles the user chooses change what is stored, at once in the preview.
void TestBarcodeImport::rolesChosenByHand()
{
    Window w;
    const QString path = w.copyFixture(QStringLiteral("zaehl-app.csv"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // One role combo per column of the counting file: four.
    QCOMPARE(ui(*preview).cboRoles.size(), 4);
    // The columns table shows each column's header name and, beside it, a value from the file.
    QCOMPARE(ui(*preview).lvwColumns->item(2, 0)->text(), QStringLiteral("Lager"));
    QCOMPARE(ui(*preview).lvwColumns->item(2, 1)->text(), QStringLiteral("Hauptlager"));
    // Column 1 was recognised as the quantity, so the preview shows 5, 12, 1 and 3.
    QCOMPARE(ui(*preview).cboRoles.at(1)->currentText(), QStringLiteral("Menge"));
    QCOMPARE(column(ui(*preview).lvwPreview, 2), (QStringList{"5", "12", "1", "3"}));
    keepScreenshot(preview, QStringLiteral("barcode-file-quantities"));

    // the quantity not used: one position a line
    preview->ChooseRole(1, BarcodeFile::Column::Unused);
    // Without a quantity column, the preview hides its quantity column, and each line becomes one
    // position.
    QVERIFY(ui(*preview).lvwPreview->isColumnHidden(2));
    QVERIFY2(ui(*preview).labSummary->text().startsWith(QStringLiteral("4 Barcodes aus 5 Zeilen")),
             qPrintable(ui(*preview).labSummary->text()));
    // the store as the barcode: the article column is no longer used
    preview->ChooseRole(2, BarcodeFile::Column::Barcode);
    // Only one column can be the barcode: choosing column 2 sets the former barcode column to
    // "nicht verwendet".
    QCOMPARE(ui(*preview).cboRoles.at(0)->currentText(), QStringLiteral("nicht verwendet"));
    // The store names are now what would be stored.
    QCOMPARE(column(ui(*preview).lvwPreview, 1), (QStringList{"Hauptlager", "Außenlager", "Hauptlager", "Außenlager"}));
    // no barcode at all: nothing to import, and why
    preview->ChooseRole(2, BarcodeFile::Column::Unused);
    // With no barcode column the button is disabled, and the summary says why.
    QVERIFY(!ui(*preview).cmdImport->isEnabled());
    QVERIFY(ui(*preview).labSummary->text().contains(QStringLiteral("Keine Spalte ist als Barcode gewählt.")));
    // Calling Import directly is ignored here too; the counter shows nothing was stored.
    preview->Import(); // dropped
    QCOMPARE(w.counter(), QStringLiteral("0"));
    // back to the article number, the quantity as read
    preview->ChooseRole(0, BarcodeFile::Column::Barcode);
    preview->ChooseRole(1, BarcodeFile::Column::Quantity);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // 5 + 12 + 1 + 3 = 21 positions once the quantities apply again.
    QCOMPARE(w.positions(1).size(), 21);

    // another separator: the whole line as the barcode
    const QString second = w.install.path(QStringLiteral("komma.txt"));
    // As in the recognition rows, this comma file is uncertain, so the import starts disabled.
    writeFile(second, "12,5-A\n17,7-B\n");
    preview = w.offer(second);
    QVERIFY(preview);
    QVERIFY(!ui(*preview).cmdImport->isEnabled());
    // Index 3 of the separator combo turns the file into one barcode per line, as the layout text
    // checked next shows.
    ui(*preview).cboSeparator->setCurrentIndex(3);
    // Emitted by hand because setCurrentIndex does not emit activated.
    Q_EMIT ui(*preview).cboSeparator->activated(3);
    QCOMPARE(ui(*preview).labLayout->text(), QStringLiteral("Erkannter Aufbau: ein Barcode je Zeile, Zeichensatz UTF-8"));
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The whole line, comma included, is each barcode, stored as batch 2.
    QCOMPARE(w.positions(2), (QStringList{"12,5-A", "17,7-B"}));
}

// A quantity over 999 stops the whole file until the column is not used;
// a file whose every line is unreadable stores nothing.
void TestBarcodeImport::quantityOverLimit()
{
    Window w;
    const QString path = w.install.path(QStringLiteral("mengen.csv"));
    writeFile(path, "Artikel;Menge\r\n4711-0815;2\r\n4006381333931;1200\r\nAB-1;0\r\n");
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    // One quantity over the limit blocks the whole file, not just its line.
    QVERIFY(!ui(*preview).cmdImport->isEnabled());
    QVERIFY2(ui(*preview).labSummary->text().startsWith(QStringLiteral("Zeile 3: Menge 1200 ist größer als 999. Es wird "
                                                                   "nichts gespeichert")),
             qPrintable(ui(*preview).labSummary->text()));
    // Quantity 0 makes just that line unreadable, with its own note.
    QVERIFY(ui(*preview).txtNotes->toPlainText().contains(QStringLiteral("Zeile 4: Menge \"0\" ist keine Zahl von 1 bis 999")));
    // Ignored while blocked, as the unchanged counter shows.
    preview->Import();
    QCOMPARE(w.counter(), QStringLiteral("0"));
    // With the quantity column unused, every line counts once, so AB-1 with its quantity 0 is
    // stored too.
    preview->ChooseRole(1, BarcodeFile::Column::Unused);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    QCOMPARE(w.positions(1), (QStringList{"4711-0815", "4006381333931", "AB-1"}));

    const QString bad = w.install.path(QStringLiteral("nur-schlecht.csv"));
    // Both data lines have an invalid quantity, so no line is readable.
    writeFile(bad, "sku;qty\r\nA;x\r\nB;-1\r\n");
    preview = w.offer(bad);
    QVERIFY(preview);
    QVERIFY(!ui(*preview).cmdImport->isEnabled());
    // "3 Zeilen" counts the header too.
    QVERIFY2(ui(*preview).labSummary->text().startsWith(QStringLiteral("Keine der 3 Zeilen kann als Barcode gelesen")),
             qPrintable(ui(*preview).labSummary->text()));
    // The counter still holds the first batch only.
    QCOMPARE(w.counter(), QStringLiteral("1"));
}

// Content stored before is named with its batch; "Nein" (the default)
// stores nothing, "Ja" stores it once more, and the event log says so.
void TestBarcodeImport::againOnPurpose()
{
    ENGINE_WINDOW(w)
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    w.install.dialogs.clear();

    // No answer queued, so the question counts as "Nein" and nothing is stored again.
    QVERIFY(!w.offer(path)); // no answer: "Nein"
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QVERIFY(w.install.dialogs.shown[0].question);
    QCOMPARE(w.install.dialogs.shown[0].title, QStringLiteral("Datei bereits importiert"));
    // Either form is accepted, singular or plural.
    QVERIFY2(w.install.dialogs.shown[0].text.contains(QStringLiteral("steht schon in Import-Nr. 1")) ||
                 w.install.dialogs.shown[0].text.contains(QStringLiteral("stehen schon in Import-Nr. 1")),
             qPrintable(w.install.dialogs.shown[0].text));
    QVERIFY(w.install.dialogs.shown[0].text.endsWith(QStringLiteral("Trotzdem noch einmal importieren? Dann stehen "
                                                                    "ihre Barcodes ein zweites Mal in der Liste.")));
    QCOMPARE(w.counter(), QStringLiteral("1"));

    w.install.dialogs.clear();
    // The first answer goes to "import again?", the second to the rename question.
    w.install.dialogs.answers = {true, false}; // again: yes; rename: no
    preview = w.offer(path);
    QVERIFY(preview);
    // A preview of content already stored says so at the end of its summary.
    QVERIFY(ui(*preview).labSummary->text().endsWith(QStringLiteral("Die Barcodes stehen schon in Import-Nr. 1 und kommen "
                                                                "ein zweites Mal in die Liste.")));
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The content is stored again, now as batch 2.
    QCOMPARE(w.positions(2), (QStringList{"4711-0815", "AB-12345", "X-1"}));
    // The event log records the deliberate second import and names both batches.
    QCOMPARE(w.events(QStringLiteral("Datei auf Wunsch noch einmal eingelesen als Import-Nr. 2 (stand schon in "
                                     "Import-Nr. 1):%")),
             QStringLiteral("1"));
    // the rename was offered, not done
    QVERIFY(w.install.dialogs.shown.last().question);
    QVERIFY(QFile::exists(path));
    // offered a third time, it names the newest batch
    w.install.dialogs.clear();
    QVERIFY(!w.offer(path));
    // A third offer names the newest batch, 2, not the first.
    QVERIFY(w.install.dialogs.shown[0].text.contains(QStringLiteral("schon in Import-Nr. 2 ")));
}

// Without a code type (plain files, the scanning window) an EAN, UPC or GTIN
// is known by its check digit, with the same warning as from the scanner.
void TestBarcodeImport::foreignByContent_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("codeType");
    QTest::addColumn<bool>("foreign");
    // An empty code type makes the check digit decide.
    QTest::newRow("EAN-13") << "4006381333931" << "" << true;
    // The same digits with a wrong check digit are not recognised as a retail code, so they count
    // as a label of their own.
    QTest::newRow("EAN-13, wrong check digit") << "4006381333932" << "" << false;
    QTest::newRow("EAN-8") << "96385074" << "" << true;
    QTest::newRow("UPC-A") << "036000291452" << "" << true;
    QTest::newRow("GTIN-14") << "10012345000017" << "" << true;
    // Eleven digits is not a length checked here, so they are not counted as foreign.
    QTest::newRow("eleven digits") << "12345678905" << "" << false;
    QTest::newRow("our label") << "4711-0815" << "" << false;
    // A code type given by the scanner wins over the digits, so a valid EAN read as Code 128 is
    // not foreign.
    QTest::newRow("digits, but the scanner says Code 128") << "4006381333931" << "Code 128" << false;
}

void TestBarcodeImport::foreignByContent()
{
    QFETCH(QString, barcode);
    QFETCH(QString, codeType);
    QFETCH(bool, foreign);
    // The record is built from barcode, code type and an empty third field.
    QCOMPARE(ImportStep::IsForeign({barcode, codeType, QString()}), foreign);
    // The scanning window supplies no code type, so rows that have one stop after the direct
    // check.
    if (!codeType.isEmpty())
        return;
    Window w;
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    scan(scanning, barcode);
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    QCOMPARE(w.positions(1), QStringList{barcode});
    // The warning for one foreign barcode appears among the dialogs exactly when the barcode is
    // foreign.
    QCOMPARE(w.install.dialogs.texts().join(QString()).contains(ImportStep::ForeignWarning(1)), foreign);
}

// A database made before the tables of imported files and uploads gets them at start-up;
// the other tables keep their columns and rows.
void TestBarcodeImport::olderDatabaseGetsTheTable()
{
    Window w([](DbConnection &db) {
        db.exec(QStringLiteral("DROP TABLE db10_ImportDateien"));
        db.exec(QStringLiteral("DROP TABLE db11_ImportUploads"));
        // Setting the counter to 7 shows that start-up creates the missing tables while the other
        // data stays.
        db.exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '7'"));
    });
    QCOMPARE(w.counter(), QStringLiteral("7"));
    // the scanner's uploads get theirs too
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT COUNT(*) FROM db11_ImportUploads")), QStringLiteral("0"));
    const QString path = w.copyFixture(QStringLiteral("einfach-lf.txt"));
    FileImportWindow *preview = w.offer(path);
    QVERIFY(preview);
    QTest::mouseClick(ui(*preview).cmdImport, Qt::LeftButton);
    // The import gets number 8, and the recreated table records it.
    QCOMPARE(w.install.db()->scalar(QStringLiteral("SELECT ScanID FROM db10_ImportDateien")), QStringLiteral("8"));
}

// --- the scanning window ---------------------------------------------------

// Key events as a keyboard-wedge scanner sends them: the characters, then
// Enter (or Tab); a stray Enter adds nothing; typing by hand is the same.
void TestBarcodeImport::wedgeScanning()
{
    Window w;
    // The counter starts at 41 so the first batch is 42 and the second 43.
    w.install.db()->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '41' WHERE ID = '1'"));
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    QVERIFY(scanning->isVisible());
    QCOMPARE(QApplication::focusWidget(), ui(*scanning).txtBarcode);
    // The spy counts each barcode the window takes from the input line.
    QSignalSpy taken(scanning, &ScanInputWindow::barcodeTaken);

    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("4711-0815"));
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    // The second Return meets an empty line and adds nothing, so CR LF from a scanner gives one
    // barcode.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return); // CR LF as two keys
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("AB-12345"));
    // Tab also ends a barcode, and the keyboard stays in the input line instead of moving to the
    // next widget.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Tab);    // a scanner set to end with Tab
    QCOMPARE(QApplication::focusWidget(), ui(*scanning).txtBarcode);
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("x-1"));
    // Keypad Enter, as a person typing would press it, ends the barcode too.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Enter, Qt::KeypadModifier); // by hand, keypad Enter
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("4711-0815"));
    // The same label scanned twice makes two positions, with no duplicate check.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return); // the same label twice: two positions

    QCOMPARE(taken.count(), 4);
    keepScreenshot(scanning, QStringLiteral("scanning-window"));
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 4);
    // List entries read number, period, two blanks and barcode.
    QCOMPARE(ui(*scanning).lstBarcodes->item(1)->text(), QStringLiteral("2.  AB-12345"));
    QCOMPARE(ui(*scanning).labCount->text(), QStringLiteral("4 Barcodes erfasst"));
    QVERIFY(ui(*scanning).txtBarcode->text().isEmpty());
    // a click on a button leaves the keyboard with the input line
    QTest::mouseClick(ui(*scanning).cmdRemoveLast, Qt::LeftButton);
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 3);
    QCOMPARE(QApplication::focusWidget(), ui(*scanning).txtBarcode);
    // Nothing reaches the database before "Fertig".
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(w.counter(), QStringLiteral("41"));

    // "Fertig" takes whole barcodes only: "Z-9" may be a barcode the scanner
    // is still sending. The window stays for it, and no box takes the keyboard.
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("Z-9"));
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    // Case is kept: "x-1" stays lower case.
    QCOMPARE(w.positions(42), (QStringList{"4711-0815", "AB-12345", "x-1"}));
    w.checkBatchRows(42);
    w.checkListed(42, 3);
    QVERIFY(w.protocol().contains(QStringLiteral("Lese 3 Barcodes um 14:03:27")));
    // No dialog, because a box would take the keys the scanner may still send.
    QVERIFY(w.install.dialogs.shown.isEmpty());
    QVERIFY(scanning->isVisible());
    QCOMPARE(ui(*scanning).txtBarcode->text(), QStringLiteral("Z-9"));
    // The stored entries leave the list, and the unfinished text stays in the line.
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 0);
    QCOMPARE(ui(*scanning).labStatus->text(), QStringLiteral("3 Barcodes gespeichert (Import-Nr. 42). Der Text in der "
                                                         "Eingabezeile ist noch nicht mit Enter übernommen."));
    keepScreenshot(scanning, QStringLiteral("scanning-window-after-fertig"));

    // its Enter comes, then "Fertig" again
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    QPointer<QWidget> gone(scanning);
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    // With the line empty after the Enter, "Fertig" stores and closes the window.
    QVERIFY(waitDeleted(gone));
    QCOMPARE(w.positions(43), QStringList{"Z-9"});
    w.checkListed(43, 1);
    // Only the final close shows a dialog, for the single barcode of batch 43.
    QCOMPARE(w.install.dialogs.texts(), QStringList{QStringLiteral("1 Barcode gespeichert.")});
}

void TestBarcodeImport::wedgeLongAndForeignCharacters()
{
    Window w;
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    // Sixty digits, more than the 50 kept.
    const QString longCode = QStringLiteral("9").repeated(60);
    QTest::keyClicks(ui(*scanning).txtBarcode, longCode);
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    // a character beyond the keyboard's, as a scanner types it with its Unicode key
    QTest::sendKeyEvent(QTest::Click, ui(*scanning).txtBarcode, Qt::Key_unknown, QStringLiteral("Ω"), Qt::NoModifier);
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("-1"));
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    // The list marks the shortened entry; three blanks come before the note.
    QCOMPARE(ui(*scanning).lstBarcodes->item(0)->text(), QStringLiteral("1.  %1   (gekürzt)").arg(QStringLiteral("9").repeated(50)));
    // The character that cannot be stored becomes "?".
    QCOMPARE(ui(*scanning).lstBarcodes->item(1)->text(), QStringLiteral("2.  ?-1   (Zeichen ersetzt)"));
    keepScreenshot(scanning, QStringLiteral("scanning-window-changed"));
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    QCOMPARE(w.positions(1), (QStringList{QStringLiteral("9").repeated(50), QStringLiteral("?-1")}));
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    // One warning dialog starts with the count, followed by the changed numbers.
    QVERIFY(w.install.dialogs.shown[0].text.startsWith(QStringLiteral("2 Barcodes gespeichert.\r\n\r\nGeänderte")));
    // The change note shows the barcode before and after the replacement.
    QVERIFY(w.install.dialogs.shown[0].text.contains(QStringLiteral("\"Ω-1\" → \"?-1\" (Zeichen ersetzt)")));
}

void TestBarcodeImport::wedgeCancel_data()
{
    QTest::addColumn<int>("scanned");
    QTest::addColumn<QList<bool>>("answers"); // to "verwerfen?", in order
    QTest::addColumn<bool>("escape");         // Escape instead of "Abbrechen"
    // With an empty list, cancelling closes at once without asking.
    QTest::newRow("empty list: no question") << 0 << QList<bool>() << false;
    // The first answer "Nein" keeps the window, the second answer drops the list.
    QTest::newRow("kept, then dropped") << 2 << QList<bool>{false, true} << false;
    // Escape in the input line asks the same question as the button.
    QTest::newRow("Escape asks too") << 1 << QList<bool>{true} << true;
}

void TestBarcodeImport::wedgeCancel()
{
    QFETCH(int, scanned);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, escape);
    Window w;
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    for (int i = 0; i < scanned; ++i) {
        QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("A-%1").arg(i));
        QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    }
    // Queued in order, one answer per question.
    w.install.dialogs.answers = answers;
    QPointer<QWidget> gone(scanning);
    // At least one press, so the empty-list row still cancels once; otherwise one press per queued
    // answer.
    for (qsizetype i = 0; i < std::max<qsizetype>(1, answers.size()); ++i) {
        if (escape)
            QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Escape);
        else
            QTest::mouseClick(ui(*scanning).cmdCancel, Qt::LeftButton);
        // Every press but the last was answered "Nein", so the window and its list must still be
        // there.
        if (i + 1 < answers.size()) {
            // "Nein": the window and its list stay
            QVERIFY(scanning->isVisible());
            QCOMPARE(ui(*scanning).lstBarcodes->count(), scanned);
        }
    }
    QVERIFY(waitDeleted(gone));
    // Exactly one question per answer, and none for an empty list.
    QCOMPARE(w.install.dialogs.shown.size(), answers.size());
    for (const auto &shown : w.install.dialogs.shown) {
        QVERIFY(shown.question);
        QCOMPARE(shown.title, QStringLiteral("Scannen abbrechen"));
    }
    QVERIFY(w.positions().isEmpty());
    // Cancelling never stores anything or spends a batch number.
    QCOMPARE(w.counter(), QStringLiteral("0"));
}

// Another program holds the database while "Fertig" is clicked, and the
// scanner goes on meanwhile: the list stays in the window with the barcodes
// scanned during the wait, the user is told, and the next "Fertig" stores
// them all.
void TestBarcodeImport::wedgeDatabaseLocked()
{
    ENGINE_WINDOW(w)
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    // Both barcodes are in the list before the save is tried.
    scan(scanning, QStringLiteral("4711-0815"));
    scan(scanning, QStringLiteral("AB-12345"));
    // Runs on the first clock read of the save, while the window waits for the lock: one more
    // scan, then a click on Cancel and an Escape, which both must be ignored.
    w.duringNextStep([scanning] {
        scan(scanning, QStringLiteral("NEU-1"));
        QTest::mouseClick(ui(*scanning).cmdCancel, Qt::LeftButton); // a click meanwhile is dropped
        QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Escape);  // and so is the scanner's Escape
    });
    {
        // A second connection locks the counter row inside a transaction; the lock lasts until
        // this block ends.
        auto other = w.install.db();
        DbTransaction holding(*other);
        other->queryForUpdate(QStringLiteral("SELECT Wert FROM db09_tmp_Nummernkreise WHERE ID = ?"),
                              {QStringLiteral("1")});
        // The click returns only after the window gave up on the lock.
        QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton); // waits for the lock, then gives up
    }
    // The one dialog is the error, since the Cancel click and the Escape during the wait asked
    // nothing.
    QCOMPARE(w.install.dialogs.shown.size(), 1);
    QCOMPARE(w.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(w.install.dialogs.shown[0].text.startsWith(
                 QStringLiteral("Die Barcodes konnten nicht gespeichert werden; die Liste bleibt in diesem Fenster")),
             qPrintable(w.install.dialogs.shown[0].text));
    QVERIFY(scanning->isVisible());
    // The list keeps the two barcodes and gains NEU-1, which was scanned during the wait.
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 3);
    QCOMPARE(ui(*scanning).lstBarcodes->item(2)->text(), QStringLiteral("3.  NEU-1"));
    QVERIFY(w.positions().isEmpty());
    // Neither positions nor a batch number were written.
    QCOMPARE(w.counter(), QStringLiteral("0"));

    w.install.dialogs.clear();
    QPointer<QWidget> gone(scanning);
    // With the lock released, the next "Fertig" stores all three barcodes as batch 1 and closes.
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    QVERIFY(waitDeleted(gone));
    QCOMPARE(w.positions(1), (QStringList{"4711-0815", "AB-12345", "NEU-1"}));
    QCOMPARE(w.install.dialogs.texts(), QStringList{QStringLiteral("3 Barcodes gespeichert.")});
}

// Barcodes scanned while "Fertig" stores the list go into the list, with
// the text of one still arriving; they stay in the window, numbered from 1,
// for the next "Fertig".
void TestBarcodeImport::wedgeScanningWhileStoring()
{
    ENGINE_WINDOW(w)
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    scan(scanning, QStringLiteral("4711-0815"));
    scan(scanning, QStringLiteral("AB-12345"));
    // Runs during the save: two whole barcodes and the start of a third arrive while the list is
    // being stored.
    w.duringNextStep([scanning] {
        scan(scanning, QStringLiteral("NEU-1"));
        scan(scanning, QStringLiteral("NEU-2"));
        QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("NEU-"));
    });
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    // Only the two barcodes listed at the click are stored.
    QCOMPARE(w.positions(1), (QStringList{"4711-0815", "AB-12345"}));
    w.checkListed(1, 2);
    QVERIFY(w.install.dialogs.shown.isEmpty());
    QVERIFY(scanning->isVisible());
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 2);
    // The barcodes that came in meanwhile stay in the list, numbered again from 1.
    QCOMPARE(ui(*scanning).lstBarcodes->item(0)->text(), QStringLiteral("1.  NEU-1"));
    // The unfinished "NEU-" stays in the input line.
    QCOMPARE(ui(*scanning).txtBarcode->text(), QStringLiteral("NEU-"));
    QCOMPARE(ui(*scanning).labCount->text(), QStringLiteral("2 Barcodes erfasst"));
    // The status names the stored batch, the barcodes still waiting and the text not yet confirmed
    // with Enter.
    QCOMPARE(ui(*scanning).labStatus->text(),
             QStringLiteral("2 Barcodes gespeichert (Import-Nr. 1). 2 Barcodes kamen während des Speicherns dazu und "
                            "stehen noch in der Liste. Der Text in der Eingabezeile ist noch nicht mit Enter "
                            "übernommen."));

    // Typing "3" and Enter after the "NEU-" left in the line completes "NEU-3".
    scan(scanning, QStringLiteral("3"));
    QPointer<QWidget> gone(scanning);
    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    QVERIFY(waitDeleted(gone));
    // The second batch holds the barcodes from the wait plus the completed one.
    QCOMPARE(w.positions(2), (QStringList{"NEU-1", "NEU-2", "NEU-3"}));
    QCOMPARE(w.install.dialogs.texts(), QStringList{QStringLiteral("3 Barcodes gespeichert.")});
}

// Any entry can be chosen with the mouse and removed with Entf; Alt with a
// letter never types into the list.
void TestBarcodeImport::wedgeRemoveAndAltKeys()
{
    Window w;
    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    for (const char *code : {"A-1", "A-2", "A-3", "A-4"})
        scan(scanning, QString::fromLatin1(code));
    QListWidget *list = ui(*scanning).lstBarcodes;
    // The remove button needs a selection.
    QVERIFY(!ui(*scanning).cmdRemoveSelected->isEnabled());
    // A click on entry 2 (A-2), then Ctrl-click on entry 4 (A-4), selects both.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(3)).center());
    // Clicking in the list does not take the keyboard, so scanning goes on into the line.
    QCOMPARE(QApplication::focusWidget(), ui(*scanning).txtBarcode); // the keyboard stays with the line
    QVERIFY(ui(*scanning).cmdRemoveSelected->isEnabled());
    keepScreenshot(scanning, QStringLiteral("scanning-window-chosen"));
    // Delete in the line removes the selected entries when there are any.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Delete);
    QCOMPARE(list->count(), 2);
    // A-1 and A-3 remain, numbered 1 and 2.
    QCOMPARE(list->item(1)->text(), QStringLiteral("2.  A-3"));
    QCOMPARE(ui(*scanning).labCount->text(), QStringLiteral("2 Barcodes erfasst"));
    QVERIFY(!ui(*scanning).cmdRemoveSelected->isEnabled());

    // Alt with a letter is no text; Entf with nothing chosen deletes in the line
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_X, Qt::AltModifier);
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Q, Qt::AltModifier);
    scan(scanning, QStringLiteral("B-1"));
    // "C-12", then Left and Delete remove the "2" in the line, since nothing is selected, giving
    // "C-1".
    QTest::keyClicks(ui(*scanning).txtBarcode, QStringLiteral("C-12"));
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Left);
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Delete);
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_Return);
    QCOMPARE(list->item(2)->text(), QStringLiteral("3.  B-1"));
    QCOMPARE(list->item(3)->text(), QStringLiteral("4.  C-1"));

    QTest::mouseClick(ui(*scanning).cmdDone, Qt::LeftButton);
    // The batch holds the list as it was after the removals and the edit.
    QCOMPARE(w.positions(1), (QStringList{"A-1", "A-3", "B-1", "C-1"}));
}

// F1 in the preview and in the scanning window opens their help page over
// the window (a window beside one that waits for an answer takes no input);
// the scanner's line stays empty.
void TestBarcodeImport::helpPages()
{
    // Looks among all top-level widgets for a visible help window and returns null if there is
    // none.
    const auto help = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<HelpWindow *>(w); found && found->isVisible())
                return found;
        }
        return static_cast<HelpWindow *>(nullptr);
    };
    Window w;
    FileImportWindow *preview = w.offer(w.copyFixture(QStringLiteral("zaehl-app.csv")));
    QVERIFY(preview);
    // F1 is only handled by the active window.
    QApplication::setActiveWindow(preview);
    QTest::keyClick(ui(*preview).lvwPreview, Qt::Key_F1);
    QVERIFY(help());
    QCOMPARE(help()->currentTopic(), QStringLiteral("Sourcecode/def/3datei.htm"));
    // The help window is a child of the preview, so it sits over it.
    QCOMPARE(help()->parentWidget(), preview);
    help()->close();
    QTest::mouseClick(ui(*preview).cmdCancel, Qt::LeftButton);

    ScanInputWindow *scanning = w.openScanning();
    QVERIFY(scanning);
    // F1 in the input line opens help without adding text to the line.
    QTest::keyClick(ui(*scanning).txtBarcode, Qt::Key_F1);
    QVERIFY(help());
    QCOMPARE(help()->currentTopic(), QStringLiteral("Sourcecode/def/3scannen.htm"));
    QCOMPARE(help()->parentWidget(), scanning);
    // F1 types nothing and adds no barcode.
    QVERIFY(ui(*scanning).txtBarcode->text().isEmpty());
    QCOMPARE(ui(*scanning).lstBarcodes->count(), 0);
    help()->close();

    // the pages answer what a user asks: which files, which columns, what
    // happens to the file; what Fertig keeps
    QFile file(w.install.path(QStringLiteral("help/Sourcecode/def/3datei.htm")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // The page must contain each of these phrases, and the failing phrase is printed.
    for (const char *topic : {"Binary Eye", "ZXing", "Menge", "nicht verwendet", "….importiert", "Import-Nr. 5"})
        QVERIFY2(page.contains(QString::fromUtf8(topic)), topic);
}

TARVOLO_TEST_MAIN(TestBarcodeImport, PlainApplication)

#include "BarcodeImportTest.moc"
