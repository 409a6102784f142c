// The scan browser on the real main window: batch selector, positions list,
// article filter and sorting, on small databases made for each test. Every
// test runs on the local file and on a PostgreSQL server these tests start
// themselves, with the same expectations.

#include "PgCluster.h"
#include "TestInstall.h"
#include "MainControls.h"
#include "ui/browser/BatchListModel.h"
#include "ui/browser/PositionsModel.h"
#include "ui/browser/ScanBrowser.h"
#include "core/db/Schema.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/scanner/ImportStep.h"
#include "ui/shell/MainWindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>


#include <algorithm>
#include <memory>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Set in a child process of these tests: it is another computer that stores
// one batch in the installation folder the variable names, and ends.
const char *const OtherComputer = "TARVOLO_TEST_OTHER_COMPUTER";

int storeAsOtherComputer(const QString &folder)
{
    ScriptedDialogs dialogs;
    Cs1504Driver scanner(folder);
    AppContext context(folder, dialogs, scanner);
    const Result<ImportOutcome> stored =
        ImportStep::Store(context, {{QStringLiteral("Z900"), QStringLiteral("Code 39"), QString()},
                                    {QStringLiteral("Y900"), QStringLiteral("Code 39"), QString()}});
    if (!stored) {
        qWarning("%s", qPrintable(stored.failure().cause));
        return 1;
    }
    return 0;
}

struct Position
{
    QVariant anr;
    QVariant scanId;
    QVariant user;
    QVariant date;
};

// Whether the test runs on the server (the global data row).
bool onServer()
{
    QFETCH_GLOBAL(bool, server);
    return server;
}

class Fixture
{
public:
    explicit Fixture(const QList<Position> &positions = {})
    {
        QString why;
        if (onServer() && !install.useServer(&why))
            qWarning("no server database: %s", qPrintable(why));
        install.addSettingsRow({{QStringLiteral("CheckUpdates"), QStringLiteral("0")},
                                {QStringLiteral("InternetFix"), QStringLiteral("0")}});
        add(positions);
        window = std::make_unique<MainWindow>(install.context());
    }

