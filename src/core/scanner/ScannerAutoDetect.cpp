#include "core/scanner/ScannerAutoDetect.h"

#include "core/scanner/ScannerDriver.h"

#include <QByteArray>
#include <QString>

namespace ScannerAutoDetect {

int FindScannerPort(ScannerDriver &driver, const std::function<void(int port)> &beforeTry)
{
    // One clock buffer for all tries, zeroed once: second, minute, hour,
    // day, month, year - 2000.
    QByteArray clock(6, '\0');
    for (int port = FirstPort; port <= LastPort; ++port) {
        if (beforeTry)
            beforeTry(port);
        if (driver.csp2Init(port) != 0)
            continue;
        driver.csp2GetTime(clock);
        clock = clock.leftJustified(6, '\0', true);
        const auto byte = [&clock](int i) { return QString::number(static_cast<unsigned char>(clock.at(i))); };
        const QString reading = byte(4) + byte(3) + byte(5) + byte(2) + byte(1) + byte(0);
        if (reading == QLatin1String("000000"))
            continue; // nothing answered on this port
        driver.csp2Restore();
        return port;
    }
    return -1;
}

} // namespace ScannerAutoDetect
