/*
 * Lets the screens export CSV files. A Save dialog opens in the documents folder; writeCsvFile
 * then runs the caller's writer on a QSaveFile under a wait cursor and keeps the file only when
 * both the writer and the commit succeed. The operator is told the row count or the reason it
 * failed. Database errors go to the shared error report, while write and file errors each show one
 * critical message.
 */
#include "forms/CsvFiles.h"

#include "data/Transfer.h"
#include "forms/ErrorReport.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace sk::forms {

QString csvFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty or missing documents path is not a directory, so the dialog starts in the home
    // folder instead.
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

std::optional<QString> chooseCsvToSave(QWidget* parent, const QString& title,
                                       const QString& fileName)
{
    FileDialog::SaveOptions options;
    options.initialFolder = csvFolder();
    options.fileName = fileName;
    options.filterDescription = QStringLiteral("CSV files");
    options.filterPattern = QStringLiteral("*.csv");
    options.title = title;
    options.defaultSuffix = QStringLiteral("csv");
    options.confirmOverwrite = true;
    return FileDialog::getSaveFileName(parent, options);
}

std::optional<qint64> writeCsvFile(QWidget* parent, const QString& path, const QString& what,
                                   const std::function<qint64(QIODevice&)>& write)
{
    // Each file failure ends here: it shows the path with native separators, then the reason, and
    // gives no row count.
    auto failed = [&](const QString& reason) {
        MessageBox::show(QStringLiteral("The file could not be written:\r\n%1\r\n%2")
                             .arg(QDir::toNativeSeparators(path), reason),
                         MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, parent);
        return std::nullopt;
    };
    qint64 rows = 0;
    {
        // A QSaveFile that is left without commit throws its temporary file away, so an early
        // return keeps any older file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return failed(file.errorString());
        // Both catches and the normal path restore the cursor before any message, so no dialog
        // opens under the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            rows = write(file);
        } catch (const DbError& error) {
            QApplication::restoreOverrideCursor();
            ReportDatabaseError(error);
            return std::nullopt;
        } catch (const transfer::WriteError& error) {
            QApplication::restoreOverrideCursor();
            return failed(error.reason);
        }
        QApplication::restoreOverrideCursor();
        if (!file.commit())
            return failed(file.errorString());
    }
    // The verb follows the count: 1 reads "was", while 0 or 5 read "were".
    MessageBox::show(
        QStringLiteral("%1 %2 exported to %3.")
            .arg(counted(rows, what), rows == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                 QFileInfo(path).fileName()),
        MessageBox::Icon::Information, MessageBox::Buttons::Ok, MessageBox::Button::Ok, parent);
    return rows;
}

void exportCsv(QWidget* parent, const QString& title, const QString& fileName, const QString& what,
               const std::function<qint64(QIODevice&)>& write)
{
    // When the operator cancels, no path comes back and nothing is written; the row count is not
    // used here.
    if (const std::optional<QString> path = chooseCsvToSave(parent, title, fileName))
        writeCsvFile(parent, *path, what, write);
}

} // namespace sk::forms