    // Stores the positions in this order, a few hundred a statement (one
    // round trip each on the server); returns their IDs.
    QList<qint64> add(const QList<Position> &positions)
    {
        auto db = install.db();
        DbTransaction transaction(*db);
        const qint64 before = db->scalar(QStringLiteral("SELECT MAX(ID) FROM db03_ArtikelScan")).toLongLong();
        for (qsizetype from = 0; from < positions.size(); from += 250) {
            QStringList rows;
            QVariantList values;
            for (const Position &p : positions.mid(from, 250)) {
                rows << QStringLiteral("(?, ?, ?, ?, '0')");
                values << p.anr << p.scanId << p.user << p.date;
            }
            db->exec(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) VALUES ")
                         + rows.join(QLatin1Char(',')),
                     values);
        }
        QList<qint64> ids;
        DbRows added = db->query(QStringLiteral("SELECT ID FROM db03_ArtikelScan WHERE ID > ? ORDER BY ID"), {before});
        while (added.next())
            ids << added.value(QStringLiteral("ID")).toLongLong();
        transaction.commit();
        return ids;
    }

    void start() { QCOMPARE(window->startUp(), MainWindow::StartResult::Ready); }

    QStringList selector() const
    {
        QStringList texts;
        for (int i = 0; i < ui(*window).cboScanID->count(); ++i)
            texts << ui(*window).cboScanID->itemText(i);
        return texts;
    }

    QAbstractItemModel *list() const { return ui(*window).lvwCustomer->model(); }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < list()->rowCount(); ++r)
            texts << list()->index(r, c).data().toString();
        return texts;
    }
    QString selectedArticle() const
    {
        const QModelIndex current = ui(*window).lvwCustomer->currentIndex();
        return current.isValid() ? list()->index(current.row(), 1).data().toString() : QString();
    }

    void clickHeader(int section)
    {
        QHeaderView *header = ui(*window).lvwCustomer->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // The user works in another window and comes back to this one.
    void comeBack()
    {
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        elsewhere.hide();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The database goes away (the file vanishes with its network share, the
    // server stops), or comes back.
    bool breakDatabase(bool broken)
    {
        if (onServer())
            return broken ? PgCluster::shared()->stop() : PgCluster::shared()->start();
        const QString file = install.databaseFile();
        return broken ? QFile::rename(file, file + QStringLiteral(".away"))
                      : QFile::rename(file + QStringLiteral(".away"), file);
    }
    void clickRow(int row)
    {
        QTreeView *view = ui(*window).lvwCustomer;
        view->scrollTo(list()->index(row, 0));
        const QRect rect = view->visualRect(list()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TestInstall install;
    std::unique_ptr<MainWindow> window;
};

QString entry(int scanId, const QString &day, const QString &user, int count)
{
    return QStringLiteral("%1  |  %2  |  %3  |  %4 Pos.").arg(scanId).arg(day, user).arg(count);
}

// Three batches: 2 is scanned across midnight, 12 sorts after 2 only as text.
QList<Position> basicPositions()
{
    return {
        {QStringLiteral("A300"), 1, QStringLiteral("default"), QStringLiteral("05.02.2009 10:00:00")},
        {QStringLiteral("A100"), 1, QStringLiteral("default"), QStringLiteral("05.02.2009 10:00:05")},
        {QStringLiteral("B200"), 2, QStringLiteral("default"), QStringLiteral("05.02.2009 23:59:00")},
        {QStringLiteral("A100"), 2, QStringLiteral("default"), QStringLiteral("06.02.2009 00:01:00")},
        {QStringLiteral("C500"), 12, QStringLiteral("lager"), QStringLiteral("01.03.2010 08:00:00")},
        {QStringLiteral("A100"), 12, QStringLiteral("lager"), QStringLiteral("01.03.2010 08:00:10")},
        {QStringLiteral("B100"), 12, QStringLiteral("lager"), QStringLiteral("01.03.2010 08:00:20")},
    };
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void init();
    void emptyDatabase();
    void startupListsAllAndSelector();
    void batchAcrossMidnight();
    void selectorReadsOnWhenScrolled();
    void entryWithoutNumber();
    void filterFinds();
    void filterMisses_data();
    void filterMisses();
    void filterKeys_data();
    void filterKeys();
    void showAllButton();
    void rowClickReachesPanel();
    void sortToggles();
    void sortKinds_data();
    void sortKinds();
    void longListing();
    void orderHoldsWindowByWindow_data();
    void orderHoldsWindowByWindow();
    void failedWindowIsReadAgain();
    void databaseAwayAtAction_data();
    void databaseAwayAtAction();
    void failedListingIsKept_data();
    void failedListingIsKept();
    void selectorKeepsWhatItRead();
    void refillToldOnce();
    void otherComputersBatchAppears();
    void batchAppearsAfterServerRestart();
    void keptCountsOfAnEarlierDatabase();
    void earlierDatabaseGetsIndexes();
};

void TestBrowser::initTestCase_data() { EngineRows(); }

void TestBrowser::init()
{
    QString why;
    if (onServer() && !PgCluster::shared(&why))
        QSKIP(qPrintable(why));
}

void TestBrowser::emptyDatabase()
{
    Fixture f;
    ui(*f.window).labANR->setText(QStringLiteral("-"));
    f.start();
    QCOMPARE(f.selector(), QStringList{QStringLiteral("alle")});
    QCOMPARE(ui(*f.window).cboScanID->currentIndex(), 0);
    QCOMPARE(f.list()->rowCount(), 0);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("-"));
    QVERIFY(f.install.dialogs.shown.isEmpty());

    // Headers and widths (parts of the list's width at set-up).
    QTreeView *view = ui(*f.window).lvwCustomer;
    const QStringList headers{"Pos.", "ANR", "Import-Nr.", "Benutzer", "Datum"};
    const double parts[] = {0.10, 0.25, 0.20, 0.12, 0.28};
    for (int c = 0; c < headers.size(); ++c) {
        QCOMPARE(f.list()->headerData(c, Qt::Horizontal).toString(), headers[c]);
        QVERIFY2(qAbs(view->header()->sectionSize(c) - view->width() * parts[c]) <= 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(view->header()->sectionSize(c)).arg(view->width())));
    }
}

void TestBrowser::startupListsAllAndSelector()
{
    Fixture f(basicPositions());
    f.start();
    QCOMPARE(f.selector(), (QStringList{QStringLiteral("alle"), entry(12, "01.03.2010", "lager", 3),
                                        entry(2, "06.02.2009", "default", 1), entry(2, "05.02.2009", "default", 1),
                                        entry(1, "05.02.2009", "default", 2)}));
    // All positions, ordered by ANR, numbered from 1; the first is selected
    // and shown in the article panel.
    QCOMPARE(f.column(0), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(f.column(1), (QStringList{"A100", "A100", "A100", "A300", "B100", "B200", "C500"}));
    QCOMPARE(f.list()->index(0, 2).data().toString(), QStringLiteral("1"));
    QCOMPARE(f.list()->index(0, 3).data().toString(), QStringLiteral("default"));
    QCOMPARE(f.list()->index(0, 4).data().toString(), QStringLiteral("05.02.2009 10:00:05"));
    QVERIFY(!f.list()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(ui(*f.window).lvwCustomer->currentIndex().row(), 0);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("A100"));

    // After an import: the selector is rebuilt and the newest batch chosen.
    f.add({{QStringLiteral("Z900"), 13, QStringLiteral("default"), QStringLiteral("02.03.2010 09:00:00")},
           {QStringLiteral("Y900"), 13, QStringLiteral("default"), QStringLiteral("02.03.2010 09:00:01")}});
    f.window->scanBrowser()->ShowScanPositions(QStringLiteral("ScanID"), QStringLiteral("13"));
    f.window->scanBrowser()->FillScanIdList();
    ui(*f.window).cboScanID->setCurrentIndex(1);
    QCOMPARE(ui(*f.window).cboScanID->currentText(), entry(13, "02.03.2010", "default", 2));
    QCOMPARE(f.column(1), (QStringList{"Y900", "Z900"}));
    QCOMPARE(f.column(0), (QStringList{"1", "2"}));
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("Y900"));
}

void TestBrowser::batchAcrossMidnight()
{
    Fixture f(basicPositions());
    f.start();
    for (int i : {2, 3}) {
        ui(*f.window).txtANR->setText(QStringLiteral("stale"));
        ui(*f.window).cboScanID->setCurrentIndex(i);
        QVERIFY(ui(*f.window).cboScanID->currentText().startsWith(QLatin1String("2  |")));
        QCOMPARE(f.column(1), (QStringList{"A100", "B200"}));
        QCOMPARE(f.column(2), (QStringList{"2", "2"}));
        QCOMPARE(ui(*f.window).txtANR->text(), QString());
    }
    ui(*f.window).cboScanID->setCurrentIndex(0);
    QCOMPARE(f.list()->rowCount(), 7);
}

void TestBrowser::selectorReadsOnWhenScrolled()
{
    // More batches than one read brings; a batch with two days lies on the
    // boundary between two reads.
    QList<Position> positions;
    const int batches = 2 * BatchListModel::BatchesPerFetch + 5;
    for (int b = 1; b <= batches; ++b) {
        positions << Position{QStringLiteral("X%1").arg(b), b, QStringLiteral("default"),
                              QStringLiteral("10.01.2011 12:00:00")};
        if (b == batches - BatchListModel::BatchesPerFetch + 1 || b == batches - BatchListModel::BatchesPerFetch)
            positions << Position{QStringLiteral("Y%1").arg(b), b, QStringLiteral("default"),
                                  QStringLiteral("11.01.2011 00:00:01")};
    }
    Fixture f(positions);
    f.start();
    QComboBox *selector = ui(*f.window).cboScanID;
    QVERIFY(selector->count() < batches);
    // Scrolling the open list down reads on.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    selector->showPopup();
    QScrollBar *bar = selector->view()->verticalScrollBar();
    for (int round = 0; round < 10; ++round) {
        bar->setValue(0);
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    selector->hidePopup();

    QStringList expected{QStringLiteral("alle")};
    for (int b = batches; b >= 1; --b) {
        if (b == batches - BatchListModel::BatchesPerFetch + 1 || b == batches - BatchListModel::BatchesPerFetch)
            expected << entry(b, "11.01.2011", "default", 1);
        expected << entry(b, "10.01.2011", "default", 1);
    }
    QCOMPARE(f.selector(), expected);
    ui(*f.window).cboScanID->setCurrentIndex(ui(*f.window).cboScanID->count() - 1);
    QCOMPARE(f.column(1), QStringList{QStringLiteral("X1")});
}

void TestBrowser::entryWithoutNumber()
{
    QList<Position> positions = basicPositions();
    positions << Position{QStringLiteral("N1"), QVariant(), QStringLiteral("default"),
                          QStringLiteral("07.02.2009 09:00:00")};
    Fixture f(positions);
    f.start();
    const QString last = f.selector().constLast();
    QCOMPARE(last, QStringLiteral("  |  07.02.2009  |  default  |  1 Pos."));
    // the batch number travels as the entry's item data, never read from its text
    const QComboBox *selector = ui(*f.window).cboScanID;
    QVERIFY(selector->itemData(0, Qt::UserRole).isNull());
    QCOMPARE(selector->itemData(1, Qt::UserRole).toLongLong(), selector->itemText(1).section(u'|', 0, 0).trimmed().toLongLong());
    QVERIFY(selector->itemData(selector->count() - 1, Qt::UserRole).isNull());
    ui(*f.window).labANR->setText(QStringLiteral("kept"));
    ui(*f.window).cboScanID->setCurrentIndex(ui(*f.window).cboScanID->count() - 1);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    QCOMPARE(f.install.dialogs.shown[0].text, QStringLiteral("ScanID nicht gefunden!"));
    QCOMPARE(f.list()->rowCount(), 0);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("kept"));
}

void TestBrowser::filterFinds()
{
    Fixture f(basicPositions());
    f.start();
    ui(*f.window).cboScanID->setCurrentIndex(1);
    ui(*f.window).txtANR->setText(QStringLiteral("A100"));
    QTest::mouseClick(ui(*f.window).cmdReadANR, Qt::LeftButton);
    QCOMPARE(f.column(1), (QStringList{"A100", "A100", "A100"}));
    QCOMPARE(f.column(2), (QStringList{"1", "2", "12"}));
    QCOMPARE(ui(*f.window).txtANR->text(), QStringLiteral("A100"));
    QCOMPARE(ui(*f.window).cboScanID->currentText(), QStringLiteral("alle"));
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("A100"));
    QVERIFY(f.install.dialogs.shown.isEmpty());
}

void TestBrowser::filterMisses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("never scanned") << QStringLiteral("Q999");
    // quotes are removed before the search (as the export does), and Q999 was never scanned
    QTest::newRow("quote") << QStringLiteral("Q9'9\"9");
    QTest::newRow("injection") << QStringLiteral("x' OR '1'='1");
    QTest::newRow("empty") << QString();
}

