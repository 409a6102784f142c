#pragma once

#include "core/settings/BasicSettings.h"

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

    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_introduction;
    HelpPicture *m_helpPicture;
    // (1) Drucker einstellen
    QLabel *m_printerLabel;
    QComboBox *m_printerBox;
    QCheckBox *m_printPreviewCheck;
    // (2) Shop-Kundennummer
    QLabel *m_shopLoginNote;
    HelpPicture *m_shopHelpPicture;
    QLabel *m_shopLabel;
    QComboBox *m_shopBox;
    QCheckBox *m_noCustomerNumberCheck;
    QLabel *m_loginLabel;
    QLineEdit *m_loginEdit;
    QLabel *m_passwordLabel;
    QLineEdit *m_passwordEdit;
    QPushButton *m_checkPasswordButton;
    QLabel *m_companyNameLabel;
    QLineEdit *m_companyNameEdit;
    // (3) Scanner einstellen
    QRadioButton *m_scannerAttachedOption;
    QRadioButton *m_noScannerOption;
    QPushButton *m_detectScannerButton;
    QLabel *m_portLabel;
    QComboBox *m_portBox;
    HelpPicture *m_scannerHelpPicture;
    // (4) Sonstiges
    QCheckBox *m_updatesCheck;
    QLabel *m_updatesNote;
    QCheckBox *m_internetCheck;
    QLabel *m_internetNote;
    QLabel *m_helpText;
    QPushButton *m_advancedButton;
    QPushButton *m_cancelButton;
    QPushButton *m_saveButton;
};
