// The settings windows' tests: one test class per window or feature, all run
// by this one executable.

#include "SettingsTests.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    int status = 0;
    for (const auto &run : settingsTestRunners())
        status |= run(argc, argv);
    return status;
}
