#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmVisitorParkingSearch;
}
class VisitorResultsModel;

// Lists every logged visit of one licence plate, marks the visits with a ticket, tells
// when the plate belongs to a tenant, and hands the visits to the Visitor Parking Report.
class frmVisitorParkingSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmVisitorParkingSearch(QWidget* parent = nullptr);
    ~frmVisitorParkingSearch() override;

    // Form load: opens the visitor log. False when it could not, and the dialog has
    // unloaded itself.
    bool load();
    // Form unload: closes the database. Running it again does no harm.
    void unload();
    bool isUnloaded() const { return m_unloaded; }
    // Print has handed the visits to the report window: the dialog stays loaded, hidden,
    // until that window closes.
    bool isWithReport() const { return m_withReport; }

    void cmdSearch_Click();
    // The plate put into the plate box whole, then searched as Search does.
    void searchFor(const QString& plate);
    void cmdPrint_Click();
    // Writes exactly the visits in the grid, in its order, to a CSV file.
    void cmdExport_Click();
    void CancelButton_Click();

signals:
    // Unloaded after its report window closed; the owner may let it go.
    void unloadedByReport();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ClearResults();
    void ShowPlateWarning();
    void FillResultsGrid();
    void setUpGrid();
    // Print and Export act on the same results: they are offered together.
    void enableResultCommands(bool enabled);

    std::unique_ptr<Ui::frmVisitorParkingSearch> ui;
    VisitorResultsModel* m_results = nullptr;
    bool m_unloaded = false;
    bool m_withReport = false;
    QString m_searchedPlate; // the plate of the visits in the grid
};
