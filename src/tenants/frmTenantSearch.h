#pragma once

#include "tenants/TenantDialog.h"

#include <memory>

class QLineEdit;

namespace Ui {
class frmTenantSearch;
}

// Finds a tenant by plate, suite number or parking stall. It does no database work: each
// Search button hands what to find to the tenant browser's load. On a match this dialog
// closes and the browser takes its place; otherwise it stays open for another try.
class frmTenantSearch : public sk::tenants::TenantDialog {
    Q_OBJECT
public:
    explicit frmTenantSearch(QWidget* parent = nullptr);
    ~frmTenantSearch() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void search(QLineEdit* box, const QString& field, const QString& alternateField,
                const QString& emptyMessage);

    std::unique_ptr<Ui::frmTenantSearch> ui;
    bool m_activated = false;
};
