#include <QApplication>

int runJetTest(int argc, char **argv);
int runAccessFileTargetTest(int argc, char **argv);
int runAccessExport(const QString &folder);

// The Jet writer on its own, then the Access step of the export run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--export-access")
        return runAccessExport(QString::fromLocal8Bit(argv[2]));
    int failed = runJetTest(argc, argv);
    failed += runAccessFileTargetTest(argc, argv);
    return failed;
}
