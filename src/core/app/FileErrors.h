#pragma once

#include <QString>

class QFileDevice;

// File error texts, in German, for every window and target that writes files.
// The cause comes from the system's error number, never from the English
// text of Qt or the system.

// Why the last call on FILE failed. Call it right after that call: it reads
// the error number the system left (errno) and, where that tells nothing it
// knows, looks at the file's path (folder missing, a folder in its place,
// disk full, no write permission).
QString FileErrorText(const QFileDevice &file);

// The cause for the system error number CODE (errno) of a call on PATH,
// such as "Datenträger voll: …"; PATH is named where the cause is about it.
// When CODE is 0 or unknown, the path is looked at instead.
QString SystemErrorText(int code, const QString &path);

// Makes FOLDER and every folder above it that is missing. Empty when FOLDER
// is there afterwards, else why not, in German: "keine Schreibrechte für
// "/home/anna"" naming the folder that refused, or the system's cause.
QString MakeFolder(const QString &folder);
