// The Access step of the export run, on a temporary installation: files read
// back with mdbtools.

#include "AccessReaders.h"
#include "RealFaults.h"
#include "TestInstall.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/app/LocalNames.h"
#include "core/db/Database.h"
#include "core/export/AccessFileTarget.h"
#include "core/export/AccessTable.h"
#include "core/export/ExportRun.h"
#include "core/export/jet/JetDatabase.h"
#include "core/export/jet/JetTemplate.h"
#include "core/scanner/Cs1504Driver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// SHA-256 of the whole file, used to prove that a run left a file byte for byte unchanged.
QByteArray hashOf(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A temporary installation with the build's Access template, positions and
// a settings row for the Access file.
struct Install
{
    // Context, database, dialogs and paths of the temporary installation; every helper below works
    // through it.
    TestInstall install;

    // The default name holds the [Datum] placeholder. Mode "0" appends and "1" overwrites, as the
    // writeModes rows show.
    explicit Install(const QString &fileName = QStringLiteral("Tarvolo[Datum].mdb"),
                     const QString &mode = QStringLiteral("0"))
    {
        // The template is copied into the installation's DATA folder, where the run takes it from;
        // the tests then hash this copy to prove that no run writes into it.
        QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")), templateFile());
        install.addSettingsRow({{QStringLiteral("MDB_Verzeichnis"), QStringLiteral("[AppPath]EXPORT\\")},
                                {QStringLiteral("MDB_Datei"), fileName},
                                {QStringLiteral("MDB_Modus"), mode}});
        // The clock is fixed, so the [Datum] placeholder always gives the same file name and tests
        // can name the expected file.
        install.context().clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    }

    QString templateFile() { return install.path(QStringLiteral("DATA/Vorlage.mdb")); }
    QString exportFile(const QString &name) { return install.path(QStringLiteral("EXPORT/") + name); }

    // Each call inserts one scanned position with status "1". The default time falls on the day of
    // the fixed clock, and the export shows only its date part.
    void scan(const QString &anr, const QString &user, int batch, const QString &when = QStringLiteral("16.02.2008 08:00:00"))
    {
        install.db()->insert(QStringLiteral("db03_ArtikelScan"),
                             {{QStringLiteral("ANR"), anr},
                              {QStringLiteral("ScanID"), batch},
                              {QStringLiteral("Benutzer"), user},
                              {QStringLiteral("Datum"), when},
                              {QStringLiteral("Status"), QStringLiteral("1")}});
    }

    // COUNT positions of distinct articles in one batch, in one transaction.
    void scanMany(int count, const QString &tag)
    {
        // All inserts share one transaction and one commit, which keeps 2000 rows in the failure
        // test quick.
        auto db = install.db();
        DbTransaction transaction(*db);
        for (int i = 0; i < count; ++i)
            db->insert(QStringLiteral("db03_ArtikelScan"),
                       {{QStringLiteral("ANR"), QStringLiteral("%1%2").arg(tag).arg(i, 5, 10, QLatin1Char('0'))},
                        {QStringLiteral("ScanID"), 9},
                        {QStringLiteral("Benutzer"), QStringLiteral("lager")},
                        {QStringLiteral("Datum"), QStringLiteral("16.02.2008 08:00:00")},
                        {QStringLiteral("Status"), QStringLiteral("1")}});
        transaction.commit();
    }

    void exportAll()
    {
        ExportRequest request;
        request.MDB = true;
        // The run's result is ignored; the tests judge the run by the dialogs it showed, the log
        // table and the file written.
        std::ignore = ExportRun(install.context()).run(request);
    }

    // Each log row is returned as "Vorgang: Bemerkung", in ID order, so tests can compare whole
    // entries.
    QStringList logRemarks()
    {
        QStringList out;
        const auto db = install.db();
        DbRows rows = db->query(
            QStringLiteral("SELECT Vorgang, Bemerkung FROM db15_LogfileNubrel ORDER BY ID"));
        while (rows.next())
            out.append(rows.text(QStringLiteral("Vorgang")) + QStringLiteral(": ") + rows.text(QStringLiteral("Bemerkung")));
        return out;
    }
};

} // namespace

class AccessFileTargetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every test reads files back through mdb-export, so the whole class is skipped when it is
        // not on the PATH.
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdbtools is not installed");
    }

    void newFileFromTemplateHoldsTheGroupedSelection()
    {
        Install t;
        t.scan(QStringLiteral("B200"), QStringLiteral("lager"), 7);
        // A100 is scanned twice in batch 7 and is expected as one row with count 2. A150 differs
        // in user, batch and day. The expected rows come out in ascending ANR order, not in scan
        // order.
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        t.scan(QStringLiteral("A150"), QStringLiteral("büro"), 8, QStringLiteral("17.02.2008 10:00:00"));
        const QByteArray templateHash = hashOf(t.templateFile());
        t.exportAll();

        // This name is the [Datum] placeholder filled in from the fixed clock.
        const QString file = t.exportFile(QStringLiteral("Tarvolo2008-02-16_0915.mdb"));
        QCOMPARE(mdbExport(file), (Rows{{"A100", "lager", "7", "2", "16.02.2008"},
                                        {"A150", "büro", "8", "1", "17.02.2008"},
                                        {"B200", "lager", "7", "1", "16.02.2008"}}));
        // A successful run shows only the closing notice, which names the file in native
        // separators.
        QCOMPARE(t.install.dialogs.shown.size(), 1);
        QCOMPARE(t.install.dialogs.shown.last().title, QStringLiteral("Hinweis"));
        QCOMPARE(t.install.dialogs.shown.last().text,
                 QStringLiteral("Export abgeschlossen!\r\n\r\nAccessdatei: ") + QDir::toNativeSeparators(file)
                     + QStringLiteral("\r\n"));
        // The new file is made from a copy of the template, which stays unchanged.
        QCOMPARE(hashOf(t.templateFile()), templateHash);
    }

    void writeModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("runsKept");
        QTest::newRow("Anhängen: both runs, the same article twice") << QStringLiteral("0") << 2;
        QTest::newRow("Überschreiben: the last run only") << QStringLiteral("1") << 1;
    }

    void writeModes()
    {
        QFETCH(QString, mode);
        QFETCH(int, runsKept);
        Install t(QStringLiteral("Bestand.mdb"), mode);
        const QString file = t.exportFile(QStringLiteral("Bestand.mdb"));
        // an existing file with a table of its own, which stays as it is
        jet::createDatabase(file, {{QStringLiteral("Notizen"), {QStringLiteral("Text")}},
                                   {AccessTable::name(), AccessTable::columns()}});
        {
            jet::JetDatabase db(file);
            db.appendRows(QStringLiteral("Notizen"), {QStringLiteral("Text")}, {{QStringLiteral("bleibt")}});
            // This old row survives only in append mode; overwriting empties the article table
            // before writing.
            db.appendRows(AccessTable::name(), AccessTable::columns(),
                          {{QStringLiteral("ALT"), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1"),
                            QStringLiteral("01.01.2008")}});
            db.commit();
        }
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        // Two runs of the same selection: append mode keeps A100 twice, overwrite mode keeps it
        // once.
        t.exportAll();
        t.exportAll();

        Rows expected;
        if (mode == QLatin1String("0"))
            expected.append({"ALT", "x", "1", "1", "01.01.2008"});
        for (int i = 0; i < runsKept; ++i)
            expected.append({"A100", "lager", "7", "1", "16.02.2008"});
        QCOMPARE(mdbExport(file), expected);
        // The unrelated table keeps its row in both modes.
        QCOMPARE(mdbExport(file, QStringLiteral("Notizen")), (Rows{{"bleibt"}}));
        // Each of the two runs ends with its own completion notice, giving a count of 2.
        QCOMPARE(t.install.dialogs.texts().count(QStringLiteral("Export abgeschlossen!\r\n\r\nAccessdatei: ")
                                                 + QDir::toNativeSeparators(file) + QStringLiteral("\r\n")),
                 2);
    }

    void valuesAreStoredExactly()
    {
        Install t(QStringLiteral("Werte.mdb"));
        // Quotes, semicolons, umlauts and the euro sign in ANR and user must be stored as given,
        // neither quoted nor re-encoded.
        const QStringList articles = {QStringLiteral("AB'12"), QStringLiteral("X\"Y;Z"),
                                      QStringLiteral("Größe-€5"), QStringLiteral("Ärmel; 'Süß'")};
        for (const QString &anr : articles)
            t.scan(anr, QStringLiteral("O'Hä\"r€"), 3);
        t.exportAll();
        const Rows rows = mdbExport(t.exportFile(QStringLiteral("Werte.mdb")));
        QCOMPARE(rows.size(), articles.size());
        QStringList stored;
        for (const QStringList &row : rows) {
            stored.append(row.first());
            QCOMPARE(row.at(1), QStringLiteral("O'Hä\"r€"));
        }
        QStringList sorted = articles;
        std::sort(sorted.begin(), sorted.end()); // the selection's order, ascending ANR
        QCOMPARE(stored, sorted);
    }

    void unusableFileIsRefused_data()
    {
        QTest::addColumn<bool>("jetFile");
        // False writes a plain text file under the .mdb name; true makes a real Access file that
        // has only a Kunden table.
        QTest::newRow("not an Access 2000 file") << false;
        QTest::newRow("Access file without the table") << true;
    }

    void unusableFileIsRefused()
    {
        QFETCH(bool, jetFile);
        Install t(QStringLiteral("Fremd.mdb"), QStringLiteral("1"));
        const QString file = t.exportFile(QStringLiteral("Fremd.mdb"));
        if (jetFile) {
            jet::createDatabase(file, QStringLiteral("Kunden"), {QStringLiteral("Name")});
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ANR;Menge\r\nA100;2\r\n");
        }
        // The hash taken before the run proves afterwards that the refused file was not written
        // into.
        const QByteArray before = hashOf(file);
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        ExportRequest request;
        request.MDB = true;
        std::ignore = ExportRun(t.install.context()).run(request);

        // told at once, and named as not made at the end
        QCOMPARE(t.install.dialogs.shown.size(), 2);
        // After the immediate error, the closing notice lists the Access file as not made.
        QCOMPARE(t.install.dialogs.shown.last().text,
                 QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\nAccessdatei\r\n"));
        const auto shown = t.install.dialogs.shown.first();
        QCOMPARE(shown.icon, Dialogs::Icon::Critical);
        QVERIFY2(shown.text.contains(QStringLiteral("Fremd.mdb")), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(jetFile ? QStringLiteral("keine Tabelle Tarvolo_ArtikelScan")
                                             : QStringLiteral("keine Access-2000-Datenbank")),
                 qPrintable(shown.text));
        // The refusal also gives exactly one log entry, under ImportScan_ExportMDB, naming the
        // file.
        const QStringList log = t.logRemarks();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().startsWith(QStringLiteral("ImportScan_ExportMDB: ")), qPrintable(log.first()));
        QVERIFY(log.first().contains(QStringLiteral("Fremd.mdb")));
        QCOMPARE(hashOf(file), before);
    }

    void failedWriteLeavesTheEarlierFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("killed");
        QTest::newRow("disk full, Anhängen") << QStringLiteral("0") << false;
        QTest::newRow("disk full, Überschreiben") << QStringLiteral("1") << false;
        QTest::newRow("killed while writing, Anhängen") << QStringLiteral("0") << true;
        QTest::newRow("killed while writing, Überschreiben") << QStringLiteral("1") << true;
    }

    // A file of 1000 earlier rows gets 2000 more: on a disk with room for
    // half the file again, or in a program killed by the system as soon as
    // a file grows a page beyond the earlier file's size.
    void failedWriteLeavesTheEarlierFile()
    {
        QFETCH(QString, mode);
        QFETCH(bool, killed);
        Install t(QStringLiteral("Bestand.mdb"), mode);
        Rows earlier;
        // 1000 earlier rows, ALT0000 to ALT0999, put in before the run adds 2000 new ones.
        for (int i = 0; i < 1000; ++i)
            earlier.append({QStringLiteral("ALT%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("büro"),
                            QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("01.02.2008")});
        // The file is built outside EXPORT, so the small disk mounted on EXPORT does not limit its
        // making, and its bytes are kept as the reference.
        const QString staged = t.install.path(QStringLiteral("Bestand.mdb"));
        QVERIFY(QFile::copy(t.templateFile(), staged));
        {
            jet::JetDatabase db(staged);
            db.appendRows(AccessTable::name(), AccessTable::columns(), earlier);
            db.commit();
        }
        const QByteArray before = fileBytes(staged);
        std::unique_ptr<TestMount> disk;
        if (!killed) {
            // The disk holds one and a half times the earlier file. For a 200000-byte file the
            // disk has 300000 bytes, leaving 100000 after the copy, which is too little for 2000
            // more rows.
            disk = TestMount::smallDisk(t.install.path(QStringLiteral("EXPORT")), before.size() * 3 / 2);
            // smallDisk returns null when it cannot mount, which the skip message puts down to
            // missing root rights.
            if (!disk)
                QSKIP("mounting a small disk needs root");
        }
        const QString file = t.exportFile(QStringLiteral("Bestand.mdb"));
        // The copy is made after mounting, so the target lives on the small disk.
        QVERIFY(QFile::copy(staged, file));
        t.scanMany(2000, QStringLiteral("NEU"));

        if (killed) {
            QString output;
            // A child process started with --export-access runs one export and is killed once a
            // file grows more than one page beyond the earlier file. On failure its output is
            // shown.
            QVERIFY2(RunKilledAtFileSize({QStringLiteral("--export-access"), t.install.folder()},
                                         before.size() + jet::PageSize, &output),
                     qPrintable(output));
        } else {
            t.exportAll();
            QCOMPARE(t.install.dialogs.shown.size(), 2); // the failure, then the closing message
            const auto shown = t.install.dialogs.shown.first();
            QCOMPARE(shown.icon, Dialogs::Icon::Critical);
            QVERIFY2(shown.text.contains(QStringLiteral("Bestand.mdb")), qPrintable(shown.text));
            QVERIFY2(shown.text.contains(QStringLiteral("Datenträger voll")), qPrintable(shown.text));
            QCOMPARE(t.logRemarks().size(), 1);
            // the copy that did not fit is gone again
            QCOMPARE(QDir(t.install.path(QStringLiteral("EXPORT"))).entryList(QDir::Files),
                     QStringList{QStringLiteral("Bestand.mdb")});
        }
        // Whether the run failed on a full disk or was killed, the target keeps exactly its
        // earlier bytes and rows.
        QVERIFY(fileBytes(file) == before);
        expectRows(file, earlier);
        if (!killed)
            return;

        // the file stays usable: the next run writes it
        t.exportAll();
        // The following run must accept the file: appending gives 1000 + 2000 = 3000 rows,
        // overwriting leaves the 2000 new ones.
        QCOMPARE(mdbCount(file), mode == QLatin1String("0") ? 3000 : 2000);
        QCOMPARE(t.install.dialogs.texts().last(), QStringLiteral("Export abgeschlossen!\r\n\r\nAccessdatei: ")
                                                       + QDir::toNativeSeparators(file) + QStringLiteral("\r\n"));
    }

    void damagedFileIsRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("cut short where the disk was full: maps and row count name missing pages") << 0;
        QTest::newRow("row count larger than the rows") << 1;
        QTest::newRow("cut off in the middle of a page") << 2;
    }

    // Damaged files as a failed write of another program leaves them: the
    // run refuses them with the file's name and writes nothing into them.
    void damagedFileIsRefused()
    {
        QFETCH(int, damage);
        Install t(QStringLiteral("Kaputt.mdb"), QStringLiteral("0"));
        const QString staged = t.install.path(QStringLiteral("Kaputt.mdb"));
        QVERIFY(QFile::copy(t.templateFile(), staged));
        Rows rows;
        for (int i = 0; i < 300; ++i)
            rows.append({QStringLiteral("A%1").arg(i), QStringLiteral("lager"), QStringLiteral("1"),
                         QStringLiteral("2"), QStringLiteral("01.02.2008")});
        jet::JetDatabase db(staged);
        db.appendRows(AccessTable::name(), AccessTable::columns(), rows);
        db.commit();
        // The bytes after the first commit of 300 rows; the second commit adds 300 more on later
        // pages.
        const QByteArray written = fileBytes(staged); // 300 rows
        db.appendRows(AccessTable::name(), AccessTable::columns(), rows);
        db.commit();
        const QByteArray grown = fileBytes(staged); // 600 rows, on pages after the earlier ones
        // The file must grow by more than two pages, so that both cuts below fall short of pages
        // the grown file names.
        QVERIFY(grown.size() > written.size() + 2 * jet::PageSize);

        QByteArray damaged;
        if (damage == 0) {
            // The grown file cut to the 300-row size: its maps and row count describe 600 rows on
            // pages that are no longer there.
            damaged = grown.left(written.size());
        } else if (damage == 1) {
            damaged = written;
            bool found = false;
            for (qsizetype at = 0; at < damaged.size(); at += jet::PageSize) {
                // Each page start is checked for a table-definition page whose 32-bit value at
                // offset 16 is 300, the row count written above, and that value is raised to 301.
                if (quint8(damaged[at]) == jet::PageTableDef && jet::u32(damaged, int(at + 16)) == 300) {
                    jet::put32(damaged, int(at + 16), 301);
                    found = true;
                }
            }
            QVERIFY(found);
        } else {
            // Half a page beyond the 300-row size leaves the last page incomplete.
            damaged = grown.left(written.size() + jet::PageSize / 2);
        }
        const QString file = t.exportFile(QStringLiteral("Kaputt.mdb"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(damaged), damaged.size());
        }
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        t.exportAll();

        QCOMPARE(t.install.dialogs.shown.size(), 2); // the refusal, then the closing message
        QCOMPARE(t.install.dialogs.shown.last().text,
                 QStringLiteral("Export mit Fehlern abgeschlossen!\r\n\r\nNicht erstellt:\r\nAccessdatei\r\n"));
        const auto shown = t.install.dialogs.shown.first();
        QCOMPARE(shown.icon, Dialogs::Icon::Critical);
        QVERIFY2(shown.text.contains(QStringLiteral("Kaputt.mdb ist beschädigt")), qPrintable(shown.text));
        const QStringList log = t.logRemarks();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("Kaputt.mdb ist beschädigt")), qPrintable(log.first()));
        // The refused file keeps its damaged bytes; nothing is written into it or repaired.
        QVERIFY(fileBytes(file) == damaged);
    }

    void templateIsNeverTheTarget()
    {
        Install t(QStringLiteral("Vorlage.mdb"), QStringLiteral("1"));
        // The directory is pointed at DATA and the file name is Vorlage.mdb, so the target would
        // be the template itself, and overwrite mode would empty it.
        t.install.db()->exec(QStringLiteral("UPDATE db07_Einstellungen SET MDB_Verzeichnis = ?"),
                             {QStringLiteral("[AppPath]DATA\\")});
        t.scan(QStringLiteral("A100"), QStringLiteral("lager"), 7);
        const QByteArray before = hashOf(t.templateFile());
        t.exportAll();
        QCOMPARE(hashOf(t.templateFile()), before);
        // The run refuses the target with a message that names Vorlage, then shows the closing
        // notice.
        QCOMPARE(t.install.dialogs.shown.size(), 2); // the refusal and the closing message
        QVERIFY(t.install.dialogs.shown.first().text.contains(QStringLiteral("Vorlage")));
    }

    void emptySelectionMessages()
    {
        // before anything is prepared: K009 from the run
        Install t(QStringLiteral("Leer.mdb"), QStringLiteral("1"));
        // No scans exist, so the run stops before preparing any file.
        t.exportAll();
        QCOMPARE(t.install.dialogs.texts(),
                 QStringList{QStringLiteral("Keine Artikel ausgewählt für Access-Export! [#err-K009]")});
        QCOMPARE(t.logRemarks(), QStringList{QStringLiteral("ImportScan_ExportMDB: Export MDB nichts gewählt [err-K009]: ")});
        // No file is created for an empty selection.
        QVERIFY(!QFileInfo::exists(t.exportFile(QStringLiteral("Leer.mdb"))));

        // emptied after the file was prepared: the short message, handed back
        // for the run to show, and no log entry
        const QString file = t.exportFile(QStringLiteral("Leer.mdb"));
        // A prepared file with one old row, for calling the target directly with overwrite mode.
        QFile::copy(t.templateFile(), file);
        {
            jet::JetDatabase db(file);
            db.appendRows(AccessTable::name(), AccessTable::columns(), {{QStringLiteral("ALT")}});
            db.commit();
        }
        // Dialogs are cleared so that the check below sees only what the target itself shows.
        t.install.dialogs.clear();
        auto db = t.install.db();
        // A selection with no rows, standing for one emptied after the file was prepared.
        ExportSelection empty(*db, QString(), {});
        ExportContext context{t.install.context(), *db, LocalComputerName(), nullptr};
        QHash<QString, QString> settings{{QStringLiteral("MDB_Verzeichnis"), QStringLiteral("[AppPath]EXPORT/")},
                                         {QStringLiteral("MDB_Datei"), QStringLiteral("Leer.mdb")},
                                         {QStringLiteral("MDB_Modus"), QStringLiteral("1")}};
        // The target is run on its own, outside ExportRun, so its result can be inspected
        // directly.
        const ExportStepResult result = AccessFileTarget().run(empty, ExportSettings(settings), context);
        // The run must not go on, must report nothing written and must show no dialog; the warning
        // comes back as a notice for the caller to show.
        QVERIFY(!result.goOn);
        QVERIFY(result.written.isEmpty());
        QVERIFY(t.install.dialogs.shown.isEmpty());
        QCOMPARE(result.notices.size(), 1);
        QCOMPARE(result.notices.first().icon, Notice::Icon::Warning);
        QCOMPARE(result.notices.first().title, QStringLiteral("Keine Artikel"));
        QCOMPARE(result.notices.first().text, QStringLiteral("Keine Artikel ausgewählt MDB!"));
        // The one log entry is the earlier K009 one, so the target adds none.
        QCOMPARE(t.logRemarks().size(), 1);
        // Afterwards the file reads back with no rows, so the old row put in above is gone.
        QCOMPARE(mdbExport(file), Rows{});
    }
};

// The child of the "killed while writing" case: one export run with the
// Access file ticked on the installation in FOLDER.
int runAccessExport(const QString &folder)
{
    // Scripted dialogs keep the child from blocking on a real dialog. The clock matches Install's,
    // so the child targets the same file name as the parent.
    ScriptedDialogs dialogs;
    Cs1504Driver scanner(folder);
    AppContext context(folder, dialogs, scanner);
    context.clock = [] { return QDateTime(QDate(2008, 2, 16), QTime(9, 15)); };
    ExportRequest request;
    request.MDB = true;
    std::ignore = ExportRun(context).run(request);
    // The child always returns 0; the parent judges the result by the file alone.
    return 0;
}

// With "--export-access FOLDER" the program is that child.
int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    // Exactly two arguments, the flag and a folder, make this process the child export run;
    // anything else runs the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--export-access")
        return runAccessExport(QString::fromLocal8Bit(argv[2]));
    QTEST_SET_MAIN_SOURCE_PATH
    return runTest<AccessFileTargetTest>(argc, argv, PlainApplication);
}

#include "AccessFileTargetTest.moc"
