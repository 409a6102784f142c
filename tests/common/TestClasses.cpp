/*
 * Helpers that let tests save, find and tidy up the application's top-level windows.
 */
#include "TestClasses.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

void keepScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVOLO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QWidget *VisibleWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

void CloseWindowsButMain()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() != QLatin1String("frmImportScan"))
            w->close();
    // close() only queues windows that delete themselves on close. Sending the deferred-delete
    // events now destroys them before the next test runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
