#pragma once

#include "forms/FieldTreatments.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <span>

class QLineEdit;

namespace sk::tenants {

// What the three tenant screens share as dialogs.
// - No key closes them: Esc does nothing, and Enter presses a button only where a screen
//   makes one the default on purpose (buttons never become default by taking the focus).
// - A wrong model year stops the click that would leave its box: the year message comes,
//   the focus goes back into the year box, and the clicked button does not act.
// - A button's access key moves the focus to it before it acts, as a click does.
// - A fixed frame with a title and a close box only.
class TenantDialog : public QDialog {
    Q_OBJECT
public:
    explicit TenantDialog(QWidget* parent = nullptr);

protected:
    // Call once the form's widgets exist: attaches the boxes' focus treatments and takes
    // charge of the buttons.
    void setUpBoxesAndButtons(std::span<const BoxTreatment> treatments);

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> m_yearBoxes;
    // The box the focus last left for another control of this dialog.
    QPointer<QWidget> m_focusCameFrom;
};

} // namespace sk::tenants
