/*
 * Builds two help windows and the helpers they use: one shows the maker's imprint, the other the
 * program and database versions. OpenHelpImp and OpenHelpVers each create a window, show it and
 * hand it back, and both windows are set to delete themselves on closing. Each window brings the
 * main window back when it ends: the imprint through its finished signal, the version window in
 * closeEvent. The version window reads the database version once while it is built. On request it
 * looks up the system information tool in the registry through GetKeyValue before starting it.
 */
#include "ui/info/InfoWindows.h"

#include "ui/info/Maker.h"
#include "core/settings/StoredSystemRecord.h"
#include "core/app/AppContext.h"
#include "ui/shell/CommonServices.h"
#include "core/app/Dialogs.h"
#include "ui/shell/ProgramIcons.h"
#include "ui/shell/Widgets.h"
#include "ui/shell/Windows.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace {

// A sunken horizontal line that both windows place between their content and their buttons.
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The program icon at 48 pixels, placed left of the title in both windows.
QLabel *logo(QWidget *parent)
{
    auto *picture = named(new QLabel(parent), "imgLogo");
    picture->setPixmap(ProgramIcons::program(48));
    picture->setAccessibleName(QStringLiteral("Logo"));
    return picture;
}

// A bold title three points above the label's own font size.
QLabel *title(const QString &text, const char *name, QWidget *parent)
{
    auto *label = named(new QLabel(text, parent), name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 3);
    label->setFont(font);
    return label;
}

// "OK" is default and cancel button: Enter and Escape press it.
bool okKey(QKeyEvent *event, QPushButton *ok)
{
    // Only keys without modifiers count, apart from KeypadModifier, so the Enter key of the number
    // pad presses OK as well.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return false;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ok->click();
        return true;
    }
    return false;
}

// CustomizeWindowHint shows only the hints named here, so both windows get a title and a close
// button but no minimise or maximise button.
const Qt::WindowFlags dialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

// The lines are name, street, postcode and town after "D- ", the country in capitals, an empty
// entry, telephone, fax and web host; joined by CR LF, the empty entry gives a blank line between
// address and contacts.
QString ImprintText()
{
    return QStringList{QStringLiteral("Quarnholt GmbH"),
                       QString::fromUtf8(Maker::Street),
                       QStringLiteral("D- ") + QString::fromUtf8(Maker::Postcode) + QLatin1Char(' ')
                           + QString::fromUtf8(Maker::Town),
                       QString::fromUtf8(Maker::Country).toUpper(),
                       QString(),
                       QStringLiteral("Telefon: ") + QString::fromUtf8(Maker::Telephone),
                       QStringLiteral("Telefax: ") + QString::fromUtf8(Maker::Telefax),
                       QString::fromUtf8(Maker::WebHost)}
        .join(QStringLiteral("\r\n"));
}

QString VersionText(const QString &vdb)
{
    // The version comes from the build's version macro; QVersionNumber reads missing parts as 0,
    // so a two-part version still gives three numbers. An empty VDB leaves the text ending in the
    // separator.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(TARVOLO_VERSION));
    return QStringLiteral("V%1.%2.%3  /  A1.2.0  /  ")
               .arg(version.majorVersion())
               .arg(version.minorVersion())
               .arg(version.microVersion())
           + vdb;
}

bool GetKeyValue(RegistryRoot root, const QString &path, const QString &valueName, QString *value)
{
    // Cleared first, so every false return leaves VALUE empty.
    value->clear();
#ifdef Q_OS_WIN
    // QSettings in native format opens the registry key by its full path: root name and key path
    // joined by a backslash.
    const QString rootName = root == RegistryRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                                : QStringLiteral("HKEY_CURRENT_USER");
    QSettings key(rootName + QLatin1Char('\\') + path, QSettings::NativeFormat);
    if (key.status() != QSettings::NoError || !key.contains(valueName))
        return false;
    const QVariant stored = key.value(valueName);
    // Only string and integer values are copied; a value of another type still returns true, with
    // VALUE left empty.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::Int
        || stored.typeId() == QMetaType::UInt)
        *value = stored.toString();
    return true;
#else
    (void)root;
    (void)path;
    (void)valueName;
    return false;
#endif
}

// ------------------------------------------------------------------ imprint

