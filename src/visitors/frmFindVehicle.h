#pragma once

#include "data/VehicleFinder.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class frmFindVehicle;
}
class VehicleResultsModel;
class QModelIndex;

// What the operator chose to open from Find Vehicle.
struct ChosenVehicle {
    QString plate;       // as stored: the tenant's spelling, else the latest visit's
    bool tenant = false; // held by a tenant: the tenant browser finds the tenant by it
};

// "Whose car is this?": every vehicle the data file knows, found by what the operator reads
// off a camera or a ticket book, as the operator types. The vehicle chosen with Enter or a
// double-click is handed to whoever opened the dialog; this dialog opens nothing itself.
class frmFindVehicle : public QDialog {
    Q_OBJECT
public:
    explicit frmFindVehicle(QWidget* parent = nullptr);
    // Waits for a reading still under way.
    ~frmFindVehicle() override;

    // Form load: the data file opened, and every plate read on another thread while the
    // dialog is up, so that typing goes on meanwhile; what was typed is searched once they
    // are in. False when the file could not be opened: the operator has been told, and the
    // dialog is not to be shown. A failure of the reading is told, and closes the dialog.
    bool load();
    // Waits for the reading to end and shows its outcome at once, as the dialog does by
    // itself when it ends.
    void waitUntilLoaded();
    bool isLoaded() const { return m_loaded; }
    // The vehicle chosen, once the dialog has been accepted.
    std::optional<ChosenVehicle> chosen() const { return m_chosen; }
    const sk::vehicles::VehicleFinder& finder() const { return m_finder; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Reading;
    void setUpGrid();
    void loaded();
    void search();
    void open(const QModelIndex& index);

    std::unique_ptr<Ui::frmFindVehicle> ui;
    VehicleResultsModel* m_results = nullptr;
    std::shared_ptr<Reading> m_reading; // shared with the reading, until its outcome is shown
    bool m_loaded = false;
    sk::vehicles::VehicleFinder m_finder;
    std::optional<ChosenVehicle> m_chosen;
};
