#include "tenants/frmTenantSearch.h"

#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"
#include "tenants/SearchFlags.h"
#include "tenants/frmTenantRecord.h"

#include "ui_frmTenantSearch.h"

using sk::MessageBox;
namespace tenants = sk::tenants;

frmTenantSearch::frmTenantSearch(QWidget* parent)
    : TenantDialog(parent), ui(std::make_unique<Ui::frmTenantSearch>())
{
    ui->setupUi(this);
    setUpBoxesAndButtons(sk::treatments::tenantSearch);

    connect(ui->cmdSearchLicensePlateNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantLicensePlateNo, tenants::searchByPlate,
               QStringLiteral("You must enter a valid license plate number"));
    });
    connect(ui->cmdSearchSuiteNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantSuiteNumber, tenants::searchBySuite,
               QStringLiteral("You must enter a suite number"));
    });
    connect(ui->cmdSearchParkingNo, &QPushButton::clicked, this, [this] {
        search(ui->txtTenantParkingNumber, tenants::searchByStall,
               QStringLiteral("You must enter a parking stall number"));
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, &frmTenantSearch::CancelButton_Click);
    s_instance = this;
}

frmTenantSearch::~frmTenantSearch()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QLineEdit* frmTenantSearch::txtTenantLicensePlateNo() const
{
    return ui->txtTenantLicensePlateNo;
}

QLineEdit* frmTenantSearch::txtTenantSuiteNumber() const
{
    return ui->txtTenantSuiteNumber;
}

QLineEdit* frmTenantSearch::txtTenantParkingNumber() const
{
    return ui->txtTenantParkingNumber;
}

void frmTenantSearch::unloadForm()
{
    if (s_instance == this)
        s_instance = nullptr;
    done(QDialog::Rejected);
}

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
    tenants::clearSearchFlags();
    ui->txtTenantLicensePlateNo->setFocus();
}

void frmTenantSearch::search(QLineEdit* box, bool& flag, const QString& emptyMessage)
{
    if (!box->text().isEmpty()) {
        flag = true;
        // The browser may unload itself while loading (nothing found, a database error);
        // then it is simply not shown.
        frmTenantRecord record(tenants::mainWindow());
        if (record.load())
            sk::execModal(&record);
        return;
    }
    MessageBox::show(emptyMessage, MessageBox::Icon::Information);
    flag = false;
    box->setFocus();
}

void frmTenantSearch::CancelButton_Click()
{
    tenants::clearSearchFlags();
    unloadForm();
}
