#pragma once

#include <QMetaObject>
#include <QString>
#include <QTest>

class QWidget;

// Helpers for an executable that runs several test classes.

// True unless the command line names test functions of which the class has
// none, so that "tst_x someFunction" runs only the class that has it.
bool namesFunctionsOf(const QMetaObject &meta, int argc, char **argv);

// Runs the test class TEST when the command line lets it run.
template <typename Test>
int runTestClass(int argc, char **argv)
{
    Test test;
    if (!namesFunctionsOf(*test.metaObject(), argc, argv))
        return 0;
    return QTest::qExec(&test, argc, argv);
}

// With TARVOLO_SCREENSHOTS naming a folder, keeps WINDOW there as NAME.png
// for a look by eye.
void keepScreenshot(QWidget *window, const QString &name);
