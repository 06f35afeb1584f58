#pragma once

#include <functional>

class QDialog;

namespace sk {

// Shows a dialog modally and returns its result. In production this is runModal();
// tests install a hook that drives the dialog while it is "open" and then closes it, so no
// real nested event loop is needed.
int execModal(QDialog* dialog);

// The dialog's own event loop (QDialog::exec), after which the window that had the keyboard
// before it gets it back. A window manager may leave no window active when a dialog closes
// right behind its message box (openbox left the focus on none of ours), and the next
// shortcut would go nowhere. Every modal loop of the program, message boxes and file
// choosers included, runs through here.
int runModal(QDialog* dialog);

using ModalHook = std::function<int(QDialog*)>;
void setModalHookForTesting(ModalHook hook);

} // namespace sk
