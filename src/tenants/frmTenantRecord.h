#pragma once

#include "tenants/TenantDialog.h"
#include "tenants/TenantFields.h"

#include <QList>
#include <QPointer>

#include <memory>

class QLineEdit;
class QPushButton;
class frmTenantSearch;

namespace sk {
struct DbError;
}

namespace Ui {
class frmTenantRecord;
}

// The tenant browser and editor: all tenants in last-name order, one on screen at a time,
// edited in place, saved with UpDate, deleted with Delete. Opened either on the first
// tenant or, from the tenant search, on the first match.
class frmTenantRecord : public sk::tenants::TenantDialog {
    Q_OBJECT
public:
    explicit frmTenantRecord(QWidget* parent = nullptr);
    ~frmTenantRecord() override;

    static frmTenantRecord* instance() { return s_instance; }

    // Form load. False when the form unloaded itself while loading (nothing to show,
    // nothing found, a database error); it is then not to be shown.
    bool load();

    void ShowRecordNumber();
    // The search-mode loads; each reads its value from the search dialog.
    void GetRecordsTenantSuiteSearch();
    void GetRecordsVehPlateRecords();
    void GetRecordsTenantParkRecords();

    // The four navigation buttons, index 0 to 3.
    QList<QPushButton*> cmdNavigate;

protected:
    void done(int result) override;

private:
    void OpenAllTenants();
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
    void Form_Unload();

    // Shared by the three search-mode loads: the alternate field is searched only when
    // the primary one matched nothing.
    using SearchBox = QLineEdit* (frmTenantSearch::*)() const;
    void findTenant(SearchBox searchBox, const QString& firstField, const QString& secondField);
    void reportSaveError(const sk::DbError& error);
    void showNoTenant();

    std::unique_ptr<Ui::frmTenantRecord> ui;
    QList<sk::tenants::BoxField> m_boxes;
    bool m_loaded = false;
    // While a record is put on screen, its texts are no edit.
    bool m_showing = false;
    // After the last tenant was deleted there is nothing to edit or save.
    bool m_noTenant = false;
    QString m_comments;
    static inline QPointer<frmTenantRecord> s_instance;
};
