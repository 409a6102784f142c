/*
 * Drives the export run end to end against a temporary installation. ExportRun reads the settings
 * row of this computer, builds the position selection from batch and article filter, runs the
 * ticked targets in a fixed order and closes with a summary message, while ScriptedDialogs records
 * each message instead of showing it. Tests swap targets through ExportRun::createTarget:
 * RecordingTarget shows order and row counts, and real targets are made to fail on purpose.
 * Results are read back from the written files, the dialogs' record and the event log. The later
 * tests go through MainWindow and its boxes to check that the list and the export use the same
 * filter.
 */
#include "ExportFixture.h"
#include "PgCluster.h"
#include "MainControls.h"
#include "ReviewAnswers.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/ExportRun.h"
#include "core/export/ExportTarget.h"
#include "ui/export/ExportWindowsUi.h"
#include "core/export/PrintedOrderTarget.h"
#include "core/export/TextFileTarget.h"
#include "core/settings/SettingsStore.h"
#include "ui/shell/CommonServices.h"
#include "ui/shell/FailureReport.h"
#include "ui/browser/ScanBrowser.h"
#include "ui/shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// The first line of every text file a run writes; an appending run writes it again. Lines end in
// CRLF and every field is in double quotes.
const QByteArray header = "\"ID\";\"ANR\";\"ImportID\";\"Benutzer\";\"Datum\"\r\n";

// Returns "<missing>" instead of an empty array when the file cannot be opened, so a failed
// comparison shows that the file is absent, not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Each key is a substring test, so order and separators do not matter: "XML MDB" and "MDB XML"
// give the same request, and an empty string ticks nothing.
ExportRequest ticked(const QString &keys)
{
    ExportRequest request;
    request.TXT = keys.contains(QLatin1String("TXT"));
    request.XLS = keys.contains(QLatin1String("XLS"));
    request.PRN = keys.contains(QLatin1String("PRN"));
    request.MDB = keys.contains(QLatin1String("MDB"));
    request.XML = keys.contains(QLatin1String("XML"));
    return request;
}

// Stands in for a target and notes that it ran, as a message.
class RecordingTarget : public ExportTarget
{
public:
    explicit RecordingTarget(QString key) : m_key(std::move(key)) {}
    QString key() const override { return m_key; }
    // Shows the row count of the selection it was handed, so tests can see that each target got
    // the same selection. The returned "KEY: file" is the line the closing message lists.
    ExportStepResult run(const ExportSelection &selection, const ExportSettings &, ExportContext &context) override
    {
        context.app.dialogs.message(Dialogs::Icon::Information, QStringLiteral("test"),
                                    QStringLiteral("ran %1 with %2 rows").arg(m_key).arg(selection.rows().size()));
        return ExportStepResult::wrote(m_key + QStringLiteral(": file"));
    }

private:
    QString m_key;
};

} // namespace

class ExportRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsRecord_data();
    void settingsRecord();
    void emptySelectionEndsRun_data();
    void emptySelectionEndsRun();
    void targetsRunInFixedOrder_data();
    void targetsRunInFixedOrder();
    void selection_data();
    void selection();
    void textFileContent_data();
    void textFileContent();
    void appendAndReplace();
    void paths_data();
    void paths();
    void programStartGetsArguments();
    void programThatCannotStart();
    void targetsTellTheRunShows();
    void unwritableTargetIsNoSuccess_data();
    void unwritableTargetIsNoSuccess();
    void failedTargetsLetTheRunGoOn_data();
    void failedTargetsLetTheRunGoOn();
    void databaseErrorTellsWhatIsDone_data();
    void databaseErrorTellsWhatIsDone();
    void mainWindowRunsWithItsFilter();
    void listAndExportSelectTheSamePositions_data();
    void listAndExportSelectTheSamePositions();
    void editedFilterIsListedBeforeTheExport_data();
    void editedFilterIsListedBeforeTheExport();
    void mainWindowBoxesStoreThemselves();
};

void ExportRunTest::settingsRecord_data()
{
    QTest::addColumn<QString>("rows");  // settings rows: "this", "other" computer, "unfinished" setup
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("messages");

    // The same K004 message is expected in every case without a usable record: no row at all, only
    // another computer's row, or a row whose setup is not finished.
    const QString k004 = QStringLiteral("Datenbank Einstellungen konnte nicht geöffnet werden [#err-K004]");
    QTest::newRow("no record, nothing ticked") << "" << "" << QStringList{k004};
    QTest::newRow("no record, text ticked") << "" << "TXT" << QStringList{k004};
    QTest::newRow("record of another computer only") << "other" << "TXT" << QStringList{k004};
    QTest::newRow("setup not finished") << "unfinished" << "TXT" << QStringList{k004};
    // With a record but nothing ticked, the run shows nothing and logs nothing.
    QTest::newRow("record, nothing ticked") << "this" << "" << QStringList{};
}

void ExportRunTest::settingsRecord()
{
    QFETCH(QString, rows);
    QFETCH(QString, keys);
    QFETCH(QStringList, messages);

    ExportFixture fixture;
    // A position exists, so a failure here cannot come from an empty selection.
    fixture.addScan(QStringLiteral("4711"), 1, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    if (rows == QLatin1String("this"))
        fixture.addExportSettings();
    if (rows == QLatin1String("other"))
        fixture.addExportSettings({{QStringLiteral("Computername"), QStringLiteral("ANDERER-PC")}});
    if (rows == QLatin1String("unfinished"))
        fixture.addExportSettings({{QStringLiteral("SetupStatus"), QStringLiteral("0")}});

    // The outcome is dropped; only messages, log and export folder are checked.
    std::ignore = ExportRun(fixture.context()).run(ticked(keys));

    QCOMPARE(fixture.dialogs().texts(), messages);
    if (!messages.isEmpty()) {
        QCOMPARE(fixture.dialogs().shown.first().title, QStringLiteral("Datenbankfehler"));
        // VorgangID carries this computer's name, and Erfolg is 0.
        QCOMPARE(fixture.logEntries(), QStringList{QStringLiteral("ImportScan_cmdExport|%1|DB db07_Einstellungen "
                                                                  "schlug fehl [err-K004]: |0")
                                                       .arg(LocalComputerName())});
    } else {
        QVERIFY(fixture.logEntries().isEmpty());
    }
    // No case may write a file, not even when the text file is ticked.
    QVERIFY(QDir(fixture.install.path(QStringLiteral("EXPORT"))).isEmpty());
}

void ExportRunTest::emptySelectionEndsRun_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("log");

    // Only the first ticked target in run order (TXT, XLS, PRN, MDB, XML) reports the empty
    // selection. For example, "PRN MDB" gets the print message K008 and never the Access one. Each
    // target has its own icon, title and code; only the text file's message is Critical with the
    // title Datenbankfehler.
    QTest::newRow("text file and web shop")
        << "TXT XML" << int(Dialogs::Icon::Critical) << "Datenbankfehler"
        << "Keine Artikel ausgewählt für Text-Export [#err-K006]!"
        << "ImportScan_ExportTXT|%1|Export TXT nichts gewählt [err-K006]: |0";
    QTest::newRow("workbook and print") << "XLS PRN" << int(Dialogs::Icon::Warning) << "Keine Artikel"
                                        << "Keine Artikel ausgewählt für Excel-Export! [#err-K007]"
                                        << "ImportScan_ExportXLS|%1|Export XLS nichts gewählt [err-K007]: |0";
    QTest::newRow("print and Access file") << "PRN MDB" << int(Dialogs::Icon::Warning) << "Keine Druckdaten"
                                           << "Keine Artikel ausgewählt für Druck! [#err-K008]"
                                           << "ImportScan_ExportPRN|%1|Export PRN nichts gewählt [err-K008]: |0";
    QTest::newRow("Access file and web shop") << "MDB XML" << int(Dialogs::Icon::Warning) << "Keine Daten"
                                              << "Keine Artikel ausgewählt für Access-Export! [#err-K009]"
                                              << "ImportScan_ExportMDB|%1|Export MDB nichts gewählt [err-K009]: |0";
    QTest::newRow("web shop") << "XML" << int(Dialogs::Icon::Warning) << "Keine Artikel"
                              << "Keine Artikel ausgewählt XML! [#err-K010]"
                              << "ImportScan_ExportXML|%1|Export XML nichts gewählt [err-K010]: |0";
}

