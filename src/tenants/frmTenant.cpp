#include "tenants/frmTenant.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/ErrorReport.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "tenants/TenantFields.h"

#include "ui_frmTenant.h"

#include <QScreen>

using sk::MessageBox;
namespace db = sk::db;

frmTenant::frmTenant(QWidget* parent) : TenantDialog(parent), ui(std::make_unique<Ui::frmTenant>())
{
    ui->setupUi(this);
    // A window of its own in the task bar, unlike the other tenant dialogs.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setUpBoxesAndButtons(sk::treatments::tenantForm());
    m_boxes = sk::tenants::tenantBoxesInFieldOrder(this);
    sk::tenants::limitTenantBoxes(m_boxes);
    connect(ui->cmdTenantAdd, &QPushButton::clicked, this, &frmTenant::cmdTenantAdd_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmTenant::cmdCancel_Click);
}

frmTenant::~frmTenant() = default;

void frmTenant::showEvent(QShowEvent* event)
{
    TenantDialog::showEvent(event);
    if (!m_activated) {
        // Centred on its screen, not on the main window.
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        // A message box is not a form: returning from one (a duplicate suite number)
        // must not wipe what the operator typed.
        m_activated = true;
        Form_Activate();
    }
}

void frmTenant::Form_Activate()
{
    ClearTenantFields();
}

void frmTenant::ClearTenantFields()
{
    sk::tenants::clearTenantBoxes(m_boxes);
    ui->txtTenantSuiteNumber->setFocus();
}

bool frmTenant::ValidateTenant()
{
    return sk::tenants::validateTenant(ui->txtTenantSuiteNumber, ui->txtTenantLastName);
}

void frmTenant::WriteTenantFields()
{
    sk::tenants::writeTenantFields(m_boxes, *db::rsTenant);
}

void frmTenant::cmdTenantAdd_Click()
{
    if (!ValidateTenant())
        return;
    try {
        db::openConnection();
        db::openTenantRecordset(sk::fields::TenantTable, sk::Recordset::CommandType::Table);
        db::rsTenant->addNew();
        WriteTenantFields();
        db::rsTenant->update();
        MessageBox::show(QStringLiteral("Your Record Was Successfully Added"));
        db::CloseDatabase();
        accept();
    } catch (const sk::DbError& error) {
        // Everything typed stays on the screen for another try; a duplicate suite number
        // puts the operator back into its box.
        sk::forms::ReportDatabaseError(error, ui->txtTenantSuiteNumber);
    }
}

void frmTenant::cmdCancel_Click()
{
    reject();
}
