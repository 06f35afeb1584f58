#include "tenants/frmTenantRecord.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/InputHelpers.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "tenants/SearchFlags.h"
#include "tenants/TenantFields.h"
#include "tenants/frmTenantSearch.h"

#include "ui_frmTenantRecord.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

using sk::MessageBox;
namespace db = sk::db;
namespace tenants = sk::tenants;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Every step is tried; a failing one is passed over.
template <typename F> void attempt(F&& step)
{
    try {
        step();
    } catch (const sk::DbError&) {
    }
}
} // namespace

frmTenantRecord::frmTenantRecord(QWidget* parent)
    : TenantDialog(parent), ui(std::make_unique<Ui::frmTenantRecord>())
{
    ui->setupUi(this);
    cmdNavigate = {ui->cmdNavigate_0, ui->cmdNavigate_1, ui->cmdNavigate_2, ui->cmdNavigate_3};
    setUpBoxesAndButtons(sk::treatments::tenantForm);

    for (int index = 0; index < cmdNavigate.size(); ++index) {
        cmdNavigate[index]->setProperty("index", index);
        connect(cmdNavigate[index], &QPushButton::clicked, this,
                [this, index] { cmdNavigate_Click(index); });
    }
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmTenantRecord::cmdUpdate_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmTenantRecord::cmdDelete_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &frmTenantRecord::cmdExit_Click);

    m_boxes = tenants::tenantBoxesInFieldOrder(this);
    for (const tenants::BoxField& entry : m_boxes) {
        if (auto* line = qobject_cast<QLineEdit*>(entry.box))
            connect(line, &QLineEdit::textChanged, this, &frmTenantRecord::txtTenant_Change);
    }
    // The multi-line box reports a change even when it is given the text it holds.
    connect(ui->txtTenantComments, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = ui->txtTenantComments->toPlainText();
        if (text == m_comments)
            return;
        m_comments = text;
        txtTenant_Change();
    });
}

frmTenantRecord::~frmTenantRecord()
{
    Form_Unload();
}

// ---- Loading and unloading --------------------------------------------------------------

bool frmTenantRecord::load()
{
    s_instance = this;
    m_loaded = true;
    if (tenants::searchBySuite)
        GetRecordsTenantSuiteSearch();
    else if (tenants::searchByPlate)
        GetRecordsVehPlateRecords();
    else if (tenants::searchByStall)
        GetRecordsTenantParkRecords();
    else
        OpenAllTenants();
    return m_loaded;
}

