#pragma once

#include "data/EntryRules.h"

#include <QString>

#include <span>

class QWidget;

// The focus treatments of the entry boxes, attached to a screen's boxes from a table
// instead of hand-written handlers.
namespace sk {

struct BoxTreatment {
    const char* box;       // object name of a QLineEdit on the form
    Treatment onLostFocus; // applied each time the box loses the focus
    bool selectAllOnFocus; // select the whole text when the box receives the focus
};

inline const QString kYearMessage =
    QStringLiteral("You must enter a 4 digit format, e.g. 1999 or 2001");

// Installs one event filter serving every box of the table that has a treatment. Losing
// and receiving focus mean the focus moved between controls: a message box or another
// window appearing or closing, or a popup, does not count. A treatment writes the box only
// when the text actually changes, so merely passing through a box is never a change. The
// year check shows kYearMessage (OK, no icon) and puts the focus back into the box with its
// text selected. Every one-line box of the table also refuses to hold half a character,
// which a paste cut at MaxLength could leave. Returns false (with a warning) when a listed
// box that has a treatment is missing.
bool attachTreatments(QWidget* form, std::span<const BoxTreatment> table);

// The tables of the screens.
namespace treatments {

// frmTenant and frmTenantRecord alike: each box treats its field's text as the tenant
// rules say, and the name boxes select their text on entry.
std::span<const BoxTreatment> tenantForm();

// frmTenantSearch: the stall number is searched as typed.
inline constexpr BoxTreatment tenantSearch[] = {
    {"txtTenantLicensePlateNo", Treatment::UpperCase, false},
    {"txtTenantSuiteNumber", Treatment::UpperCase, false},
    {"txtTenantParkingNumber", Treatment::None, false},
};

// frmVisitorParkingAdd
inline constexpr BoxTreatment visitorAdd[] = {
    {"txtTenantSuiteNo", Treatment::UpperCase, false},
    {"txtVisitorParkingVehPlateNo", Treatment::UpperCase, false},
    {"txtVisitorParkingVehColor", Treatment::ProperCase, false},
    {"txtVisitorParkingVehMake", Treatment::ProperCase, false},
};

// frmVisitorParkingSearch
inline constexpr BoxTreatment visitorSearch[] = {
    {"txtVisitorParkingVehPlateNo", Treatment::UpperCase, false},
};

} // namespace treatments
} // namespace sk
