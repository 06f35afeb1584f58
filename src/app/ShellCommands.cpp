#include "app/ShellCommands.h"

#include "app/DataFileHold.h"
#include "app/FileCopy.h"
#include "app/HelpWindow.h"
#include "app/frmAbout.h"
#include "app/frmOptions.h"
#include "app/frmQuickStart.h"
#include "app/frmRestore.h"
#include "data/Backups.h"
#include "data/DataSource.h"
#include "data/Database.h"
#include "platform/AppPaths.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"
#include "platform/Settings.h"

#include <QGuiApplication>
#include <QScreen>

#include <exception>

namespace {

// Qt centres a dialog over a visible owner. The main window opens the notice while it is
// still loading, before it is shown and placed: centre it where the window will appear.
void centreOverOwner(QDialog& dialog, QWidget* owner)
{
    if (owner && owner->isVisible())
        return;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog.move(frame.topLeft());
}

} // namespace

namespace sk::commands {

void showQuickStartAtLoad(QWidget* mainWindow)
{
    frmQuickStart dialog(mainWindow);
    if (!dialog.load())
        return;
    centreOverOwner(dialog, mainWindow);
    sk::execModal(&dialog);
}

void getStarted(QWidget* mainWindow)
{
    sk::saveSetting(frmQuickStart::kSettingSection, frmQuickStart::kSettingKey,
                    QStringLiteral("1"));
    showQuickStartAtLoad(mainWindow);
}

void showAbout(QWidget* mainWindow)
{
    frmAbout dialog(mainWindow);
    dialog.load();
    sk::execModal(&dialog);
}

void showHelpFile(int context)
{
    // There is no map from context numbers to topics: every call opens the default topic.
    // A missing or unreadable help file shows nothing, and says nothing.
    Q_UNUSED(context);
    HelpWindow::open(helpFilePath());
}

void backupDatabase(QWidget* mainWindow)
{
    try {
        const QString source = sk::db::databasePath();

        FileDialog::SaveOptions options;
        options.initialFolder = sk::applicationFolder();
        options.fileName = QStringLiteral("SK.bak");
        options.filterDescription = QStringLiteral("Access Database Backup");
        options.filterPattern = QStringLiteral("*.bak");
        options.title = QStringLiteral("Stallkeeper Backup");
        options.defaultSuffix = QStringLiteral("bak");
        options.confirmOverwrite = false; // the copy asks, not the dialog
        const std::optional<QString> target = FileDialog::getSaveFileName(mainWindow, options);
        if (!target)
            return; // Cancel does nothing at all

        // On a server the backup is its data written as a data file, which opens on any desk.
        const sk::db::DataSource data = sk::db::chosenDataSource();
        const CopyOutcome outcome =
            data.onServer ? copyServerWithProgress(mainWindow, data.serverUri, *target, source)
                          : copyFileWithProgress(mainWindow, source, *target);
        // Declining to replace an existing file also means that no backup was taken.
        if (outcome == CopyOutcome::Copied)
            MessageBox::show(QStringLiteral("Backup Completed Successfully"),
                             MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                             MessageBox::Button::Ok, mainWindow);
        else
            MessageBox::show(QStringLiteral("Backup Operation Failed"), MessageBox::Icon::Critical,
                             MessageBox::Buttons::Ok, MessageBox::Button::Ok, mainWindow);
    } catch (const std::exception& error) {
        MessageBox::show(QString::fromLocal8Bit(error.what()), MessageBox::Icon::None,
                         MessageBox::Buttons::Ok, MessageBox::Button::Ok, mainWindow);
    }
}

void restoreData(QWidget* mainWindow, DataFileHold& dataFile)
{
    // Replacing what every desk shares is not one operator's step at one desk.
    if (sk::db::chosenDataSource().onServer) {
        MessageBox::show(sk::db::restoreOnServerRefused(), MessageBox::Icon::Information,
                         MessageBox::Buttons::Ok, MessageBox::Button::Ok, mainWindow);
        return;
    }
    frmRestore dialog(
        [&dataFile](const QString& backup, const QString& safety) {
            return dataFile.replaceData(backup, safety);
        },
        mainWindow);
    dialog.load();
    sk::execModal(&dialog);
}

void showOptions(QWidget* mainWindow)
{
    frmOptions dialog(mainWindow);
    dialog.load();
    sk::execModal(&dialog);
}

} // namespace sk::commands