void TestBrowser::filterMisses()
{
    QFETCH(QString, typed);
    Fixture f(basicPositions());
    f.start();
    ui(*f.window).txtANR->setText(typed);
    QTest::mouseClick(ui(*f.window).cmdReadANR, Qt::LeftButton);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QCOMPARE(f.install.dialogs.shown[0].title, QStringLiteral("Fehler"));
    QCOMPARE(f.install.dialogs.shown[0].text, QStringLiteral("Artikel wurde bisher nicht gescannt!"));
    QCOMPARE(f.list()->rowCount(), 0);
    QCOMPARE(ui(*f.window).txtANR->text(), typed);
}

void TestBrowser::filterKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key"); // pressed after the letters; 0 for none
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("listed");
    const QStringList all{"A100", "A100", "A100", "A300", "B100", "B200", "C500", "Kabel"};
    // Typed letters, a lower-case l among them, only type: the list stays whole.
    QTest::newRow("lower-case l") << QStringLiteral("Kabel") << 0 << 0 << all;
    QTest::newRow("capital L") << QStringLiteral("KabeL") << 0 << 0 << all;
    // Enter of either key filters on the whole text.
    QTest::newRow("Enter") << QStringLiteral("Kabel") << int(Qt::Key_Return) << 0 << QStringList{"Kabel"};
    QTest::newRow("keypad Enter") << QStringLiteral("Kabel") << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << QStringList{"Kabel"};
}

void TestBrowser::filterKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, listed);
    QList<Position> positions = basicPositions();
    positions << Position{QStringLiteral("Kabel"), 3, QStringLiteral("default"), QStringLiteral("07.02.2009 09:00:00")};
    Fixture f(positions);
    f.start();
    QLineEdit *field = ui(*f.window).txtANR;
    field->setFocus();

    QTest::keyClicks(field, typed);
    if (key != 0)
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.column(1), listed);
    QCOMPARE(field->text(), typed);
    QVERIFY(f.install.dialogs.shown.isEmpty());
}

void TestBrowser::showAllButton()
{
    Fixture f(basicPositions());
    f.start();
    ui(*f.window).txtANR->setText(QStringLiteral("C500"));
    QTest::mouseClick(ui(*f.window).cmdReadANR, Qt::LeftButton);
    QCOMPARE(f.list()->rowCount(), 1);
    QTest::mouseClick(ui(*f.window).cmdShowAll, Qt::LeftButton);
    QCOMPARE(f.list()->rowCount(), 7);
    QCOMPARE(ui(*f.window).txtANR->text(), QString());
    QCOMPARE(ui(*f.window).cboScanID->currentIndex(), 0);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("A100"));
}

void TestBrowser::rowClickReachesPanel()
{
    Fixture f(basicPositions());
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.clickRow(4);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("B100"));
    // clicking the chosen row again looks it up again
    ui(*f.window).labANR->setText(QStringLiteral("-"));
    f.clickRow(4);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("B100"));
    // arrow keys move the choice too
    ui(*f.window).lvwCustomer->setFocus();
    QTest::keyClick(ui(*f.window).lvwCustomer, Qt::Key_Down);
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("B200"));
}

