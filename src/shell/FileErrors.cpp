/*
 * Turns the error state of a file device into a German sentence for the user. When the device has
 * its own error text, it is appended in parentheses. WriteError and ResourceError share the "disk
 * full?" wording. Every other kind, NoError included, gets the generic sentence.
 */
#include "shell/FileErrors.h"

#include <QFileDevice>

QString FileErrorText(const QFileDevice &file)
{
    QString reason;
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        reason = QStringLiteral("Es fehlt die Berechtigung, die Datei zu schreiben.");
        break;
    case QFileDevice::OpenError:
        reason = QStringLiteral("Die Datei kann nicht geöffnet werden.");
        break;
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        reason = QStringLiteral("Die Datei kann nicht vollständig geschrieben werden (Datenträger voll?).");
        break;
    default:
        reason = QStringLiteral("Die Datei kann nicht geschrieben werden.");
        break;
    }
    return file.errorString().isEmpty() ? reason : reason + QStringLiteral(" (") + file.errorString() + QLatin1Char(')');
}
