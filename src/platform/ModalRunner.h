#pragma once

#include <functional>

class QDialog;

namespace sk {

// Shows a dialog modally and returns its result. In production this is QDialog::exec();
// tests install a hook that drives the dialog while it is "open" and then closes it, so no
// real nested event loop is needed.
int execModal(QDialog* dialog);

using ModalHook = std::function<int(QDialog*)>;
void setModalHookForTesting(ModalHook hook);

} // namespace sk
