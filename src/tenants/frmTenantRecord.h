#pragma once

#include "tenants/TenantDialog.h"
#include "tenants/TenantFields.h"

#include <QList>
#include <QString>

#include <memory>

class QPushButton;

namespace sk {
struct DbError;
}

namespace sk::tenants {

// What the browser opens on: the first tenant in last-name order whose field equals the
// value, or, when none does and there is an alternate field, the first whose alternate
// field does. The value is compared exactly as given. No field: the first of all tenants.
struct TenantLookup {
    QString field;
    QString alternateField;
    QString value;
};

// How a load ended. Nothing found and a failure have been told to the operator.
enum class LoadResult { Shown, NothingFound, Failed };

} // namespace sk::tenants

namespace Ui {
class frmTenantRecord;
}

// The tenant browser and editor: all tenants in last-name order, one on screen at a time,
// edited in place, saved with UpDate, deleted with Delete. Opened either on the first
// tenant or, from the tenant search, on the first match. After a load that did not end
// in Shown the dialog is not to be shown.
class frmTenantRecord : public sk::tenants::TenantDialog {
    Q_OBJECT
public:
    explicit frmTenantRecord(QWidget* parent = nullptr);
    ~frmTenantRecord() override;

    // Form load on the first of all tenants: whether it is Shown.
    bool load();
    sk::tenants::LoadResult load(const sk::tenants::TenantLookup& lookup);

    void ShowRecordNumber();

    // The four navigation buttons, index 0 to 3.
    QList<QPushButton*> cmdNavigate;

private:
    void ClearTenantFields();
    void ShowCurrentTenant();
    void WriteTenantFields();
    bool ValidateTenant();
    void SetSavedState(bool saved);
    void EnableNavigation(bool enabled);
    void cmdNavigate_Click(int Index);
    void cmdUpdate_Click();
    void cmdDelete_Click();
    void cmdExit_Click();
    void txtTenant_Change();

    void reportSaveError(const sk::DbError& error);
    void showNoTenant();

    std::unique_ptr<Ui::frmTenantRecord> ui;
    QList<sk::tenants::BoxField> m_boxes;
    // While a record is put on screen, its texts are no edit.
    bool m_showing = false;
    // After the last tenant was deleted there is nothing to edit or save.
    bool m_noTenant = false;
    QString m_comments;
};
