/*
 * Wraps another ScannerDriver and passes each call on to `inner`, returning its result unchanged.
 * Only opening and releasing a port leave a record. csp2Init appends the port to portsTried and
 * sets openAtEnd from the result. csp2Restore counts the call and clears openAtEnd. A test can
 * then tell which ports were tried and whether one was left open when the code under test
 * finished. `inner` must be set before the first call, because every method dereferences it.
 */
#pragma once

#include "core/scanner/ScannerDriver.h"

#include <QList>

#include <functional>
#include <memory>

// The real driver, watched: every call goes on to it, and the ports tried and
// released are noted, with a hook that runs before each port is opened.
class ObservedDriver : public ScannerDriver
{
public:
    std::unique_ptr<ScannerDriver> inner;
    // Ports in the order they were tried, with duplicates, including ports whose open failed.
    QList<int> portsTried;
    int restores = 0;
    bool openAtEnd = false; // a port opened and not released since
    // Optional; it runs with the port before the port is recorded or passed to the inner driver.
    std::function<void(int port)> beforeInit;

    int csp2Init(int port) override
    {
        if (beforeInit)
            beforeInit(port);
        portsTried << port;
        const int result = inner->csp2Init(port);
        // Only a result of 0 counts as an open port; any other result sets openAtEnd to false,
        // even if an earlier port was still open.
        openAtEnd = result == 0;
        return result;
    }
    int csp2Restore() override
    {
        // Counted and cleared whatever the inner driver returns, so a failed release still looks
        // released.
        ++restores;
        openAtEnd = false;
        return inner->csp2Restore();
    }
    int csp2ReadData() override { return inner->csp2ReadData(); }
    int csp2GetPacket(QByteArray &packet, int index, int maxLength) override
    {
        return inner->csp2GetPacket(packet, index, maxLength);
    }
    QString csp2GetCodeType(int codeId) override { return inner->csp2GetCodeType(codeId); }
    QString csp2TimeStamp2Str(const QByteArray &stamp) override { return inner->csp2TimeStamp2Str(stamp); }
    int csp2GetASCIIMode() override { return inner->csp2GetASCIIMode(); }
    int csp2ClearData() override { return inner->csp2ClearData(); }
    int csp2GetTime(QByteArray &clock) override { return inner->csp2GetTime(clock); }
    int csp2SetTime(const QByteArray &clock) override { return inner->csp2SetTime(clock); }
    int csp2GetCTS() override { return inner->csp2GetCTS(); }
    int csp2GetParam(int parameter, QByteArray &value, int maxLength) override
    {
        return inner->csp2GetParam(parameter, value, maxLength);
    }
    int csp2SetParam(int parameter, const QByteArray &value) override { return inner->csp2SetParam(parameter, value); }
    int csp2GetRetryCount() override { return inner->csp2GetRetryCount(); }
    int csp2SetRetryCount(int count) override { return inner->csp2SetRetryCount(count); }
    int csp2GetDeviceId(QByteArray &id, int maxLength) override { return inner->csp2GetDeviceId(id, maxLength); }
    int csp2GetProtocol() override { return inner->csp2GetProtocol(); }
    int csp2GetSystemStatus() override { return inner->csp2GetSystemStatus(); }
    int csp2GetRTCMode() override { return inner->csp2GetRTCMode(); }
    QString csp2GetSwVersion() override { return inner->csp2GetSwVersion(); }
    QString csp2GetDllVersion() override { return inner->csp2GetDllVersion(); }
    int csp2WakeUp() override { return inner->csp2WakeUp(); }
    int csp2PowerDown() override { return inner->csp2PowerDown(); }
    int csp2SetDefaults() override { return inner->csp2SetDefaults(); }
    void csp2SetDebugMode(int on) override { inner->csp2SetDebugMode(on); }
    QString lastError() const override { return inner->lastError(); }
    bool mayHaveActed() const override { return inner->mayHaveActed(); }
};
