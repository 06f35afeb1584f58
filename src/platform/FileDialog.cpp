#include "platform/FileDialog.h"

#include "platform/ModalRunner.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQueue>

namespace sk {

namespace {
struct TestState {
    bool on = false;
    QQueue<std::optional<QString>> answers;
    QList<FileDialog::SaveOptions> shown;
};
TestState& state()
{
    static TestState s;
    return s;
}
} // namespace

QString FileDialog::resolveTypedName(const QString& typed, const SaveOptions& options)
{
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
        if (s.answers.isEmpty())
            return std::nullopt;
        std::optional<QString> answer = s.answers.dequeue();
        if (!answer)
            return std::nullopt;
        return resolveTypedName(*answer, options);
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
}

void FileDialog::queueAnswer(std::optional<QString> answer)
{
    state().answers.enqueue(std::move(answer));
}

QList<FileDialog::SaveOptions> FileDialog::shownDialogs()
{
    return state().shown;
}

} // namespace sk
