#pragma once

#include <QDialog>

class QAbstractButton;

namespace sk::tenants {

// What the three tenant screens share as dialogs.
// - No key closes them: Esc does nothing, and Enter presses a button only where a screen
//   makes one the default on purpose (buttons never become default by taking the focus).
// - A mouse press on a button is dropped when the box being left would not let the focus
//   go (a wrong model year puts it back), so the button does not act on that click.
// - A fixed frame with a title and a close box only.
class TenantDialog : public QDialog {
    Q_OBJECT
public:
    explicit TenantDialog(QWidget* parent = nullptr);

protected:
    // Call once the form's widgets exist.
    void watchButtons();

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Text of a one-line or multi-line entry box.
QString boxText(const QWidget* box);
void setBoxText(QWidget* box, const QString& text);

// The program's main window, if there is one: owner of the dialogs that stay out of the
// task bar and centre on it.
QWidget* mainWindow();

} // namespace sk::tenants
