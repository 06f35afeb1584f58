/*
 * Tenant browser dialog working on the shared recordset db::rsTenant, which holds all tenants in
 * last-name order. load opens the connection, optionally finds a tenant by a field and then an
 * alternate field, and puts the current record into the boxes in field order, all inside one read
 * transaction. Any typed change locks the navigation buttons and enables UpDate until the record
 * is saved, so the operator cannot page away from unsaved edits. Delete moves to the next record,
 * or to the last one, or clears the form once the table is empty. load has to run before the
 * dialog is shown.
 */
#include "tenants/frmTenantRecord.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "forms/ErrorReport.h"
#include "platform/DbError.h"
#include "platform/MessageBox.h"
#include "platform/Recordset.h"
#include "tenants/TenantFields.h"

#include "ui_frmTenantRecord.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

using sk::MessageBox;
namespace db = sk::db;
namespace tenants = sk::tenants;
using sk::tenants::LoadResult;

namespace {
// Used to break the "nothing found" message over two lines.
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
    setUpBoxesAndButtons(sk::treatments::tenantForm());

    for (int index = 0; index < cmdNavigate.size(); ++index) {
        // The lambda captures index by value, so each button calls cmdNavigate_Click with its own
        // position from 0 to 3.
        cmdNavigate[index]->setProperty("index", index);
        connect(cmdNavigate[index], &QPushButton::clicked, this,
                [this, index] { cmdNavigate_Click(index); });
    }
    connect(ui->cmdUpdate, &QPushButton::clicked, this, &frmTenantRecord::cmdUpdate_Click);
    connect(ui->cmdDelete, &QPushButton::clicked, this, &frmTenantRecord::cmdDelete_Click);
    connect(ui->cmdExit, &QPushButton::clicked, this, &frmTenantRecord::cmdExit_Click);

    // m_boxes has to be filled before the change signals are connected, and ShowCurrentTenant,
    // WriteTenantFields and ClearTenantFields all work through it.
    m_boxes = tenants::tenantBoxesInFieldOrder(this);
    tenants::limitTenantBoxes(m_boxes);
    for (const tenants::BoxField& entry : m_boxes) {
        // Only single-line boxes are connected here; the comments box is handled separately below.
        if (auto* line = qobject_cast<QLineEdit*>(entry.box))
            connect(line, &QLineEdit::textChanged, this, &frmTenantRecord::txtTenant_Change);
    }
    // The multi-line box reports a change even when it is given the text it holds.
    connect(ui->txtTenantComments, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = ui->txtTenantComments->toPlainText();
        // m_comments follows every text the box takes, including texts put there by
        // ShowCurrentTenant, so an unchanged text never counts as an edit.
        if (text == m_comments)
            return;
        m_comments = text;
        txtTenant_Change();
    });
}

frmTenantRecord::~frmTenantRecord() = default;

// ---- Loading ----------------------------------------------------------------------------

bool frmTenantRecord::load()
{
    // An empty TenantLookup has no field, so no find runs and the first tenant in the recordset is
    // shown; NothingFound and Failed both give false.
    return load(tenants::TenantLookup{}) == LoadResult::Shown;
}

LoadResult frmTenantRecord::load(const tenants::TenantLookup& lookup)
{
    try {
        // The connection has to be open before the read transaction is built on db::dbConnection.
        db::openConnection();
        // The finds, the tenant shown, its place and the count are read from the file in
        // one go; the file is let go before anything waits for the operator.
        std::optional<sk::ReadTransaction> reading(std::in_place, db::dbConnection);
        db::openTenantRecordset(sk::fields::AllTenantsByLastName, sk::Recordset::CommandType::Text);
        if (!lookup.field.isEmpty()) {
            auto& rs = db::rsTenant;
            rs->find(sk::criterion(lookup.field, lookup.value));
            // After a failed find the recordset stands at EOF or BOF. Requery puts it back at the
            // start before the alternate field is searched, so a plate missing as primary is still
            // found as alternate.
            if ((rs->eof() || rs->bof()) && !lookup.alternateField.isEmpty()) {
                rs->requery();
                rs->find(sk::criterion(lookup.alternateField, lookup.value));
            }
            if (rs->eof() || rs->bof()) {
                reading.reset();
                MessageBox::show(QStringLiteral("We did not find any matching records, ") + kCrLf +
                                 QStringLiteral("please try again"));
                return LoadResult::NothingFound;
            }
        }
        // The record is read into the boxes while the transaction is still held, and the
        // transaction is released straight afterwards.
        ShowCurrentTenant();
        reading.reset();
        SetSavedState(true);
        EnableNavigation(true);
        return LoadResult::Shown;
    } catch (const sk::DbError& error) {
        // If a DbError leaves the try block, the optional's destructor ends the transaction while
        // the stack unwinds, before the error is reported.
        sk::forms::ReportDatabaseError(error);
        return LoadResult::Failed;
    }
}

