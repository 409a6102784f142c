#include "TestClasses.h"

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
