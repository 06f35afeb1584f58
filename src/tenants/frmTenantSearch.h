#pragma once

#include "tenants/TenantDialog.h"

#include <QPointer>

#include <memory>

class QLineEdit;

namespace Ui {
class frmTenantSearch;
}

// Finds a tenant by plate, suite number or parking stall. It does no database work: each
// Search button sets its search flag and shows the tenant browser, whose load runs the
// search and, on a match, unloads this dialog.
class frmTenantSearch : public sk::tenants::TenantDialog {
    Q_OBJECT
public:
    explicit frmTenantSearch(QWidget* parent = nullptr);
    ~frmTenantSearch() override;

    // The loaded instance, if any: the browser reads the searched box through it.
    static frmTenantSearch* instance() { return s_instance; }

    QLineEdit* txtTenantLicensePlateNo() const;
    QLineEdit* txtTenantSuiteNumber() const;
    QLineEdit* txtTenantParkingNumber() const;

    // Closes the dialog, ending its modal show, without any work of its own.
    void unloadForm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void search(QLineEdit* box, bool& flag, const QString& emptyMessage);
    void CancelButton_Click();

    std::unique_ptr<Ui::frmTenantSearch> ui;
    bool m_activated = false;
    static inline QPointer<frmTenantSearch> s_instance;
};
