#include "app/Commands.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/ModalRunner.h"
#include "visitors/Reports.h"
#include "visitors/frmVisitorParkingAdd.h"
#include "visitors/frmVisitorParkingSearch.h"

#include <QApplication>

namespace sk::commands {

void showVisitorSearch()
{
    auto* form = new frmVisitorParkingSearch(QApplication::activeWindow());
    if (form->load())
        sk::execModal(form);
    if (form->isWithReport() && !form->isUnloaded()) {
        // Hidden behind its report: it goes when the report window closes.
        QObject::connect(form, &frmVisitorParkingSearch::unloadedByReport, form,
                         &QObject::deleteLater);
        return;
    }
    form->unload();
    delete form;
}

void showVisitorAdd()
{
    frmVisitorParkingAdd form(QApplication::activeWindow());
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
        db::ReportDatabaseError(error);
    }
}

} // namespace sk::commands
