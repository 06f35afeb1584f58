#pragma once

class QWidget;

namespace sk::commands {

// Find Vehicle, then the screen of the vehicle chosen there, in the dialog's place: the
// tenant browser at the tenant holding it, or the visitor search with its plate searched.
// Each belongs to `owner`.
void showFindVehicle(QWidget* owner);

} // namespace sk::commands