void frmTenantRecord::OpenAllTenants()
{
    try {
        db::openConnection();
        // The first tenant, its place and the count are read from the file in one go.
        std::optional<sk::ReadTransaction> reading(std::in_place, db::dbConnection);
        db::openTenantRecordset(sk::fields::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        ShowCurrentTenant();
        reading.reset();
        SetSavedState(true);
        EnableNavigation(true);
    } catch (const sk::DbError& error) {
        db::ReportDatabaseError(error);
        done(QDialog::Rejected);
    }
}

void frmTenantRecord::GetRecordsTenantSuiteSearch()
{
    findTenant(&frmTenantSearch::txtTenantSuiteNumber, sk::fields::TenantSuiteNo, QString());
}

void frmTenantRecord::GetRecordsVehPlateRecords()
{
    findTenant(&frmTenantSearch::txtTenantLicensePlateNo, sk::fields::TenantPrimaryParkVehPlateNo,
               sk::fields::TenantAltParkVehPlateNo);
}

void frmTenantRecord::GetRecordsTenantParkRecords()
{
    findTenant(&frmTenantSearch::txtTenantParkingNumber, sk::fields::TenantPrimaryParkStallNo,
               sk::fields::TenantAltParkStallNo);
}

void frmTenantRecord::findTenant(SearchBox searchBox, const QString& firstField,
                                 const QString& secondField)
{
    // The value is read from the search dialog each time, exactly as its box holds it.
    auto searched = [searchBox]() -> QString {
        frmTenantSearch* search = frmTenantSearch::instance();
        return search ? (search->*searchBox)()->text() : QString();
    };
    try {
        db::openConnection();
        // The finds and the tenant found are read from the file in one go; the file is let
        // go before anything waits for the operator.
        std::optional<sk::ReadTransaction> reading(std::in_place, db::dbConnection);
        db::openTenantRecordset(sk::fields::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        db::rsTenant->find(sk::criterion(firstField, searched()));
        if ((db::rsTenant->eof() || db::rsTenant->bof()) && !secondField.isEmpty()) {
            db::rsTenant->requery();
            db::rsTenant->find(sk::criterion(secondField, searched()));
        }
        if (db::rsTenant->eof() || db::rsTenant->bof()) {
            reading.reset();
            MessageBox::show(QStringLiteral("We did not find any matching records, ") + kCrLf +
                             QStringLiteral("please try again"));
            if (frmTenantSearch* search = frmTenantSearch::instance()) {
                QLineEdit* box = (search->*searchBox)();
                box->setFocus();
                sk::SelectAllText(box);
            }
            tenants::clearSearchFlags();
            done(QDialog::Rejected);
            return;
        }
        ShowCurrentTenant();
        reading.reset();
        SetSavedState(true);
        EnableNavigation(true);
        // This dialog takes the search dialog's place: closing it returns to the main
        // window.
        if (frmTenantSearch* search = frmTenantSearch::instance())
            search->unloadForm();
    } catch (const sk::DbError& error) {
        db::ReportDatabaseError(error);
        done(QDialog::Rejected);
    }
}

void frmTenantRecord::done(int result)
{
    Form_Unload();
    TenantDialog::done(result);
}

void frmTenantRecord::Form_Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    tenants::clearSearchFlags();
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- The record on screen -----------------------------------------------------------------

void frmTenantRecord::ShowRecordNumber()
{
    ui->lblRecordNumber->setText(QStringLiteral("Tenant Record: %1 of %2")
                                     .arg(db::rsTenant->absolutePosition())
                                     .arg(db::rsTenant->recordCount()));
}

void frmTenantRecord::ShowCurrentTenant()
{
    ShowRecordNumber();
    // Every caller sets the saved state afterwards; the boxes' own change signals would
    // only lock and unlock the buttons once per box on the way.
    m_showing = true;
    try {
        for (const auto& [box, field] : m_boxes)
            tenants::setBoxText(box, db::rsTenant->text(field));
    } catch (...) {
        m_showing = false;
        throw;
    }
    m_showing = false;
}

void frmTenantRecord::ClearTenantFields()
{
    tenants::clearTenantBoxes(m_boxes);
}

void frmTenantRecord::WriteTenantFields()
{
    tenants::writeTenantFields(m_boxes, *db::rsTenant);
}

bool frmTenantRecord::ValidateTenant()
{
    return tenants::validateTenant(ui->txtTenantSuiteNumber, ui->txtTenantLastName);
}

// ---- Edit state ---------------------------------------------------------------------------

void frmTenantRecord::SetSavedState(bool saved)
{
    ui->cmdUpdate->setEnabled(!saved);
    ui->cmdUpdate->setDefault(!saved);
    ui->cmdDelete->setEnabled(saved);
}

void frmTenantRecord::EnableNavigation(bool enabled)
{
    for (QPushButton* button : cmdNavigate)
        button->setEnabled(enabled);
}

void frmTenantRecord::txtTenant_Change()
{
    if (m_noTenant || m_showing)
        return;
    EnableNavigation(false);
    SetSavedState(false);
}

// ---- Buttons ------------------------------------------------------------------------------

void frmTenantRecord::cmdNavigate_Click(int Index)
{
    auto& rs = db::rsTenant;
    switch (Index) {
    case 0:
        attempt([&] { rs->moveFirst(); });
        break;
    case 1:
        attempt([&] { rs->movePrevious(); });
        attempt([&] {
            if (rs->bof())
                rs->moveFirst();
        });
        break;
    case 2:
        attempt([&] { rs->moveNext(); });
        attempt([&] {
            if (rs->eof())
                rs->moveLast();
        });
        break;
    case 3:
        attempt([&] { rs->moveLast(); });
        break;
    default:
        break;
    }
    attempt([&] { ShowCurrentTenant(); });
    SetSavedState(true);
    EnableNavigation(true);
    ui->txtTenantSuiteNumber->setFocus();
}

void frmTenantRecord::cmdUpdate_Click()
{
    try {
        if (!ValidateTenant())
            return;
        WriteTenantFields();
        // Saved in place: the record keeps its position until the dialog is opened again.
        db::rsTenant->update();
        SetSavedState(true);
        EnableNavigation(true);
    } catch (const sk::DbError& error) {
        reportSaveError(error);
    }
}

void frmTenantRecord::cmdDelete_Click()
{
    try {
        const auto answer = MessageBox::show(
            QStringLiteral("Are you sure you want to delete this record?"),
            MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Button::No);
        if (answer == MessageBox::Button::Yes) {
            auto& rs = db::rsTenant;
            rs->deleteCurrent();
            rs->moveNext();
            if (rs->eof()) {
                rs->requery();
                if (rs->recordCount() == 0) {
                    showNoTenant();
                    return;
                }
                rs->moveLast();
            }
            ShowCurrentTenant();
        }
        SetSavedState(true);
        EnableNavigation(true);
        ui->txtTenantSuiteNumber->setFocus();
    } catch (const sk::DbError& error) {
        reportSaveError(error);
    }
}

void frmTenantRecord::showNoTenant()
{
    // The deletion is stored; what is left is an empty table. Nothing remains to page to,
    // save or delete, and the deleted tenant must not stay on screen as if it existed.
    m_noTenant = true;
    ClearTenantFields();
    ui->lblRecordNumber->setText(QStringLiteral("Tenant Record: 0 of 0"));
    EnableNavigation(false);
    ui->cmdUpdate->setEnabled(false);
    ui->cmdUpdate->setDefault(false);
    ui->cmdDelete->setEnabled(false);
    ui->txtTenantSuiteNumber->setFocus();
}

void frmTenantRecord::cmdExit_Click()
{
    tenants::clearSearchFlags();
    db::CloseDatabase();
    done(QDialog::Rejected);
}

// The browser's own mapping for failed saves and deletes.
void frmTenantRecord::reportSaveError(const sk::DbError& error)
{
    if (error.number == sk::kDuplicateKey) {
        MessageBox::show(QStringLiteral("Suite number already exists in the tenant database"));
        ui->txtTenantSuiteNumber->setFocus();
        sk::SelectAllText(ui->txtTenantSuiteNumber);
    } else if (error.number == sk::kCannotOpen) {
        MessageBox::show(QStringLiteral("Could not locate the database"),
                         MessageBox::Icon::Critical);
    } else {
        MessageBox::show(db::genericErrorMessage(error), MessageBox::Icon::Critical);
    }
}
