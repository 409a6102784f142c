// The Jet 4 writer, checked with readers we did not write: mdbtools
// (mdb-ver, mdb-tables, mdb-schema, mdb-count, mdb-export) and, where npm
// could install it, the mdb-reader package.

#include "AccessReaders.h"
#include "TestMain.h"
#include "TestPaths.h"

#include "core/export/AccessTable.h"
#include "core/export/jet/JetDatabase.h"
#include "core/export/jet/JetTemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds COUNT five-field rows: TAG plus the index zero-padded to six digits, "lager", a number
// that rises by one every 50 rows, one that cycles from 1 to 7, and a fixed date. Row 120 with tag
// "A" gives "A000120", "lager", "102" (100 + 120/50), "2" (1 + 120%7) and "16.02.2008". The same
// count and tag always give the same rows, and a different tag changes only the first field.
Rows sampleRows(int count, const QString &tag = QStringLiteral("A"))
{
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("%1%2").arg(tag).arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("lager"),
                     QString::number(100 + i / 50), QString::number(1 + i % 7), QStringLiteral("16.02.2008")});
    return rows;
}

} // namespace

// Each test writes into its own file in m_dir and reads it back with mdbtools, plus mdb-reader
// when it is installed, through expectRows. So every check holds for readers other than the writer
// itself.
class JetTest : public QObject
{
    Q_OBJECT

private:
    // Holds every database the tests write; QTemporaryDir removes it with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;

    // QFile::copy does not overwrite, so the old file is removed first and each test starts from
    // the untouched template. A missing template ends the whole run, not just one test. Owner read
    // and write are set so the writer can open the copy whatever permissions the template had in
    // the build folder.
    QString freshCopy(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        QFile::remove(file);
        if (!QFile::copy(BuildPath(QStringLiteral("DATA/Vorlage.mdb")), file))
            qFatal("no template in the build folder");
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return file;
    }

