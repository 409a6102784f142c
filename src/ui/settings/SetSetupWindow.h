#pragma once

#include "settings/BasicSettings.h"

#include <QWidget>

class AppContext;
class HelpPicture;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

// frmSetSetup, "Tarvolo - Grundeinstellungen": the basic settings of this
// computer (printer, web shop access, scanner port, update check, internet
// connection), and on a computer without settings the first-run assistant,
// which cannot be left without saving. The scanner frame finds the scanner's
// port on its own; "Passwort prüfen" trades the shop login for a token.
class SetSetupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SetSetupWindow(AppContext &context);
    ~SetSetupWindow() override;

    // "Speichern": stores the settings, closes the window, shows the main window.
    void SaveSettings();
    // Esc: leaves the window; when something was changed since it opened,
    // after "Änderungen speichern?" (Ja saves, Nein leaves it unsaved,
    // Abbrechen stays).
    void LeaveByEscape();
    // "Scanner automatisch erkennen": tries the ports until the scanner answers.
    void DetectScanner();
    // "Passwort prüfen": trades login and password for the shop token.
    void GetToken();

    // Token and customer number of a password check on a computer that has
    // no settings row yet; stored by the first save ("-" until then).
    QString pendingToken() const { return m_pendingToken; }
    QString pendingKnr() const { return m_pendingKnr; }

    QLabel *lblTitle;
    QLabel *lab1;
    QLabel *lab2;
    HelpPicture *imgHelp;
    // (1) Drucker einstellen
    QLabel *labDrucker;
    QComboBox *cmboPrinter;
    QCheckBox *chkDruckvorschau;
    // (2) Shop-Kundennummer
    QLabel *Label7;
    HelpPicture *img2;
    QLabel *Label2;
    QComboBox *cboKTypus;
    QCheckBox *chkKNR;
    QLabel *Label1;
    QLineEdit *txtKLogin;
    QLabel *Label6;
    QLineEdit *txtPasswort;
    QPushButton *cmdQuicklogin;
    QLabel *Label3;
    QLineEdit *txtKName;
    // (3) Scanner einstellen
    QRadioButton *optScanner;
    QRadioButton *optScannerNo;
    QPushButton *cmdAutosetup;
    QLabel *labCOM;
    QComboBox *SelectCOMcb;
    HelpPicture *img3;
    // (4) Sonstiges
    QCheckBox *chkUpdates;
    QLabel *Label4;
    QCheckBox *chkInternetFix;
    QLabel *Label5;
    QLabel *labHelp;
    QPushButton *cmdLog;
    QPushButton *cmdAbbruch;
    QPushButton *cmdOK;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildUi();
    QLayout *buildHeader();
    QGroupBox *buildPrinterFrame();
    QGroupBox *buildShopFrame();
    QGroupBox *buildScannerFrame();
    QGroupBox *buildOtherFrame();
    QLayout *buildButtons();
    void loadSettings();
    void FillComPortList();
    void setShopLabels(int index);
    void setShopInputsEnabled(bool enabled);
    void showHelpText(const QString &text);
    void openAdvancedSettings();
    void storeDefaultExportSettings(const QString &computer);
    BasicSettings collectSettings() const;

    AppContext &m_context;
    QString m_pendingToken;
    QString m_pendingKnr;
    bool m_detecting = false;
    BasicSettings m_loaded; // as the window showed them when it opened
};
