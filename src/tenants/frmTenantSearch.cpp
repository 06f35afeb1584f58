#include "tenants/frmTenantSearch.h"

#include "data/Fields.h"
#include "forms/WidgetHelpers.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"
#include "tenants/frmTenantRecord.h"

#include "ui_frmTenantSearch.h"

using sk::MessageBox;
namespace fields = sk::fields;
using sk::tenants::LoadResult;

frmTenantSearch::frmTenantSearch(QWidget* parent)
    : TenantDialog(parent), ui(std::make_unique<Ui::frmTenantSearch>())
{
    ui->setupUi(this);
    setUpBoxesAndButtons(sk::treatments::tenantSearch);

    // A primary plate or stall always wins over an alternate one.
    connect(ui->cmdSearchLicensePlateNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantLicensePlateNo, fields::TenantPrimaryParkVehPlateNo,
               fields::TenantAltParkVehPlateNo,
               QStringLiteral("You must enter a valid license plate number"));
    });
    connect(ui->cmdSearchSuiteNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantSuiteNumber, fields::TenantSuiteNo, QString(),
               QStringLiteral("You must enter a suite number"));
    });
    connect(ui->cmdSearchParkingNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantParkingNumber, fields::TenantPrimaryParkStallNo,
               fields::TenantAltParkStallNo,
               QStringLiteral("You must enter a parking stall number"));
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

frmTenantSearch::~frmTenantSearch() = default;

void frmTenantSearch::showEvent(QShowEvent* event)
{
    TenantDialog::showEvent(event);
    // Message boxes are not forms: coming back from one is no new activation, so the
    // searched text stays for correction after "nothing found".
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmTenantSearch::Form_Activate()
{
    ui->txtTenantLicensePlateNo->clear();
    ui->txtTenantSuiteNumber->clear();
    ui->txtTenantParkingNumber->clear();
    ui->txtTenantLicensePlateNo->setFocus();
}

void frmTenantSearch::search(QLineEdit* box, const QString& field, const QString& alternateField,
                             const QString& emptyMessage)
{
    if (box->text().isEmpty()) {
        MessageBox::show(emptyMessage, MessageBox::Icon::Information);
        box->setFocus();
        return;
    }
    // The browser takes this dialog's place: it belongs to this dialog's owner, and closing
    // it returns there.
    frmTenantRecord record(parentWidget());
    switch (record.load({field, alternateField, box->text()})) {
    case LoadResult::Shown:
        done(QDialog::Rejected);
        sk::execModal(&record);
        break;
    case LoadResult::NothingFound:
        box->setFocus();
        sk::SelectAllText(box);
        break;
    case LoadResult::Failed:
        break; // told, and the text stays as it was
    }
}
