/*
 * Runs the check for a newer program version. GetUpdatesAmIOld asks the shop, and the caller then
 * calls NoteUpToDate, DeclineUpdate or StartUpdate, depending on the answer and on what the user
 * decided. Each of these writes an event log entry. Only NoteUpToDate and an updater that has
 * started move the next automatic check seven days ahead; a failed check, a declined version or an
 * updater that does not start leave the check due.
 */
#include "core/shop/UpdateCheck.h"

#include "core/db/Database.h"
#include "core/settings/SettingsStore.h"
#include "core/app/AppContext.h"
#include "core/app/LocalNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {
const QString operation = QStringLiteral("ImportScan_UpdateCheck");
}

bool StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    // The updater runs with its own folder as working directory and outlives this program.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

// closeProgram defaults to quitting the application; it is called once the updater has started.
UpdateCheck::UpdateCheck(AppContext &context) : closeProgram(&QCoreApplication::quit), m_context(context) {}

QString UpdateCheck::UpdaterPath() const
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("eupdate.exe");
#else
    const QString name = QStringLiteral("eupdate");
#endif
    return QDir(m_context.programFolder()).filePath(name);
}

void UpdateCheck::scheduleNextCheck()
{
    DbConnection db(m_context.GetConnectionString());
    // Seven days from the context's clock, stored for this computer.
    SettingsStore::SaveNextUpdateCheck(db, LocalComputerName(), m_context.now().addDays(7));
}

void UpdateCheck::log(const QString &remark, const QString &success)
{
    m_context.WriteEventLog(operation, LocalComputerName(), remark, m_context.logUser(), success);
}

Result<UpdateCheckResult> UpdateCheck::GetUpdatesAmIOld(bool manual)
{
    const ShopReply reply = ShopClient(m_context, owner).Ask(QStringLiteral("GetUpdatesAmIOld"), QString());
    // Only a database failure makes the whole check fail; every other failed exchange is carried
    // inside the result.
    if (!reply && reply.failure().database)
        return Failure(QString(), reply.failure().cause);
    return HandedBack([&] {
        UpdateCheckResult result;
        result.manual = manual;
        // Without a version in the answer there is nothing to offer; the
        // automatic check stays due and runs again at the next start.
        if (!reply || !reply.value().isText() || reply.value().text().isEmpty()) {
            if (!reply)
                result.failure = reply.failure();
            log(QStringLiteral("Update-Prüfung fehlgeschlagen"), QStringLiteral("0"));
            return result;
        }

        result.version = reply.value().text();
        // Only the exact answer "current" means up to date, and its text is then cleared; any
        // other text is kept as the newer version.
        result.state = result.version == QLatin1String("current") ? UpdateCheckResult::State::UpToDate
                                                                    : UpdateCheckResult::State::Newer;
        if (result.state == UpdateCheckResult::State::UpToDate)
            result.version.clear();
        return result;
    });
}

Outcome UpdateCheck::NoteUpToDate()
{
    return HandedBack([this] {
        scheduleNextCheck();
        log(QStringLiteral("Version ist aktuell"), QStringLiteral("1"));
    });
}

Outcome UpdateCheck::DeclineUpdate(const QString &version)
{
    // Only logs the choice; the next check date stays as it was.
    return HandedBack(
        [&] { log(QStringLiteral("neue Version ") + version + QStringLiteral(" NICHT laden"), QStringLiteral("1")); });
}

Result<bool> UpdateCheck::StartUpdate(const QString &version)
{
    return HandedBack([&] {
        log(QStringLiteral("neue Version ") + version + QStringLiteral(" laden"), QStringLiteral("1"));
        // Lets pending events be handled while user input stays blocked, before the updater is
        // started.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!startProgram(UpdaterPath(), {QStringLiteral("-autoupdate")})) {
            // The program stays open and the check stays due, so the user is
            // asked again at the next start.
            log(QStringLiteral("Update-Programm konnte nicht gestartet werden"), QStringLiteral("0"));
            return false;
        }
        // The next check moves only once the updater has started.
        scheduleNextCheck();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // An empty closeProgram is skipped; the queued quit below is posted either way.
        if (closeProgram)
            closeProgram();
        // A check during start-up runs before the event loop; the queued quit
        // then ends the program as soon as the loop begins.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return true;
    });
}
