#pragma once

#include <QByteArrayView>
#include <QString>

// Files that readers must only ever see whole: state between runs, status files for the host, the
// commit record of a set of export files. Each write goes to a new file beside the target, is
// synced to disk, and takes the target's name in one rename; the folder is synced after it. Every
// step is checked, so a full disk or an I/O error is a failure the caller hears of, never an empty
// or cut-off file left in the target's place.
namespace AtomicFile {

// Replaces (or creates) path with bytes. On failure the temporary file is removed, the previous
// file stays as it was, and XException names the path and the system's reason.
void Write(const QString& path, QByteArrayView bytes);

// The first half of Write: bytes in a new, synced file beside path, whose name is returned for the
// caller to rename into place (or remove) when it chooses. On failure nothing is left behind.
QString WriteBeside(const QString& path, QByteArrayView bytes);

// Makes the entries of a folder (files created, renamed or removed in it) durable. Raises on failure.
void SyncFolder(const QString& folder);

} // namespace AtomicFile
