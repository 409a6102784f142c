#include "TestClasses.h"

#include <QByteArray>
#include <QDir>
#include <QPixmap>
#include <QWidget>

bool namesFunctionsOf(const QMetaObject &meta, int argc, char **argv)
{
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith('-')) {
            // options with a value (-o file, -maxwarnings n, …) take the next argument along
            if (argument == "-o" || argument == "-maxwarnings" || argument == "-eventdelay"
                || argument == "-keydelay" || argument == "-mousedelay" || argument == "-seed")
                ++i;
            continue;
        }
        named = true;
        const qsizetype colon = argument.indexOf(':');
        const QByteArray function = colon < 0 ? argument : argument.left(colon);
        if (meta.indexOfMethod(function + "()") >= 0)
            return true;
    }
    return !named;
}

void keepScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TARVOLO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
