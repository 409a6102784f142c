/*
 * Applies the setup flags a test program passes before its tests run.
 */
#include "TestMain.h"

#include <QLocale>

void prepareTestApplication(int setup)
{
    if (setup & GermanFormats)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (setup & StaysWithoutWindows)
        QApplication::setQuitOnLastWindowClosed(false);
}
