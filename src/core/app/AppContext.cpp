/*
 * Finds the folders the program reads and writes, and names the main database. When the database
 * fails, it explains the fault in German by checking the folder, the file and write access before
 * reading the engine's error code. It appends event log entries through a new connection each
 * time, and installs Qt's German texts. Message boxes go through the Dialogs service, and links
 * open through the replaceable openUrl hook.
 */
#include "core/app/AppContext.h"

#include "core/db/Database.h"
#include "core/app/Dialogs.h"
#include "core/app/FileErrors.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

QString ProgramHome(const QString &programFolder)
{
    const QFileInfo data(QDir(programFolder).filePath(QStringLiteral("DATA")));
    // When DATA is not yet a folder, the program folder must be writable so DATA can be made
    // there. Without the marker, even a writable program folder is passed over.
    if (QFileInfo::exists(QDir(programFolder).filePath(QString::fromLatin1(PortableMarker)))
        && (data.isDir() ? data.isWritable() : QFileInfo(programFolder).isWritable()))
        return programFolder;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tarvolo"));
}

AppContext::AppContext(QString programFolder, Dialogs &dialogs, ScannerDriver &scanner, QString homeFolder)
    : dialogs(dialogs), scanner(scanner), openUrl(&QDesktopServices::openUrl),
      m_programFolder(std::move(programFolder)), m_homeFolder(std::move(homeFolder))
{
    // An empty home folder makes the installation count as portable, because m_homeFolder ==
    // m_programFolder.
    if (m_homeFolder.isEmpty())
        m_homeFolder = m_programFolder;
}

void AppContext::tell(const Notice &notice, QWidget *parent)
{
    if (notice.folder.isEmpty()) {
        dialogs.message(notice.icon, notice.title, notice.text, parent);
        return;
    }
    // A Dialogs class that keeps the default messageWithAction always returns false, so it never
    // opens a folder. A null openUrl skips the opening.
    if (dialogs.messageWithAction(notice.icon, notice.title, notice.text, QStringLiteral("Ordner öffnen"), parent)
        && openUrl && !openUrl(QUrl::fromLocalFile(notice.folder)))
        dialogs.message(Dialogs::Icon::Warning, notice.title,
                        QStringLiteral("Der Ordner konnte nicht geöffnet werden:\r\n%1")
                            .arg(QDir::toNativeSeparators(notice.folder)),
                        parent);
}

bool AppContext::ask(const Notice &question, QWidget *parent)
{
    return dialogs.question(question.icon, question.title, question.text, parent);
}

QString AppContext::dataFolder() const
{
    return QDir(m_homeFolder).filePath(QStringLiteral("DATA"));
}

QString AppContext::appPath() const
{
    return QDir::toNativeSeparators(QDir(m_homeFolder).absolutePath() + QLatin1Char('/'));
}

QString AppContext::defaultExportFolder() const
{
    // Portable installation: EXPORT beside DATA, for example "/opt/x/" gives "/opt/x/EXPORT".
    if (m_homeFolder == m_programFolder)
        return QDir::toNativeSeparators(QDir(m_homeFolder).absolutePath() + QStringLiteral("/EXPORT"));
    const QString documents = documentsFolder ? documentsFolder()
                                              : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::toNativeSeparators(QDir(documents).absolutePath() + QStringLiteral("/Tarvolo"));
}

QString AppContext::templateFile(const QString &name) const
{
    const QString own = QDir(dataFolder()).filePath(name);
    // In a portable installation the home folder and program folder are one, so DATA's path is
    // returned even when the file is missing.
    if (QFileInfo::exists(own) || m_homeFolder == m_programFolder)
        return own;
    return QDir(m_programFolder).filePath(QStringLiteral("DATA/") + name);
}

QString AppContext::GetConnectionString()
{
    // Datenbank.ini is read again only when it changed.
    const Result<DbLocation> location = DbLocation::current(dataFolder());
    if (!location) {
        // The start stops on it. Once the program runs, a step on the
        // database fails with the file's fault and tells it as its own.
        if (switches.DatabaseLocation.isEmpty())
            throw DbError(location.failure().cause);
        // DatabaseLocation keeps its last value here.
        return DbLocation::unusable(location.failure().cause);
    }
    switches.DatabaseLocation = location->server ? QStringLiteral("server") : QStringLiteral("local");
    return location->target;
}

