/*
 * Keeps at most one help window, held in openHelp. showTopic creates it or reuses it, opens the
 * page in its text browser and centres it only when it is not yet on screen.
 */
#include "ui/shell/HelpWindow.h"

#include "core/app/AppContext.h"

#include "ui/shell/CommonServices.h"

#include <QApplication>
#include <QDir>
#include <QShortcut>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>


namespace {
// A QPointer turns null once the window deletes itself on close, so the next request builds a new
// one.
QPointer<HelpWindow> openHelp;
}

HelpWindow::HelpWindow(const QString &helpFolder)
    : m_helpFolder(helpFolder), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tarvolo - Hilfe"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({helpFolder});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(760, 560);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

HelpWindow *HelpWindow::showTopic(AppContext &context, const QString &topic)
{
    const QString folder = QDir(context.programFolder()).filePath(QStringLiteral("help"));
    // A different program folder means a different help folder, so the old window closes and a new
    // one opens.
    if (!openHelp || openHelp->m_helpFolder != folder) {
        if (openHelp)
            openHelp->close();
        openHelp = new HelpWindow(folder);
    }
    openHelp->open(topic);
    // A help window already on screen keeps the place the user gave it.
    if (!openHelp->isVisible()) {
        // in the middle of the window the help was asked for from
        QWidget *from = QApplication::activeWindow();
        // Falls back to the main window when no window or the help itself is active.
        if (!from || from == openHelp)
            from = MainWindowOf(context);
        CenterFormOn(openHelp, from);
    }
    openHelp->show();
    openHelp->raise();
    return openHelp;
}

void HelpWindow::open(const QString &topic)
{
    // Example: "Sourcecode/def/3lokal.htm#a63" gives page "Sourcecode/def/3lokal.htm" and anchor
    // "a63"; an empty topic opens index.htm.
    const QString page = topic.isEmpty() ? QStringLiteral("index.htm") : topic.section(QLatin1Char('#'), 0, 0);
    const QString anchor = topic.section(QLatin1Char('#'), 1);
    const QString path = QDir(m_helpFolder).filePath(page);
    if (!QFileInfo::exists(path))
        return; // a missing page is not reported
    QUrl url = QUrl::fromLocalFile(path);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
}

QString HelpWindow::currentTopic() const
{
    const QUrl source = m_browser->source();
    // The page path relative to the help folder, the form that open() accepts.
    QString relative = QDir(m_helpFolder).relativeFilePath(source.toLocalFile());
    if (source.hasFragment())
        relative += QLatin1Char('#') + source.fragment();
    return relative;
}
