#pragma once

#include <QDialog>
#include <QWidget>

class AppContext;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The imprint lines, joined by CR LF.
QString ImprintText();
// "V" + program version + "  /  A1.2.0  /  " + database version VDB.
QString VersionText(const QString &vdb);

// The registry roots GetKeyValue can read below.
enum class RegistryRoot { LocalMachine, CurrentUser };

// Reads the value VALUENAME of the key PATH below ROOT into VALUE: a string
// as it is, a double word as its decimal number, other kinds as an empty
// text. False (and VALUE empty) when the key or value cannot be read, and
// always on systems without a registry.
bool GetKeyValue(RegistryRoot root, const QString &path, const QString &valueName, QString *value);

// frmHelpImp: the maker's imprint. "OK" is the default button; Enter and
// Esc close the window as it does, and the main window comes back.
class ImprintWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ImprintWindow(AppContext &context);

private:
    AppContext &m_context;

    QLabel *m_title;
    QPlainTextEdit *m_imprint;
    QPushButton *m_okButton;
};

// frmHelpVers: program and database version; starts the system information tool.
class VersionWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VersionWindow(AppContext &context);

    // Starts the system information tool, or says that it is unavailable.
    void StartSysInfo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    AppContext &m_context;

    QLabel *m_title;
    QLabel *m_version;
    QLabel *m_description;
    QPushButton *m_okButton;
    QPushButton *m_systemInfoButton;
};
