#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class frmRestore;
}

// Restore Data: the backups in the backups folder, newest first, or any other file; the one
// chosen is verified, the operator asked, and the data replaced by it.
class frmRestore : public QDialog {
    Q_OBJECT
public:
    // Puts the backup in the data file's place, keeping the current data under the safety
    // name; returns the failure, empty on success.
    using Replace = std::function<QString(const QString& backupPath, const QString& safetyName)>;

    explicit frmRestore(Replace replace, QWidget* parent = nullptr);
    ~frmRestore() override;

    // Lists the backups and selects the newest.
    void load();
    // Verifies the file, asks, replaces and tells. True when the data was restored; the
    // dialog has then closed.
    bool restoreFrom(const QString& path);

private:
    void restoreSelected();
    void chooseOtherFile();

    std::unique_ptr<Ui::frmRestore> ui;
    Replace m_replace;
};
