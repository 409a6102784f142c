#include "export/AccessFileTarget.h"
#include "export/ExportTarget.h"
#include "export/PrintedOrderTarget.h"
#include "export/TextFileTarget.h"
#include "export/WebShopTarget.h"
#include "export/WorkbookTarget.h"

#include "db/Database.h"
#include "app/AppContext.h"
#include "app/EventLog.h"
#include "app/Dialogs.h"

namespace {

// A target this program version does not offer yet. It says so plainly and
// lets the run go on, so a ticked box never passes for an export done.
class UnavailableTarget : public ExportTarget
{
public:
    UnavailableTarget(QString key, QString name) : m_key(std::move(key)), m_name(std::move(name)) {}

    QString key() const override { return m_key; }

    ExportStepResult run(const ExportSelection &, const ExportSettings &, ExportContext &context) override
    {
        context.app.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Export"),
                                    QStringLiteral("%1 ist in dieser Programmversion nicht verfügbar. "
                                                   "Der Export wird ohne diesen Schritt fortgesetzt.")
                                        .arg(m_name),
                                    context.owner);
        LogEvent(context.app, QStringLiteral("ImportScan_Export") + m_key, context.computerName,
                 QStringLiteral("Export %1 nicht verfügbar").arg(m_key));
        return {};
    }

private:
    QString m_key;
    QString m_name;
};

} // namespace

// The one place where the targets are put together. A target built later
// replaces its UnavailableTarget line here.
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