    // One complete open, append and commit cycle. Calling it twice on a file checks appending to a
    // database an earlier run already committed.
    void append(const QString &file, const Rows &rows, const QString &table = AccessTable::name())
    {
        jet::JetDatabase db(file);
        db.appendRows(table, AccessTable::columns(), rows);
        db.commit();
    }

private Q_SLOTS:
    // Without mdb-export every test is skipped. mdb-reader is optional: expectRows only uses it
    // when haveMdbReader() is true.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdbtools is not installed");
        if (!haveMdbReader())
            qInfo("mdb-reader not installed (scripts/setup.sh installs it when npm is available); "
                  "checking with mdbtools only");
    }

    void templateIsEmptyJet4DatabaseWithTheTable()
    {
        const QString file = BuildPath(QStringLiteral("DATA/Vorlage.mdb"));
        QCOMPARE(run(QStringLiteral("mdb-ver"), {file}).trimmed(), QStringLiteral("JET4"));
        QCOMPARE(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}).trimmed(), AccessTable::name());
        // -S adds the system tables, and the comparison fixes the exact order in which mdb-tables
        // lists them.
        QCOMPARE(run(QStringLiteral("mdb-tables"), {QStringLiteral("-S"), QStringLiteral("-1"), file})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships", AccessTable::name()}));
        const QString schema = run(QStringLiteral("mdb-schema"), {file, QStringLiteral("access")});
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [Tarvolo_ArtikelScan]")), qPrintable(schema));
        // Every column must appear in mdb-schema's text as a 255-character Text field. The three
        // tabs match mdb-schema's layout.
        for (const QString &column : AccessTable::columns())
            QVERIFY2(schema.contains(QStringLiteral("[%1]\t\t\tText (255)").arg(column)), qPrintable(schema));
        expectRows(file, {});
        if (haveMdbReader())
            QCOMPARE(mdbReader(file, AccessTable::name()).value(QStringLiteral("columns")).toArray().size(), 5);

        // the same arguments give the same bytes: the build's template is
        // exactly what the writer makes
        const QString again = m_dir.filePath(QStringLiteral("again.mdb"));
        jet::createDatabase(again, AccessTable::name(), AccessTable::columns());
        QFile a(file), b(again);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
    }

    void appendedRowsReadBack_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one row") << 1;
        QTest::newRow("three rows") << 3;
        // 5000 rows fill many data pages, so row placement across page boundaries is read back
        // too.
        QTest::newRow("5000 rows, many pages") << 5000;
    }

    void appendedRowsReadBack()
    {
        QFETCH(int, count);
        const QString file = freshCopy(QStringLiteral("rows.mdb"));
        const Rows rows = sampleRows(count);
        append(file, rows);
        expectRows(file, rows);
        // The writer's own row count has to agree with what mdb-count and mdb-reader reported in
        // expectRows.
        jet::JetDatabase db(file);
        QCOMPARE(db.rowCount(AccessTable::name()), quint32(count));
    }

    void valuesAreStoredExactly()
    {
        const QString file = freshCopy(QStringLiteral("values.mdb"));
        // Quotes, a semicolon, characters beyond Latin-1, an empty field and two fields of exactly
        // 255 characters. The 255 is the Text (255) limit, and one of those fields is 255 euro
        // signs.
        const Rows rows = {
            {QStringLiteral("AB'12"), QStringLiteral("O'Neil \"Chef\""), QStringLiteral("7"), QStringLiteral("2"),
             QStringLiteral("01.03.2009")},
            {QStringLiteral("X;Y"), QStringLiteral("Jürgen Größe"), QStringLiteral("8"), QStringLiteral("10"),
             QStringLiteral("02.03.2009")},
            {QStringLiteral("Preis 5 €"), QStringLiteral("ÄÖÜäöüß"), QStringLiteral("9"), QStringLiteral("1"),
             QStringLiteral("03.03.2009")},
            {QStringLiteral("Кириллица"), QStringLiteral("日本語"), QStringLiteral("ab"), QStringLiteral("x"),
             QStringLiteral("")},
            {QString(255, QLatin1Char('L')), QString(255, QChar(0x20AC)), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("04.03.2009")},
        };
        append(file, rows);
        expectRows(file, rows);
    }

    void appendingTwiceKeepsBothRuns()
    {
        const QString file = freshCopy(QStringLiteral("twice.mdb"));
        const Rows first = sampleRows(700, QStringLiteral("A"));
        // The writer keeps duplicates: 700 identical rows appended again give 1400 rows, the first
        // run followed by the second.
        const Rows second = sampleRows(700, QStringLiteral("A")); // the same articles again
        append(file, first);
        append(file, second);
        expectRows(file, first + second);
    }

    void emptyingLeavesOtherTablesAlone()
    {
        const QString file = m_dir.filePath(QStringLiteral("two-tables.mdb"));
        const QStringList noteColumns = {QStringLiteral("Titel"), QStringLiteral("Text")};
        // Notizen is created before the export table, so emptying the export table must not touch
        // rows of the table created ahead of it.
        jet::createDatabase(file, {{QStringLiteral("Notizen"), noteColumns}, {AccessTable::name(), AccessTable::columns()}});
        const Rows notes = {{QStringLiteral("eins"), QStringLiteral("bleibt")}, {QStringLiteral("zwei"), QStringLiteral("auch")}};
        {
            jet::JetDatabase db(file);
            db.appendRows(QStringLiteral("Notizen"), noteColumns, notes);
            db.appendRows(AccessTable::name(), AccessTable::columns(), sampleRows(900, QStringLiteral("OLD")));
            db.commit();
        }
        // Measured with 900 rows in place. Each later run deletes them and writes 900 rows of the
        // same shape, so the emptied pages can hold the new rows without extending the file.
        const qint64 sizeBefore = QFileInfo(file).size();
        for (int run = 0; run < 3; ++run) {
            jet::JetDatabase db(file);
            db.deleteAllRows(AccessTable::name());
            db.appendRows(AccessTable::name(), AccessTable::columns(), sampleRows(900, QStringLiteral("NEW")));
            db.commit();
        }
        expectRows(file, sampleRows(900, QStringLiteral("NEW")));
        expectRows(file, notes, QStringLiteral("Notizen"));
        // emptied pages take the next rows: overwriting does not grow the file
        QCOMPARE(QFileInfo(file).size(), sizeBefore);

        // A delete committed with no append leaves the export table empty while both Notizen rows
        // remain.
        jet::JetDatabase db(file);
        db.deleteAllRows(AccessTable::name());
        db.commit();
        expectRows(file, {});
        expectRows(file, notes, QStringLiteral("Notizen"));
    }

    void filesBeyondTheInlinePageMapsStayReadable()
    {
        // 30,000 rows need more pages than one inline usage map covers
        const QString file = freshCopy(QStringLiteral("large.mdb"));
        Rows rows = sampleRows(30000);
        // A longer second field makes each row bigger, so 30,000 rows take more pages than with
        // the default "lager".
        for (QStringList &r : rows)
            r[1] = QStringLiteral("Lager Nord, Regal 17, Fach 4");
        // Split over two commits, so the second run must extend a file that already goes past what
        // one inline page map covers.
        append(file, rows.mid(0, 20000));
        append(file, rows.mid(20000));
        // Jet 4 pages are 4096 bytes, so this requires more than 512 pages (2,097,152 bytes).
        QVERIFY(QFileInfo(file).size() > 512 * 4096);
        expectRows(file, rows);

        // Deleting all rows of the large table and then appending 40 must leave exactly those 40,
        // with none of the 30,000 showing through.
        jet::JetDatabase db(file);
        db.deleteAllRows(AccessTable::name());
        db.appendRows(AccessTable::name(), AccessTable::columns(), sampleRows(40));
        db.commit();
        expectRows(file, sampleRows(40));
    }

    void textIsConvertedForColumnsOfOtherTypes()
    {
        // a table someone changed in Access: Pakete a number, Datum a date
        const QString file = m_dir.filePath(QStringLiteral("typed.mdb"));
        // The third to fifth columns are created as Long, Int and DateTime instead of text, so
        // appendRows has to turn the given strings into those types.
        jet::createDatabase(file, {{AccessTable::name(), AccessTable::columns(),
                                    {jet::TypeText, jet::TypeText, jet::TypeLong, jet::TypeInt, jet::TypeDateTime}}});
        append(file, {{QStringLiteral("A1"), QStringLiteral("lager"), QStringLiteral("12"), QStringLiteral("3"),
                       QStringLiteral("16.02.2008")},
                      {QStringLiteral("A2"), QStringLiteral("lager"), QStringLiteral("-7"), QStringLiteral(""),
                       QStringLiteral("29.02.2008 13:45:10")}});
        // Without -d mdb-export separates fields with commas. -T gives dates a fixed format, so a
        // date given without a time reads back as midnight.
        const QString out = run(QStringLiteral("mdb-export"), {QStringLiteral("-H"), QStringLiteral("-Q"),
                                                               QStringLiteral("-T"), QStringLiteral("%d.%m.%Y %H:%M:%S"),
                                                               file, AccessTable::name()});
        // The empty string for the Int column comes back as an empty field, while "-7" keeps its
        // sign in the Long column.
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{"A1,lager,12,3,16.02.2008 00:00:00", "A2,lager,-7,,29.02.2008 13:45:10"}));

        jet::JetDatabase db(file);
        // A word in a number column is refused with a JetError rather than stored.
        QVERIFY_THROWS_EXCEPTION(jet::JetError, db.appendRows(AccessTable::name(), AccessTable::columns(),
                                                              {{"A3", "x", "viele", "1", "16.02.2008"}}));
        // 70000 does not fit the 16-bit range of an Access Integer (-32768 to 32767), so it is
        // refused as well.
        QVERIFY_THROWS_EXCEPTION(jet::JetError, db.appendRows(AccessTable::name(), AccessTable::columns(),
                                                              {{"A3", "x", "1", "70000", "16.02.2008"}}));
    }

    void nothingIsWrittenBeforeCommit()
    {
        const QString file = freshCopy(QStringLiteral("nocommit.mdb"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        {
            // Ten valid rows are appended but never committed. The following row (one field of 256
            // characters) is refused, and db goes out of scope without commit.
            jet::JetDatabase db(file);
            db.appendRows(AccessTable::name(), AccessTable::columns(), sampleRows(10));
            QVERIFY_THROWS_EXCEPTION(jet::JetError, db.appendRows(AccessTable::name(), AccessTable::columns(),
                                                                  {{QString(256, QLatin1Char('x'))}}));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must match its state before the session byte for byte: neither the ten accepted
        // rows nor the refused one reached the disk.
        QCOMPARE(f.readAll(), before);
    }

    void refusesFilesItCannotWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("kind");
        QTest::newRow("text file") << QByteArray("ANR;Benutzer\r\n1;2\r\n") << AccessTable::name()
                                   << int(jet::JetError::NotJet4);
        // An empty file and a text file both carry no Jet 4 header, so both must be refused as
        // NotJet4.
        QTest::newRow("empty file") << QByteArray() << AccessTable::name() << int(jet::JetError::NotJet4);
        QFile jet3(BuildPath(QStringLiteral("DATA/Vorlage.mdb")));
        jet3.open(QIODevice::ReadOnly);
        QByteArray old = jet3.readAll();
        old[0x14] = 0x00; // Jet 3 (Access 97)
        QTest::newRow("Access 97 file") << old << AccessTable::name() << int(jet::JetError::NotJet4);
        // Here the empty content only marks the case: the test body writes the real template
        // instead and asks for a table it lacks.
        QTest::newRow("no such table") << QByteArray() << QStringLiteral("Artikel") << int(jet::JetError::NoTable);
    }

    void refusesFilesItCannotWrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, table);
        QFETCH(int, kind);
        QString file = m_dir.filePath(QStringLiteral("odd.mdb"));
        // Only the no-such-table row runs on a valid database. Every other row's bytes are written
        // as the file itself, replacing any odd.mdb left by an earlier row.
        if (content.isEmpty() && kind == jet::JetError::NoTable) {
            file = freshCopy(QStringLiteral("odd.mdb"));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        // The error may come from opening, appending or committing. Reaching QFAIL means none of
        // the three refused the file.
        try {
            jet::JetDatabase db(file);
            db.appendRows(table, AccessTable::columns(), sampleRows(1));
            db.commit();
            QFAIL("no error");
        } catch (const jet::JetError &e) {
            QCOMPARE(int(e.kind()), kind);
            // The message has to name the file, so a user can tell which database was refused.
            QVERIFY2(e.message().contains(QStringLiteral("odd.mdb")), qPrintable(e.message()));
        }
    }
};

TARVOLO_TEST_MAIN(JetTest, PlainApplication)

#include "JetTest.moc"