void ExportRunTest::emptySelectionEndsRun()
{
    QFETCH(QString, keys);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, log);

    ExportFixture fixture;
    fixture.addExportSettings();
    fixture.addScan(QStringLiteral("4711"), 1, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    ExportRequest request = ticked(keys);
    // An article that was never scanned empties the selection, although a position exists.
    request.articleText = QStringLiteral("GIBTESNICHT");

    ExportRun run(fixture.context());
    // A recording target would show a message if it ran, so exactly one message proves that none
    // ran.
    run.createTarget = [](const QString &key) { return std::make_unique<RecordingTarget>(key); };
    std::ignore = run.run(request);

    // one message, no target ran, no closing message
    QCOMPARE(fixture.dialogs().shown.size(), 1);
    QCOMPARE(int(fixture.dialogs().shown.first().icon), icon);
    QCOMPARE(fixture.dialogs().shown.first().title, title);
    QCOMPARE(fixture.dialogs().shown.first().text, text);
    QCOMPARE(fixture.logEntries(), QStringList{log.arg(LocalComputerName())});
}

void ExportRunTest::targetsRunInFixedOrder_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("messages");

    // Each line is a target's returned text in run order, after a blank line and with CRLF between
    // lines.
    const QString all4 = QStringLiteral("Export abgeschlossen!\r\n\r\nTXT: file\r\nXLS: file\r\nPRN: file\r\n"
                                        "MDB: file\r\n");
    // Keys given in reverse still run TXT, XLS, PRN, MDB, XML. XML runs after the four file
    // targets, and its line comes last in the closing message.
    QTest::newRow("all five: web shop last, then the closing message")
        << "XML MDB PRN XLS TXT"
        << QStringList{"ran TXT with 2 rows", "ran XLS with 2 rows", "ran PRN with 2 rows", "ran MDB with 2 rows",
                       "ran XML with 2 rows", all4 + QStringLiteral("XML: file\r\n")};
    QTest::newRow("four file targets: closing message lists them")
        << "MDB PRN XLS TXT"
        << QStringList{"ran TXT with 2 rows", "ran XLS with 2 rows", "ran PRN with 2 rows", "ran MDB with 2 rows",
                       all4};
    // The web shop alone ends without a closing message.
    QTest::newRow("web shop alone") << "XML" << QStringList{"ran XML with 2 rows"};
}

void ExportRunTest::targetsRunInFixedOrder()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, messages);

    ExportFixture fixture;
    fixture.addExportSettings();
    fixture.addScan(QStringLiteral("4711"), 1, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    // Two articles in one batch, by the same user on the same day, so each target sees two rows.
    fixture.addScan(QStringLiteral("0815"), 1, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));

    ExportRun run(fixture.context());
    run.createTarget = [](const QString &key) { return std::make_unique<RecordingTarget>(key); };
    std::ignore = run.run(ticked(keys));
    QCOMPARE(fixture.dialogs().texts(), messages);
}

void ExportRunTest::selection_data()
{
    QTest::addColumn<QVariant>("batch"); // the item data of the entry chosen in cboScanID
    QTest::addColumn<QString>("article");
    QTest::addColumn<QStringList>("rows"); // ANR/ScanID/Benutzer/Anzahl/DatumA

    // The expected order is by ANR, then ScanID, then user. Anzahl counts the scans with the same
    // article, batch, user and day: the two AB12 scans of batch 12 by default become one row with
    // Anzahl 2, while the lager scan stays a row of its own. DatumA is the day part of Datum.
    const QStringList all{"0815/13/default/1/17.02.2008", "AB12/12/default/2/16.02.2008",
                          "AB12/12/lager/1/16.02.2008", "AB12/13/default/1/17.02.2008",
                          "X\"9/12/default/1/16.02.2008"};
    // An invalid batch variant and an empty article mean no filter: all six scans, in five groups.
    QTest::newRow("alle") << QVariant() << "" << all;
    QTest::newRow("batch 12: same day and user grouped")
        << QVariant(qint64(12)) << ""
        << QStringList{"AB12/12/default/2/16.02.2008", "AB12/12/lager/1/16.02.2008", "X\"9/12/default/1/16.02.2008"};
    QTest::newRow("article across batches")
        << QVariant() << "AB12"
        << QStringList{"AB12/12/default/2/16.02.2008", "AB12/12/lager/1/16.02.2008", "AB12/13/default/1/17.02.2008"};
    // Once an article is given, the batch is ignored: batch 13 plus AB12 still returns the AB12
    // rows of batch 12.
    QTest::newRow("article replaces batch")
        << QVariant(qint64(13)) << "AB12"
        << QStringList{"AB12/12/default/2/16.02.2008", "AB12/12/lager/1/16.02.2008", "AB12/13/default/1/17.02.2008"};
    // Apostrophes are removed from the article before filtering, so AB'12 finds AB12.
    QTest::newRow("apostrophe removed") << QVariant() << "AB'12"
                                        << QStringList{"AB12/12/default/2/16.02.2008", "AB12/12/lager/1/16.02.2008",
                                                       "AB12/13/default/1/17.02.2008"};
    // Double quotes are removed as well, so the filter looks for X9. Nothing matches, even though
    // a scan with the quote exists.
    QTest::newRow("double quote removed too") << QVariant() << "X\"9" << QStringList{};
    // Trailing blanks are kept, so "AB12 " matches nothing.
    QTest::newRow("article not trimmed") << QVariant() << "AB12 " << QStringList{};
}

