#pragma once

#include <QtTest>

// The window tests run in a QApplication; the core's tests, which link no
// windows, in a QGuiApplication (their PDF and pictures still need fonts).
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test program runs one test class with Qt Test's own command line:
// "tst_x someFunction" runs that function, "-o file,format" writes its result.

// What a test class needs of the application besides its being there.
enum TestSetup {
    PlainApplication = 0,
    GermanFormats = 1,       // numbers and dates as the program shows them in Germany
    StaysWithoutWindows = 2, // closing the last window quits nothing; the tests close many
    DeskScreen = 4,          // offscreen, the one screen is 1280×720 logical pixels (1920×1080 at 150 %),
                             // or the size TARVOLO_TEST_SCREEN gives ("853x533")
};

// Before the application object exists: the screen SETUP asks for.
void prepareScreen(int setup);
void prepareTestApplication(int setup);

// Runs TEST in the application made by main().
template <typename Test>
int runTest(int argc, char **argv, int setup)
{
    prepareTestApplication(setup);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// The main() of a test program whose one class is TEST.
#define TARVOLO_TEST_MAIN(Test, setup)                                                                                 \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        prepareScreen(setup);                                                                                          \
        TestApplication app(argc, argv);                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return runTest<Test>(argc, argv, setup);                                                                       \
    }
