// Text, workbook and Access files written where the system really fails: a
// full or read-only disk, a folder without write permission, a file the system
// holds. The earlier file stays byte for byte, and the cause is named in German.

#include "ExportFixture.h"
#include "RealFaults.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/export/ExportRun.h"
#include "core/export/WorkbookTarget.h"
#include "core/export/xlsx/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Reads the whole file; when it cannot be opened, readAll returns an empty array, so a comparison
// with a non-empty earlier file fails instead of passing.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class FileFaultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the target, its mode ("0" for the Anhängen rows, "1" for the Überschreiben
    // rows), the fault to cause and the expected German cause. The disk-full causes have no %1 and
    // are matched as a prefix.
    void failedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("target"); // TXT, XLS or MDB
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause"); // %1 the file
        QTest::newRow("text, Anhängen, disk full") << "TXT" << "0" << "disk full" << "Datenträger voll: ";
        QTest::newRow("text, Überschreiben, disk full") << "TXT" << "1" << "disk full" << "Datenträger voll: ";
        QTest::newRow("text, read-only disk")
            << "TXT" << "0" << "read-only disk" << "Zugriff verweigert: der Datenträger von \"%1\" ist schreibgeschützt.";
        QTest::newRow("text, folder without write permission")
            << "TXT" << "0" << "no permission" << "Zugriff verweigert: es fehlt die Berechtigung für \"%1\".";
        QTest::newRow("text, file held by the system")
            << "TXT" << "1" << "held" << "Datei ist in Benutzung: \"%1\" wird von einem anderen Programm gehalten.";
        // a small workbook: the new one fits the buffer of a buffered file
        QTest::newRow("workbook, Anhängen, disk full") << "XLS" << "0" << "disk full" << "Datenträger voll: ";
        QTest::newRow("workbook, Überschreiben, disk full") << "XLS" << "1" << "disk full" << "Datenträger voll: ";
        QTest::newRow("workbook, read-only disk")
            << "XLS" << "1" << "read-only disk" << "Zugriff verweigert: der Datenträger von \"%1\" ist schreibgeschützt.";
        QTest::newRow("Access, read-only disk")
            << "MDB" << "0" << "read-only disk" << "Zugriff verweigert: der Datenträger von \"%1\" ist schreibgeschützt.";
        QTest::newRow("Access, folder without write permission")
            << "MDB" << "1" << "no permission" << "Zugriff verweigert: es fehlt die Berechtigung für \"%1\".";
        QTest::newRow("Access, file held by the system")
            << "MDB" << "0" << "held" << "Datei ist in Benutzung: \"%1\" wird von einem anderen Programm gehalten.";
    }

    // Writes an earlier file, causes the fault, then runs an export of only that target. The
    // earlier file must be unchanged, and the first critical dialog and the first log entry must
    // name the path and the cause. The closing message must not report success, and no other file
    // may be left in the folder.
    void failedWriteKeepsTheEarlierFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, mode);
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        ExportFixture fixture;
        // The workbook target alone gets an extra "x": TXT gives "Liste.txt", XLS gives
        // "Liste.xlsx" and MDB gives "Liste.mdb".
        const QString name = QStringLiteral("Liste.") + target.toLower() + (target == QLatin1String("XLS") ? "x" : "");
        fixture.addExportSettings({{target + QStringLiteral("_Datei"), name}, {target + QStringLiteral("_Modus"), mode}});
        QStringList positions;
        // Each position is zero-padded to five digits, e.g. i = 7 gives "N00007|9|lager|16.02.2008
        // 08:00:00".
        for (int i = 0; i < (target == QLatin1String("XLS") ? 200 : 2000); ++i)
            positions << QStringLiteral("N%1|9|lager|16.02.2008 08:00:00").arg(i, 5, 10, QLatin1Char('0'));
        fixture.addScans(positions);

        // the earlier file: 40 KiB of lines, a workbook of three rows, or the
        // empty Access template
        QByteArray earlier;
        if (target == QLatin1String("TXT")) {
            // Whole lines are appended until the size reaches 40 KiB, so the last line may take it
            // a little past 40960 bytes.
            for (int i = 0; earlier.size() < 40 * 1024; ++i)
                earlier += "\"" + QByteArray::number(i) + "\";\"ALT\";\"1\";\"büro\";\"01.02.2008\"\r\n";
        } else if (target == QLatin1String("XLS")) {
            // QFile::copy fails when the destination exists, so this also checks that the fixture
            // starts without the template.
            QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")),
                                fixture.install.path(QStringLiteral("DATA/Vorlage.xltx"))));
            // The earlier workbook is made outside EXPORT: a template with rows 2 to 4 holding
            // "ALT-2" to "ALT-4". Its saved bytes are what the target file must still hold after
            // the run.
            const QString made = fixture.install.path(QStringLiteral("alt.xlsx"));
            xlsx::createTemplate(made, WorkbookTarget::sheetName(), WorkbookTarget::headings());
            xlsx::Workbook book = xlsx::Workbook::open(made);
            for (int row = 2; row <= 4; ++row)
                book.setText(row, 1, QStringLiteral("ALT-%1").arg(row));
            book.save(made);
            earlier = bytesOf(made);
        } else {
            QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")),
                                fixture.install.path(QStringLiteral("DATA/Vorlage.mdb"))));
            earlier = bytesOf(fixture.install.path(QStringLiteral("DATA/Vorlage.mdb")));
        }
        const QString folder = fixture.install.path(QStringLiteral("EXPORT"));
        const QString file = QDir(folder).filePath(name);
        // Returns true only when the file opens and every byte is written. It is used for the
        // target file and for the holder file.
        const auto writeEarlier = [&](const QString &path) {
            QFile out(path);
            return out.open(QIODevice::WriteOnly) && out.write(earlier) == earlier.size();
        };

        std::unique_ptr<TestMount> mount;
        // The small disk holds one and a half earlier files. For a text file of about 40960 bytes
        // that is about 61440 bytes, so the new export cannot fit beside the old one.
        if (fault == QLatin1String("disk full") || fault == QLatin1String("read-only disk")) {
            // room for the earlier file and half of it again
            mount = TestMount::smallDisk(folder, earlier.size() * 3 / 2);
            // Without the mount a disk-full or read-only row cannot be built, so the row is
            // skipped rather than failed.
            if (!mount)
                QSKIP("mounting a small disk needs root");
        }
        // The earlier file is written after mounting so that it lies on the small disk. Only then
        // is the disk made read-only, because a read-only disk would refuse this write.
        QVERIFY(writeEarlier(file));
        if (fault == QLatin1String("read-only disk"))
            QVERIFY(mount->makeReadOnly());
        // The holder has the same bytes as the earlier file and is bind-mounted over the target
        // path. The target name stays in the folder while the system holds it.
        if (fault == QLatin1String("held")) {
            const QString holder = fixture.install.path(QStringLiteral("gehalten"));
            QVERIFY(writeEarlier(holder));
            mount = TestMount::bind(holder, file);
            if (!mount)
                QSKIP("holding a file with a mount needs root");
        }
        // Only read and execute stay for the owner. Entries in the folder can then no longer be
        // created, renamed or removed, while the existing file keeps its own permissions.
        if (fault == QLatin1String("no permission"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));

        ExportRequest request;
        request.TXT = target == QLatin1String("TXT");
        request.XLS = target == QLatin1String("XLS");
        request.MDB = target == QLatin1String("MDB");
        {
            const PermissionsBindRoot asAnyUser;
            // The run's result is ignored; the checks below go only by the file, the dialogs and
            // the log.
            std::ignore = ExportRun(fixture.context()).run(request);
        }
        // Write permission is given back for every row before any check. A failing QVERIFY returns
        // at once and would otherwise leave the folder unwritable.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(bytesOf(file) == earlier);
        // the workbook's "Anhängen" tells first whether the file was there
        const auto &messages = fixture.dialogs().shown;
        // The first critical dialog is taken, not the last. If none is found, the failure shows
        // the last message shown.
        const auto failure = std::find_if(messages.begin(), messages.end(), [](const ScriptedDialogs::Shown &m) {
            return m.icon == Dialogs::Icon::Critical;
        });
        QVERIFY2(failure != messages.end(), qPrintable(messages.isEmpty() ? QString() : messages.last().text));
        const ScriptedDialogs::Shown shown = *failure;
        // The messages give the path with native separators; on Unix it stays as it is.
        const QString path = QDir::toNativeSeparators(file);
        QVERIFY2(shown.text.contains(QStringLiteral("konnte nicht geschrieben werden:\r\n") + path),
                 qPrintable(shown.text));
        // Replaces %1 in a copy of the cause. For the disk-full rows, expected is just
        // "Datenträger voll: ".
        const QString expected = QString(cause).replace(QStringLiteral("%1"), path);
        // On failure, only the last line of the dialog text is printed.
        QVERIFY2(shown.text.contains(expected), qPrintable(shown.text.section(QStringLiteral("\r\n"), -1)));
        const QStringList log = fixture.logEntries();
        QVERIFY(!log.isEmpty());
        // The cause must appear in the first log entry, not in just any entry.
        QVERIFY2(log.first().contains(expected), qPrintable(log.first()));
        // and the closing message names the failed target, not a success
        QVERIFY2(messages.last().text != QStringLiteral("Export abgeschlossen!"), qPrintable(messages.last().text));
        // and no half-written copy is left beside it
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // An empty folder setting would put the file wherever the program was
    // started from: the target fails and names the setting.
    void emptyFolderSettingIsNamed_data()
    {
        // The tab column is the page name that the cause quotes for each target.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("tab");
        QTest::newRow("text") << "TXT" << "Datei (.txt .csv)";
        QTest::newRow("workbook") << "XLS" << "Excel (.xlsx)";
        QTest::newRow("Access") << "MDB" << "Access (.mdb)";
    }

    // Both templates are copied whatever the target, so the empty folder setting is the only
    // reason left for the target to fail.
    void emptyFolderSettingIsNamed()
    {
        QFETCH(QString, target);
        QFETCH(QString, tab);
        ExportFixture fixture;
        // No "x" is added here; the check on 197 covers a workbook written as "Leer.xlsx".
        const QString name = QStringLiteral("Leer.") + target.toLower();
        fixture.addExportSettings({{target + QStringLiteral("_Verzeichnis"), QString()},
                                   {target + QStringLiteral("_Datei"), name},
                                   {target + QStringLiteral("_Modus"), QStringLiteral("1")}});
        fixture.addScans({QStringLiteral("A-1|1|lager|16.02.2008 08:00:00")});
        QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.xltx")),
                            fixture.install.path(QStringLiteral("DATA/Vorlage.xltx"))));
        QVERIFY(QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")),
                            fixture.install.path(QStringLiteral("DATA/Vorlage.mdb"))));
        ExportRequest request;
        request.TXT = target == QLatin1String("TXT");
        request.XLS = target == QLatin1String("XLS");
        request.MDB = target == QLatin1String("MDB");
        std::ignore = ExportRun(fixture.context()).run(request);

        // For TXT this reads "… (TXT_Verzeichnis) auf der Seite "Datei (.txt .csv)" der
        // Export-Einstellungen ist leer."
        const QString cause = QStringLiteral("Es ist kein Exportordner eingestellt: die Einstellung \"Verzeichnis\" "
                                             "(%1_Verzeichnis) auf der Seite \"%2\" der Export-Einstellungen ist leer.")
                                  .arg(target, tab);
        const auto &messages = fixture.dialogs().shown;
        QVERIFY(!messages.isEmpty());
        // The failure must be the first dialog shown, before any other message of the run.
        QCOMPARE(messages.first().icon, Dialogs::Icon::Critical);
        QVERIFY2(messages.first().text.contains(cause), qPrintable(messages.first().text));
        QVERIFY(!fixture.logEntries().isEmpty());
        QVERIFY2(fixture.logEntries().first().contains(cause), qPrintable(fixture.logEntries().first()));
        // QDir::current() is the test process's working directory, where a file with an empty
        // folder setting would land.
        QVERIFY(!QFile::exists(QDir::current().filePath(name)));
        QVERIFY(!QFile::exists(QDir::current().filePath(name + QLatin1Char('x'))));
    }
};

TARVOLO_TEST_MAIN(FileFaultTest, GermanFormats)

#include "FileFaultTest.moc"
