#include "export/AccessFileTarget.h"
#include "export/ExportTarget.h"
#include "export/PrintedOrderTarget.h"
#include "export/TextFileTarget.h"
#include "export/WebShopTarget.h"
#include "export/WorkbookTarget.h"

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
    return nullptr;
}
