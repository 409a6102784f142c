/*
 * Prints benchmark figures as single lines, takes medians of timing lists and reads the process's
 * peak resident memory from the Linux /proc file. Each printed line is flushed at once, so figures
 * already reported stay in the output when a later qFatal aborts the program.
 */
#include "BenchReport.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace Bench {

namespace {
QString number(double value)
{
    // Keeps about three significant digits: 1234.6 prints as "1235", 12.345 as "12.3", 1.234 as
    // "1.23"; negative values such as -1 take the two-decimal branch and print "-1.00".
    return value >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', value >= 10 ? 1 : 2);
}
} // namespace

void report(const QString &name, double value, const QString &goal)
{
    const QString line = QStringLiteral("%1: %2 (goal %3)\n").arg(name, number(value), goal);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void report(const QString &name, double value)
{
    const QString line = QStringLiteral("%1: %2\n").arg(name, number(value));
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Takes the list by value, so sorting leaves the caller's list alone. An even count gives the mean
// of the two middle values, e.g. {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 2.5.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The pattern is static and so compiled once. Multiline mode lets ^ match at the VmHWM line
    // within the whole file, and 51200 kB becomes 50 MiB.
    static const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s*(\\d+)\\s*kB"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : 0;
}

} // namespace Bench
