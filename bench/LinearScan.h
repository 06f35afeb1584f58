#pragma once

// The baseline Find Vehicle is compared with: the plainest way to do the same work. The
// distinct plates are held in memory with their two keys worked out once; at every key the
// operator types, each one is compared with what was typed, and the matches are sorted.

#include "data/VehicleFinder.h"

#include <QString>

#include <vector>

namespace bench {

class LinearScan {
public:
    explicit LinearScan(const sk::vehicles::VehicleFinder& finder);
    sk::vehicles::Found find(const QString& typed, int limit) const;

private:
    struct Plate {
        QString exact;
        QString lookAlike;
    };
    const sk::vehicles::VehicleFinder& m_finder;
    std::vector<Plate> m_plates; // by vehicle
};

} // namespace bench
