#pragma once

#include "core/app/Failure.h"

#include <QObject>

class AppContext;
class BatchListModel;
class BatchNotices;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeView;
class PositionsModel;
class QModelIndex;

// Frame "(4) gescannte Positionen  ": the batch selector and the positions list.
class ScanBrowser : public QObject
{
    Q_OBJECT
public:
    // The controls of the frame.
    struct Controls
    {
        QLineEdit *articleFilterEdit;
        QPushButton *filterButton;
        QPushButton *showAllButton;
        QComboBox *batchBox;
        QTreeView *positionsList;
    };

    // WINDOW owns the frame and its messages.
    ScanBrowser(QWidget &window, const Controls &controls, AppContext &context);

    void SetupListColumns();
    // Refills the batch selector: "alle", then one entry per batch and day, newest first.
    void FillScanIdList();
    // KIND "all", "ScanID" (VALUE the batch number) or "ANR" (VALUE the article number).
    void ShowScanPositions(const QString &kind, const QString &value = QString());
    // Chooses the (first) entry of batch SCANID in the batch selector, which
    // lists the batch; keeps the choice when the batch has no entry.
    void SelectBatch(qint64 scanId);
    // Runs whenever the choice of the batch selector changes.
    void SelectScanBatch();
    // Lists every position of the article number TYPED, quotes removed as
    // the export removes them; reports when there is none.
    void FilterByArticle(const QString &typed);
    // Lists what the article field and the batch selector now select, when the list shows
    // something else (an article number typed or removed without Enter):
    // the export reads the same two controls.
    void ListTypedFilter();
    // A click on the header of COLUMN: sorts by it, or turns its order round.
    void ColumnClick(int column);
    // Reads the selector's entries again with the batches stored meanwhile
    // (by other computers too); the chosen entry stays chosen and the list
    // stays as it is.
    void refreshBatches();
    // The window became active again: on the local file the selector learns
    // of the batches stored meanwhile (a server tells of them as they are
    // stored, and is listened to again after it was gone).
    void windowActivated();

    PositionsModel *positions() const { return m_positions; }
    BatchListModel *batches() const { return m_batches; }

Q_SIGNALS:
    // A position was clicked or chosen, or a listing put its first row
    // first: the article panel shows ARTICLENUMBER.
    void articleChosen(const QString &articleNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tells that the database could not be read, for CAUSE.
    void readFailed(const QString &cause);
    void showFailure(const Failure &failure);
    // A scroll, a click or a key in the list: what could not be read is read again.
    void lookAgain();
    // Reads the listing that could not be read, as when it was chosen.
    void relist();
    // refreshBatches(); the failure when the database could not be read.
    [[nodiscard]] Outcome readNewBatches();
    // ShowScanPositions() and SelectScanBatch(); the failure when the
    // database could not be read, not yet told.
    [[nodiscard]] Outcome listPositions(const QString &kind, const QString &value = QString());
    [[nodiscard]] Outcome listChosen();
    void runFilter();
    void showAll();
    void selectFirstRow();
    void selectRow(int row);
    void rowChosen(const QModelIndex &index);

    QWidget &m_window;
    Controls m_controls;
    AppContext &m_context;
    PositionsModel *m_positions = nullptr;
    BatchListModel *m_batches = nullptr;
    BatchNotices *m_notices = nullptr;
    bool m_mouseDown = false;     // a press on the list is under way
    bool m_selectingFromCode = false;
    bool m_relistQueued = false;
    bool m_activationFailed = false; // told once until the next look succeeds
    // The filtered objects, compared by address only: the filter also sees
    // the events of controls going away with the window.
    QObject *m_selectorView = nullptr; // the drop-down list of the batch selector
    QObject *m_listViewport = nullptr; // the positions list's viewport
    QString m_listedArticle; // the article number the list shows; empty: a batch or all
};
