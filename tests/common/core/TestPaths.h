#pragma once

#include <QString>

// Files of the build folder (templates, tools, the npm reader) and of the
// source tree (help, fixtures). Only TestPaths.cpp knows where both are, so
// no other test object depends on the folder the tree is checked out in.
QString BuildPath(const QString &relative = {});
QString SourcePath(const QString &relative = {});

#ifdef TARVOLO_TEST_FOLDER
// A file beside this test program's sources under tests/.
inline QString TestDataPath(const QString &relative = {})
{
    return SourcePath(QStringLiteral("tests/" TARVOLO_TEST_FOLDER "/") + relative);
}
#endif
