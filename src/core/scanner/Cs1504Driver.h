#pragma once

#include "core/scanner/Cs1504Protocol.h"
#include "core/scanner/ScannerDriver.h"
#include "core/scanner/SerialLine.h"

#include <memory>
#include <optional>

// The CS1504 driver: the scanner operations over a serial line, speaking the
// scanner's wire protocol (frames, CRC, wake-up, time-outs, retries). It holds
// one port open at a time and keeps the barcodes of the last upload.
class Cs1504Driver : public ScannerDriver
{
public:
    // LINE: the serial line to use; by default the real serial port.
    explicit Cs1504Driver(QString programFolder, std::unique_ptr<SerialLine> line = nullptr);
    ~Cs1504Driver() override;

    // The device of zero-based PORT: the link DATA/ports/COMn when it exists,
    // else /dev/ttyUSB(n-1); on Windows the port name COMn.
    static QString portDevice(const QString &programFolder, int port);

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

    QString lastError() const override { return m_lastError; }
    bool mayHaveActed() const override { return m_mayHaveActed; }
    void setProgressHandler(std::function<void(int barcodes)> handler) override;
    int openPort() const override { return m_port; }

    static constexpr int MaxRetryCount = 20;

private:
    enum class Outcome { Ok, NoAnswer, Cut, Malformed, BadCrc, ErrorStatus, Broken };

    // One command and its response, repeated up to the retry count; opens the
    // session first when none is open. ACCEPT may refuse a well-formed reply
    // (then it counts as a failed try).
    std::optional<Cs1504::FrameReader> exchange(quint8 command, const QList<QByteArray> &strings = {},
                                                const std::function<bool(const Cs1504::FrameReader &)> &accept = {});
    Outcome transact(quint8 command, const QList<QByteArray> &strings, int firstByteMs,
                     Cs1504::FrameReader &reader);
    bool interrogate();
    void takeInterrogateAnswer(const Cs1504::FrameReader &reader);
    // 0 = read (VALUE holds its bytes), 1 = the scanner does not know it, -1 = failure.
    int readParameter(quint8 parameter, QByteArray &value);
    bool failNotOpen();
    void closeLine();
    void setError(Outcome outcome, const Cs1504::FrameReader *reader = nullptr);

    QString m_programFolder;
    std::unique_ptr<SerialLine> m_line;
    bool m_open = false;
    bool m_session = false;
    int m_port = -1;
    int m_retryCount = 5;
    bool m_debug = false;
    QString m_lastError;
    bool m_written = false;      // the last transaction's command went out
    bool m_mayHaveActed = false; // the last exchange's command reached the scanner unrefused
    std::function<void(int)> m_progress;

    // from the last Interrogate answer
    quint8 m_protocol = 0;
    quint8 m_systemStatus = 0;
    QByteArray m_serial;
    QByteArray m_firmware;

    QList<QByteArray> m_packets; // the last upload, one packet per barcode
};
