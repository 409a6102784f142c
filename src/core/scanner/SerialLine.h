#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

// A serial line as the scanner driver needs it: open at 9600 baud 8O1
// without flow control, write, read with a time-out, the DTR and CTS lines.
// Line-control calls may fail (a pseudo-terminal has no modem lines); the
// driver tolerates that.
class SerialLine
{
public:
    virtual ~SerialLine() = default;

    // DEVICE is a system path (/dev/ttyUSB0, a link to it) or a Windows port name.
    virtual bool open(const QString &device) = 0;
    // Why the last open() failed, in German; empty when nothing more is known.
    virtual QString openError() const { return QString(); }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool write(const QByteArray &bytes) = 0;
    // Waits up to TIMEOUTMS for bytes and returns what arrived (empty on
    // time-out). Sets broken() when the device went away.
    virtual QByteArray read(int timeoutMs) = 0;
    virtual void discardInput() = 0;
    virtual bool broken() const = 0;
    virtual bool setDtr(bool on) = 0;
    // 0 off, 1 on, negative when the line cannot be read.
    virtual int cts() = 0;
};

// The real line: Qt Serial Port.
class QSerialPortLine : public SerialLine
{
public:
    QSerialPortLine();
    ~QSerialPortLine() override;

    bool open(const QString &device) override;
    QString openError() const override { return m_openError; }
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    QByteArray read(int timeoutMs) override;
    void discardInput() override;
    bool broken() const override;
    bool setDtr(bool on) override;
    int cts() override;

protected:
    QString device() const { return m_device; }

private:
    std::unique_ptr<QSerialPort> m_port;
    QString m_device;
    QString m_openError;
    bool m_broken = false;
};

// Why the user may not open the serial DEVICE (a path, links followed), with
// the fix, in German; empty when the rights are there or the device is
// missing. A serial device belongs to the group dialout.
QString PortRightsProblem(const QString &device);
// Whether ERROR (a driver's last error) is such a missing right.
inline bool IsPortRightsProblem(const QString &error)
{
    return error.startsWith(QStringLiteral("Keine Berechtigung für "));
}