void ExportRunTest::selection()
{
    QFETCH(QVariant, batch);
    QFETCH(QString, article);
    QFETCH(QStringList, rows);

    ExportFixture fixture;
    fixture.addScans({"AB12|12|default|16.02.2008 08:00:00", "AB12|12|default|16.02.2008 08:05:10",
                      "AB12|12|lager|16.02.2008 08:06:00", "X\"9|12|default|16.02.2008 08:07:00",
                      "AB12|13|default|17.02.2008 10:00:00", "0815|13|default|17.02.2008 10:01:00"});

    // The filter is SQL text plus bound values. ExportSelection runs it on the database and groups
    // the rows as listed above.
    const SelectionFilter filter = BuildSelectionFilter(batch, article);
    auto db = fixture.install.db();
    const ExportSelection selection(*db, filter.sql, filter.values);
    QStringList found;
    for (const SelectionRow &row : selection.rows())
        found << QStringList{row.ANR, row.ScanID, row.Benutzer, row.Anzahl, row.DatumA}.join(QLatin1Char('/'));
    QCOMPARE(found, rows);
    // isEmpty must agree with the rows the selection holds.
    QCOMPARE(selection.isEmpty(), rows.isEmpty());
}

void ExportRunTest::textFileContent_data()
{
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("anr");
    QTest::addColumn<QByteArray>("lines");

    // ID counts the lines from 1, ImportID is the ScanID, and Datum is the day only. Lines are
    // sorted by ANR, so 0815 comes before the AB12 that was added first.
    QTest::newRow("default semicolon")
        << ";" << "AB12"
        << QByteArray("\"1\";\"0815\";\"7\";\"default\";\"16.02.2008\"\r\n"
                      "\"2\";\"AB12\";\"7\";\"default\";\"16.02.2008\"\r\n");
    QTest::newRow("vertical bar") << "|" << "AB12"
                                  << QByteArray("\"1\"|\"0815\"|\"7\"|\"default\"|\"16.02.2008\"\r\n"
                                                "\"2\"|\"AB12\"|\"7\"|\"default\"|\"16.02.2008\"\r\n");
    // An empty delimiter puts the quoted fields directly next to each other.
    QTest::newRow("empty delimiter") << "" << "AB12"
                                     << QByteArray("\"1\"\"0815\"\"7\"\"default\"\"16.02.2008\"\r\n"
                                                   "\"2\"\"AB12\"\"7\"\"default\"\"16.02.2008\"\r\n");
    QTest::newRow("several characters") << " - " << "AB12"
                                        << QByteArray("\"1\" - \"0815\" - \"7\" - \"default\" - \"16.02.2008\"\r\n"
                                                      "\"2\" - \"AB12\" - \"7\" - \"default\" - \"16.02.2008\"\r\n");
    // The double quote is stripped from the ANR. A delimiter character inside it stays as it is,
    // within the quotes.
    QTest::newRow("double quote removed, semicolon kept")
        << ";" << "A\"B;12"
        << QByteArray("\"1\";\"0815\";\"7\";\"default\";\"16.02.2008\"\r\n"
                      "\"2\";\"AB;12\";\"7\";\"default\";\"16.02.2008\"\r\n");
    // The file is written in Windows-1252: the first two characters take one byte each, and ā,
    // which that code page lacks, becomes '?'.
    QTest::newRow("Windows-1252, ? for what it lacks")
        << ";" << QString::fromUtf8("Ä€\u0101")
        << QByteArray("\"1\";\"0815\";\"7\";\"default\";\"16.02.2008\"\r\n"
                      "\"2\";\"\xC4\x80?\";\"7\";\"default\";\"16.02.2008\"\r\n");
}

void ExportRunTest::textFileContent()
{
    QFETCH(QString, delimiter);
    QFETCH(QString, anr);
    QFETCH(QByteArray, lines);

    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Trennzeichen"), delimiter}});
    // Both scans share batch 7, user and day and differ only in ANR, so they give two lines.
    fixture.addScan(anr, 7, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));
    fixture.addScan(QStringLiteral("0815"), 7, QStringLiteral("default"), QStringLiteral("16.02.2008 08:00:00"));

    std::ignore = ExportRun(fixture.context()).run(ticked(QStringLiteral("TXT")));

    // [Datum] in the default name becomes the fixed clock's date with hour and minute, without
    // seconds.
    const QString path = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/Tarvolo2008-02-16_0915.txt")));
    QCOMPARE(readFile(path), header + lines);
    // The closing message names the file with native separators after the label Textdatei, with
    // the title Hinweis.
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(path)});
    QCOMPARE(fixture.dialogs().shown.first().title, QStringLiteral("Hinweis"));
}

void ExportRunTest::appendAndReplace()
{
    ExportFixture fixture;
    // A fixed name without [Datum], so every run hits the same file.
    const qint64 id = fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("fest.txt")}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));
    fixture.addScan(QStringLiteral("A2"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));
    const QString path = fixture.install.path(QStringLiteral("EXPORT/fest.txt"));
    const QByteArray run1 = header + "\"1\";\"A1\";\"1\";\"u\";\"16.02.2008\"\r\n\"2\";\"A2\";\"1\";\"u\";\"16.02.2008\"\r\n";
    // run2 shows that each run numbers its lines from 1 again.
    const QByteArray run2 = header + "\"1\";\"A2\";\"1\";\"u\";\"16.02.2008\"\r\n";

    ExportRequest request = ticked(QStringLiteral("TXT"));
    std::ignore = ExportRun(fixture.context()).run(request);
    QCOMPARE(readFile(path), run1);

    // append: a second header, numbering from 1 again
    request.articleText = QStringLiteral("A2");
    std::ignore = ExportRun(fixture.context()).run(request);
    QCOMPARE(readFile(path), run1 + run2);

    // replace: only the last run
    fixture.install.db()->exec(QStringLiteral("UPDATE db07_Einstellungen SET TXT_Modus = '1' WHERE ID = ?"), {id});
    std::ignore = ExportRun(fixture.context()).run(request);
    QCOMPARE(readFile(path), run2);
}

