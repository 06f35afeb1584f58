#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmVisitorParkingAdd;
}

// Logs one visitor vehicle: date, time, the suite visited, plate, colour, make and whether
// a ticket was issued. Add appends one row to the visitor log and closes the dialog.
class frmVisitorParkingAdd : public QDialog {
    Q_OBJECT
public:
    explicit frmVisitorParkingAdd(QWidget* parent = nullptr);
    ~frmVisitorParkingAdd() override;

    // Form load. The dialog never refuses to open.
    bool load();

    void cmdAdd_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void WriteVisitorFields();
    // lblPlateNotice for the plate box's plate, the visit counted on the dialog's date.
    void ShowPlateNotice();
    void ClearPlateNotice();

    std::unique_ptr<Ui::frmVisitorParkingAdd> ui;
    bool m_noticeTold = false; // the notice is about the plate and date shown
};
