// The web shop client's tests and those of the exchanges built on it, one
// test class each, run by this one executable.

#include <QApplication>

int runShopClientTests(int argc, char **argv);
int runUpdateCheckTests(int argc, char **argv);
int runSuggestionTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    for (const auto run : {runShopClientTests, runUpdateCheckTests, runSuggestionTests})
        status |= run(argc, argv);
    return status;
}
