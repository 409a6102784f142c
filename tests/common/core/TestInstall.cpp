#include "TestInstall.h"
#include "TestPaths.h"

#include "PgCluster.h"

#include "core/db/Schema.h"
#include "core/scanner/Cs1504Driver.h"
#include "core/app/LocalNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtTest>

namespace {

void (*windowServices)(AppContext &) = nullptr;

// Every test program sets its application up with Qt's German texts and the
// German locale the way the program's main() does, whatever LANG says.
void germanApplication()
{
    InstallGermanTexts(QCoreApplication::applicationDirPath());
}
Q_COREAPP_STARTUP_FUNCTION(germanApplication)

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}
} // namespace

TestInstall::TestInstall(bool withDatabase, ScannerDriver *scanner)
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("DATA/ports"));
    root.mkpath(QStringLiteral("EXPORT"));
    copyTree(SourcePath(QStringLiteral("help")), root.filePath(QStringLiteral("help")));
    if (withDatabase) {
        if (const Outcome made = Schema::createDatabaseFile(databaseFile()); !made)
            qFatal("test database: %s", qPrintable(made.failure().cause));
    }
    if (!scanner) {
        m_ownScanner = std::make_unique<Cs1504Driver>(m_dir.path());
        scanner = m_ownScanner.get();
    }
    m_context = std::make_unique<AppContext>(m_dir.path(), dialogs, *scanner);
    if (windowServices)
        windowServices(*m_context);
    m_context->openUrl = [this](const QUrl &url) {
        openedUrls << url.toString(QUrl::FullyEncoded);
        return true;
    };
}

TestInstall::~TestInstall() = default;

QString TestInstall::databaseFile() const { return path(QStringLiteral("DATA/bin.db")); }

QString TestInstall::path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

std::unique_ptr<DbConnection> TestInstall::db() const
{
    return std::make_unique<DbConnection>(databaseTarget());
}

QString TestInstall::databaseTarget() const
{
    return DbLocation::of(path(QStringLiteral("DATA"))).target;
}

bool TestInstall::useServer(QString *why)
{
    PgCluster *cluster = PgCluster::shared(why);
    if (!cluster)
        return false;
    const QString uri = cluster->newDatabase();
    try {
        DbConnection db(uri);
        Schema::setUpServer(db);
    } catch (const DbError &error) {
        if (why)
            *why = error.message();
        return false;
    }
    const Outcome written = DbLocation::writeServer(path(QStringLiteral("DATA")), uri);
    if (!written && why)
        *why = written.failure().cause;
    return written.ok();
}

qint64 TestInstall::addSettingsRow(const DbValues &values)
{
    DbValues row{{QStringLiteral("Computername"), LocalComputerName()},
                 {QStringLiteral("SetupStatus"), QStringLiteral("1")}};
    for (const auto &value : values) {
        bool replaced = false;
        for (auto &existing : row) {
            if (existing.first == value.first) {
                existing.second = value.second;
                replaced = true;
            }
        }
        if (!replaced)
            row.append(value);
    }
    return db()->insert(QStringLiteral("db07_Einstellungen"), row);
}

void TestInstall::setWindowServices(void (*install)(AppContext &context)) { windowServices = install; }

QString TestInstall::toolPath(const QString &name)
{
    return QDir(BuildPath()).filePath(name);
}

void EngineRows()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("SQLite") << false;
    QTest::newRow("PostgreSQL") << true;
}
