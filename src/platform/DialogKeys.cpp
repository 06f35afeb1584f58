/*
 * Filters a dialog's key presses: a bare Esc is swallowed, and a bare Enter on a focused push
 * button clicks it.
 */
#include "platform/DialogKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace sk {

bool takeDialogKey(QDialog* dialog, QKeyEvent* event)
{
    // Only unmodified keys count; the keypad flag is allowed so that the keypad's Enter behaves as
    // Return does.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QPushButton*>(dialog->focusWidget())) {
            if (button->isEnabled())
                button->click();
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace sk