void ExportRunTest::paths_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected"); // below the installation folder

    // [AppPath] becomes the installation folder, backslashes act as folder separators, and [Datum]
    // is replaced as in the text file test.
    QTest::newRow("default") << "[AppPath]EXPORT\\" << "Tarvolo[Datum].txt" << "EXPORT/Tarvolo2008-02-16_0915.txt";
    // Placeholders are case-sensitive, so [datum] stays in the name.
    QTest::newRow("lower-case placeholder stays") << "[AppPath]EXPORT\\" << "Tarvolo[datum].txt"
                                                  << "EXPORT/Tarvolo[datum].txt";
    // Folder and file name are joined by plain concatenation, so without a trailing separator the
    // file lands in the installation folder with EXPORT as a prefix of its name.
    QTest::newRow("no trailing separator joins directly") << "[AppPath]EXPORT" << "Tarvolo[Datum].txt"
                                                          << "EXPORTTarvolo2008-02-16_0915.txt";
    // Both separator kinds in one path are accepted, missing nested folders are created, and each
    // [Datum] is replaced.
    QTest::newRow("missing folders are made") << "[AppPath]neu\\unter/" << "a[Datum][Datum].csv"
                                              << "neu/unter/a2008-02-16_09152008-02-16_0915.csv";
    // Only [Datum] is replaced in the file name; [AppPath] and unknown words there stay as typed.
    QTest::newRow("other words in brackets stay") << "[AppPath]EXPORT\\" << "[Login][AppPath].txt"
                                                  << "EXPORT/[Login][AppPath].txt";
}

void ExportRunTest::paths()
{
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);

    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Verzeichnis"), directory}, {QStringLiteral("TXT_Datei"), fileName}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    std::ignore = ExportRun(fixture.context()).run(ticked(QStringLiteral("TXT")));

    const QString path = QDir::toNativeSeparators(fixture.install.path(expected));
    // On failure the recorded messages are printed, since they carry the error the run reported.
    QVERIFY2(QFile::exists(path), qPrintable(fixture.dialogs().texts().join(QLatin1Char('\n'))));
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(path)});
}

void ExportRunTest::programStartGetsArguments()
{
#ifdef Q_OS_WIN
    // The helper program below needs /bin/sh.
    QSKIP("the recording program is a shell script");
#endif
    ExportFixture fixture;
    // a program that writes each of its arguments on a line of its own
    const QString record = fixture.install.path(QStringLiteral("args.txt"));
    // The program path contains a blank, so the start must pass it as one path.
    const QString program = fixture.install.path(QStringLiteral("record args"));
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its arguments to a temporary file beside itself and then moves it onto
        // args.txt, so args.txt only ever appears complete.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // [Verzeichnis][Dateiname] gives the full file path. The quoted words must arrive as one
    // argument without quotes, and $HOME and ';' must arrive unchanged, which shows that no shell
    // reads the parameters.
    fixture.addExportSettings({{QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]mit Blank\\")},
                               {QStringLiteral("TXT_Start"), QStringLiteral("1")},
                               {QStringLiteral("TXT_StartFile"), program},
                               {QStringLiteral("TXT_StartParam"),
                                QStringLiteral("[Verzeichnis][Dateiname] -n \"zwei Worte\" $HOME;x [Dateiname]")}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    std::ignore = ExportRun(fixture.context()).run(ticked(QStringLiteral("TXT")));

    const QString file = fixture.install.path(QStringLiteral("mit Blank/Tarvolo2008-02-16_0915.txt"));
    QVERIFY(QFile::exists(file));
    // Waits for the file, because the test has no other way to know when the started program has
    // finished.
    QTRY_VERIFY(QFile::exists(record));
    // The folder with a blank is kept whole, the quoted words are one argument, and the bare file
    // name is the last argument.
    QCOMPARE(QString::fromUtf8(readFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{file, "-n", "zwei Worte", "$HOME;x", "Tarvolo2008-02-16_0915.txt"}));
    QCOMPARE(fixture.dialogs().texts(),
             QStringList{QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(file)});
}

void ExportRunTest::programThatCannotStart()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Start"), QStringLiteral("1")}}); // C:\Windows\notepad.exe
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    std::ignore = ExportRun(fixture.context()).run(ticked(QStringLiteral("TXT")));

    const QString file = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/Tarvolo2008-02-16_0915.txt")));
    // The file is written even though the program cannot be started.
    QVERIFY(QFile::exists(file));
    const QStringList texts = fixture.dialogs().texts();
    // The start failure comes first, then the normal closing message; the failed start does not
    // list the text file as failed.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts.at(0).startsWith(QStringLiteral("Die Anwendung \"")) && texts.at(0).contains(QStringLiteral("notepad.exe"))
                 && texts.at(0).contains(QStringLiteral("konnte nicht gestartet werden")),
             qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1), QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(file));
    // The failed start is logged once, with Erfolg 0.
    const QStringList log = fixture.logEntries();
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral("ImportScan_ExportTXT|%1|Programmstart schlug fehl: ")
                                        .arg(LocalComputerName()))
                 && log.first().endsWith(QStringLiteral("|0")),
             qPrintable(log.first()));
}

