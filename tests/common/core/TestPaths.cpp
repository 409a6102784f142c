#include "TestPaths.h"

#include <QDir>

QString BuildPath(const QString &relative)
{
    return QDir(QStringLiteral(TARVOLO_BUILD_DIR)).filePath(relative);
}

QString SourcePath(const QString &relative)
{
    return QDir(QStringLiteral(TARVOLO_SOURCE_DIR)).filePath(relative);
}
