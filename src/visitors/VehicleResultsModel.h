#pragma once

#include "data/VehicleFinder.h"

#include <QAbstractTableModel>

// Find Vehicle's results: one row per vehicle found, in the order the finder ranks them.
class VehicleResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Plate, Match, Tenant, Suite, Stall, Visits, LastVisit, Columns };

    explicit VehicleResultsModel(QObject* parent = nullptr);

    // The rows found in `finder`, which must outlive them.
    void show(const sk::vehicles::VehicleFinder* finder, sk::vehicles::Found found);
    void clear();
    qsizetype more() const { return m_found.more; }
    // The vehicle on a row, or nullptr.
    const sk::vehicles::Vehicle* vehicle(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const sk::vehicles::VehicleFinder* m_finder = nullptr;
    sk::vehicles::Found m_found;
};
