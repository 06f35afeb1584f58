#include "visitors/Reports.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/ReportBinding.h"
#include "platform/ReportPreview.h"

namespace sk::visitors {

using sk::report::Definition;
using sk::report::label;
using sk::report::line;
using sk::report::PreviewWindow;
using sk::report::textField;
namespace f = sk::fields;

namespace {
PreviewWindow* showBound(Definition definition, Recordset& source)
{
    auto* window = new PreviewWindow(sk::report::bind(std::move(definition), source));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
} // namespace

Definition drTenant::definition()
{
    Definition d;
    d.name = QStringLiteral("drTenant");
    d.caption = QStringLiteral("Tenant Report");
    d.width = 7968;

    auto title = label("Label1", "Tenant Report", 2640, 144, 2736, 288);
    title.alignment = Qt::AlignHCenter;
    title.hasFont = true;
    title.font.pointSize = 12;
    d.reportHeader = {438, {title}};
    d.pageHeader = {726,
                    {label("Label2", "%D", 3288, 72, 1440, 240),
                     label("Label3", "Suite Number:", 0, 432, 1296, 288),
                     label("Label4", "Tenant Last Names:", 1440, 432, 1440, 288),
                     label("Label5", "Parking Stalls:", 4320, 432, 1440, 288),
                     label("Label6", "Telephone No:", 5760, 432, 1440, 288)}};
    d.detail = {474,
                {textField("txtTenantSuiteNo", f::TenantSuiteNo, 144, 144, 864, 288),
                 textField("Text1", f::TenantLastName, 1440, 144, 1440, 288),
                 textField("Text2", f::TenantOtherLastName, 2880, 144, 1440, 288),
                 textField("Text4", f::TenantPrimaryParkStallNo, 4320, 144, 720, 288),
                 textField("Text5", f::TenantAltParkStallNo, 5040, 144, 720, 288),
                 textField("Text3", f::TenantPhoneNo, 5760, 144, 1440, 288)}};
    d.pageFooter = {
        582,
        {line("Line1", 0, 144, 7920, 0), label("Label7", "Page %p of %P", 6624, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

PreviewWindow* drTenant::show(Recordset& source)
{
    PreviewWindow* window = showBound(definition(), source);
    QObject::connect(window, &PreviewWindow::closing, [] { sk::db::CloseDatabase(); });
    return window;
}

Definition drVisitor::definition()
{
    Definition d;
    d.name = QStringLiteral("drVisitor");
    d.caption = QStringLiteral("Visitor Parking Report");
    d.width = 8064;

    d.reportHeader = {360, {}};
    d.pageHeader = {864,
                    {label("Label8", "%D", 3024, 144, 1440, 240),
                     label("Label1", "Plate No:", 0, 576, 864, 288),
                     label("Label2", "Date:", 864, 576, 1008, 288),
                     label("Label4", "Time:", 1872, 576, 1008, 288),
                     label("Label5", "Veh Color:", 2880, 576, 864, 288),
                     label("Label6", "Veh Make:", 3744, 576, 1008, 288),
                     label("Label7", "Ticket:", 5184, 576, 576, 288),
                     label("Label3", "Suite Number:", 5760, 576, 1296, 288)}};
    d.detail = {438,
                {textField("Text1", f::VisitorParkingVehPlateNo, 0, 0, 864, 288),
                 textField("Text2", f::VisitorParkingDate, 864, 0, 1008, 288),
                 textField("Text3", f::VisitorParkingTime, 1872, 0, 1008, 288),
                 textField("Text4", f::VisitorParkingVehColor, 2880, 0, 864, 288),
                 textField("Text5", f::VisitorParkingVehMake, 3744, 0, 1152, 288),
                 textField("Text6", f::VisitorCitationIssued, 5328, 0, 432, 288),
                 textField("txtTenantSuiteNo", f::TenantSuiteNo, 5760, 0, 864, 288)}};
    d.pageFooter = {594, {label("Label9", "Page %p of %P", 6336, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

PreviewWindow* drVisitor::show(Recordset& source, std::function<void()> onClosing)
{
    PreviewWindow* window = showBound(definition(), source);
    QObject::connect(window, &PreviewWindow::closing, window, std::move(onClosing));
    return window;
}

} // namespace sk::visitors
