#include "core/app/LocalNames.h"

#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

QString LocalComputerName()
{
    // Several desks on one host (a terminal server) each name their own
    // computer; so do the tests that run two computers on one machine.
    const QString chosen = qEnvironmentVariable("TARVOLO_COMPUTER").trimmed();
    if (!chosen.isEmpty())
        return chosen;
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("fehler") : name;
}

QString LocalUserName()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    for (const char *variable : {"USERNAME", "USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}
