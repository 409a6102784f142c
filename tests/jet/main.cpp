#include <QApplication>

int runJetTest(int argc, char **argv);
int runAccessFileTargetTest(int argc, char **argv);

// The Jet writer on its own, then the Access step of the export run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = runJetTest(argc, argv);
    failed += runAccessFileTargetTest(argc, argv);
    return failed;
}
