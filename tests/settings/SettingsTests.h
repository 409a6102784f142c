/*
 * Gathers a runner for each settings test class: constructing a RegisterSettingsTest<T> appends a
 * function that builds T and runs it through QTest.
 */
#pragma once

#include "TestClasses.h"

#include <QList>
#include <QMetaObject>
#include <QTest>

#include <functional>

using TestRunner = std::function<int(int, char **)>;

// Every test class of this folder adds its runner here.
QList<TestRunner> &settingsTestRunners();

template <typename Test>
struct RegisterSettingsTest
{
    RegisterSettingsTest()
    {
        settingsTestRunners().append([](int argc, char **argv) {
            Test test;
            // When namesFunctionsOf returns false for these arguments, the class is skipped and
            // counts as passed.
            if (!namesFunctionsOf(*test.metaObject(), argc, argv))
                return 0;
            return QTest::qExec(&test, argc, argv);
        });
    }
};