void TestBrowser::sortToggles()
{
    Fixture f(basicPositions());
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.clickRow(5); // B200
    QHeaderView *header = ui(*f.window).lvwCustomer->header();

    f.clickHeader(1);
    QCOMPARE(f.column(1), (QStringList{"A100", "A100", "A100", "A300", "B100", "B200", "C500"}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    f.clickHeader(1);
    QCOMPARE(f.column(1), (QStringList{"C500", "B200", "B100", "A300", "A100", "A100", "A100"}));
    QCOMPARE(f.column(0), (QStringList{"7", "6", "5", "4", "3", "2", "1"}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // the chosen row stays chosen and in view
    QCOMPARE(f.selectedArticle(), QStringLiteral("B200"));
    QCOMPARE(ui(*f.window).lvwCustomer->currentIndex().row(), 1);

    // another column starts ascending; the running numbers stay with their rows
    f.clickHeader(4);
    QCOMPARE(f.column(4), (QStringList{"05.02.2009 10:00:00", "05.02.2009 10:00:05", "05.02.2009 23:59:00",
                                       "06.02.2009 00:01:00", "01.03.2010 08:00:00", "01.03.2010 08:00:10",
                                       "01.03.2010 08:00:20"}));
    QCOMPARE(f.column(0), (QStringList{"4", "1", "6", "2", "7", "3", "5"}));
    QCOMPARE(f.selectedArticle(), QStringLiteral("B200"));
    QCOMPARE(ui(*f.window).lvwCustomer->currentIndex().row(), 2);

    // a new listing keeps the sorting
    ui(*f.window).cboScanID->setCurrentIndex(1);
    QCOMPARE(f.column(1), (QStringList{"C500", "A100", "B100"}));
    QCOMPARE(f.column(0), (QStringList{"3", "1", "2"}));
    QCOMPARE(ui(*f.window).labANR->text(), QStringLiteral("C500"));
    QCOMPARE(header->sortIndicatorSection(), 4);
}

void TestBrowser::sortKinds_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    // Running numbers and batch numbers as numbers, dates by time, text as text.
    QTest::newRow("Pos.") << 0 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    QTest::newRow("Import-Nr.") << 2 << QStringList{"1", "1", "1", "1", "2", "2", "2", "2", "10", "10", "10", "10"};
    QTest::newRow("Benutzer") << 3 << QStringList{"Berta", "Berta", "Berta", "Berta", "anna", "anna", "anna", "anna",
                                                  "zoe", "zoe", "zoe", "zoe"};
    QTest::newRow("Datum") << 4 << QStringList{"31.12.2009 23:59:59", "01.01.2010 00:00:00", "02.01.2010 09:00:00",
                                               "10.01.2010 09:00:00", "01.02.2010 09:00:00", "15.02.2010 07:00:00",
                                               "15.02.2010 19:00:00", "28.02.2010 09:00:00", "01.03.2010 09:00:00",
                                               "20.03.2010 09:00:00", "05.04.2010 09:00:00", "01.01.2011 00:00:00"};
}

void TestBrowser::sortKinds()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    const QStringList dates{"15.02.2010 19:00:00", "01.01.2011 00:00:00", "02.01.2010 09:00:00",
                            "31.12.2009 23:59:59", "28.02.2010 09:00:00", "01.03.2010 09:00:00",
                            "10.01.2010 09:00:00", "15.02.2010 07:00:00", "01.02.2010 09:00:00",
                            "20.03.2010 09:00:00", "05.04.2010 09:00:00", "01.01.2010 00:00:00"};
    const QStringList users{"anna", "zoe", "Berta"};
    const int batches[] = {10, 2, 1};
    QList<Position> positions;
    for (int i = 0; i < dates.size(); ++i)
        positions << Position{QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), batches[i % 3], users[i % 3],
                              dates[i]};
    Fixture f(positions);
    f.start();
    f.window->scanBrowser()->ColumnClick(column);
    QCOMPARE(f.column(column), ascending);
    f.window->scanBrowser()->ColumnClick(column);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(f.column(column), descending);
}

void TestBrowser::longListing()
{
    // More rows than a 16-bit counter holds, read window by window.
    const int count = 40000;
    Fixture f;
    {
        QList<Position> positions;
        for (int i = 0; i < count; ++i)
            positions << Position{QStringLiteral("%1").arg((i * 7919) % count, 6, 10, QLatin1Char('0')), 1 + i / 500,
                                  QStringLiteral("default"),
                                  QStringLiteral("%1.01.2012 %2:%3:00")
                                      .arg(1 + (i * 13) % 28, 2, 10, QLatin1Char('0'))
                                      .arg((i / 60) % 24, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'))};
        QCOMPARE(f.add(positions).size(), count);
    }
    f.start();
    QAbstractItemModel *list = f.list();
    // The view is offered the rows part by part as it scrolls down, not all
    // at once when it lays itself out.
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QVERIFY(list->rowCount() < count);
    QTest::keyClick(ui(*f.window).lvwCustomer, Qt::Key_End);
    while (list->canFetchMore({}))
        list->fetchMore({});
    QCOMPARE(list->rowCount(), count);
    QCOMPARE(list->index(count - 1, 0).data().toString(), QString::number(count));
    QCOMPARE(list->index(count - 1, 1).data().toString(), QStringLiteral("039999"));
    QCOMPARE(list->index(PositionsModel::PageRows, 1).data().toString(),
             QStringLiteral("%1").arg(PositionsModel::PageRows, 6, 10, QLatin1Char('0')));

    // Sorted by date, across window boundaries: the order holds and every
    // row keeps its running number (= its place in ANR order).
    // the chosen row stays chosen, even where the view did not reach yet
    ui(*f.window).lvwCustomer->setCurrentIndex(list->index(30000, 0));
    const QString chosen = list->index(30000, 4).data().toString() + list->index(30000, 1).data().toString();
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColDate);
    const QModelIndex current = ui(*f.window).lvwCustomer->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(list->index(current.row(), 4).data().toString() + list->index(current.row(), 1).data().toString(),
             chosen);
    while (list->canFetchMore({}))
        list->fetchMore({});
    QCOMPARE(list->rowCount(), count);
    auto key = [](const QString &d) { return d.mid(6, 4) + d.mid(3, 2) + d.left(2) + d.mid(10); };
    for (int r : {0, PositionsModel::PageRows - 1, PositionsModel::PageRows, 20000, count - 2}) {
        const QString here = list->index(r, 4).data().toString();
        const QString next = list->index(r + 1, 4).data().toString();
        QVERIFY2(key(here) <= key(next), qPrintable(here + " > " + next));
        QCOMPARE(list->index(r, 0).data().toLongLong(), list->index(r, 1).data().toLongLong() + 1);
    }

    // Descending, the running numbers count down from the listing's length.
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColAnr);
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColAnr);
    QCOMPARE(list->index(0, 0).data().toString(), QString::number(count));
    QCOMPARE(list->index(0, 1).data().toString(), QStringLiteral("039999"));
}

void TestBrowser::orderHoldsWindowByWindow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("fromTheEnd");
    const char *names[] = {"Pos.", "ANR", "Import-Nr.", "Benutzer", "Datum"};
    for (int column = 0; column < PositionsModel::ColumnCount; ++column) {
        for (bool descending : {false, true}) {
            for (bool fromTheEnd : {false, true})
                QTest::addRow("%s %s %s", names[column], descending ? "down" : "up", fromTheEnd ? "end first" : "top first")
                    << column << descending << fromTheEnd;
        }
    }
}

