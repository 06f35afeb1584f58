#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace sk {

// Our stand-in for the desktop shell's file copy: one file to one target, synchronous, with a
// progress window owned by `owner`, a question before an existing target is replaced, and the
// reason of a failure told to the operator in a message of its own.
//
// The copy is written under a temporary name in the target's folder, flushed to disk, and
// only then takes the target's name. A failed or interrupted copy therefore never leaves a
// truncated file and never destroys an earlier file of that name.
enum class CopyOutcome {
    Copied,    // complete and on disk
    Declined,  // the operator chose not to replace the existing target
    Cancelled, // the operator stopped the copy in the progress window
    Failed,    // the reason has been shown
};

CopyOutcome copyFileWithProgress(QWidget* owner, const QString& source, const QString& target);

// The same for a backup of the server database at `uri`, written as a data file by the data
// layer on a thread of its own while the progress window turns; `dataFile`, this desk's own
// data file, is never replaced by it. The operator may stop it; nothing is left then.
CopyOutcome copyServerWithProgress(QWidget* owner, const QString& uri, const QString& target,
                                   const QString& dataFile);

// Test seam for the writes: returns the number of bytes written or -1, like QIODevice::write.
// A test simulates a full disk or an interruption with it. Pass nullptr to restore.
using ChunkWriter = std::function<qint64(QIODevice& out, const char* data, qint64 size)>;
void setChunkWriterForTesting(ChunkWriter writer);

} // namespace sk
