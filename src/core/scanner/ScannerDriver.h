#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>

// The scanner operations the windows use, with the results the windows rely
// on (0 = done unless noted). One port is open at a time; every call after
// csp2Init addresses that port. Windows never see bytes on the wire.
class ScannerDriver
{
public:
    virtual ~ScannerDriver() = default;

    virtual int csp2Init(int port) = 0;     // zero-based port (0 = COM1); 0 = open
    virtual int csp2Restore() = 0;          // releases the port
    virtual int csp2ReadData() = 0;         // barcodes now held; 0 or less = none
    // Packet of barcode INDEX (0 … count - 1 of the last csp2ReadData):
    // byte 0 the record's count byte, byte 1 the code type id, bytes 2 … n-5
    // the barcode's characters, bytes n-4 … n-1 the time stamp. Returns the
    // packet length n, 0 or less = skip. PACKET receives at most MAXLENGTH bytes.
    virtual int csp2GetPacket(QByteArray &packet, int index, int maxLength = 100) = 0;
    virtual QString csp2GetCodeType(int codeId) = 0;      // "Code 39", "Code 128", "EAN-13", …
    virtual QString csp2TimeStamp2Str(const QByteArray &stamp) = 0; // 4 time stamp bytes
    virtual int csp2GetASCIIMode() = 0;     // 1 = packets hold characters; negative = failure
    virtual int csp2ClearData() = 0;        // 0 = memory erased
    // Clock buffer: second, minute, hour, day, month, year - 2000.
    virtual int csp2GetTime(QByteArray &clock) = 0; // all zero = no answer
    virtual int csp2SetTime(const QByteArray &clock) = 0;
    virtual int csp2GetCTS() = 0;           // 0 off, 1 on, else error
    virtual int csp2GetParam(int parameter, QByteArray &value, int maxLength = 1024) = 0;
    virtual int csp2SetParam(int parameter, const QByteArray &value) = 0;
    virtual int csp2GetRetryCount() = 0;
    virtual int csp2SetRetryCount(int count) = 0;
    virtual int csp2GetDeviceId(QByteArray &id, int maxLength = 10) = 0; // below 1 = failure, else n
    virtual int csp2GetProtocol() = 0;      // negative = failure
    virtual int csp2GetSystemStatus() = 0;
    virtual int csp2GetRTCMode() = 0;
    virtual QString csp2GetSwVersion() = 0;
    virtual QString csp2GetDllVersion() = 0;
    virtual int csp2WakeUp() = 0;
    virtual int csp2PowerDown() = 0;
    virtual int csp2SetDefaults() = 0;
    virtual void csp2SetDebugMode(int on) = 0;

    // Not part of the library's operation set: why the last operation failed,
    // in German for protocol lines ("Der Scanner antwortet nicht"), and a
    // handler told how many barcodes of a long upload have arrived so far.
    virtual QString lastError() const { return QString(); }
    // Whether the last command that failed may all the same have been
    // carried out: it reached the scanner and no refusal came back (a lost
    // answer to an erase leaves the memory erased or not). False only when
    // the scanner certainly did nothing.
    virtual bool mayHaveActed() const { return true; }
    virtual void setProgressHandler(std::function<void(int barcodes)> handler) { (void)handler; }

    // Whoever opens or releases the port, every window showing the connection
    // hears of it here: LISTENER gets the zero-based port now open, or -1 once
    // it is released. The returned key removes the listener again.
    using PortListener = std::function<void(int port)>;
    int addPortListener(PortListener listener)
    {
        m_portListeners.emplace(++m_lastListenerKey, std::move(listener));
        return m_lastListenerKey;
    }
    void removePortListener(int key) { m_portListeners.erase(key); }
    virtual int openPort() const { return -1; } // -1 = none

protected:
    void portChanged(int port)
    {
        // a listener may remove itself while being told
        const auto listeners = m_portListeners;
        for (const auto &[key, listener] : listeners)
            listener(port);
    }

private:
    std::map<int, PortListener> m_portListeners;
    int m_lastListenerKey = 0;
};