void TestBrowser::orderHoldsWindowByWindow()
{
    // Many equal keys across window edges and rows without a value in
    // every column; the list is read from the top down, or from its end
    // upwards, and must show exactly the order the database has.
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(bool, fromTheEnd);
    struct Stored
    {
        qint64 id;
        QVariant anr, scanId, user, date;
    };
    QList<Stored> stored;
    Fixture f;
    {
        const QStringList users{"anna", "Berta", "zoe", "ärger"};
        QList<Position> positions;
        for (int i = 0; i < 6 * PositionsModel::PageRows + 37; ++i) {
            const auto orNull = [i](int every, const QVariant &value) { return i % every == 3 ? QVariant() : value; };
            Stored s{0, orNull(29, QStringLiteral("A%1").arg((i * 37) % 41)), orNull(31, (i * 7) % 5 + (i % 2) * 9),
                     orNull(23, users[(i / 3) % 4]),
                     orNull(19, QStringLiteral("%1.%2.20%3 1%4:00:00")
                                    .arg(1 + (i * 11) % 28, 2, 10, QLatin1Char('0'))
                                    .arg(1 + (i / 5) % 12, 2, 10, QLatin1Char('0'))
                                    .arg(9 + i % 3, 2, 10, QLatin1Char('0'))
                                    .arg(i % 4))};
            positions << Position{s.anr, s.scanId, s.user, s.date};
            stored << s;
        }
        const QList<qint64> ids = f.add(positions);
        QCOMPARE(ids.size(), stored.size());
        for (qsizetype i = 0; i < ids.size(); ++i)
            stored[i].id = ids[i];
    }
    // The expected order: by the column's value (no value first, numbers
    // as numbers, texts byte by byte, dates by time), then as stored.
    const auto value = [column](const Stored &s) -> QVariant {
        switch (column) {
        case PositionsModel::ColImportNr:
            return s.scanId;
        case PositionsModel::ColUser:
            return s.user;
        case PositionsModel::ColDate: {
            if (s.date.isNull())
                return {};
            const QString d = s.date.toString();
            return d.mid(6, 4) + d.mid(3, 2) + d.left(2) + d.mid(11, 2) + d.mid(14, 2) + d.mid(17, 2);
        }
        default:
            return s.anr;
        }
    };
    const auto less = [](const QVariant &a, const QVariant &b) {
        if (a.isNull() || b.isNull())
            return a.isNull() && !b.isNull();
        if (a.typeId() == QMetaType::Int)
            return a.toInt() < b.toInt();
        return a.toString().toUtf8() < b.toString().toUtf8();
    };
    QList<Stored> byArticle = stored;
    std::stable_sort(byArticle.begin(), byArticle.end(),
                     [&](const Stored &a, const Stored &b) { return less(a.anr, b.anr); });
    QHash<qint64, int> number;
    for (int i = 0; i < byArticle.size(); ++i)
        number.insert(byArticle[i].id, i + 1);
    QList<Stored> expected = stored;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const Stored &a, const Stored &b) { return less(value(a), value(b)); });
    if (descending)
        std::reverse(expected.begin(), expected.end());
    QStringList rows;
    for (const Stored &s : expected)
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(number.value(s.id))
                    .arg(s.anr.toString(), s.scanId.toString(), s.user.toString(), s.date.toString());

    f.start();
    f.window->scanBrowser()->ColumnClick(column);
    if (descending)
        f.window->scanBrowser()->ColumnClick(column);
    QAbstractItemModel *list = f.list();
    while (list->canFetchMore({}))
        list->fetchMore({});
    QCOMPARE(list->rowCount(), stored.size());
    QStringList shown(list->rowCount());
    for (int i = 0; i < list->rowCount(); ++i) {
        const int r = fromTheEnd ? list->rowCount() - 1 - i : i;
        QStringList cells;
        for (int c = 0; c < PositionsModel::ColumnCount; ++c)
            cells << list->index(r, c).data().toString();
        shown[r] = cells.join(QLatin1Char('|'));
    }
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(shown[r], rows[r]);

    // The chosen row stays chosen when the order turns, wherever it lands.
    for (int r : {0, 5 * PositionsModel::PageRows + 3, list->rowCount() - 1}) {
        ui(*f.window).lvwCustomer->setCurrentIndex(list->index(r, 0));
        const QString chosen = shown[r];
        f.window->scanBrowser()->ColumnClick(column);
        const int now = ui(*f.window).lvwCustomer->currentIndex().row();
        QCOMPARE(now, list->rowCount() - 1 - r);
        QStringList cells;
        for (int c = 0; c < PositionsModel::ColumnCount; ++c)
            cells << list->index(now, c).data().toString();
        QCOMPARE(cells.join(QLatin1Char('|')), chosen);
        f.window->scanBrowser()->ColumnClick(column);
    }
}