// A target opens no message box: run on its own it hands its notices back.
// In a run each reaches the windows as its step ends (the workbook's
// "Falsch" before the workbook is written), and the run hands back every
// notice it showed.
void ExportRunTest::targetsTellTheRunShows()
{
    ExportFixture fixture;
    // BuildPath points into the build tree; the workbook target needs this template in the
    // installation's DATA folder.
    QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")),
                        fixture.install.path(QStringLiteral("DATA/Vorlage.xltx"))));
    // Both targets are set up to raise notices: the text file through its program start, the
    // workbook through these settings.
    fixture.addExportSettings({{QStringLiteral("TXT_Start"), QStringLiteral("1")}, // C:\Windows\notepad.exe
                               {QStringLiteral("XLS_Datei"), QStringLiteral("a.xlsx")},
                               {QStringLiteral("XLS_Modus"), QStringLiteral("0")},
                               {QStringLiteral("XLS_Print"), QStringLiteral("1")},
                               {QStringLiteral("XLS_Start"), QStringLiteral("1")}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    {
        auto db = fixture.install.db();
        const std::optional<SettingsRecord> settings = SettingsStore::Load(*db, LocalComputerName());
        QVERIFY(settings);
        ExportContext context{fixture.context(), *db, LocalComputerName()};
        // Run alone on an unfiltered selection, the target returns one written file and its start
        // failure as a Warning notice titled Programmstart, and no dialog is shown.
        const ExportStepResult result = TextFileTarget().run(ExportSelection(*db, QString(), {}), *settings, context);
        QCOMPARE(result.written.size(), 1);
        QVERIFY(fixture.dialogs().shown.isEmpty());
        QCOMPARE(result.notices.size(), 1);
        QCOMPARE(result.notices.first().icon, Notice::Icon::Warning);
        QCOMPARE(result.notices.first().title, QStringLiteral("Programmstart"));
        QVERIFY2(result.notices.first().text.contains(QStringLiteral("konnte nicht gestartet werden")),
                 qPrintable(result.notices.first().text));
    }

    const QString workbook = fixture.install.path(QStringLiteral("EXPORT/a.xlsx"));
    QList<bool> workbookWhileShown;
    // Called as each message is shown. Whether the workbook exists at that moment shows the order:
    // it is absent during the text file's notice and during Falsch, and present only at the
    // closing message.
    fixture.dialogs().whileShown = [&] { workbookWhileShown << QFile::exists(workbook); };
    ExportRun run(fixture.context());
    std::ignore = run.run(ticked(QStringLiteral("TXT XLS")));
    // Reset so that a callback holding references to this scope's locals is not called later.
    fixture.dialogs().whileShown = nullptr;

    const QStringList texts = fixture.dialogs().texts();
    QCOMPARE(texts.size(), 3);
    QVERIFY2(texts.at(0).contains(QStringLiteral("konnte nicht gestartet werden")), qPrintable(texts.at(0)));
    QCOMPARE(texts.at(1), QStringLiteral("Falsch"));
    QVERIFY2(texts.at(2).startsWith(QStringLiteral("Export abgeschlossen!")), qPrintable(texts.at(2)));
    QCOMPARE(workbookWhileShown, (QList<bool>{false, false, true}));
    // notices() holds the same icon, title and text as each message shown, in the same order, the
    // closing message included.
    QCOMPARE(run.notices().size(), fixture.dialogs().shown.size());
    for (qsizetype i = 0; i < run.notices().size(); ++i) {
        QCOMPARE(int(run.notices().at(i).icon), int(fixture.dialogs().shown.at(i).icon));
        QCOMPARE(run.notices().at(i).title, fixture.dialogs().shown.at(i).title);
        QCOMPARE(run.notices().at(i).text, fixture.dialogs().shown.at(i).text);
    }
}

void ExportRunTest::unwritableTargetIsNoSuccess_data()
{
    QTest::addColumn<QString>("blocker"); // a file or folder made before the run
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("target"); // the path named in the message
    QTest::addColumn<QString>("cause");

    // A plain file named belegt keeps the folder from being made; the cause quotes the blocker's
    // path.
    QTest::newRow("a file where the folder should be")
        << "belegt" << false << "[AppPath]belegt\\" << "0" << "belegt/Tarvolo2008-02-16_0915.txt"
        << "Der Ordner \"%1\" kann nicht angelegt werden.";
    // A folder at the file's path blocks both append (Modus 0) and replace (Modus 1).
    QTest::newRow("a folder where the file should be, appending")
        << "EXPORT/Tarvolo2008-02-16_0915.txt" << true << "[AppPath]EXPORT\\" << "0"
        << "EXPORT/Tarvolo2008-02-16_0915.txt" << "\"%1\" ist ein Ordner, keine Datei.";
    QTest::newRow("a folder where the file should be, replacing")
        << "EXPORT/Tarvolo2008-02-16_0915.txt" << true << "[AppPath]EXPORT\\" << "1"
        << "EXPORT/Tarvolo2008-02-16_0915.txt" << "\"%1\" ist ein Ordner, keine Datei.";
}

void ExportRunTest::unwritableTargetIsNoSuccess()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(QString, directory);
    QFETCH(QString, mode);
    QFETCH(QString, target);
    QFETCH(QString, cause);

    ExportFixture fixture;
    if (blockerIsFolder) {
        QVERIFY(QDir().mkpath(fixture.install.path(blocker)));
    } else {
        QFile file(fixture.install.path(blocker));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    fixture.addExportSettings({{QStringLiteral("TXT_Verzeichnis"), directory}, {QStringLiteral("TXT_Modus"), mode}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    ExportRun run(fixture.context());
    QStringList ran;
    // ran records each key the run asks for, in order. Only TXT is real; XLS records its run.
    run.createTarget = [&ran](const QString &key) -> std::unique_ptr<ExportTarget> {
        ran << key;
        if (key == QLatin1String("TXT"))
            return std::make_unique<TextFileTarget>();
        return std::make_unique<RecordingTarget>(key);
    };
    std::ignore = run.run(ticked(QStringLiteral("TXT XLS")));

    // the run goes on with the next target and names the failed one at the end
    QCOMPARE(ran, (QStringList{QStringLiteral("TXT"), QStringLiteral("XLS")}));
    const QString path = QDir::toNativeSeparators(fixture.install.path(target));
    // Three messages: the text file's failure, the XLS recording, and the closing message.
    QCOMPARE(fixture.dialogs().shown.size(), 3);
    QCOMPARE(fixture.dialogs().texts().mid(1),
             (QStringList{QStringLiteral("ran XLS with 1 rows"),
                          QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nXLS: file\r\n\r\n"
                                         "Nicht erstellt:\r\nTextdatei\r\n")}));
    const ScriptedDialogs::Shown shown = fixture.dialogs().shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    // Only causes with %1 get the blocker's native path filled in.
    if (cause.contains(QLatin1String("%1")))
        cause = cause.arg(QDir::toNativeSeparators(fixture.install.path(blocker)));
    // The message starts with the target path, a blank line and the cause; more may follow, hence
    // startsWith.
    const QString head = QStringLiteral("Die Textdatei konnte nicht geschrieben werden:\r\n") + path
                         + QStringLiteral("\r\n\r\n") + cause;
    QVERIFY2(shown.text.startsWith(head), qPrintable(shown.text));
    const QStringList log = fixture.logEntries();
    QCOMPARE(log.size(), 1);
    // The log remark repeats path and cause after "Export schlug fehl:".
    QVERIFY2(log.first().startsWith(QStringLiteral("ImportScan_ExportTXT|%1|Export schlug fehl: %2: ")
                                        .arg(LocalComputerName(), path) + cause),
             qPrintable(log.first()));
    QVERIFY(log.first().endsWith(QStringLiteral("|0")));
}

// The four file targets for real, each broken in its own way: the failure is
// told at once and logged, the other targets still write their files, and the
// closing message lists those and names what failed.
void ExportRunTest::failedTargetsLetTheRunGoOn_data()
{
    QTest::addColumn<QStringList>("faults"); // "TXT", "XLS missing", "XLS damaged", "PRN", "MDB"

    QTest::newRow("nothing fails") << QStringList{};
    QTest::newRow("text file: a file where its folder should be") << QStringList{"TXT"};
    QTest::newRow("workbook: template missing") << QStringList{"XLS missing"};
    QTest::newRow("workbook: template damaged") << QStringList{"XLS damaged"};
    QTest::newRow("printer: output cannot be opened") << QStringList{"PRN"};
    QTest::newRow("Access file: template missing") << QStringList{"MDB"};
    QTest::newRow("all four") << QStringList{"TXT", "XLS missing", "PRN", "MDB"};
}

void ExportRunTest::failedTargetsLetTheRunGoOn()
{
    QFETCH(QStringList, faults);
    // Matches by prefix, so "XLS missing" and "XLS damaged" both count as the workbook being
    // broken.
    const auto broken = [&faults](const char *key) {
        for (const QString &fault : faults) {
            if (fault.startsWith(QLatin1String(key)))
                return true;
        }
        return false;
    };

    ExportFixture fixture;
    TestInstall &install = fixture.install;
    QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")), install.path(QStringLiteral("DATA/Vorlage.xltx"))));
    QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")), install.path(QStringLiteral("DATA/Vorlage.mdb"))));
    fixture.addExportSettings({{QStringLiteral("TXT_Verzeichnis"), QStringLiteral("[AppPath]texte\\")},
                               {QStringLiteral("TXT_Datei"), QStringLiteral("a.txt")},
                               {QStringLiteral("XLS_Datei"), QStringLiteral("a.xlsx")},
                               {QStringLiteral("MDB_Datei"), QStringLiteral("a.mdb")},
                               {QStringLiteral("PRN_Vorschau"), QStringLiteral("1")}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    if (broken("TXT")) { // the text file's folder cannot be made
        // Opening WriteOnly creates an empty file where the folder would go.
        QFile blocker(install.path(QStringLiteral("texte")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString workbookTemplate = install.path(QStringLiteral("DATA/Vorlage.xltx"));
    if (faults.contains(QStringLiteral("XLS missing")))
        QVERIFY(QFile::remove(workbookTemplate));
    if (faults.contains(QStringLiteral("XLS damaged"))) { // cut off in the middle
        QFile file(workbookTemplate);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Half the template stays, so the file exists but cannot be read as a workbook; the
        // expected message is the same as for a missing one.
        QVERIFY(file.resize(file.size() / 2));
    }
    if (broken("MDB"))
        QVERIFY(QFile::remove(install.path(QStringLiteral("DATA/Vorlage.mdb"))));
    // printed into a PDF file; a file where its folder should be stops it
    const QString pdf = install.path(QStringLiteral("druck/bestellung.pdf"));
    if (broken("PRN")) {
        QFile blocker(install.path(QStringLiteral("druck")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        // Without a fault, the folder for the PDF is made in advance.
        QVERIFY(QDir().mkpath(install.path(QStringLiteral("druck"))));
    }

    ExportRun run(fixture.context());
    // Every target but PRN comes from CreateExportTarget. PRN gets a printer factory that prints
    // into the PDF file, so no real printer is involved.
    run.createTarget = [&pdf](const QString &key) -> std::unique_ptr<ExportTarget> {
        if (key != QLatin1String("PRN"))
            return CreateExportTarget(key);
        auto target = std::make_unique<PrintedOrderTarget>();
        target->makePrinter = [&pdf](const QString &) -> std::unique_ptr<PageDevice> {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return std::make_unique<PrinterPageDevice>(std::move(printer));
        };
        return target;
    };
    std::ignore = run.run(ticked(QStringLiteral("TXT XLS PRN MDB")));

    const auto native = [&install](const QString &relative) { return QDir::toNativeSeparators(install.path(relative)); };
    QStringList heads;   // the start of each message, in order
    QStringList written;
    QStringList failed;
    QStringList operations; // of the event log entries with Erfolg "0"
    // The expected messages are built in run order TXT, XLS, PRN, MDB. PRN adds no line to the
    // written list even when it succeeds.
    if (broken("TXT")) {
        heads << QStringLiteral("Die Textdatei konnte nicht geschrieben werden:\r\n") + native(QStringLiteral("texte/a.txt"));
        failed << QStringLiteral("Textdatei");
        operations << QStringLiteral("ImportScan_ExportTXT");
    } else {
        written << QStringLiteral("Textdatei: ") + native(QStringLiteral("texte/a.txt"));
    }
    if (broken("XLS")) {
        heads << QStringLiteral("Excel-Vorlage fehlt oder ist beschädigt: %1 [#err-K005]")
                     .arg(QDir::toNativeSeparators(workbookTemplate));
        failed << QStringLiteral("Excel-Datei");
        operations << QStringLiteral("ImportScan_ExportXLS");
    } else {
        written << QStringLiteral("Excel-Datei: ") + native(QStringLiteral("EXPORT/a.xlsx"));
    }
    if (broken("PRN")) {
        heads << QStringLiteral("Die Bestellung konnte nicht gedruckt werden.");
        failed << QStringLiteral("Druck");
        operations << QStringLiteral("ImportScan_ExportPRN");
    }
    if (broken("MDB")) {
        heads << QStringLiteral("Die Access-Datei konnte nicht geschrieben werden:\r\n") + native(QStringLiteral("EXPORT/a.mdb"));
        failed << QStringLiteral("Accessdatei");
        operations << QStringLiteral("ImportScan_ExportMDB");
    } else {
        written << QStringLiteral("Accessdatei: ") + native(QStringLiteral("EXPORT/a.mdb"));
    }
    // Example with only TXT broken: "Export mit Fehlern abgeschlossen!", a blank line, the Excel
    // and Access lines, a blank line, "Nicht erstellt:", Textdatei. With all four broken nothing
    // is written, and the failed list follows the heading after a single blank line.
    QString closing = failed.isEmpty() ? QStringLiteral("Export abgeschlossen!") : QStringLiteral("Export mit Fehlern abgeschlossen!");
    if (!written.isEmpty())
        closing += QStringLiteral("\r\n\r\n") + written.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (!failed.isEmpty())
        closing += (written.isEmpty() ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n"))
                   + QStringLiteral("Nicht erstellt:\r\n") + failed.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

    const QStringList texts = fixture.dialogs().texts();
    QCOMPARE(texts.size(), heads.size() + 1);
    for (qsizetype i = 0; i < heads.size(); ++i)
        QVERIFY2(texts.at(i).startsWith(heads.at(i)), qPrintable(texts.at(i) + QStringLiteral("\n---\n") + heads.at(i)));
    QCOMPARE(texts.last(), closing);
    // Information when nothing failed, Warning otherwise.
    QCOMPARE(fixture.dialogs().shown.last().icon, failed.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    for (const ScriptedDialogs::Shown &shown : std::as_const(fixture.dialogs().shown)) {
        // Each K005 message about the workbook template is a Warning with the title Excel fehlt.
        if (shown.text.contains(QLatin1String("[#err-K005]"))) {
            QCOMPARE(shown.title, QStringLiteral("Excel fehlt"));
            QCOMPARE(shown.icon, Dialogs::Icon::Warning);
        }
    }

    QStringList logged;
    // Only entries with Erfolg 0 count; their Vorgang values are compared in run order.
    for (const QString &entry : fixture.logEntries()) {
        if (entry.endsWith(QLatin1String("|0")))
            logged << entry.section(QLatin1Char('|'), 0, 0);
    }
    QCOMPARE(logged, operations);
    // what was not named as failed is really there
    QCOMPARE(QFile::exists(install.path(QStringLiteral("texte/a.txt"))), !broken("TXT"));
    QCOMPARE(QFile::exists(install.path(QStringLiteral("EXPORT/a.xlsx"))), !broken("XLS"));
    // Where printing did not fail, the PDF must hold content, not just exist.
    QCOMPARE(QFileInfo(pdf).size() > 0, !broken("PRN"));
    QCOMPARE(QFile::exists(install.path(QStringLiteral("EXPORT/a.mdb"))), !broken("MDB"));
}

// The database breaks in the middle of a run: the message names the file
// written before and says that no order went out.
void ExportRunTest::databaseErrorTellsWhatIsDone_data()
{
    // true runs on the shared PostgreSQL cluster, false on SQLite.
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite, system record gone") << false;
    QTest::newRow("PostgreSQL, server lost") << true;
}

void ExportRunTest::databaseErrorTellsWhatIsDone()
{
    QFETCH(bool, server);
    ExportFixture fixture;
    PgCluster *cluster = nullptr;
    if (server) {
        QString why;
        // Skipped when no server can be used; why holds the reason.
        if (!fixture.install.useServer(&why))
            QSKIP(qPrintable(why));
        cluster = PgCluster::shared();
    }
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("a.txt")}});
    fixture.addScan(QStringLiteral("A1"), 1, QStringLiteral("u"), QStringLiteral("16.02.2008 08:00:00"));

    ExportRun run(fixture.context());
    // The break happens when the XML target is created, so the text file has already been written.
    run.createTarget = [&fixture, cluster](const QString &key) -> std::unique_ptr<ExportTarget> {
        // after the text file, the system record the order is built with or
        // the whole server goes away
        if (key == QLatin1String("XML") && cluster)
            cluster->stop();
        else if (key == QLatin1String("XML"))
            fixture.install.db()->exec(QStringLiteral("DROP TABLE db20_System"));
        return CreateExportTarget(key);
    };
    // The failure is handed back and not shown; the test passes it to ReportFailure itself to
    // check the message.
    const Outcome done = run.run(ticked(QStringLiteral("TXT XML")));
    // the server is back in time for the report's log entry
    if (cluster)
        QVERIFY(cluster->start());
    // The run must end as a failure, not with a closing message.
    QVERIFY(!done);
    ReportFailure(fixture.context(), nullptr, done.failure());

    const QString path = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/a.txt")));
    QVERIFY(QFile::exists(path));
    // Only the failure message appears; no closing message follows the abort.
    QCOMPARE(fixture.dialogs().shown.size(), 1);
    const ScriptedDialogs::Shown shown = fixture.dialogs().shown.first();
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    const QString head = QStringLiteral("Der Export wurde wegen eines Datenbankfehlers abgebrochen.\r\n\r\n"
                                        "Bereits geschrieben:\r\nTextdatei: %1\r\n\r\n"
                                        "Die Bestellung wurde nicht an den Webshop übertragen.\r\n\r\n")
                             .arg(path);
    QVERIFY2(shown.text.startsWith(head), qPrintable(shown.text));
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    const QString logged = QStringLiteral("ImportScan_cmdExport|%1|Export abgebrochen: ").arg(LocalComputerName());
    // Exactly one abort entry, matched by substring among all log entries.
    QVERIFY2(fixture.logEntries().filter(logged).size() == 1, qPrintable(fixture.logEntries().join(QLatin1Char('\n'))));
}

void ExportRunTest::mainWindowRunsWithItsFilter()
{
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("out.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("1")}});
    // Batches 12 and 13 hold different articles, so the two filters give different files.
    fixture.addScan(QStringLiteral("A1"), 12, QStringLiteral("u"), QStringLiteral("05.02.2009 08:00:00"));
    fixture.addScan(QStringLiteral("B2"), 13, QStringLiteral("u"), QStringLiteral("06.02.2009 08:00:00"));
    MainWindow window(fixture.context());
    // the review window "Bestellung prüfen" is confirmed as a user would
    const ReviewAnswers reviews;
    // Fills cboScanID before a batch is chosen from it.
    window.scanBrowser()->FillScanIdList();
    int batch12 = -1;
    for (int i = 0; i < ui(window).cboScanID->count(); ++i) {
        // Entries are found by the text prefix "12  |". Requiring batch12 > 0 also rules out the
        // first entry.
        if (ui(window).cboScanID->itemText(i).startsWith(QLatin1String("12  |")))
            batch12 = i;
    }
    QVERIFY(batch12 > 0);
    ui(window).cboScanID->setCurrentIndex(batch12);
    {
        // Signals are blocked, so ticking the box runs none of its handlers.
        const QSignalBlocker quiet(ui(window).chkTXT);
        ui(window).chkTXT->setChecked(true);
    }
    const QString path = QDir::toNativeSeparators(fixture.install.path(QStringLiteral("EXPORT/out.txt")));
    const QString closing = QStringLiteral("Export abgeschlossen!\r\n\r\nTextdatei: %1\r\n").arg(path);
    // Messages from building the window are cleared, so only the export's messages are counted.
    fixture.dialogs().clear();

    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    // TXT_Modus 1 replaces the file, so it holds only A1 from batch 12.
    QCOMPARE(readFile(path), header + "\"1\";\"A1\";\"12\";\"u\";\"05.02.2009\"\r\n");
    QCOMPARE(fixture.dialogs().texts(), QStringList{closing});

    // the article typed replaces the batch chosen
    ui(window).txtANR->setText(QStringLiteral("B2"));
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    // The file now holds only B2 from batch 13, although batch 12 is still chosen.
    QCOMPARE(readFile(path), header + "\"1\";\"B2\";\"13\";\"u\";\"06.02.2009\"\r\n");
}

void ExportRunTest::editedFilterIsListedBeforeTheExport_data()
{
    QTest::addColumn<QString>("before"); // "AB12": filtered by it; "5": batch 5 chosen
    QTest::addColumn<QString>("typed");  // then typed into txtANR without Enter
    QTest::addColumn<QStringList>("articles"); // the list and the file afterwards
    QTest::newRow("another number after a filter") << "AB12" << "XY-9" << QStringList{"XY-9"};
    QTest::newRow("number removed after a filter") << "AB12" << "" << QStringList{"AB12", "XY-9", "ZZ-1"};
    QTest::newRow("number typed over a batch") << "5" << "ZZ-1" << QStringList{"ZZ-1"};
    QTest::newRow("number never scanned") << "AB12" << "NIE-1" << QStringList();
}

// The article number edited without Enter or "Filter": the export would
// read the new text while the list still shows the old filter. The list
// shows the new one first, and list and file hold the same positions.
void ExportRunTest::editedFilterIsListedBeforeTheExport()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, articles);
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("out.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("1")}});
    fixture.addScans({"AB12|5|anna|05.02.2009 08:00:00", "XY-9|5|anna|05.02.2009 08:01:00",
                      "ZZ-1|6|bert|06.02.2009 08:00:00"});
    MainWindow window(fixture.context());
    window.scanBrowser()->FillScanIdList();
    {
        const QSignalBlocker quiet(ui(window).chkTXT);
        ui(window).chkTXT->setChecked(true);
    }
    // AB12 is applied with the cmdReadANR button; a batch is chosen by matching the combo entry's
    // text prefix.
    if (before == QLatin1String("AB12")) {
        ui(window).txtANR->setText(before);
        QTest::mouseClick(ui(window).cmdReadANR, Qt::LeftButton);
    } else {
        for (int i = 0; i < ui(window).cboScanID->count(); ++i)
            if (ui(window).cboScanID->itemText(i).startsWith(before + QStringLiteral("  |")))
                ui(window).cboScanID->setCurrentIndex(i);
    }
    // Typed without Enter or the button; the export must still list and use this text.
    ui(window).txtANR->setText(typed);
    // Removed so that, when the run writes no file, readFile gives "<missing>" as one line and the
    // export list stays empty.
    QFile::remove(fixture.install.path(QStringLiteral("EXPORT/out.txt")));
    fixture.dialogs().clear();
    const ReviewAnswers review;
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);

    QStringList listed;
    // Column 1 of the list holds the ANR.
    const QAbstractItemModel *list = ui(window).lvwCustomer->model();
    for (int row = 0; row < list->rowCount(); ++row)
        listed << list->index(row, 1).data().toString();
    listed.sort();
    QStringList exported;
    const QList<QByteArray> lines = readFile(fixture.install.path(QStringLiteral("EXPORT/out.txt"))).split('\n');
    // Skips the header. Quotes are stripped and the line is split at ';'; field 1 is the ANR.
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList fields = QString::fromLatin1(line.trimmed()).remove(QLatin1Char('"')).split(QLatin1Char(';'));
        if (fields.size() >= 5)
            exported << fields[1];
    }
    exported.sort();
    // The field keeps exactly the text typed.
    QCOMPARE(ui(window).txtANR->text(), typed);
    QCOMPARE(listed, articles);
    QCOMPARE(exported, articles);
}

void ExportRunTest::listAndExportSelectTheSamePositions_data()
{
    QTest::addColumn<QString>("typed");
    // Each input must select the plain AB12 of batch 6 and not the stored AB'12, because quotes
    // are removed from the filter.
    QTest::newRow("single quote") << "AB'12";
    QTest::newRow("double quotes") << "\"AB12\"";
    QTest::newRow("no quotes") << "AB12";
}

// An article number typed with quotes: the list shows exactly the positions
// that the export then writes, not another user's article.
void ExportRunTest::listAndExportSelectTheSamePositions()
{
    QFETCH(QString, typed);
    ExportFixture fixture;
    fixture.addExportSettings({{QStringLiteral("TXT_Datei"), QStringLiteral("out.txt")},
                               {QStringLiteral("TXT_Modus"), QStringLiteral("1")}});
    // AB'12 is stored with its apostrophe, so a filter stripped of quotes never matches it; AC12
    // differs from AB12 by one letter.
    fixture.addScans({"AB'12|5|anna|05.02.2009 08:00:00", "AB12|6|bert|06.02.2009 08:00:00",
                      "AB12|6|bert|06.02.2009 08:05:00", "AC12|7|carl|07.02.2009 08:00:00"});
    MainWindow window(fixture.context());
    // the review window "Bestellung prüfen" is confirmed as a user would
    const ReviewAnswers reviews;
    window.scanBrowser()->FillScanIdList();
    {
        const QSignalBlocker quiet(ui(window).chkTXT);
        ui(window).chkTXT->setChecked(true);
    }
    ui(window).txtANR->setText(typed);
    QTest::mouseClick(ui(window).cmdReadANR, Qt::LeftButton);
    // The field keeps the quotes; only the filter drops them.
    QCOMPARE(ui(window).txtANR->text(), typed);

    QStringList listed; // "ANR|Import-Nr.|Benutzer", one per position
    const QAbstractItemModel *list = ui(window).lvwCustomer->model();
    for (int row = 0; row < list->rowCount(); ++row)
        listed << QStringList{list->index(row, 1).data().toString(), list->index(row, 2).data().toString(),
                              list->index(row, 3).data().toString()}
                      .join(QLatin1Char('|'));

    fixture.dialogs().clear();
    QTest::mouseClick(ui(window).cmdExport, Qt::LeftButton);
    QStringList exported; // the same, from the text file's lines (grouped: "Anzahl" lines per group)
    const QList<QByteArray> lines = readFile(fixture.install.path(QStringLiteral("EXPORT/out.txt"))).split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList fields = QString::fromLatin1(line.trimmed()).remove(QLatin1Char('"')).split(QLatin1Char(';'));
        if (fields.size() < 5)
            continue;
        exported << QStringList{fields[1], fields[2], fields[3]}.join(QLatin1Char('|'));
    }
    // Duplicates are removed on both sides, so how many rows a group takes in the list or the file
    // does not matter.
    exported.removeDuplicates();
    listed.removeDuplicates();
    QCOMPARE(listed, QStringList{QStringLiteral("AB12|6|bert")});
    QCOMPARE(exported, listed);
}

void ExportRunTest::mainWindowBoxesStoreThemselves()
{
    ExportFixture fixture;
    // Two rows of this computer, one with an unfinished setup, and one row of another computer.
    const qint64 first = fixture.addExportSettings();
    const qint64 second = fixture.addExportSettings({{QStringLiteral("SetupStatus"), QStringLiteral("0")}});
    const qint64 other = fixture.addExportSettings({{QStringLiteral("Computername"), QStringLiteral("ANDERER-PC")}});
    MainWindow window(fixture.context());

    // A click toggles the box and stores the value at once, without a message.
    QTest::mouseClick(ui(window).chkPRN, Qt::LeftButton);
    QTest::mouseClick(ui(window).chkXML, Qt::LeftButton); // XML was "1" in the rows, the box starts cleared
    // Clearing by code after the click must store "0" as well, so storing follows the box's state,
    // not only clicks.
    ui(window).chkXML->setChecked(false);
    // Both rows of this computer are updated, including the one whose setup is unfinished.
    for (qint64 id : {first, second}) {
        QCOMPARE(fixture.setting(id, QStringLiteral("PRN")), QStringLiteral("1"));
        QCOMPARE(fixture.setting(id, QStringLiteral("XML")), QStringLiteral("0"));
    }
    // The other computer's row keeps its defaults: PRN 0 and XML 1.
    QCOMPARE(fixture.setting(other, QStringLiteral("PRN")), QStringLiteral("0"));
    QCOMPARE(fixture.setting(other, QStringLiteral("XML")), QStringLiteral("1"));
    QVERIFY(fixture.dialogs().shown.isEmpty());
}

TARVOLO_TEST_MAIN(ExportRunTest, GermanFormats)

#include "ExportRunTest.moc"
