#pragma once

#include "core/scanner/SerialLine.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A running cs1504-emu for one test: a scanner on a pseudo-terminal linked at
// a path (usually INSTALL/DATA/ports/COMn). Stopped when it goes out of scope.
class Cs1504Emulator
{
public:
    // BARCODES: lines of the barcode file ("Code 39\tABC-123[\tdd.MM.yyyy HH:mm:ss]");
    // ARGUMENTS: further options (--binary, --cut-after 20, …).
    Cs1504Emulator(const QString &link, const QStringList &barcodes = {}, const QStringList &arguments = {});
    ~Cs1504Emulator();

    // True once the link exists and the emulator answers; else why not.
    bool started() const { return m_started; }
    QString error() const { return m_error; }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString link() const { return m_link; }
    void stop();

    // The emulator's state file: cts, barcodes, session, asleep, clears,
    // received, sent, unplugged, last (the last command taken in a session).
    QMap<QString, QString> state() const;
    int state(const QString &key) const { return state().value(key, QStringLiteral("-1")).toInt(); }

    // Barcode lines "Code 39\tTEXT" for COUNT labels of LENGTH characters.
    static QStringList code39Labels(int count, int length, const QString &prefix = QStringLiteral("A"));

private:
    QString m_link;
    QProcess m_process;
    bool m_started = false;
    QString m_error;
};

// A serial line that reads CTS from the emulator's state file instead of the
// modem lines a pseudo-terminal does not have.
class EmulatorSerialLine : public QSerialPortLine
{
public:
    int cts() override;
};
