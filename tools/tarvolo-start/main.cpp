// tarvolo-start: the start command of the desktop menu entry. The first
// start of a user makes that user's empty main database (tarvolo-initdb
// beside it, which does nothing when the database is there or on a server),
// then this program becomes Tarvolo itself. Started from the menu nobody
// reads a terminal: a failure on the way is shown in a window as well as on
// standard error, with its real cause ("keine Schreibrechte für …").

#include "core/app/AppContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// Runs tarvolo-initdb of FOLDER; empty when the database is ready, else why not.
QString prepareDatabase(const QString &folder)
{
    QProcess initdb;
    initdb.start(QDir(folder).filePath(QStringLiteral("tarvolo-initdb")), {});
    if (!initdb.waitForStarted())
        return QStringLiteral("%1 lässt sich nicht starten.")
            .arg(QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("tarvolo-initdb"))));
    initdb.waitForFinished(-1);
    if (initdb.exitStatus() == QProcess::NormalExit && initdb.exitCode() == 0)
        return QString();
    const QString said = QString::fromLocal8Bit(initdb.readAllStandardError()).trimmed();
    return said.isEmpty() ? QStringLiteral("tarvolo-initdb endete mit dem Fehler %1.").arg(initdb.exitCode()) : said;
}

// Shows FAILURE in a window when there is a screen to show it on.
void showFailure(int argc, char **argv, const QString &folder, const QString &failure)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    QApplication app(argc, argv);
    InstallGermanTexts(folder);
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(AppTitle),
                    QStringLiteral("Tarvolo kann nicht starten.\n\n%1").arg(failure), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QString folder;
    QString failure;
    {
        QCoreApplication core(argc, argv);
        folder = QCoreApplication::applicationDirPath();
        failure = prepareDatabase(folder);
    }
    if (failure.isEmpty()) {
        const QByteArray program = QFile::encodeName(QDir(folder).filePath(QStringLiteral("tarvolo")));
        std::vector<char *> arguments{const_cast<char *>(program.constData())};
        for (int i = 1; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(program.constData(), arguments.data());
        failure = QStringLiteral("%1 lässt sich nicht starten: %2")
                      .arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(std::strerror(errno)));
    }
    std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
    showFailure(argc, argv, folder, failure);
    return 1;
}
