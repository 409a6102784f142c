#pragma once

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

// Frame "(4) gescannte Positionen  ": the batch selector cboScanID and the
// positions list lvwCustomer.
class ScanBrowser : public QObject
{
    Q_OBJECT
public:
    // The controls of the frame.
    struct Controls
    {
        QLineEdit *txtANR;
        QPushButton *cmdReadANR;
        QPushButton *cmdShowAll;
        QComboBox *cboScanID;
        QTreeView *lvwCustomer;
    };

    // WINDOW owns the frame and its messages.
    ScanBrowser(QWidget &window, const Controls &controls, AppContext &context);

    void SetupListColumns();
    // Refills cboScanID: "alle", then one entry per batch and day, newest first.
    void FillScanIdList();
    // KIND "all", "ScanID" (VALUE the batch number) or "ANR" (VALUE the article number).
    void ShowScanPositions(const QString &kind, const QString &value = QString());
    // Chooses the (first) entry of batch SCANID in cboScanID, which lists
    // the batch; keeps the choice when the batch has no entry.
    void SelectBatch(qint64 scanId);
    // Runs whenever the choice of cboScanID changes.
    void SelectScanBatch();
    // Lists every position of the article number TYPED, quotes removed as
    // the export removes them; reports when there is none.
    void FilterByArticle(const QString &typed);
    // Lists what txtANR and cboScanID now select, when the list shows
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
    void readFailed(const QString &cause);
    // refreshBatches(); false and why when the database could not be read.
    bool readNewBatches(QString *cause);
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
    bool m_activationFailed = false; // told once until the next look succeeds
    // The filtered objects, compared by address only: the filter also sees
    // the events of controls going away with the window.
    QObject *m_selectorView = nullptr; // the drop-down list of cboScanID
    QObject *m_listViewport = nullptr; // lvwCustomer's viewport
    QString m_listedArticle; // the article number the list shows; empty: a batch or all
};
