#pragma once

#include <optional>

class QDate;
class QString;
class QWidget;
struct ChosenVehicle;

// The visitor and report commands of the main window. Each showing is a fresh load of the
// form, owned by `owner`, centred on it and modal over it.
namespace sk::commands {

void showVisitorSearch(QWidget* owner);
// The visitor search with the plate already searched.
void showVisitorSearchFor(QWidget* owner, const QString& plate);
// Find Vehicle: the vehicle the operator chose to open, if any. Opening it is the caller's.
std::optional<ChosenVehicle> chooseVehicle(QWidget* owner);
void showVisitorAdd(QWidget* owner);
void showVisitorStatistics(QWidget* owner);
// The report opens in a preview window of its own, which belongs to no window.
void showTenantReport(QWidget* owner);
// The plates over the building's visitor limits as of the day, in a preview window of its
// own; a message instead when no limit is set or no plate is over one.
void showOverLimitReport(QWidget* owner, const QDate& asOf);
// The whole visitor log out to a CSV file the operator names.
void exportVisitorLog(QWidget* owner);

} // namespace sk::commands