void TestBrowser::failedWindowIsReadAgain()
{
    // The database goes away while the list is scrolled (the file vanishes
    // with its network share, the server stops): the user is told once, the
    // rows stay empty, and once the database is back the next look at them
    // reads them.
    QList<Position> positions;
    const int count = 5 * PositionsModel::PageRows;
    for (int i = 0; i < count; ++i)
        positions << Position{QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')), 1 + i / 100,
                              QStringLiteral("default"), QStringLiteral("03.04.2012 10:00:00")};
    Fixture f(positions);
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColImportNr);
    QAbstractItemModel *list = f.list();
    while (list->canFetchMore({}))
        list->fetchMore({});
    QCOMPARE(list->rowCount(), count);
    const int far = 4 * PositionsModel::PageRows + 5; // a window not read yet

    QVERIFY(f.breakDatabase(true));
    QCOMPARE(list->index(far, 1).data().toString(), QString());
    QCOMPARE(list->index(far, 0).data().toString(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(list->index(far + 1, 1).data().toString(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(f.install.dialogs.shown[0].text.contains(QLatin1String("Positionen konnten nicht gelesen werden")),
             qPrintable(f.install.dialogs.shown[0].text));
    // Coming back to the window looks for new batches: it tells once more
    // that the database is away, not at every return (closing a message
    // activates the window).
    f.comeBack();
    f.comeBack();
    QCoreApplication::processEvents();
    QCOMPARE(f.install.dialogs.shown.size(), 2);

    QVERIFY(f.breakDatabase(false));
    ui(*f.window).lvwCustomer->scrollTo(list->index(far, 0)); // the user scrolls to the rows
    QCOMPARE(list->index(far, 1).data().toString(), QStringLiteral("W%1").arg(far, 4, 10, QLatin1Char('0')));
    QCOMPARE(list->index(far, 0).data().toString(), QString::number(far + 1));
    QCOMPARE(f.install.dialogs.shown.size(), 2);
}

void TestBrowser::databaseAwayAtAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("filter") << QStringLiteral("filter");
    QTest::newRow("sort") << QStringLiteral("sort");
    QTest::newRow("show all") << QStringLiteral("show all");
    QTest::newRow("choose batch") << QStringLiteral("choose batch");
    QTest::newRow("selector reads on") << QStringLiteral("selector reads on");
}

void TestBrowser::databaseAwayAtAction()
{
    // The database is away when the user filters, sorts, lists all, chooses
    // a batch or scrolls the selector on: one message says the positions
    // could not be read, in the database's words; the list shows nothing
    // (the selector keeps its entries) and, once the database is back, the
    // same action lists again without a further message.
    QFETCH(QString, action);
    const int batches = 2 * BatchListModel::BatchesPerFetch + 3;
    QList<Position> positions;
    for (int b = 1; b <= batches; ++b)
        for (const char *anr : {"A100", "B200"})
            positions << Position{QString::fromLatin1(anr), b, QStringLiteral("default"),
                                  QStringLiteral("%1.02.2009 10:00:00").arg(b % 28 + 1, 2, 10, QLatin1Char('0'))};
    Fixture f(positions);
    f.start();
    QCOMPARE(f.list()->rowCount(), 2 * batches);
    QComboBox *selector = ui(*f.window).cboScanID;
    const int entries = selector->count();
    QVERIFY(entries < batches); // the selector has more to read

    const auto act = [&] {
        if (action == QLatin1String("filter")) {
            ui(*f.window).txtANR->setText(QStringLiteral("B200"));
            QTest::mouseClick(ui(*f.window).cmdReadANR, Qt::LeftButton);
        } else if (action == QLatin1String("sort")) {
            f.window->scanBrowser()->ColumnClick(PositionsModel::ColDate);
        } else if (action == QLatin1String("show all")) {
            QTest::mouseClick(ui(*f.window).cmdShowAll, Qt::LeftButton);
        } else if (action == QLatin1String("choose batch")) {
            selector->setCurrentIndex(2);
        } else {
            f.window->scanBrowser()->batches()->retry();
            f.window->scanBrowser()->batches()->fetchMore({});
        }
        QCoreApplication::processEvents();
    };
    QVERIFY(f.breakDatabase(true));
    act();
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    const auto &shown = f.install.dialogs.shown[0];
    QCOMPARE(shown.icon, Dialogs::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Datenbankfehler aufgetreten!"));
    const QString message = QStringLiteral("Die gescannten Positionen konnten nicht gelesen werden.\r\n\r\n");
    QVERIFY2(shown.text.startsWith(message) && shown.text.size() > message.size(), qPrintable(shown.text));
    if (action == QLatin1String("selector reads on")) {
        QCOMPARE(selector->count(), entries);
        QCOMPARE(f.list()->rowCount(), 2 * batches);
    } else {
        QCOMPARE(f.list()->rowCount(), 0);
        QCOMPARE(selector->count(), entries);
    }

    QVERIFY(f.breakDatabase(false));
    act();
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    if (action == QLatin1String("selector reads on")) {
        QVERIFY(selector->count() > entries);
    } else if (action == QLatin1String("choose batch")) {
        selector->setCurrentIndex(3); // choosing the same entry again changes nothing
        QCoreApplication::processEvents();
        QCOMPARE(f.list()->rowCount(), 2);
        QCOMPARE(f.install.dialogs.shown.size(), 1);
    } else {
        QCOMPARE(f.list()->rowCount(), action == QLatin1String("filter") ? batches : 2 * batches);
    }
}

void TestBrowser::failedListingIsKept_data()
{
    // LISTING is listed (or, with SORTED, listed and then sorted by
    // "Datum") while the database is away; once it is back the user sorts
    // by "Import-Nr." or looks at the list (a click or a key).
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("articles");
    QTest::addColumn<QStringList>("batches");
    QTest::newRow("all, sort") << "all" << false << "sort" << QStringList{"A300", "A100", "B200", "A100", "C500", "A100", "B100"}
                               << QStringList{"1", "1", "2", "2", "12", "12", "12"};
    QTest::newRow("batch, click") << "batch" << false << "click" << QStringList{"A100", "B100", "C500"}
                                  << QStringList{"12", "12", "12"};
    QTest::newRow("article, sort") << "article" << false << "sort" << QStringList{"A100", "A100", "A100"}
                                   << QStringList{"1", "2", "12"};
    QTest::newRow("article, key") << "article" << false << "key" << QStringList{"A100", "A100", "A100"}
                                  << QStringList{"1", "2", "12"};
    QTest::newRow("sorted batch, key") << "batch" << true << "key" << QStringList{"C500", "A100", "B100"}
                                       << QStringList{"12", "12", "12"};
    QTest::newRow("sorted all, click") << "all" << true << "click"
                                       << QStringList{"A300", "A100", "B200", "A100", "C500", "A100", "B100"}
                                       << QStringList{"1", "1", "2", "2", "12", "12", "12"};
}

void TestBrowser::failedListingIsKept()
{
    // A listing or a sort the database fails is told once; the list keeps
    // what it lists and how it is sorted, and the next sort or look lists it.
    QFETCH(QString, listing);
    QFETCH(bool, sorted);
    QFETCH(QString, then);
    QFETCH(QStringList, articles);
    QFETCH(QStringList, batches);
    Fixture f(basicPositions());
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QTreeView *view = ui(*f.window).lvwCustomer;
    const auto list = [&] {
        if (listing == QLatin1String("all")) {
            QTest::mouseClick(ui(*f.window).cmdShowAll, Qt::LeftButton);
        } else if (listing == QLatin1String("batch")) {
            ui(*f.window).cboScanID->setCurrentIndex(1); // batch 12
        } else {
            ui(*f.window).txtANR->setText(QStringLiteral("A100"));
            QTest::mouseClick(ui(*f.window).cmdReadANR, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
    };
    if (sorted)
        list();
    QVERIFY(f.breakDatabase(true));
    if (sorted)
        f.clickHeader(PositionsModel::ColDate);
    else
        list();
    QCoreApplication::processEvents();
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QVERIFY2(f.install.dialogs.shown[0].text.startsWith(QLatin1String("Die gescannten Positionen konnten nicht gelesen werden.")),
             qPrintable(f.install.dialogs.shown[0].text));
    QCOMPARE(f.list()->rowCount(), 0);

    QVERIFY(f.breakDatabase(false));
    ui(*f.window).labANR->setText(QStringLiteral("-"));
    if (then == QLatin1String("sort")) {
        f.clickHeader(PositionsModel::ColImportNr);
    } else if (then == QLatin1String("click")) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    } else {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
    }
    QCoreApplication::processEvents();
    QCOMPARE(f.column(1), articles);
    QCOMPARE(f.column(2), batches);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    // the first row is chosen and shown, as when the listing was read at once
    QVERIFY(view->currentIndex().isValid());
    QCOMPARE(ui(*f.window).labANR->text(), f.selectedArticle());
    const int column = then == QLatin1String("sort") ? PositionsModel::ColImportNr : PositionsModel::ColDate;
    QCOMPARE(view->header()->isSortIndicatorShown(), sorted || then == QLatin1String("sort"));
    if (view->header()->isSortIndicatorShown()) {
        QCOMPARE(view->header()->sortIndicatorSection(), column);
        QCOMPARE(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }
}

void TestBrowser::selectorKeepsWhatItRead()
{
    // The selector reads on to its last batches, but the database fails on
    // the positions without a batch number (their rows cannot be read): the
    // user is told once and the selector keeps what it had; once the rows
    // can be read, reading on brings the last batches and the entries
    // without a number, none lost.
    QList<Position> positions;
    const int batches = 3 * BatchListModel::BatchesPerFetch - 1;
    for (int b = 1; b <= batches; ++b)
        positions << Position{QStringLiteral("X%1").arg(b), b, QStringLiteral("default"),
                              QStringLiteral("10.01.2011 12:00:00")};
    positions << Position{QStringLiteral("N1"), QVariant(), QStringLiteral("lager"), QStringLiteral("07.02.2009 09:00:00")};
    Fixture f(positions);
    f.start();
    QComboBox *selector = ui(*f.window).cboScanID;

    // The positions are read through a view that fails on a row without a
    // batch number, in each engine's own words.
    const auto damage = [&f](bool damaged) {
        auto db = f.install.db();
        if (!damaged) {
            db->exec(QStringLiteral("DROP VIEW db03_ArtikelScan"));
            db->exec(QStringLiteral("ALTER TABLE db03_ArtikelScan_rows RENAME TO db03_ArtikelScan"));
            return;
        }
        const QString failing = db->engine() == DbConnection::Engine::SQLite
                                    ? QStringLiteral("CAST(abs(-9223372036854775808 + 0 * ID) AS TEXT)") // integer overflow
                                    : QStringLiteral("CAST(ID / 0 AS VARCHAR(10))");           // division by zero
        db->exec(QStringLiteral("ALTER TABLE db03_ArtikelScan RENAME TO db03_ArtikelScan_rows"));
        db->exec(QStringLiteral("CREATE VIEW db03_ArtikelScan AS SELECT ID, ANR, ScanID, CASE WHEN ScanID IS NULL "
                                "THEN %1 ELSE Benutzer END AS Benutzer, Datum FROM db03_ArtikelScan_rows")
                     .arg(failing));
    };
    damage(true);
    BatchListModel *model = f.window->scanBrowser()->batches();
    // the open list is scrolled down to its end
    while (f.install.dialogs.shown.isEmpty() && model->canFetchMore({})) {
        model->fetchMore({});
        QCoreApplication::processEvents();
    }
    const QStringList kept = f.selector();
    QVERIFY(kept.size() < 1 + batches);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QVERIFY2(f.install.dialogs.shown[0].text.startsWith(QLatin1String("Die gescannten Positionen konnten nicht gelesen werden.")),
             qPrintable(f.install.dialogs.shown[0].text));
    QCOMPARE(f.selector(), kept);

    damage(false);
    model->retry();
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList expected{QStringLiteral("alle")};
    for (int b = batches; b >= 1; --b)
        expected << entry(b, "10.01.2011", "default", 1);
    expected << QStringLiteral("  |  07.02.2009  |  lager  |  1 Pos.");
    QCOMPARE(f.selector(), expected);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    selector->setCurrentIndex(BatchListModel::BatchesPerFetch + 1);
    QCOMPARE(f.column(1), QStringList{QStringLiteral("X%1").arg(batches - BatchListModel::BatchesPerFetch)});
}

void TestBrowser::refillToldOnce()
{
    // The selector is filled again (after an import) while the database is
    // away: one message, though both the selector and the list of all
    // positions fail; "alle" is chosen, the batch listed before is not shown
    // under it, and it lists once the database is back.
    Fixture f(basicPositions());
    f.start();
    const QStringList entries = f.selector();
    ui(*f.window).cboScanID->setCurrentIndex(2);
    QCOMPARE(f.list()->rowCount(), 2);
    QVERIFY(f.breakDatabase(true));
    f.window->scanBrowser()->FillScanIdList();
    QCoreApplication::processEvents();
    QCOMPARE(f.install.dialogs.shown.size(), 1);
    QCOMPARE(f.install.dialogs.shown[0].icon, Dialogs::Icon::Critical);
    QVERIFY2(f.install.dialogs.shown[0].text.startsWith(QLatin1String("Die gescannten Positionen konnten nicht gelesen werden.")),
             qPrintable(f.install.dialogs.shown[0].text));
    QCOMPARE(f.selector(), QStringList{QStringLiteral("alle")});
    QCOMPARE(ui(*f.window).cboScanID->currentIndex(), 0);
    QCOMPARE(f.list()->rowCount(), 0);

    QVERIFY(f.breakDatabase(false));
    QTest::keyClick(ui(*f.window).lvwCustomer, Qt::Key_Down); // a look at the list lists "alle"
    QCoreApplication::processEvents();
    QCOMPARE(f.list()->rowCount(), 7);
    f.window->scanBrowser()->FillScanIdList();
    QCoreApplication::processEvents();
    QCOMPARE(f.selector(), entries);
    QCOMPARE(ui(*f.window).cboScanID->currentIndex(), 0);
    QCOMPARE(f.list()->rowCount(), 7);
    QCOMPARE(f.install.dialogs.shown.size(), 1);
}

void TestBrowser::otherComputersBatchAppears()
{
    // Another computer stores a batch while a batch is chosen here: the
    // selector shows it without a restart (a server tells as the batch is
    // stored, on the local file the window looks again when it becomes
    // active), and the choice and the list stay as they are.
    Fixture f(basicPositions());
    f.install.db()->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '12' WHERE ID = '1'"));
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QComboBox *selector = ui(*f.window).cboScanID;
    selector->setCurrentIndex(2);
    const QString chosen = selector->currentText();
    QCOMPARE(chosen, entry(2, "06.02.2009", "default", 1));
    QCOMPARE(f.column(1), (QStringList{"A100", "B200"}));

    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(OtherComputer), f.install.folder());
    environment.insert(QStringLiteral("TARVOLO_COMPUTER"), QStringLiteral("lager-pc"));
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForFinished(120000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, other.readAll().constData());

    if (!onServer())
        f.comeBack();
    const QString day = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QTRY_COMPARE_WITH_TIMEOUT(f.selector().value(1), entry(13, day, "default", 2), 20000);
    QCOMPARE(f.selector().mid(2), (QStringList{entry(12, "01.03.2010", "lager", 3),
                                               entry(2, "06.02.2009", "default", 1),
                                               entry(2, "05.02.2009", "default", 1),
                                               entry(1, "05.02.2009", "default", 2)}));
    QCOMPARE(selector->currentText(), chosen);
    QCOMPARE(f.column(1), (QStringList{"A100", "B200"}));
    QVERIFY(f.install.dialogs.shown.isEmpty());
    // choosing the new batch lists it
    selector->setCurrentIndex(1);
    QCOMPARE(f.column(1), (QStringList{"Y900", "Z900"}));
}

void TestBrowser::batchAppearsAfterServerRestart()
{
    // The server restarts while the window is open: the listening connection
    // is lost with it and made again, so another computer's batch stored
    // afterwards still appears, without the window being activated again.
    if (!onServer())
        QSKIP("the local file tells nothing; the window looks again when it becomes active");
    Fixture f(basicPositions());
    f.install.db()->exec(QStringLiteral("UPDATE db09_tmp_Nummernkreise SET Wert = '12' WHERE ID = '1'"));
    f.start();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    const int entries = int(f.selector().size());
    QVERIFY(PgCluster::shared()->stop());
    QVERIFY(PgCluster::shared()->start());

    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(OtherComputer), f.install.folder());
    environment.insert(QStringLiteral("TARVOLO_COMPUTER"), QStringLiteral("lager-pc"));
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(other.waitForFinished(120000));
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0, other.readAll().constData());
    QTRY_VERIFY2_WITH_TIMEOUT(int(f.selector().size()) == entries + 1,
                              qPrintable(f.selector().join(QLatin1Char(' ')) + QStringLiteral(" / ")
                                         + f.install.dialogs.texts().join(QLatin1Char('\n'))),
                              5000);
    QVERIFY2(f.install.dialogs.shown.isEmpty(), qPrintable(f.install.dialogs.texts().join(QLatin1Char('\n'))));
}

void TestBrowser::keptCountsOfAnEarlierDatabase()
{
    // A database of an earlier version keeps no count of positions per
    // article or per user: the start counts what is stored, once, and from
    // then on every stored position is counted as it is stored. The running
    // numbers of a list sorted by another column come from the article
    // counts, the place of the chosen row in a list sorted by user from the
    // user counts.
    Fixture f;
    {
        auto db = f.install.db();
        for (const char *kept : {"ArtikelAnzahl", "BenutzerAnzahl"}) {
            const QString trigger = QStringLiteral("trg_db03_") + QLatin1String(kept);
            db->exec(onServer() ? QStringLiteral("DROP TRIGGER %1 ON db03_ArtikelScan").arg(trigger)
                                : QStringLiteral("DROP TRIGGER %1").arg(trigger));
        }
        db->exec(QStringLiteral("DROP TABLE db12_ArtikelAnzahl"));
        db->exec(QStringLiteral("DROP TABLE db13_BenutzerAnzahl"));
    }
    f.add(basicPositions());
    f.add({{QVariant(), 3, QStringLiteral("default"), QStringLiteral("04.02.2009 09:00:00")}});
    f.start();
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColDate);
    QCOMPARE(f.column(1), (QStringList{"", "A300", "A100", "B200", "A100", "C500", "A100", "B100"}));
    QCOMPARE(f.column(0), (QStringList{"1", "5", "2", "7", "3", "8", "4", "6"}));

    f.add({{QStringLiteral("A050"), 14, QStringLiteral("default"), QStringLiteral("07.03.2010 10:00:00")}});
    QTest::mouseClick(ui(*f.window).cmdShowAll, Qt::LeftButton);
    QCOMPARE(f.column(1), (QStringList{"", "A300", "A100", "B200", "A100", "C500", "A100", "B100", "A050"}));
    QCOMPARE(f.column(0), (QStringList{"1", "6", "3", "8", "4", "9", "5", "7", "2"}));

    // by user, the chosen row stays chosen both ways
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColUser);
    QCOMPARE(f.column(1), (QStringList{"A300", "A100", "B200", "A100", "", "A050", "C500", "A100", "B100"}));
    QTreeView *view = ui(*f.window).lvwCustomer;
    for (int row : {5, 7}) {
        view->setCurrentIndex(f.list()->index(row, 0));
        const QString chosen = f.list()->index(row, 1).data().toString();
        f.window->scanBrowser()->ColumnClick(PositionsModel::ColUser);
        QCOMPARE(view->currentIndex().row(), 8 - row);
        QCOMPARE(f.list()->index(8 - row, 1).data().toString(), chosen);
        f.window->scanBrowser()->ColumnClick(PositionsModel::ColUser);
        QCOMPARE(view->currentIndex().row(), row);
    }

    const auto rows = [&f](const QString &sql) {
        auto db = f.install.db();
        QStringList texts;
        DbRows found = db->query(sql);
        while (found.next())
            texts << found.text(QStringLiteral("k")) + QLatin1Char('=') + found.text(QStringLiteral("n"));
        return texts;
    };
    QCOMPARE(rows(QStringLiteral("SELECT ANR AS k, Anzahl AS n FROM db12_ArtikelAnzahl ORDER BY ANR")),
             (QStringList{"A050=1", "A100=3", "A300=1", "B100=1", "B200=1", "C500=1"}));
    QCOMPARE(rows(QStringLiteral("SELECT Benutzer AS k, Anzahl AS n FROM db13_BenutzerAnzahl ORDER BY Benutzer")),
             (QStringList{"default=6", "lager=3"}));
    QVERIFY(f.install.dialogs.shown.isEmpty());
}

