/*
 * Holds what the windows share: the program folder, the dialogs, the scanner driver, and
 * replaceable update-check and URL-opening functions. From the folder it derives the data folder
 * and the database path, and it writes event log rows into that database. Free functions list the
 * installed printers and install the German locale and Qt's German texts.
 */
#include "shell/AppContext.h"

#include "db/Database.h"
#include "shell/Windows.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QPrinterInfo>
#include <QTranslator>

// updateCheck and openUrl start as RunUpdateCheck and QDesktopServices::openUrl and can be
// replaced.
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
    // Ends with a separator, e.g. folder "C:/Tarvolo" gives "C:\Tarvolo\" on Windows.
    return QDir::toNativeSeparators(QDir(m_programFolder).absolutePath() + QLatin1Char('/'));
}

QString AppContext::GetConnectionString()
{
    // Each call also sets DatabaseLocation to "local"; the database is always DATA/bin.db.
    switches.DatabaseLocation = QStringLiteral("local");
    return QDir(dataFolder()).filePath(QStringLiteral("bin.db"));
}

void AppContext::WriteEventLog(const QString &operation, const QString &reference,
                               const QString &remark, const QString &user, const QString &success)
{
    // Empty texts are stored as "-", and each field is cut to its length: e.g. a 60-character
    // operation keeps its first 49.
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

QString InstallGermanTexts(const QString &programFolder)
{
    // Stored values keep their own fixed forms (dd.MM.yyyy HH:mm:ss, plain
    // numbers); only what is shown follows this locale.
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);

    // Remembers the translator of an earlier call so a second call replaces it; the QPointer
    // becomes null if that translator was deleted elsewhere.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders{QDir(programFolder).filePath(QStringLiteral("translations")),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // The program's own translations folder is tried before Qt's. The first file found is
    // installed and its path returned; otherwise the locale stays German and an empty text comes
    // back.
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
