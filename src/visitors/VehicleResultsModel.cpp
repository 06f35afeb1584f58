/*
 * Table model for the Find Vehicle results. It keeps a pointer to a VehicleFinder it does not own,
 * together with the Found rows that index into it. Each row goes through m_found.rows[row].vehicle
 * to a Vehicle in the finder. A non-negative tenant index on that vehicle selects its
 * TenantVehicle for the Tenant and Stall columns.
 */
#include "visitors/VehicleResultsModel.h"

#include "platform/TextFormat.h"

using sk::vehicles::Vehicle;

VehicleResultsModel::VehicleResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

void VehicleResultsModel::show(const sk::vehicles::VehicleFinder* finder, sk::vehicles::Found found)
{
    // The reset brackets the swap so that views drop the old rows before the finder pointer
    // changes.
    beginResetModel();
    m_finder = finder;
    m_found = std::move(found);
    endResetModel();
}

void VehicleResultsModel::clear()
{
    show(nullptr, {});
}

const Vehicle* VehicleResultsModel::vehicle(int row) const
{
    // A null finder or a row out of range gives nullptr, and data depends on this to return
    // nothing.
    if (!m_finder || row < 0 || size_t(row) >= m_found.rows.size())
        return nullptr;
    return &m_finder->vehicle(m_found.rows[size_t(row)].vehicle);
}

int VehicleResultsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: valid parents have no children.
    return parent.isValid() ? 0 : int(m_found.rows.size());
}

int VehicleResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant VehicleResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Plate:
        return QStringLiteral("Plate");
    case Match:
        return QStringLiteral("Match");
    case Tenant:
        return QStringLiteral("Tenant");
    case Suite:
        return QStringLiteral("Suite");
    case Stall:
        return QStringLiteral("Stall");
    case Visits:
        return QStringLiteral("Visits");
    case LastVisit:
        return QStringLiteral("Last Visit");
    default:
        return {};
    }
}

QVariant VehicleResultsModel::data(const QModelIndex& index, int role) const
{
    const Vehicle* v = vehicle(index.row());
    // An invalid index has row -1, which vehicle already rejects, so the validity check comes
    // after that call.
    if (!v || !index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (index.column() == Visits ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole)
        return {};
    const sk::vehicles::TenantVehicle* tenant =
        v->tenant >= 0 ? &m_finder->tenantVehicles()[size_t(v->tenant)] : nullptr;
    switch (index.column()) {
    case Plate:
        return v->plate;
    case Match:
        return sk::vehicles::matchKindText(m_found.rows[size_t(index.row())].kind);
    case Tenant:
        return tenant ? sk::vehicles::tenantName(*tenant) : QString();
    case Suite:
        return v->suite;
    case Stall:
        return tenant ? tenant->stall : QString();
    case Visits:
        return QString::number(v->visits);
    case LastVisit:
        return sk::longDateText(v->lastDate);
    default:
        return {};
    }
}
