#include "core/app/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The cause for CODE, or an empty text for a number without German words.
QString knownCause(int code, const QString &path)
{
    const QFileInfo info(path);
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Datenträger voll: auf dem Datenträger ist kein Platz mehr für die Datei.");
    case EFBIG:
        return QStringLiteral("Datenträger voll: die Datei wird größer, als der Datenträger erlaubt.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Zugriff verweigert: es fehlt die Berechtigung für \"%1\".").arg(shown(path));
    case EROFS:
        return QStringLiteral("Zugriff verweigert: der Datenträger von \"%1\" ist schreibgeschützt.").arg(shown(path));
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral("Datei ist in Benutzung: \"%1\" wird von einem anderen Programm gehalten.")
            .arg(shown(path));
    case EISDIR:
        return QStringLiteral("\"%1\" ist ein Ordner, keine Datei.").arg(shown(path));
    case ENOENT:
    case ENOTDIR:
        // a file deleted from a folder that is still there
        if (QFileInfo(info.absolutePath()).isDir())
            return QStringLiteral("Datei fehlt: die Datei \"%1\" gibt es nicht.").arg(shown(path));
        return QStringLiteral("Ordner fehlt: den Ordner \"%1\" gibt es nicht.").arg(shown(info.absolutePath()));
    case EIO:
        return QStringLiteral("Lesefehler oder Schreibfehler des Datenträgers bei \"%1\".").arg(shown(path));
    default:
        return QString();
    }
}

// The cause read off the path itself, for a failure whose error number is
// lost: what is in the file's place, whether its folder exists, is writable
// and has room.
QString probedCause(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return knownCause(EISDIR, path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return knownCause(ENOENT, path);
    struct statvfs room {};
    if (::statvfs(QFile::encodeName(folder.absoluteFilePath()).constData(), &room) == 0) {
        if (room.f_flag & ST_RDONLY)
            return knownCause(EROFS, path);
        if (room.f_bavail == 0)
            return knownCause(ENOSPC, path);
    }
    const QByteArray target = QFile::encodeName(info.exists() ? info.absoluteFilePath() : folder.absoluteFilePath());
    if (::access(target.constData(), W_OK) != 0)
        return knownCause(errno, path);
    return QString();
}

} // namespace

QString SystemErrorText(int code, const QString &path)
{
    QString cause = knownCause(code, path);
    if (cause.isEmpty())
        cause = probedCause(path);
    if (cause.isEmpty())
        cause = code != 0 ? QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden (Systemfehler %2).")
                                .arg(shown(path))
                                .arg(code)
                          : QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(shown(path));
    return cause;
}

QString FileErrorText(const QFileDevice &file)
{
    const int code = errno;
    // what the path shows for certain comes first: Qt refuses a folder
    // without a system call, so errno may be older than the failure
    const QFileInfo info(file.fileName());
    if (info.isDir())
        return knownCause(EISDIR, file.fileName());
    if (!QFileInfo(info.absolutePath()).isDir())
        return knownCause(ENOENT, file.fileName());
    return SystemErrorText(file.error() == QFileDevice::NoError ? 0 : code, file.fileName());
}

QString MakeFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir())
        return QString();
    // the folders to make, from the first missing one down
    QStringList missing;
    QString at = path;
    while (!QFileInfo::exists(at)) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    if (QFileInfo::exists(at) && !QFileInfo(at).isDir())
        return SystemErrorText(ENOTDIR, at);
    for (const QString &next : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(next).constData(), 0777) == 0 || errno == EEXIST)
            continue;
        const int code = errno;
        if (code == EACCES || code == EPERM || code == EROFS)
            return QStringLiteral("keine Schreibrechte für \"%1\"")
                .arg(QDir::toNativeSeparators(QFileInfo(next).path()));
        return SystemErrorText(code, next);
    }
    return QString();
}