ImprintWindow::ImprintWindow(AppContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("frmHelpImp"));
    setWindowTitle(QStringLiteral("Tarvolo - Impressum"));
    // Deleted on closing, so each OpenHelpImp call builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(dialogFlags);

    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(logo(this));
    m_title = title(QStringLiteral("Tarvolo der Quarnholt GmbH"), "lblTitle", this);
    header->addWidget(m_title, 1);
    root->addLayout(header);

    m_imprint = named(new QPlainTextEdit(this), "txtImpressum");
    m_imprint->setReadOnly(true);
    m_imprint->setAccessibleName(QStringLiteral("Anschrift"));
    m_imprint->setPlainText(ImprintText());
    root->addWidget(m_imprint, 1);
    root->addWidget(rule(this));

    auto *buttons = new QDialogButtonBox(this);
    // AcceptRole ties the button to the box's accepted signal, which accepts the dialog.
    m_okButton = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "cmdOK");
    m_okButton->setDefault(true);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // OK, Esc and the title bar's close button all end here
    connect(this, &QDialog::finished, this, [this] { ShowMainWindow(m_context); });

    // A fixed size, so the window cannot be resized.
    setFixedSize(400, 300);
    CenterForm(this);
    InstallHelpKey(m_context, this, QString());
    InstallWindowKeys(this, nullptr, false);
}

// ------------------------------------------------------------------ version

VersionWindow::VersionWindow(AppContext &context) : m_context(context)
{
    setObjectName(QStringLiteral("frmHelpVers"));
    setWindowTitle(QStringLiteral("Version: ") + QString::fromLatin1(AppTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(dialogFlags);

    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    // Aligned to the top, so the icon stays beside the title when the description wraps over
    // several lines.
    header->addWidget(logo(this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_title = title(QString::fromLatin1(AppTitle), "lblTitle", this);
    m_version = named(new QLabel(this), "lblVersion");
    // Selectable, so the version line can be copied.
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description = named(new QLabel(QStringLiteral("Programm zur lokalen Datenerhebung für Tarvolo von "
                                                     "Quarnholt. Export in Datei, Shop (")
                                          + QString::fromUtf8(Maker::WebHost)
                                          + QStringLiteral(") oder Druck. Verwaltung von lokalen Benutzerdaten. "
                                                           "Unterstützung von fremden Scannersystemen."),
                                      this),
                           "lblDescription");
    m_description->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_version);
    texts->addWidget(m_description);
    header->addLayout(texts, 1);
    root->addLayout(header);
    root->addStretch(1);
    root->addWidget(rule(this));

    auto *buttons = new QHBoxLayout;
    m_okButton = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    m_okButton->setDefault(true);
    m_systemInfoButton = named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo");
    // Not auto-default, so Enter pressed while this button has focus passes on to keyPressEvent
    // and presses OK instead.
    m_systemInfoButton->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_systemInfoButton);
    root->addLayout(buttons);
    // OK closes the window; closeEvent then brings the main window back.
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_systemInfoButton, &QPushButton::clicked, this, &VersionWindow::StartSysInfo);

    QString vdb;
    // A read failure shows the database error and leaves vdb empty; a missing stored version gives
    // an empty text as well.
    if (const Result<std::optional<QString>> read = StoredSystemRecord(m_context.GetConnectionString()).version(); !read)
        ShowDatabaseError(m_context, this, QStringLiteral("Die Version der Datenbank konnte nicht gelesen werden."),
                          read.failure().cause);
    else
        vdb = read.value().value_or(QString());
    m_version->setText(VersionText(vdb));

    setFixedSize(460, 260);
    CenterForm(this);
    InstallHelpKey(m_context, this, QString());
    InstallWindowKeys(this, nullptr, false);
}

void VersionWindow::StartSysInfo()
{
    // The PATH value is tried first as the full program path. Otherwise the MSINFO value names a
    // folder that must hold MSINFO32.EXE. started stays false when neither key is readable, the
    // file is missing or the start fails, and then the message appears.
    QString path;
    bool started = false;
    if (GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), &path)) {
        // Started detached, so the tool runs on its own beside this window.
        started = QProcess::startDetached(path, {});
    } else if (GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), &path)
               && QFileInfo::exists(path + QStringLiteral("\\MSINFO32.EXE"))) {
        started = QProcess::startDetached(path + QStringLiteral("\\MSINFO32.EXE"), {});
    }
    if (!started)
        m_context.dialogs.message(Dialogs::Icon::Information, QString::fromLatin1(AppTitle),
                                  QStringLiteral("System Information Is Unavailable At This Time"), this);
}

void VersionWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that okKey does not take go on to the base class.
    if (!okKey(event, m_okButton))
        QWidget::keyPressEvent(event);
}

void VersionWindow::closeEvent(QCloseEvent *event)
{
    // Every way of closing passes here: OK, Esc through okKey, and the title bar's close button.
    // Each of them shows the main window again.
    ShowMainWindow(m_context);
    event->accept();
}

QWidget *OpenHelpImp(AppContext &context)
{
    // Each call builds and shows a new, non-modal window and returns it to the caller.
    auto *window = new ImprintWindow(context);
    window->show();
    return window;
}

QWidget *OpenHelpVers(AppContext &context)
{
    auto *window = new VersionWindow(context);
    window->show();
    return window;
}