// ---- The record on screen -----------------------------------------------------------------

void frmTenantRecord::ShowRecordNumber()
{
    // Reads position and count from the recordset, for example "Tenant Record: 3 of 12".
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
    // m_showing is reset before any exception passes on, so later edits are not ignored for good.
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
    // Checks the suite number and last name boxes; a false result stops cmdUpdate_Click before
    // anything is written.
    return tenants::validateTenant(ui->txtTenantSuiteNumber, ui->txtTenantLastName);
}

// ---- Edit state ---------------------------------------------------------------------------

void frmTenantRecord::SetSavedState(bool saved)
{
    // A saved record disables UpDate and takes away its default status while enabling Delete; an
    // unsaved record does the opposite.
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
    // Ignored while a record is being shown, and after the last tenant has been deleted, so
    // clearing the boxes does not enable UpDate.
    if (m_noTenant || m_showing)
        return;
    EnableNavigation(false);
    SetSavedState(false);
}

// ---- Buttons ------------------------------------------------------------------------------

void frmTenantRecord::cmdNavigate_Click(int Index)
{
    auto& rs = db::rsTenant;
    // Buttons 0 to 3 go to the first, previous, next and last record.
    switch (Index) {
    case 0:
        attempt([&] { rs->moveFirst(); });
        break;
    case 1:
        attempt([&] { rs->movePrevious(); });
        // Moving back from the first record leaves the recordset at BOF, and this separate step
        // returns it to the first record even if the move before it failed.
        attempt([&] {
            if (rs->bof())
                rs->moveFirst();
        });
        break;
    case 2:
        attempt([&] { rs->moveNext(); });
        // Mirrors the previous case: moving forward from the last record reaches EOF and is pulled
        // back to the last record.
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
    // A record that cannot be read is passed over, and the buttons are still put into the saved
    // state.
    attempt([&] { ShowCurrentTenant(); });
    SetSavedState(true);
    EnableNavigation(true);
    ui->txtTenantSuiteNumber->setFocus();
}

void frmTenantRecord::cmdUpdate_Click()
{
    try {
        // Invalid input returns without changing the buttons, so the edits stay on screen to be
        // corrected.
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
        // No is the default button, so pressing Enter does not delete the record.
        const auto answer = MessageBox::show(
            QStringLiteral("Are you sure you want to delete this record?"),
            MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Button::No);
        if (answer == MessageBox::Button::Yes) {
            auto& rs = db::rsTenant;
            rs->deleteCurrent();
            // The next record takes the deleted one's place. For example, deleting the 3rd of 5
            // shows the record that came after it.
            rs->moveNext();
            // Deleting the last record reaches EOF. The requery rereads the table, and for example
            // 4 remaining records put the new last one on screen.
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
        // Reached after a No answer as well; both paths finish in the saved state with the focus
        // on the suite box.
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
    // m_noTenant is set before the boxes are cleared, so their change signals cannot enable
    // UpDate.
    ClearTenantFields();
    // There is no current record to read, so the label is written directly instead of through
    // ShowRecordNumber.
    ui->lblRecordNumber->setText(QStringLiteral("Tenant Record: 0 of 0"));
    EnableNavigation(false);
    ui->cmdUpdate->setEnabled(false);
    ui->cmdUpdate->setDefault(false);
    ui->cmdDelete->setEnabled(false);
    ui->txtTenantSuiteNumber->setFocus();
}

void frmTenantRecord::cmdExit_Click()
{
    // The database is closed before the dialog ends, on every exit through this button.
    db::CloseDatabase();
    done(QDialog::Rejected);
}

// Failed saves and deletes have no message of their own for an empty table.
void frmTenantRecord::reportSaveError(const sk::DbError& error)
{
    // Reported with the suite number box and the WithoutEmptyTable case.
    sk::forms::ReportDatabaseError(error, ui->txtTenantSuiteNumber,
                                   db::ErrorCases::WithoutEmptyTable);
}
