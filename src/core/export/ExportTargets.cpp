/*
 * Maps a target key to a new target object, one class per key, for the export run to call.
 */
#include "core/export/AccessFileTarget.h"
#include "core/export/ExportTarget.h"
#include "core/export/PrintedOrderTarget.h"
#include "core/export/TextFileTarget.h"
#include "core/export/WebShopTarget.h"
#include "core/export/WorkbookTarget.h"

// The one place where the targets are put together.
std::unique_ptr<ExportTarget> CreateExportTarget(const QString &key)
{
    if (key == QLatin1String("TXT"))
        return std::make_unique<TextFileTarget>();
    if (key == QLatin1String("XLS"))
        return std::make_unique<WorkbookTarget>();
    if (key == QLatin1String("PRN"))
        return std::make_unique<PrintedOrderTarget>();
    if (key == QLatin1String("MDB"))
        return std::make_unique<AccessFileTarget>();
    if (key == QLatin1String("XML"))
        return std::make_unique<WebShopTarget>();
    // Any other key gives nullptr, and the comparisons are case-sensitive, so "txt" also gives
    // nullptr.
    return nullptr;
}
