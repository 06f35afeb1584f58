/*
 * Copies a data file, or a server database, to a file the operator chose, with a progress window
 * and a message box on failure. copyFileWithProgress checks the source and target and asks before
 * replacing an existing file. It then copies in chunks through a QSaveFile, so the target changes
 * only once the whole copy is written. copyServerWithProgress runs the server backup on a thread
 * while a nested event loop keeps the busy window responsive and passes its Cancel to the thread.
 * Tests can replace the chunk write through setChunkWriterForTesting to inject failures.
 */
#include "app/FileCopy.h"

#include "data/DataSource.h"
#include "data/Migration.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"
#include "platform/PgConnection.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include <atomic>
#include <filesystem>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sk {

namespace {

// Chunks of 256 KiB.
constexpr qint64 kChunkSize = 256 * 1024;
constexpr int kProgressSteps = 1000; // progress in thousandths: files may exceed an int

ChunkWriter& writerOverride()
{
    // This stays empty until a test sets a writer; being static, it lasts for the whole process,
    // so a test's writer stays until it is replaced.
    static ChunkWriter writer;
    return writer;
}

qint64 writeChunk(QIODevice& out, const char* data, qint64 size)
{
    // With a writer set, every chunk goes through it, and its return is judged like
    // QIODevice::write's: anything other than the chunk size fails the copy.
    if (writerOverride())
        return writerOverride()(out, data, size);
    return out.write(data, size);
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

CopyOutcome fail(QWidget* owner, const QString& source, const QString& target,
                 const QString& reason)
{
    MessageBox::show(QStringLiteral("Cannot copy %1 to %2.\n\n%3")
                         .arg(quoted(QFileInfo(source).fileName()),
                              quoted(QDir::toNativeSeparators(target)), reason),
                     MessageBox::Icon::Critical, MessageBox::Buttons::Ok, MessageBox::Button::Ok,
                     owner);
    return CopyOutcome::Failed;
}

bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    // Any error, such as a path that does not exist, counts as different files.
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdString()),
                                                  std::filesystem::path(b.toStdString()), error);
    return !error && same;
}

// The rename that gave the copy its name is itself on disk only once the folder is synced.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    // On Unix a folder opened read-only can be fsynced; if it cannot be opened, the sync is
    // skipped without a failure.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

bool replaceAgreed(QWidget* owner, const QFileInfo& target)
{
    const QString question =
        QStringLiteral("A file named %1 already exists in %2.\n\n"
                       "Do you want to replace it with the one you are copying?")
            .arg(quoted(target.fileName()),
                 quoted(QDir::toNativeSeparators(target.absolutePath())));
    // Yes is the default button.
    return MessageBox::show(question, MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                            MessageBox::Button::Yes, owner) == MessageBox::Button::Yes;
}

// A progress window with nothing to count: it turns until the work is done or stopped.
void prepareProgress(QProgressDialog& progress, const QString& label)
{
    progress.setObjectName(QStringLiteral("dlgCopyProgress"));
    progress.setWindowTitle(QStringLiteral("Copying..."));
    progress.setLabelText(label);
    // Window-modal blocks only the owner. With autoClose and autoReset off, the window and its
    // cancelled state stay when the value reaches the maximum, and a minimumDuration of 0 shows it
    // at once.
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
}

} // namespace

void setChunkWriterForTesting(ChunkWriter writer)
{
    writerOverride() = std::move(writer);
}

