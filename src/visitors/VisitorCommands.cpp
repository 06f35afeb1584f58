/*
 * Opens the visitor screens and reports for the main window. Each form is created and loaded, and
 * it is shown modally only when its load succeeded. The report commands open the database, read
 * what they need and hand it to a preview window. A DbError is reported through the shared error
 * report and does not leave the command.
 */
#include "visitors/VisitorCommands.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "data/Transfer.h"
#include "data/VisitorRules.h"
#include "forms/CsvFiles.h"
#include "forms/ErrorReport.h"
#include "platform/MessageBox.h"
#include "platform/ModalRunner.h"
#include "visitors/Reports.h"
#include "visitors/frmFindVehicle.h"
#include "visitors/frmVisitorParkingAdd.h"
#include "visitors/frmVisitorParkingSearch.h"
#include "visitors/frmVisitorStatistics.h"

namespace sk::commands {

void showVisitorSearch(QWidget* owner)
{
    showVisitorSearchFor(owner, QString());
}

void showVisitorSearchFor(QWidget* owner, const QString& plate)
{
    auto* form = new frmVisitorParkingSearch(owner);
    if (form->load()) {
        if (!plate.isEmpty())
            form->searchFor(plate);
        sk::execModal(form);
    }
    // A search still showing its report stays alive after this returns; deleteLater means the form
    // is not destroyed while its own signal is still being delivered.
    if (form->isWithReport() && !form->isUnloaded()) {
        // Hidden behind its report: it goes when the report window closes.
        QObject::connect(form, &frmVisitorParkingSearch::unloadedByReport, form,
                         &QObject::deleteLater);
        return;
    }
    // Every other outcome ends here, a failed load included: that form was never shown but is
    // still unloaded and deleted.
    form->unload();
    delete form;
}

std::optional<ChosenVehicle> chooseVehicle(QWidget* owner)
{
    frmFindVehicle form(owner);
    // A failed load and a closed dialog both give nullopt, so chosen() is read only after
    // Accepted.
    if (!form.load() || sk::execModal(&form) != QDialog::Accepted)
        return std::nullopt;
    return form.chosen();
}

void showVisitorAdd(QWidget* owner)
{
    frmVisitorParkingAdd form(owner);
    if (form.load())
        sk::execModal(&form);
}

void showVisitorStatistics(QWidget* owner)
{
    frmVisitorStatistics form(owner);
    if (form.load())
        sk::execModal(&form);
}

void showTenantReport(QWidget*)
{
    try {
        db::openConnection();
        db::openTenantRecordset(fields::AllTenantsByLastName, Recordset::CommandType::Text);
        visitors::drTenant::show(*db::rsTenant);
    } catch (const DbError& error) {
        forms::ReportDatabaseError(error);
    }
}

void showOverLimitReport(QWidget* owner, const QDate& asOf)
{
    auto tell = [owner](const QString& text) {
        MessageBox::show(text, MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                         MessageBox::Button::Ok, owner);
    };
    try {
        // The same day is passed as both bounds of the range.
        const db::OverLimitListing listing = db::readPlatesOverLimit(asOf, asOf);
        // The rules are checked first, so with no limits the operator is told that, not that no
        // plate is over.
        if (!listing.rules.anyLimit())
            tell(QStringLiteral("No visitor limits are set."));
        else if (listing.plates.empty())
            tell(QStringLiteral("No plate is over a visitor limit."));
        else
            visitors::drOverLimit::show(listing.plates, listing.rules, asOf);
    } catch (const DbError& error) {
        forms::ReportDatabaseError(error);
    }
}

void exportVisitorLog(QWidget* owner)
{
    forms::exportCsv(owner, QStringLiteral("Export Visitor Log"), QStringLiteral("Visitor Log.csv"),
                     QStringLiteral("visit"), [](QIODevice& out) {
                         // The connection is opened inside the callback, so it is held only while
                         // the rows are written.
                         const std::shared_ptr<Connection> connection = db::openDataFile();
                         return transfer::exportVisits(*connection, out);
                     });
}

} // namespace sk::commands
