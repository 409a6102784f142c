#pragma once

#include "core/export/ExportRun.h"

#include <QString>

class TestInstall;

namespace Bench {

// Stores ROWS positions, one per article in batches of 500, so the export
// selection has ROWS rows.
void addSelectionPositions(TestInstall &install, int rows);

// Runs REQUEST five times, each into a new TARGET file, and reports the
// median as NAME. Ends the program when a run did not write TARGET or its
// closing message does not name it with SUMMARY ("Accessdatei", …).
void reportFileExport(TestInstall &install, const ExportRequest &request, const QString &target,
                      const QString &summary, const QString &name);

} // namespace Bench
