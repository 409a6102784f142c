/*
 * Runs the cs1504-emu tool as a child process that creates a scanner pseudo-terminal and links it
 * at a given path. The constructor can also write the requested barcodes to a "<link>.barcodes"
 * file for the tool to read. Startup counts as done only once the tool has printed a line, is
 * still running, and the link exists as a symlink; otherwise error() explains why. state() and
 * EmulatorSerialLine::cts() both read the key=value file "<link>.state" that the tool keeps.
 * stop(), also called by the destructor, ends the process with SIGTERM and falls back to SIGKILL.
 */
#include "Cs1504Emulator.h"

#include "TestInstall.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

Cs1504Emulator::Cs1504Emulator(const QString &link, const QStringList &barcodes, const QStringList &arguments)
    : m_link(link)
{
    QStringList args{QStringLiteral("--link"), link};
    if (!barcodes.isEmpty()) {
        // If this write fails, the constructor returns before starting the process, so started()
        // stays false.
        const QString file = link + QStringLiteral(".barcodes");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1").arg(file);
            return;
        }
        // The last line also gets a newline, so every barcode line in the file is terminated.
        out.write(barcodes.join(QLatin1Char('\n')).toUtf8() + '\n');
        out.close();
        args << QStringLiteral("--barcodes") << file;
    }
    args << arguments;
    // stderr goes straight to the test's own stderr, while stdout stays separate so canReadLine()
    // below sees only the tool's readiness line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(TestInstall::toolPath(QStringLiteral("cs1504-emu")), args);
    if (!m_process.waitForStarted(5000)) {
        m_error = m_process.errorString();
        return;
    }
    // It prints one line once the link is there.
    QDeadlineTimer deadline(10000);
    // The loop polls in 100 ms steps for up to 10 s. It stops early on the first complete line or
    // as soon as the process exits.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    // A readiness line alone is not enough: the link must also exist as a symlink. A timeout, an
    // early exit or a missing link all leave m_started false.
    m_started = m_process.state() == QProcess::Running && QFileInfo(link).isSymLink();
    if (!m_started)
        m_error = QStringLiteral("cs1504-emu did not start (exit %1)").arg(m_process.exitCode());
}

Cs1504Emulator::~Cs1504Emulator() { stop(); }

void Cs1504Emulator::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // First a polite SIGTERM with 5 s to finish, then SIGKILL and 2 s more. This keeps an emulator
    // from outliving its test.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QMap<QString, QString> Cs1504Emulator::state() const
{
    QMap<QString, QString> values;
    QFile file(m_link + QStringLiteral(".state"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        // eq > 0 skips lines with no '=' or with an empty key, including the empty piece after the
        // final newline. If a key appears twice, the later line wins.
        if (eq > 0)
            values.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
    }
    return values;
}

QStringList Cs1504Emulator::code39Labels(int count, int length, const QString &prefix)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QString number = QString::number(i);
        // The number is zero-padded to length minus the prefix length. For example, count 3,
        // length 5, prefix "A" gives "Code 39\tA0000" through "Code 39\tA0002". A prefix of length
        // or longer gives width 0, and rightJustified does not truncate, so the label is just
        // prefix plus number.
        lines << QStringLiteral("Code 39\t") + prefix + number.rightJustified(qMax(0, length - int(prefix.size())), QLatin1Char('0'));
    }
    return lines;
}

int EmulatorSerialLine::cts()
{
    // Returns -1 when the line is closed, the state file named after device() cannot be opened, or
    // it holds no "cts=" line.
    if (!isOpen())
        return -1;
    QFile file(device() + QStringLiteral(".state"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("cts="))
            return line.mid(4).toInt();
    }
    return -1;
}
