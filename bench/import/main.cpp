// Import of a full scanner at 9600 baud: the time "Auslesen" takes against the
// pure line time of the bytes exchanged with the scanner (11 bit times a byte).
// A full memory is 350 Code 39 labels of 10 characters (one upload reply holds
// at most 6144 bytes).

#include "BenchReport.h"
#include "Cs1504Emulator.h"
#include "TestInstall.h"

#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    constexpr int labels = 350;
    constexpr int baud = 9600;
    constexpr int runs = 3;

    TestInstall install;
    install.addSettingsRow({{QStringLiteral("COMport"), QStringLiteral("1")},
                            {QStringLiteral("ScanReadDelAfter"), QStringLiteral("0")},
                            {QStringLiteral("ScanReadCloseAfter"), QStringLiteral("0")}});
    Cs1504Emulator emulator(install.path(QStringLiteral("DATA/ports/COM1")), Cs1504Emulator::code39Labels(labels, 10),
                            {QStringLiteral("--baud"), QString::number(baud)});
    if (!emulator.started()) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(emulator.error()));
        return 1;
    }
    MainWindow window(install.context());
    window.startUp();
    window.OpenCom->click();

    QList<double> ratios;
    QList<double> seconds;
    for (int run = 0; run < runs; ++run) {
        const qint64 bytesBefore = emulator.state(QStringLiteral("received")) + emulator.state(QStringLiteral("sent"));
        install.dialogs.clear();
        QElapsedTimer timer;
        timer.start();
        window.ReadBarCode->click();
        const double elapsed = timer.nsecsElapsed() / 1e9;
        const qint64 bytes = emulator.state(QStringLiteral("received")) + emulator.state(QStringLiteral("sent"))
                             - bytesBefore;
        if (install.dialogs.texts() != QStringList{QStringLiteral("%1 Barcodes gespeichert.").arg(labels)}) {
            std::fprintf(stderr, "bench_import: import failed: %s\n", qPrintable(install.dialogs.texts().join(" | ")));
            return 1;
        }
        const double lineTime = bytes * 11.0 / baud;
        ratios << elapsed / lineTime;
        seconds << elapsed;
    }
    Bench::report(QStringLiteral("import_500_line_ratio"), Bench::median(ratios), QStringLiteral("≤ 1.15"));
    Bench::report(QStringLiteral("import_350_labels_s"), Bench::median(seconds));
    return 0;
}
