#pragma once

#include "core/settings/SettingsStore.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Stores the export columns of VALUES into the settings record of COMPUTER
// (with KEEPPRINTER the printer columns stay) and sets the main window's
// five export boxes from them; each box that changes stores itself. Without
// a settings record: message K001 (owner OWNER) and its log entry; a
// database error is shown. False when nothing was stored.
bool StoreExportSettings(AppContext &context, const QString &computer, const SettingsRecord &values,
                         bool keepPrinter, QWidget *owner);

// frmSetExport, "Tarvolo - Einstellungen für Export": the export columns of
// this computer's settings record, one tab per target.
//
// Loading shows the stored export columns, or the defaults of every target
// while the window was never saved for this computer. Resetting changes the
// controls only; "Speichern" stores them (StoreExportSettings). The window
// made by OpenSetExport deletes itself on closing; closing brings the main
// window back.
class SetExportWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SetExportWindow(AppContext &context, QWidget *parent = nullptr);
    ~SetExportWindow() override;

    // Puts the defaults of TARGET ("TXT", "XLS", "MDB", "PRN", "XML") into
    // the controls, or of all five without a target. A given target is
    // noted in the event log. Nothing is stored.
    void ResetExportSettings(const QString &target = QString());
    // Stores the controls into the newest settings record of COMPUTER. With
    // KEEPPRINTER the printer and preview columns stay as they are. False
    // (after message K001) when the computer has no settings record.
    bool SaveExportSettings(const QString &computer, bool keepPrinter);

    // The printer list entry to choose: the stored printer when it is
    // installed (exact name), else the default printer, else none (-1).
    static int ChoosePrinterEntry(const QStringList &installed, const QString &stored,
                                  const QString &defaultPrinter);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    // One tab: a frame for the rows of a form and the reset button below.
    QGroupBox *addExportTab(const QString &caption, const char *frameName);
    // "zurücksetzen" of TARGET's tab, on the left of its row.
    QLayout *resetRow(QGroupBox *frame, const char *name, const QString &target);
    void buildTextTab();
    void buildWorkbookTab();
    void buildAccessTab();
    void buildShopTab();
    void buildPrinterTab();
    QLayout *buildHelpAndButtons();
    void loadSettings();
    // Each export column with the control that edits it.
    QList<QPair<QString, QWidget *>> columnControls() const;
    // Puts the export columns RECORD holds into their controls.
    void putControls(const SettingsRecord &record);
    // The export columns as the controls hold them.
    SettingsRecord takeControls() const;
    SettingsStore::ExportDefaultSources defaultSources() const;
    void readShopAddresses();
    void pickFolderInto(QLineEdit *box);
    void pickProgram();

    AppContext &m_context;
    QString m_shopInterfaceUrl; // default of XML_URL
    QString m_shopDomain;       // in the web shop tab's caption

    QTabWidget *m_tabs;
    QCheckBox *m_textFileCheck;
    QLineEdit *m_textFolderEdit;
    QLineEdit *m_textFileNameEdit;
    QLineEdit *m_textSeparatorEdit;
    QComboBox *m_textModeBox;
    QCheckBox *m_textStartCheck;
    QLineEdit *m_textStartProgramEdit;
    QLineEdit *m_textStartParametersEdit;
    QCheckBox *m_workbookCheck;
    QLineEdit *m_workbookFolderEdit;
    QLineEdit *m_workbookFileNameEdit;
    QComboBox *m_workbookStartBox;
    QComboBox *m_workbookPrintBox;
    QComboBox *m_workbookModeBox;
    QCheckBox *m_accessCheck;
    QLineEdit *m_accessFolderEdit;
    QLineEdit *m_accessFileNameEdit;
    QComboBox *m_accessModeBox;
    QCheckBox *m_shopCheck;
    QLineEdit *m_shopAddressEdit;
    QPlainTextEdit *m_shopParametersEdit;
    QComboBox *m_shopBrowserBox;
    QCheckBox *m_printCheck;
    QComboBox *m_printerBox;
    QComboBox *m_printPreviewBox;
    // "Bestellung vor dem Export prüfen": this computer's runs show the
    // review window first (kept beside the settings record, default on).
    QCheckBox *m_reviewCheck;
    // "Menge als sechste Spalte schreiben": the text file carries the
    // packages (kept beside the settings record, default off).
    QCheckBox *m_textQuantityCheck;
    QPlainTextEdit *m_helpText;
    QPushButton *m_saveButton;
    QPushButton *m_cancelButton;
    QPushButton *m_resetAllButton;
    QPushButton *m_pickTextFolderButton;
    QPushButton *m_pickStartProgramButton;
    QPushButton *m_pickWorkbookFolderButton;
    QPushButton *m_pickAccessFolderButton;
    QLabel *m_helpPicture;
};
