/*
 * Builds the definitions for the tenant, visitor and over-limit reports and shows each one in its
 * own modeless preview window. The tenant and visitor reports bind their definitions to a
 * recordset through sk::report::bind. The over-limit report gets its rows from computed plates
 * through a TableRowSource. Closing the tenant report's window closes the database, and closing
 * the visitor report's window runs the caller's callback; the over-limit report does neither.
 */
#include "visitors/Reports.h"

#include "data/Database.h"
#include "data/Fields.h"
#include "platform/ReportBinding.h"
#include "platform/ReportPreview.h"

namespace sk::visitors {

using namespace Qt::StringLiterals;

using sk::report::Definition;
using sk::report::label;
using sk::report::line;
using sk::report::PreviewWindow;
using sk::report::textField;
namespace f = sk::fields;

namespace {
// The window is created without a parent, then shown, raised and activated so it opens in front of
// the calling screen.
PreviewWindow* showDocument(std::unique_ptr<sk::report::Document> document)
{
    auto* window = new PreviewWindow(std::move(document));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PreviewWindow* showBound(Definition definition, Recordset& source)
{
    // The definition is moved into the binding, and the bound document goes straight into a new
    // window.
    return showDocument(sk::report::bind(std::move(definition), source));
}
} // namespace

Definition drTenant::definition()
{
    Definition d;
    d.name = QStringLiteral("drTenant");
    d.caption = QStringLiteral("Tenant Report");
    d.width = 7968;

    auto title = label(u"Label1"_s, u"Tenant Report"_s, 2640, 144, 2736, 288);
    title.alignment = Qt::AlignHCenter;
    title.hasFont = true;
    title.font.pointSize = 12;
    // Only the report header holds the title; the page header carries the column captions and the
    // "%D" label.
    d.reportHeader = {438, {title}};
    d.pageHeader = {726,
                    {label(u"Label2"_s, u"%D"_s, 3288, 72, 1440, 240),
                     label(u"Label3"_s, u"Suite Number:"_s, 0, 432, 1296, 288),
                     label(u"Label4"_s, u"Tenant Last Names:"_s, 1440, 432, 1440, 288),
                     label(u"Label5"_s, u"Parking Stalls:"_s, 4320, 432, 1440, 288),
                     label(u"Label6"_s, u"Telephone No:"_s, 5760, 432, 1440, 288)}};
    // One line per record. The two last-name fields sit side by side under "Tenant Last Names:"
    // and the two stall fields under "Parking Stalls:".
    d.detail = {474,
                {textField(u"txtTenantSuiteNo"_s, f::TenantSuiteNo, 144, 144, 864, 288),
                 textField(u"Text1"_s, f::TenantLastName, 1440, 144, 1440, 288),
                 textField(u"Text2"_s, f::TenantOtherLastName, 2880, 144, 1440, 288),
                 textField(u"Text4"_s, f::TenantPrimaryParkStallNo, 4320, 144, 720, 288),
                 textField(u"Text5"_s, f::TenantAltParkStallNo, 5040, 144, 720, 288),
                 textField(u"Text3"_s, f::TenantPhoneNo, 5760, 144, 1440, 288)}};
    d.pageFooter = {582,
                    {line(u"Line1"_s, 0, 144, 7920, 0),
                     label(u"Label7"_s, u"Page %p of %P"_s, 6624, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

PreviewWindow* drTenant::show(Recordset& source)
{
    PreviewWindow* window = showBound(definition(), source);
    // The connection has no context object, so it holds for as long as the window exists.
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
                    {label(u"Label8"_s, u"%D"_s, 3024, 144, 1440, 240),
                     label(u"Label1"_s, u"Plate No:"_s, 0, 576, 864, 288),
                     label(u"Label2"_s, u"Date:"_s, 864, 576, 1008, 288),
                     label(u"Label4"_s, u"Time:"_s, 1872, 576, 1008, 288),
                     label(u"Label5"_s, u"Veh Color:"_s, 2880, 576, 864, 288),
                     label(u"Label6"_s, u"Veh Make:"_s, 3744, 576, 1008, 288),
                     label(u"Label7"_s, u"Ticket:"_s, 5184, 576, 576, 288),
                     label(u"Label3"_s, u"Suite Number:"_s, 5760, 576, 1296, 288)}};
    d.detail = {438,
                {textField(u"Text1"_s, f::VisitorParkingVehPlateNo, 0, 0, 864, 288),
                 textField(u"Text2"_s, f::VisitorParkingDate, 864, 0, 1008, 288),
                 textField(u"Text3"_s, f::VisitorParkingTime, 1872, 0, 1008, 288),
                 textField(u"Text4"_s, f::VisitorParkingVehColor, 2880, 0, 864, 288),
                 textField(u"Text5"_s, f::VisitorParkingVehMake, 3744, 0, 1152, 288),
                 textField(u"Text6"_s, f::VisitorCitationIssued, 5328, 0, 432, 288),
                 textField(u"txtTenantSuiteNo"_s, f::TenantSuiteNo, 5760, 0, 864, 288)}};
    d.pageFooter = {594, {label(u"Label9"_s, u"Page %p of %P"_s, 6336, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

PreviewWindow* drVisitor::show(Recordset& source, std::function<void()> onClosing)
{
    PreviewWindow* window = showBound(definition(), source);
    // The window is the context object, so the connection goes away with the window; onClosing is
    // moved into it.
    QObject::connect(window, &PreviewWindow::closing, window, std::move(onClosing));
    return window;
}

Definition drOverLimit::definition(const db::VisitorRules& rules, const QDate& asOf)
{
    Definition d;
    d.name = QStringLiteral("drOverLimit");
    d.caption = QStringLiteral("Visitor Parking Over-Limit Report");
    d.width = 8064;

    // For one day the template has only %1, which the window fills, so daysInAny(1, 30) gives "1
    // day in any 30". Otherwise days fills %1 and window fills %2, so daysInAny(3, 30) gives "3
    // days in any 30".
    auto daysInAny = [](int days, int window) {
        return (days == 1 ? u"1 day in any %1"_s : u"%1 days in any %2"_s.arg(days)).arg(window);
    };
    QStringList limits;
    // A limit of zero or less is left out of the text. When neither limit is set, the list joins
    // to an empty string.
    if (rules.maxDaysInWindow > 0)
        limits.append(daysInAny(rules.maxDaysInWindow, rules.windowDays));
    if (rules.maxDaysPerYear > 0)
        limits.append(daysInAny(rules.maxDaysPerYear, db::kYearDays));
    auto title = label(u"Label1"_s, d.caption, 1440, 144, 5184, 288);
    title.alignment = Qt::AlignHCenter;
    title.hasFont = true;
    title.font.pointSize = 12;
    auto basis = label(
        u"Label2"_s,
        u"As of %1. Limits: %2."_s.arg(asOf.toString(u"MMMM d, yyyy"_s), limits.join(u"; "_s)), 0,
        504, 8064, 288);
    basis.alignment = Qt::AlignHCenter;
    d.reportHeader = {864, {title, basis}};
    d.pageHeader = {
        726,
        {label(u"Label3"_s, u"%D"_s, 3312, 72, 1440, 240),
         label(u"Label4"_s, u"Plate No:"_s, 0, 432, 1152, 288),
         label(u"Label5"_s, u"Days in %1:"_s.arg(rules.windowDays), 1152, 432, 1008, 288),
         label(u"Label6"_s, u"Days in %1:"_s.arg(db::kYearDays), 2160, 432, 1008, 288),
         label(u"Label7"_s, u"Tickets:"_s, 3168, 432, 720, 288),
         label(u"Label8"_s, u"Suites Visited:"_s, 3888, 432, 1440, 288)}};
    // These field names have to match the column names in rows(), or the detail cells are not
    // filled from the table.
    d.detail = {360,
                {textField(u"Text1"_s, u"Plate"_s, 0, 36, 1152, 288),
                 textField(u"Text2"_s, u"DaysInWindow"_s, 1152, 36, 1008, 288),
                 textField(u"Text3"_s, u"DaysInYear"_s, 2160, 36, 1008, 288),
                 textField(u"Text4"_s, u"Tickets"_s, 3168, 36, 720, 288),
                 textField(u"Text5"_s, u"Suites"_s, 3888, 36, 4176, 288)}};
    d.pageFooter = {582,
                    {line(u"Line1"_s, 0, 144, 8064, 0),
                     label(u"Label9"_s, u"Page %p of %P"_s, 6768, 288, 1296, 288)}};
    d.reportFooter = {360, {}};
    return d;
}

std::unique_ptr<sk::report::RowSource>
drOverLimit::rows(const std::vector<db::OverLimitPlate>& plates)
{
    // A regular visitor may have called on hundreds of suites: the column names a few.
    constexpr qsizetype kNamed = 3;
    QList<QStringList> rows;
    rows.reserve(qsizetype(plates.size()));
    for (const db::OverLimitPlate& plate : plates) {
        QString suites = plate.suites.mid(0, kNamed).join(u", "_s);
        if (plate.suites.size() > kNamed)
            suites += u" and %1 more"_s.arg(plate.suites.size() - kNamed);
        // The values follow the same order as the column names passed below.
        rows.append({plate.plate, QString::number(plate.daysInWindow),
                     QString::number(plate.daysInYear), QString::number(plate.tickets), suites});
    }
    return std::make_unique<sk::report::TableRowSource>(
        QStringList{u"Plate"_s, u"DaysInWindow"_s, u"DaysInYear"_s, u"Tickets"_s, u"Suites"_s},
        std::move(rows));
}

PreviewWindow* drOverLimit::show(const std::vector<db::OverLimitPlate>& plates,
                                 const db::VisitorRules& rules, const QDate& asOf)
{
    // The rows are computed in memory, so no recordset is bound and no closing handler is
    // connected.
    return showDocument(
        std::make_unique<sk::report::Document>(definition(rules, asOf), rows(plates)));
}

} // namespace sk::visitors
