/*
 * Times the browser's list interactions on a started main window: sorting by each column,
 * filtering by article, choosing a batch, and refilling, opening and scrolling the batch selector.
 * Every timing goes through timeMs, which runs the action and then handles the events it posted,
 * so queued repaints and fetches are counted. The steps run in a fixed order on shared window
 * state: the show-all button resets the list before each sort, and the selector part opens popups
 * after the window is shown. Figures are medians, each named prefix plus figure name.
 */
#include "ListBench.h"

#include "BenchReport.h"
#include "MainControls.h"
#include "ui/browser/BatchListModel.h"
#include "ui/browser/PositionsModel.h"
#include "ui/browser/ScanBrowser.h"
#include "ui/shell/MainWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

namespace {

const int interactionRuns = 21;
const int sortRounds = 3;

// Returns milliseconds for the action plus one pass over the pending events, so work the action
// only queued is timed with it.
template <typename F>
double timeMs(F &&action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

namespace Bench {

void measureList(MainWindow &window, const QString &prefix, int articles)
{
    const auto figure = [&prefix](const char *name) { return prefix + QLatin1String(name); };
    const auto article = [](int n) { return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); };
    ScanBrowser *browser = window.scanBrowser();

    // The first sort by a column other than ANR also needs the positions of
    // every article, for the running numbers.
    ui(window).cmdShowAll->click();
    QCoreApplication::processEvents();
    // Only the first sort after listing all positions is timed here, so this figure includes the
    // one-time gathering of every article's positions that later sorts do not repeat.
    report(figure("sort_first_1m_ms"), timeMs([&] { browser->ColumnClick(PositionsModel::ColDate); }),
           QStringLiteral("≤ 100 ms"));

    // Each column ascending and descending, from all positions listed with
    // the first chosen, as after "alle Artikel zeigen".
    const std::pair<int, const char *> sortColumns[] = {{PositionsModel::ColPos, "sort_pos_1m_ms"},
                                                        {PositionsModel::ColAnr, "sort_anr_1m_ms"},
                                                        {PositionsModel::ColImportNr, "sort_importnr_1m_ms"},
                                                        {PositionsModel::ColUser, "sort_user_1m_ms"},
                                                        {PositionsModel::ColDate, "sort_date_1m_ms"}};
    // Holds one list of times per column, indexed like sortColumns. Each round adds two values
    // (ascending and descending), so three rounds give six values per median.
    QList<double> sortMs[std::size(sortColumns)];
    for (int round = 0; round < sortRounds; ++round) {
        for (size_t c = 0; c < std::size(sortColumns); ++c) {
            ui(window).cmdShowAll->click();
            QCoreApplication::processEvents();
            const int column = sortColumns[c].first;
            // When the list is already sorted by the column about to be timed, it is first sorted
            // by another column (ColDate for ANR, ANR for all others). The two timed clicks then
            // start from a different column, as the ascending/descending comments below expect.
            if (browser->positions()->isSorted() && browser->positions()->sortColumn() == column)
                browser->ColumnClick(PositionsModel::ColAnr == column ? PositionsModel::ColDate
                                                                       : PositionsModel::ColAnr);
            sortMs[c] << timeMs([&] { browser->ColumnClick(column); }); // ascending
            sortMs[c] << timeMs([&] { browser->ColumnClick(column); }); // descending
        }
    }
    for (size_t c = 0; c < std::size(sortColumns); ++c)
        report(figure(sortColumns[c].second), median(sortMs[c]), QStringLiteral("≤ 100 ms median"));

    // The fixed seed makes the articles and batches picked identical on every run of the
    // benchmark.
    QRandomGenerator random(815);
    QList<double> filter;
    for (int i = 0; i < interactionRuns; ++i) {
        // The article is zero-padded to seven digits, e.g. 42 gives "0000042", the same form as
        // the article numbers in the database.
        ui(window).txtANR->setText(article(int(random.bounded(articles))));
        filter << timeMs([&] { ui(window).cmdReadANR->click(); });
    }
    report(figure("filter_1m_ms"), median(filter), QStringLiteral("≤ 50 ms median"));

    QList<double> select;
    for (int i = 0; i < interactionRuns; ++i) {
        // bounded(count − 1) plus one picks among entries 1 to count − 1 and never entry 0. With
        // 10,001 entries, for example, that range is 1 to 10,000.
        const int entry = 1 + int(random.bounded(ui(window).cboScanID->count() - 1));
        select << timeMs([&] { ui(window).cboScanID->setCurrentIndex(entry); });
    }
    report(figure("select_batch_1m_ms"), median(select), QStringLiteral("≤ 100 ms median"));

    // The selector: refilled (which lists all positions again), opened, and
    // scrolled a page at a time to its very end, reading on as it goes.
    QList<double> fill;
    // Five refills, reported as a median, since each refill also lists all positions again.
    for (int i = 0; i < 5; ++i)
        fill << timeMs([&] { browser->FillScanIdList(); });
    report(figure("fill_selector_10k_ms"), median(fill), QStringLiteral("≤ 100 ms median"));
    window.show();
    QComboBox *selector = ui(window).cboScanID;
    QList<double> open;
    for (int i = 0; i < 5; ++i) {
        open << timeMs([&] { selector->showPopup(); });
        // Each popup is closed and its events handled before the next timing, so every timed open
        // starts from a closed selector.
        selector->hidePopup();
        QCoreApplication::processEvents();
    }
    report(figure("selector_open_10k_ms"), median(open), QStringLiteral("≤ 100 ms median"));
    // Three passes; each step's median of them, so one step that the
    // system happened to hold up does not count as the list's.
    BatchListModel *batches = browser->batches();
    QList<QList<double>> passes;
    double wholeMs = 0;
    // Each pass refills the selector and opens it afresh, so every pass scrolls from the top of a
    // newly filled list.
    for (int pass = 0; pass < 3; ++pass) {
        browser->FillScanIdList();
        selector->showPopup();
        QCoreApplication::processEvents();
        QScrollBar *bar = selector->view()->verticalScrollBar();
        QList<double> steps;
        QElapsedTimer whole;
        whole.start();
        // Scrolls on while the batch model can still fetch or the bar is short of its maximum,
        // since fetching while scrolling can raise the maximum. More than 100,000 steps is treated
        // as never reaching the end.
        while (batches->canFetchMore({}) || bar->value() < bar->maximum()) {
            steps << timeMs([&] { bar->setValue(bar->value() + bar->pageStep()); });
            if (steps.size() > 100000)
                qFatal("the selector does not reach its end");
        }
        // Keeps the slowest of the three whole passes as the figure for scrolling through
        // everything.
        wholeMs = std::max(wholeMs, whole.nsecsElapsed() / 1e6);
        selector->hidePopup();
        QCoreApplication::processEvents();
        // After reaching the end, the selector must hold at least 10,001 entries, one more than
        // the 10,000 batches.
        if (selector->count() < 10001)
            qFatal("the selector holds %d entries", selector->count());
        passes << steps;
    }
    double slowest = 0;
    // The passes may take different numbers of steps, so only the steps that all three have are
    // compared, position by position. For example, times of 3, 40 and 4 ms for one step give a
    // median of 4, so one held-up step does not set the figure.
    const qsizetype stepCount = std::min({passes[0].size(), passes[1].size(), passes[2].size()});
    for (qsizetype i = 0; i < stepCount; ++i)
        slowest = std::max(slowest, median({passes[0][i], passes[1][i], passes[2][i]}));
    report(figure("selector_scroll_10k_ms"), slowest,
           QStringLiteral("≤ 100 ms, slowest page step (median of 3 passes)"));
    report(figure("selector_scroll_steps"), stepCount);
    report(figure("selector_scroll_all_10k_ms"), wholeMs);
}

} // namespace Bench
