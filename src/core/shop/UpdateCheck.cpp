#include "core/shop/UpdateCheck.h"

#include "core/db/Database.h"
#include "core/settings/SettingsStore.h"
#include "core/app/AppContext.h"
#include "core/app/Dialogs.h"
#include "core/shop/ShopClient.h"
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
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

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

void UpdateCheck::ScheduleNextUpdateCheck()
{
    DbConnection db(m_context.GetConnectionString());
    SettingsStore::SaveNextUpdateCheck(db, LocalComputerName(), m_context.now().addDays(7));
}

void UpdateCheck::log(const QString &remark, const QString &success)
{
    m_context.WriteEventLog(operation, LocalComputerName(), remark, m_context.logUser(), success);
}

void UpdateCheck::GetUpdatesAmIOld(bool manual)
{
    QWidget *parent = owner;
    ShopClient client(m_context, parent);
    const QString document = client.BuildShopRequest(QStringLiteral("GetUpdatesAmIOld"), QString(), QString());
    client.ShowRequestText(document);
    const ShopReply reply = client.PostShopRequest(document, QStringLiteral("GetUpdatesAmIOld"));
    if (!reply && reply.failure().toTell())
        m_context.dialogs.message(Dialogs::Icon::Critical, reply.failure().title, reply.failure().text, parent);
    const ShopResult result = reply ? reply.value() : ShopResult(false);

    // Without a version in the answer there is nothing to offer; the
    // automatic check stays due and runs again at the next start.
    if (!result.isText() || result.text().isEmpty()) {
        log(QStringLiteral("Update-Prüfung fehlgeschlagen"), QStringLiteral("0"));
        if (manual)
            m_context.dialogs.message(Dialogs::Icon::Warning, QStringLiteral("Update-Prüfung"),
                                      QStringLiteral("Die Prüfung auf eine neuere Version ist "
                                                     "fehlgeschlagen. Bitte versuchen Sie es später "
                                                     "erneut."),
                                      parent);
        return;
    }

    const QString version = result.text();
    if (version == QLatin1String("current")) {
        m_context.dialogs.message(Dialogs::Icon::Information, QStringLiteral("Aktuell"),
                                  QStringLiteral("Ihre Version ist aktuell!"), parent);
        ScheduleNextUpdateCheck();
        log(QStringLiteral("Version ist aktuell"), QStringLiteral("1"));
        return;
    }

    const bool start = m_context.dialogs.question(
        Dialogs::Icon::Question, QStringLiteral("Update jetzt starten?"),
        QStringLiteral("Es gibt eine neuere Version (") + ShopExcerpt(version, 100, 1)
            + QStringLiteral(")\r\n\r\n")
            + QStringLiteral("Möchten Sie das Update jetzt ausführen?"),
        parent);
    if (!start) {
        log(QStringLiteral("neue Version ") + version + QStringLiteral(" NICHT laden"), QStringLiteral("1"));
        return;
    }

    log(QStringLiteral("neue Version ") + version + QStringLiteral(" laden"), QStringLiteral("1"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString updater = UpdaterPath();
    if (!startProgram(updater, {QStringLiteral("-autoupdate")})) {
        // The program stays open and the check stays due, so the user is
        // asked again at the next start.
        log(QStringLiteral("Update-Programm konnte nicht gestartet werden"), QStringLiteral("0"));
        m_context.dialogs.message(Dialogs::Icon::Critical, QStringLiteral("Update jetzt starten?"),
                                  QStringLiteral("Das Update-Programm ") + QDir::toNativeSeparators(updater)
                                      + QStringLiteral(" konnte nicht gestartet werden."),
                                  parent);
        return;
    }
    ScheduleNextUpdateCheck();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (closeProgram)
        closeProgram();
    // A check during start-up runs before the event loop; the queued quit
    // then ends the program as soon as the loop begins.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}