CopyOutcome copyFileWithProgress(QWidget* owner, const QString& source, const QString& target)
{
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    // The checks run before any file is opened, so a refused copy leaves the target untouched.
    if (!sourceInfo.exists())
        return fail(owner, source, target, QStringLiteral("The file does not exist."));
    if (!sourceInfo.isFile())
        return fail(owner, source, target, QStringLiteral("It is not a file."));
    if (targetInfo.isDir())
        return fail(owner, source, target, QStringLiteral("A folder of that name exists."));

    if (targetInfo.exists()) {
        // Replacing the live file by a copy of itself would detach it from whoever has it open.
        if (sameFile(source, target))
            return fail(owner, source, target,
                        QStringLiteral("The source and the target are the same file."));
        if (!replaceAgreed(owner, targetInfo))
            return CopyOutcome::Declined;
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(owner, source, target, in.errorString());

    // Written beside the target and renamed over it only when complete and synced; the
    // destructor throws the temporary away on every other way out.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return fail(owner, source, target, out.errorString());

    const qint64 total = in.size();
    QProgressDialog progress(owner);
    prepareProgress(progress,
                    QStringLiteral("Copying %1 to %2")
                        .arg(quoted(sourceInfo.fileName()), quoted(targetInfo.fileName())));
    progress.setRange(0, kProgressSteps);
    progress.setValue(0);
    progress.show();

    QByteArray buffer(int(kChunkSize), Qt::Uninitialized);
    qint64 copied = 0;
    for (;;) {
        const qint64 got = in.read(buffer.data(), kChunkSize);
        // read returns -1 on error and 0 at the end of the file.
        if (got < 0)
            return fail(owner, source, target, in.errorString());
        if (got == 0)
            break;
        const qint64 written = writeChunk(out, buffer.constData(), got);
        // A short write with no error recorded is taken as a full disk.
        if (written != got) {
            const QString reason = out.error() != QFileDevice::NoError
                                       ? out.errorString()
                                       : QStringLiteral("The disk is full or cannot be written.");
            return fail(owner, source, target, reason);
        }
        copied += got;
        // For a 600 KiB file, the first 256 KiB chunk sets 256 x 1000 / 600 = 426. An empty file
        // never reaches this line, since its first read returns 0.
        progress.setValue(total > 0 ? int(copied * kProgressSteps / total) : kProgressSteps);
        if (progress.wasCanceled())
            return CopyOutcome::Cancelled;
    }
    // A file that grew or shrank during the copy gives a count unlike the size read before;
    // returning here discards the temporary.
    if (copied != total)
        return fail(owner, source, target, QStringLiteral("The file changed while it was copied."));

    if (!out.commit())
        return fail(owner, source, target, out.errorString());
    syncFolder(targetInfo.absolutePath());
    // The bar is filled only after commit and sync, so a full bar means the copy is on disk.
    progress.setValue(kProgressSteps);
    return CopyOutcome::Copied;
}

CopyOutcome copyServerWithProgress(QWidget* owner, const QString& uri, const QString& target,
                                   const QString& dataFile)
{
    const QFileInfo targetInfo(target);
    PgConnection named;
    named.setUri(uri);
    // The source shows as the connection's where() text rather than a file name, so this function
    // has its own fail, which does not quote it.
    const QString source = named.where();
    auto fail = [&](const QString& reason) {
        MessageBox::show(QStringLiteral("Cannot copy %1 to %2.\n\n%3")
                             .arg(source, quoted(QDir::toNativeSeparators(target)), reason),
                         MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, owner);
        return CopyOutcome::Failed;
    };
    if (targetInfo.isDir())
        return fail(QStringLiteral("A folder of that name exists."));
    if (targetInfo.exists()) {
        // The desk's own file may be all it has when the server is gone.
        if (sameFile(dataFile, target))
            return fail(QStringLiteral("It is the data file of this computer."));
        if (!replaceAgreed(owner, targetInfo))
            return CopyOutcome::Declined;
    }

    QProgressDialog progress(owner);
    prepareProgress(progress,
                    QStringLiteral("Copying %1 to %2").arg(source, quoted(targetInfo.fileName())));
    // A range of 0 to 0 makes QProgressDialog show a busy indicator, as the server copy reports no
    // progress.
    progress.setRange(0, 0);
    progress.show();

    std::atomic<bool> cancel{false};
    QString failure;
    QEventLoop waiting;
    // Cancel only sets the flag; the copy notices it through the pointer it is given.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [&cancel] { cancel = true; });
    std::thread copy([&] {
        try {
            db::backupServerToFile(uri, target, &cancel);
        } catch (const DbError& error) {
            failure = db::serverFailureText(error);
        }
        // The quit is queued, so it is delivered once waiting.exec runs, even if the thread ends
        // before the loop starts.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The nested loop keeps painting the window and handling Cancel while the copy runs.
    waiting.exec();
    copy.join();
    // failure is written only on the thread and read only after join.
    if (!failure.isEmpty())
        return cancel ? CopyOutcome::Cancelled : fail(failure);
    return CopyOutcome::Copied;
}

} // namespace sk
