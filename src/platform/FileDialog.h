#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace sk {

// Every file chooser goes through here; tests queue the chosen path (or a cancel) and read
// back how the dialog was set up. Save and open choosers answer from the one queue.
class FileDialog {
public:
    struct SaveOptions {
        QString initialFolder;
        QString fileName;
        QString filterDescription; // e.g. "Access Database Backup"
        QString filterPattern;     // e.g. "*.bak"
        QString title;
        QString defaultSuffix; // appended when the chosen name has no extension
        bool confirmOverwrite = false;
    };

    struct OpenOptions {
        QString initialFolder;
        QString title;
        QString filterDescription;
        QString filterPattern; // the other entry is always every file
    };

    // The chosen absolute path, or nothing when the operator cancelled.
    static std::optional<QString> getSaveFileName(QWidget* parent, const SaveOptions& options);
    // An existing file chosen, or nothing when the operator cancelled.
    static std::optional<QString> getOpenFileName(QWidget* parent, const OpenOptions& options);

    static void setTestMode(bool on);
    // A queued answer: a path as the operator would type it into the dialog (relative
    // names are taken in the initial folder, the default suffix is added like the real
    // dialog does), or nothing for Cancel.
    static void queueAnswer(std::optional<QString> answer);
    static QList<SaveOptions> shownDialogs();
    static QList<OpenOptions> shownOpenDialogs();

    // What the dialog does with a typed name: relative to the folder, suffix added when
    // the name has none.
    static QString resolveTypedName(const QString& typed, const SaveOptions& options);
};

} // namespace sk
