/*
 * Keeps the one list of settings test runners, created on first use.
 */
#include "SettingsTests.h"

QList<TestRunner> &settingsTestRunners()
{
    static QList<TestRunner> runners;
    return runners;
}
