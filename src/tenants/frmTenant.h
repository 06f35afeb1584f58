#pragma once

#include "tenants/TenantDialog.h"
#include "tenants/TenantFields.h"

#include <memory>

namespace Ui {
class frmTenant;
}

// Add Tenant: the operator types one new tenant; Add checks the suite number and last
// name, appends the row and closes; Cancel closes without touching the database.
class frmTenant : public sk::tenants::TenantDialog {
    Q_OBJECT
public:
    explicit frmTenant(QWidget* parent = nullptr);
    ~frmTenant() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void ClearTenantFields();
    bool ValidateTenant();
    void WriteTenantFields();
    void cmdTenantAdd_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmTenant> ui;
    QList<sk::tenants::BoxField> m_boxes;
    bool m_activated = false;
};
