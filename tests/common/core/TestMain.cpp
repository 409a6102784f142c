#include "TestMain.h"

#include <QGuiApplication>

#include <QDir>
#include <QFile>
#include <QLocale>

void prepareScreen(int setup)
{
    // Only the offscreen platform can be given a screen; under a real
    // display (Xvfb with QT_SCALE_FACTOR) the tests take the screen it has.
    if (!(setup & DeskScreen) || qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // TARVOLO_TEST_SCREEN ("853x533") gives another size
    const QStringList size = qEnvironmentVariable("TARVOLO_TEST_SCREEN", QStringLiteral("1280x720")).split(QLatin1Char('x'));
    const QString path = QDir::temp().filePath(QStringLiteral("tarvolo-desk-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (size.size() != 2 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QStringLiteral(R"({"screens": [{"name": "Desk", "x": 0, "y": 0, "width": %1, "height": %2,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(size[0].toInt())
                   .arg(size[1].toInt())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
}

void prepareTestApplication(int setup)
{
    if (setup & GermanFormats)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (setup & StaysWithoutWindows)
        QGuiApplication::setQuitOnLastWindowClosed(false);
}
