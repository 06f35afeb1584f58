#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class frmImportTenants;
}

// Tenants in from a CSV file: the operator chooses the file, sees how many tenants would be
// added and updated, or every problem that keeps the file out (a list that can be copied),
// and confirms with Import. All or nothing.
class frmImportTenants : public QDialog {
    Q_OBJECT
public:
    explicit frmImportTenants(QWidget* parent = nullptr);
    ~frmImportTenants() override;

    // Reads and checks the file, as Browse does once the operator has chosen it.
    void openFile(const QString& path);

    void cmdBrowse_Click();
    void cmdImport_Click();
    void cmdCopyProblems_Click();

private:
    // Checks what was read against the stored tenants; stores nothing.
    void check();
    void showProblems(const QStringList& problems);
    // The problems the operator selected, or all of them, one per line.
    void copyProblems(bool selectedOnly);

    std::unique_ptr<Ui::frmImportTenants> ui;
    QString m_path;
    QByteArray m_file; // as checked: Import stores exactly what the operator saw counted
    bool m_read = false;
};