void TestBrowser::earlierDatabaseGetsIndexes()
{
    if (onServer())
        QSKIP("the local file of an earlier version; the server's schema is set up by tarvolo-initdb");
    // A database of an earlier version: only the indexes it had then.
    Fixture f(basicPositions());
    {
        auto db = f.install.db();
        db->exec(QStringLiteral("DROP INDEX idx_db03_Benutzer"));
        db->exec(QStringLiteral("DROP INDEX idx_db03_DatumZeit"));
        DbTransaction transaction(*db);
        QList<QVariantList> rows;
        for (int i = 0; i < 20000; ++i)
            rows.append({QStringLiteral("L%1").arg(i)});
        db->execEach(QStringLiteral("INSERT INTO db03_ArtikelScan (ANR, ScanID, Benutzer, Datum, Status) "
                                    "VALUES (?, 40, 'lager', '03.03.2010 08:00:00', '0')"),
                     rows);
        transaction.commit();
    }
    const auto snapshot = [&f] {
        auto db = f.install.db();
        QStringList texts;
        DbRows rows = db->query(QStringLiteral("SELECT * FROM db03_ArtikelScan ORDER BY ID"));
        while (rows.next())
            texts << rows.text(QStringLiteral("ID")) + rows.text(QStringLiteral("ANR")) + rows.text(QStringLiteral("ScanID"))
                         + rows.text(QStringLiteral("Benutzer")) + rows.text(QStringLiteral("Datum"));
        return texts;
    };
    const auto indexes = [&f] {
        auto db = f.install.db();
        QStringList names;
        DbRows rows = db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                               "AND tbl_name = 'db03_ArtikelScan' ORDER BY name"));
        while (rows.next())
            names << rows.text(QStringLiteral("name"));
        return names;
    };
    const QStringList before = snapshot();
    QCOMPARE(indexes(), (QStringList{"idx_db03_ANR", "idx_db03_ScanID"}));

    // The disk fills while the indexes are made: the start goes on and the
    // file keeps what it had.
    {
        struct rlimit old;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit full = old;
        full.rlim_cur = 65536; // room for the shared-memory file, not for the indexes
        const auto previous = signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        const MainWindow::StartResult result = f.window->startUp();
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        QCOMPARE(result, MainWindow::StartResult::Ready);
    }
    QCOMPARE(indexes(), (QStringList{"idx_db03_ANR", "idx_db03_ScanID"}));
    QCOMPARE(snapshot(), before);
    QCOMPARE(f.list()->index(0, 1).data().toString(), QStringLiteral("A100"));

    // The next start adds them; nothing stored changes, and the list's sort
    // by date reads the index.
    f.window = std::make_unique<MainWindow>(f.install.context());
    f.start();
    QCOMPARE(indexes(), (QStringList{"idx_db03_ANR", "idx_db03_Benutzer", "idx_db03_DatumZeit", "idx_db03_ScanID"}));
    QCOMPARE(snapshot(), before);
    auto db = f.install.db();
    DbRows plan = db->query(QStringLiteral("EXPLAIN QUERY PLAN SELECT ID FROM db03_ArtikelScan ORDER BY ")
                            + QString::fromLatin1(Schema::DateOrderKey));
    QVERIFY(plan.next());
    QVERIFY2(plan.text(QStringLiteral("detail")).contains(QLatin1String("idx_db03_DatumZeit")),
             qPrintable(plan.text(QStringLiteral("detail"))));
    f.window->scanBrowser()->ColumnClick(PositionsModel::ColDate);
    QCOMPARE(f.list()->index(0, 4).data().toString(), QStringLiteral("05.02.2009 10:00:00"));
    QVERIFY(f.install.dialogs.shown.isEmpty());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(OtherComputer)) {
        QCoreApplication app(argc, argv);
        return storeAsOtherComputer(qEnvironmentVariable(OtherComputer));
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browser.moc"
