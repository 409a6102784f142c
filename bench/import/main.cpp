// Import of a full scanner at 9600 baud, read and erased: the time "Auslesen"
// takes against the pure line time of the bytes exchanged with the scanner
// (11 bit times a byte).
// A full memory is 350 Code 39 labels of 10 characters (one upload reply holds
// at most 6144 bytes). Measured on the local file and, where a private
// PostgreSQL cluster can run (as in the tests), on a server database.

#include "BenchReport.h"
#include "Cs1504Emulator.h"
#include "PgCluster.h"
#include "TestInstall.h"

#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int labels = 350;
constexpr int baud = 9600;
constexpr int runs = 3;

// Imports a full scanner RUNS times; false when an import failed.
bool measure(bool server, const char *suffix)
{
    TestInstall install;
    if (server) {
        QString why;
        if (!install.useServer(&why)) {
            std::printf("import%s: not measured (%s)\n", suffix, qPrintable(why));
            return true;
        }
    }
    install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("1")},
                            {QStringLiteral("ScanReadDelAfter"), QStringLiteral("1")},
                            {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("0")}});
    Cs1504Emulator emulator(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(labels, 10),
                            {QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--refill-on-clear")});
    if (!emulator.started()) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(emulator.error()));
        return false;
    }
    MainWindow window(install.context());
    window.startUp();
    window.findChild<QPushButton *>(QStringLiteral("OpenCom"))->click();
    // each run reads and erases, and the scanner holds the labels again as
    // newly scanned: a new upload every time, never one stored before
    window.findChild<QCheckBox *>(QStringLiteral("chkReadDel"))->setChecked(true);
    QPushButton *read = window.findChild<QPushButton *>(QStringLiteral("ReadBarCode"));

    QList<double> ratios;
    QList<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const qint64 bytesBefore = emulator.state(QStringLiteral("received")) + emulator.state(QStringLiteral("sent"));
        install.dialogs.clear();
        QElapsedTimer timer;
        timer.start();
        read->click();
        const double elapsed = timer.nsecsElapsed() / 1e9;
        const qint64 bytes = emulator.state(QStringLiteral("received")) + emulator.state(QStringLiteral("sent"))
                             - bytesBefore;
        if (install.dialogs.texts() != QStringList{QStringLiteral("%1 Barcodes gespeichert; Scanner-Speicher wurde gelöscht.").arg(labels)}) {
            std::fprintf(stderr, "bench_import: import failed: %s\n", qPrintable(install.dialogs.texts().join(" | ")));
            return false;
        }
        const double lineTime = bytes * 11.0 / baud;
        ratios << elapsed / lineTime;
        seconds << elapsed;
    }
    Bench::report(QStringLiteral("import_500_line_ratio%1").arg(QLatin1String(suffix)), Bench::median(ratios),
                  QStringLiteral("≤ 1.15"));
    Bench::report(QStringLiteral("import_350_labels_s%1").arg(QLatin1String(suffix)), Bench::median(seconds));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool local = measure(false, "");
    const bool server = measure(true, "_server");
    return local && server ? 0 : 1;
}
