/*
 * Declares the CS1504 driver as a ScannerDriver. It overrides the csp2 calls of that interface and
 * keeps the program folder it is built with and a retry count.
 */
#pragma once

#include "scanner/ScannerDriver.h"

// The CS1504 driver over a serial port.
class Cs1504Driver : public ScannerDriver
{
public:
    explicit Cs1504Driver(QString programFolder);

    // PORT is the zero-based chooser index; ScannerFrame treats any result other than 0 as
    // failure.
    int csp2Init(int port) override;
    int csp2Restore() override;
    int csp2ReadData() override;
    int csp2GetPacket(QByteArray &packet, int index, int maxLength) override;
    QString csp2GetCodeType(int codeId) override;
    QString csp2TimeStamp2Str(const QByteArray &stamp) override;
    int csp2GetASCIIMode() override;
    int csp2ClearData() override;
    int csp2GetTime(QByteArray &clock) override;
    int csp2SetTime(const QByteArray &clock) override;
    int csp2GetCTS() override;
    int csp2GetParam(int parameter, QByteArray &value, int maxLength) override;
    int csp2SetParam(int parameter, const QByteArray &value) override;
    int csp2GetRetryCount() override;
    int csp2SetRetryCount(int count) override;
    int csp2GetDeviceId(QByteArray &id, int maxLength) override;
    int csp2GetProtocol() override;
    int csp2GetSystemStatus() override;
    int csp2GetRTCMode() override;
    QString csp2GetSwVersion() override;
    QString csp2GetDllVersion() override;
    int csp2WakeUp() override;
    int csp2PowerDown() override;
    int csp2SetDefaults() override;
    void csp2SetDebugMode(int on) override;

private:
    QString m_programFolder;
    // Read and written only by csp2GetRetryCount and csp2SetRetryCount; starts at 5.
    int m_retryCount = 5;
};
