/*
 * Wraps QFileDialog for save and open choices behind one process-wide state. With test mode off,
 * each call builds a modal QFileDialog from its options and runs it through runModal. With it on,
 * nothing is shown: the options are recorded and the next queued answer is resolved against the
 * initial folder. Save and open calls dequeue from the same queue, so tests must queue answers in
 * the order the dialogs appear.
 */
#include "platform/FileDialog.h"

#include "platform/ModalRunner.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace sk {

namespace {
// Process-wide test record: the mode flag, the pending answers, and the options of every save and
// open dialog requested since the last setTestMode.
struct TestState {
    bool on = false;
    QQueue<std::optional<QString>> answers;
    QList<FileDialog::SaveOptions> shown;
    QList<FileDialog::OpenOptions> shownOpen;
};
TestState& state()
{
    static TestState s;
    return s;
}

// In test mode: the next queued answer; none queued is Cancel.
std::optional<QString> nextAnswer()
{
    auto& s = state();
    if (s.answers.isEmpty())
        return std::nullopt;
    return s.answers.dequeue();
}
} // namespace

QString FileDialog::resolveTypedName(const QString& typed, const SaveOptions& options)
{
    // E.g. typed "../b" with folder "/home/a" and suffix "bak": "/home/a/../b" has no suffix, so
    // it becomes "/home/a/../b.bak", which is cleaned to "/home/b.bak". An absolute "/tmp/x.old"
    // keeps its folder and its extension.
    QString path =
        QDir::isAbsolutePath(typed) ? typed : QDir(options.initialFolder).filePath(typed);
    if (!options.defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + options.defaultSuffix;
    return QDir::cleanPath(path);
}

std::optional<QString> FileDialog::getSaveFileName(QWidget* parent, const SaveOptions& options)
{
    auto& s = state();
    if (s.on) {
        s.shown.append(options);
        const std::optional<QString> answer = nextAnswer();
        return answer ? std::optional(resolveTypedName(*answer, options)) : std::nullopt;
    }

    QFileDialog dialog(parent, options.title, options.initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(options.filterDescription + QStringLiteral(" (") + options.filterPattern +
                         QLatin1Char(')'));
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.selectFile(options.fileName);
    if (!options.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A rejected dialog, or an accepted one that selected nothing, counts as Cancel.
    if (runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> FileDialog::getOpenFileName(QWidget* parent, const OpenOptions& options)
{
    auto& s = state();
    if (s.on) {
        s.shownOpen.append(options);
        const std::optional<QString> answer = nextAnswer();
        // Open answers are only joined to the folder and cleaned; no suffix is added, and the file
        // need not exist.
        return answer
                   ? std::optional(QDir::cleanPath(QDir(options.initialFolder).filePath(*answer)))
                   : std::nullopt;
    }

    QFileDialog dialog(parent, options.title, options.initialFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({options.filterDescription + QStringLiteral(" (") +
                               options.filterPattern + QLatin1Char(')'),
                           QStringLiteral("All Files (*)")});
    if (runModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void FileDialog::setTestMode(bool on)
{
    auto& s = state();
    s.on = on;
    s.answers.clear();
    s.shown.clear();
    s.shownOpen.clear();
}

void FileDialog::queueAnswer(std::optional<QString> answer)
{
    state().answers.enqueue(std::move(answer));
}

QList<FileDialog::SaveOptions> FileDialog::shownDialogs()
{
    return state().shown;
}

QList<FileDialog::OpenOptions> FileDialog::shownOpenDialogs()
{
    return state().shownOpen;
}

} // namespace sk
