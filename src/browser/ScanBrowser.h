#pragma once

#include <QObject>

class AppContext;
class MainWindow;

// Frame "(4) gescannte Positionen  ": the batch selector cboScanID and the
// positions list lvwCustomer.
class ScanBrowser : public QObject
{
    Q_OBJECT
public:
    ScanBrowser(MainWindow &window, AppContext &context);

    void SetupListColumns();
    // Refills cboScanID: "alle", then one entry per batch and day, newest first.
    void FillScanIdList();
    // KIND "all", "ScanID" (VALUE the batch number) or "ANR" (VALUE the article number).
    void ShowScanPositions(const QString &kind, const QString &value = QString());
    // Runs whenever the choice of cboScanID changes.
    void SelectScanBatch();
    void FilterByArticle(const QString &articleNumber);

private:
    MainWindow &m_window;
    AppContext &m_context;
};
