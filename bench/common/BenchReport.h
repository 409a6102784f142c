#pragma once

#include <QList>
#include <QString>

// Helpers shared by the benchmark programs.
namespace Bench {

// Prints one figure line "NAME: VALUE (goal GOAL)" and flushes it.
void report(const QString &name, double value, const QString &goal);
// Same for a figure without a goal (shown for information).
void report(const QString &name, double value);

double median(QList<double> values);

// The peak resident memory of this process so far (VmHWM), in MiB; 0 where
// the system does not tell.
double peakMemoryMiB();

} // namespace Bench
