#pragma once

#include <QWidget>

class AppContext;
class QAction;
class ArticlePanel;
class ExportFrame;
struct ExportTargetFlags;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTreeView;
class ScanBrowser;
class ScannerFrame;
class SettingsRecord;

// frmImportScan: the start window and the hub of the program. It owns the
// controls; the frames' work is done by the classes named below.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    enum class StartResult { Stopped, FirstRun, Ready };

    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence (PrepareStart), then the window as the settings
    // record has it. Stopped: the database could not be used, the messages
    // were shown and the program must end.
    StartResult startUp();

    // Appends one line to the protocol box (frame "Scanner-Protokoll  ").
    void WriteToLog(const QString &text);

    AppContext &context() { return m_context; }
    ScannerFrame *scannerFrame() const { return m_scannerFrame; }
    ScanBrowser *scanBrowser() const { return m_scanBrowser; }
    ArticlePanel *articlePanel() const { return m_articlePanel; }
    ExportFrame *exportFrame() const { return m_exportFrame; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // (1) Kabelverbindung
    QComboBox *m_portBox;
    QLineEdit *m_deviceStateField;
    QPushButton *m_openPortButton;
    QPushButton *m_closePortButton;
    // (2) Scanner auslesen
    QPushButton *m_readButton;
    QPushButton *m_eraseButton;
    QPushButton *m_scanButton; // the scanning window, for scanners that type
    QCheckBox *m_eraseAfterReadCheck;
    QCheckBox *m_closeAfterReadCheck;
    // (3) Daten exportieren
    QCheckBox *m_shopCheck;
    QCheckBox *m_printCheck;
    QCheckBox *m_textFileCheck;
    QCheckBox *m_workbookCheck;
    QCheckBox *m_accessFileCheck;
    QPushButton *m_exportButton;
    // (4) gescannte Positionen
    QLineEdit *m_articleFilterEdit;
    QPushButton *m_filterButton;
    QPushButton *m_showAllButton;
    QComboBox *m_batchBox;
    QTreeView *m_positionsList;
    // Aktueller Artikel
    QLabel *m_articleNumberLabel;
    QLabel *m_designationLabel;
    QLabel *m_dimensionsLabel;
    QLabel *m_materialLabel;
    QLabel *m_singleQuantityLabel; // " S= … St.", and the two package sizes
    QLabel *m_smallPackLabel;      // " KP= … St."
    QLabel *m_largePackLabel;      // " GP= … St."
    // Scanner-Protokoll
    QPlainTextEdit *m_protocol;
    QPlainTextEdit *m_shopRequestText; // the last shop request, shown in debug mode
    QLabel *m_helpPicture;
    QMenuBar *m_menuBar;
    QAction *m_importFileAction; // Datei > Barcodes aus Datei importieren …
    QStatusBar *m_statusBar;

    void buildUi();
    // One function per area of the window, top to bottom, left to right.
    QLayout *buildHeader();
    QGroupBox *buildCableFrame();
    QGroupBox *buildReadFrame();
    QGroupBox *buildExportFrame();
    QGroupBox *buildPositionsFrame();
    QGroupBox *buildArticleFrame();
    QGroupBox *buildProtocolFrame();
    void buildMenus();
    // The port and the boxes as SETTINGS stored them.
    void restoreFromSettings(const SettingsRecord &settings);
    // What the other windows announce: the export targets stored, the basic
    // settings stored (the port chosen; the first time also "Lösche Scanner
    // nach Lesen" and "Trenne Verbind. nach Lesen" ticked), debug mode.
    void tickExportTargets(const ExportTargetFlags &targets);
    void takeBasicSettings(int port, bool first);
    void showRequestBox(bool visible);

    AppContext &m_context;
    ScannerFrame *m_scannerFrame = nullptr;
    ScanBrowser *m_scanBrowser = nullptr;
    ArticlePanel *m_articlePanel = nullptr;
    ExportFrame *m_exportFrame = nullptr;
    bool m_activatedBefore = false;
};
