#include "shell/AppContext.h"

#include "db/Database.h"
#include "shell/Windows.h"

#include <QDesktopServices>
#include <QDir>
#include <QPrinterInfo>

AppContext::AppContext(QString programFolder, Dialogs &dialogs, ScannerDriver &scanner)
    : dialogs(dialogs), scanner(scanner), updateCheck(&RunUpdateCheck), openUrl(&QDesktopServices::openUrl),
      m_programFolder(std::move(programFolder))
{
}

QString AppContext::dataFolder() const
{
    return QDir(m_programFolder).filePath(QStringLiteral("DATA"));
}

QString AppContext::appPath() const
{
    return QDir::toNativeSeparators(QDir(m_programFolder).absolutePath() + QLatin1Char('/'));
}

QString AppContext::GetConnectionString()
{
    switches.DatabaseLocation = QStringLiteral("local");
    return QDir(dataFolder()).filePath(QStringLiteral("bin.db"));
}

void AppContext::WriteEventLog(const QString &operation, const QString &reference,
                               const QString &remark, const QString &user, const QString &success)
{
    const auto orDash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    const QString who = user.isEmpty() ? switches.CurrentUserText : user;
    DbConnection db(GetConnectionString());
    db.insert(QStringLiteral("db15_LogfileNubrel"),
              {{QStringLiteral("Datum"), DbText::fromDateTime(now())},
               {QStringLiteral("Vorgang"), orDash(operation).left(49)},
               {QStringLiteral("VorgangID"), orDash(reference).left(49)},
               {QStringLiteral("Erfolg"), success.left(2)},
               {QStringLiteral("Benutzer"), who.left(49)},
               {QStringLiteral("Bemerkung"), orDash(remark).left(299)}});
}

InstalledPrinters SystemPrinters()
{
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}
