#pragma once

#include <QList>
#include <QMetaObject>
#include <QTest>

#include <functional>

using TestRunner = std::function<int(int, char **)>;

// Every test class of this folder adds its runner here.
QList<TestRunner> &settingsTestRunners();

// True unless the command line names test functions of which CLASS has none,
// so that "tst_settings escapeSaves" runs only the class that has it.
bool namesFunctionsOf(const QMetaObject &meta, int argc, char **argv);

template <typename Test>
struct RegisterSettingsTest
{
    RegisterSettingsTest()
    {
        settingsTestRunners().append([](int argc, char **argv) {
            Test test;
            if (!namesFunctionsOf(*test.metaObject(), argc, argv))
                return 0;
            return QTest::qExec(&test, argc, argv);
        });
    }
};
