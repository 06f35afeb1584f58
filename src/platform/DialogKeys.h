#pragma once

class QDialog;
class QKeyEvent;

namespace sk {

// For a dialog whose buttons are neither its cancel button nor (as a rule) its default one:
// Esc does nothing, and Enter on a button presses that button, as on any desktop. Enter
// anywhere else is left to the dialog, which hands it to a default button if one was made.
// True when the key was taken; the caller passes any other key on to QDialog.
bool takeDialogKey(QDialog* dialog, QKeyEvent* event);

} // namespace sk