QString AppContext::mainDatabaseFault(const DbError &error) const
{
    // The server's own message names the server and what went wrong, and
    // an unusable Datenbank.ini names the file and the line.
    try {
        // DbLocation::of throws DbError for an unusable Datenbank.ini; its message is returned
        // below in place of the connection's error.
        if (DbLocation::of(dataFolder()).server)
            return error.message();
    } catch (const DbError &ini) {
        return ini.message();
    }
    const QString file = QDir(dataFolder()).filePath(QStringLiteral("bin.db"));
    const QString folder = dataFolder();
    const QString shownFile = QDir::toNativeSeparators(file);
    const QString shownFolder = QDir::toNativeSeparators(folder);
    // The checks run from the outside in: folder, then whether the name is a folder, then whether
    // the file exists, then write access to the file, then to the folder. The first one that fails
    // decides the text.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("Ordner fehlt: den Ordner \"%1\" gibt es nicht.").arg(shownFolder);
    if (QFileInfo(file).isDir())
        return SystemErrorText(EISDIR, file);
    if (!QFileInfo::exists(file))
        return QStringLiteral("Die Datenbankdatei \"%1\" fehlt.").arg(shownFile);

    // the program writes at every step: the file must open for writing …
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        return QStringLiteral("Die Datenbankdatei \"%1\" ist schreibgeschützt. %2")
            .arg(shownFile, SystemErrorText(code, file));
    }
    ::close(fd);
    // … and the database engine keeps its journal beside it
    const QString probe = QDir(folder).filePath(QStringLiteral(".tarvolo-schreibprobe-%1").arg(::getpid()));
    // The name carries the process id, and O_EXCL keeps an existing file from being opened or
    // truncated.
    const int probeFd = ::open(QFile::encodeName(probe).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (probeFd < 0) {
        const int code = errno;
        // A file left behind with the same name still shows the folder accepts new files, so
        // EEXIST is not treated as read-only.
        if (code != EEXIST)
            return QStringLiteral("Der Ordner \"%1\" ist schreibgeschützt; die Datenbank legt dort beim Schreiben "
                                  "ihre Hilfsdateien an. %2")
                .arg(shownFolder, SystemErrorText(code, folder));
    } else {
        ::close(probeFd);
        ::unlink(QFile::encodeName(probe).constData());
    }

    // This point is reached only when folder and file pass every check. Masking maps an extended
    // code to its primary one, for example 261 & 0xFF = 5, which is busy.
    switch (error.code() & 0xFF) { // SQLite's primary result code
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return DbText::locked(shownFile);
    case 8: // SQLITE_READONLY
        return QStringLiteral("Die Datenbank \"%1\" lässt sich nur lesen.").arg(shownFile);
    case 13: // SQLITE_FULL
        return SystemErrorText(ENOSPC, file);
    case 1:  // SQLITE_ERROR: a table is missing
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("Die Datei \"%1\" ist keine Tarvolo-Datenbank oder ist beschädigt.").arg(shownFile);
    default:
        // The full, unmasked code is shown.
        return QStringLiteral("Die Datenbank \"%1\" meldet den Fehler %2.").arg(shownFile).arg(error.code());
    }
}

void AppContext::WriteEventLog(const QString &operation, const QString &reference,
                               const QString &remark, const QString &user, const QString &success)
{
    // Empty fields get "-" before truncation, so an empty remark is stored as "-".
    const auto orDash = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    const QString who = user.isEmpty() ? switches.CurrentUserText : user;
    // GetConnectionString can throw at start; later an unusable target makes the insert throw
    // DbError instead.
    DbConnection db(GetConnectionString());
    // Fields are cut to a fixed length; a 60-character operation keeps its first 49. The date
    // comes from now(), so a replaced clock sets it.
    db.insert(QStringLiteral("db15_LogfileNubrel"),
              {{QStringLiteral("Datum"), DbText::fromDateTime(now())},
               {QStringLiteral("Vorgang"), orDash(operation).left(49)},
               {QStringLiteral("VorgangID"), orDash(reference).left(49)},
               {QStringLiteral("Erfolg"), success.left(2)},
               {QStringLiteral("Benutzer"), who.left(49)},
               {QStringLiteral("Bemerkung"), orDash(remark).left(299)}});
}

QString InstallGermanTexts(const QString &programFolder)
{
    // Stored values keep their own fixed forms (dd.MM.yyyy HH:mm:ss, plain
    // numbers); only what is shown follows this locale.
    const QLocale german(QLocale::German, QLocale::Germany);
    // The default locale changes even when no translation file is found below.
    QLocale::setDefault(german);

    // QPointer turns null when the translator is deleted elsewhere, for example with the
    // application object, so a later call never removes a dangling one.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Parented to the application so it lives as long as the application.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders{QDir(programFolder).filePath(QStringLiteral("translations")),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // The program's own translations folder is tried before Qt's. The first folder where "qtbase"
    // + "_" + the German locale name loads wins.
    for (const QString &folder : folders) {
        if (translator->load(german, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return translator->filePath();
        }
    }
    delete translator;
    return QString();
}
