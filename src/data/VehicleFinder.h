#pragma once

#include "data/VisitorPlates.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTime>

#include <span>
#include <string>
#include <vector>

// "Whose car is this?": every plate the data file knows, tenants' and visitors', as
// vehicles, searched by a plate as an operator reads it off a camera or a ticket book.
namespace sk::vehicles {

// How a vehicle matched what was typed, best first.
enum class MatchKind {
    Exact,     // equal, letter case, spaces and punctuation ignored
    LookAlike, // equal once look-alike characters are made one
    Partial,   // what was typed occurs inside the plate, look-alikes made one
    Near,      // one character changed, missing or extra, look-alikes made one
};
QString matchKindText(MatchKind kind);

// A plate registered to a tenant, for the vehicle in one of the tenant's two stalls.
struct TenantVehicle {
    QString suite;
    QString lastName;
    QString firstName;
    QString stall;
    QString plate;
    bool primary = true;
};
// "Last, First", or the last name alone.
QString tenantName(const TenantVehicle& tenant);

// Plates with one key (plates::plateKey) are one vehicle (VehicleFinder::key() gives it).
struct Vehicle {
    // The tenant's spelling when a tenant holds it, else the latest visit's.
    QString plate;
    // The tenant holding it, in tenantVehicles(); -1 for none. Of several, the one the tenant
    // browser finds first by this plate: a primary vehicle before an alternate one, then in
    // last-name order.
    int tenant = -1;
    // The tenant's suite, else the latest visit's.
    QString suite;
    int visits = 0;
    QDate lastDate; // invalid without visits
    QTime lastTime;
    qint64 lastVisit = 0;
};

// What was typed, as the search compares it: letters and digits only (plates::plateKey),
// '?' kept as "any one character", once as typed and once with look-alikes made one.
struct PlatePattern {
    std::u32string exact;
    std::u32string lookAlike;
};
PlatePattern platePattern(QStringView typed);
inline constexpr char32_t kAnyCharacter = U'?';

struct Match {
    int vehicle = 0;
    MatchKind kind = MatchKind::Exact;
};
struct Found {
    // Best kind first, then the latest visit first (vehicles never logged last), then by
    // plate.
    std::vector<Match> rows;
    qsizetype more = 0; // matched beyond the rows kept
};

class VehicleFinder {
public:
    // Nothing is searched for under this many characters; near matches need kNearMinimum.
    static constexpr int kMinimumTyped = 2;
    static constexpr int kNearMinimum = 4;

    VehicleFinder() = default;
    // `tenants` in the tenant browser's order (last name, then as stored).
    VehicleFinder(std::vector<TenantVehicle> tenants, std::vector<db::VisitorPlate> plates);

    // At most `limit` rows. Fast enough to run at every key the operator types.
    Found find(QStringView typed, int limit) const;

    qsizetype size() const { return qsizetype(m_vehicles.size()); }
    const Vehicle& vehicle(int index) const { return m_vehicles[size_t(index)]; }
    QString key(int index) const;
    const std::vector<TenantVehicle>& tenantVehicles() const { return m_tenants; }

private:
    std::u32string_view exactKey(size_t vehicle) const;
    std::u32string_view lookKey(size_t vehicle) const;
    // The vehicles whose look-alike key holds the pair, each once, in order.
    std::span<const quint32> postings(char32_t first, char32_t second) const;
    void indexPairs();

    std::vector<TenantVehicle> m_tenants;
    std::vector<Vehicle> m_vehicles;
    // Every vehicle's two keys, one after another, vehicle i from m_start[i].
    std::u32string m_exact;
    std::u32string m_look;
    std::vector<quint32> m_start;
    // postings(): pairs of ASCII characters in one table (from m_pairStart[pair] to the
    // next), the rare others by hash.
    std::vector<quint32> m_pairStart;
    std::vector<quint32> m_pairVehicles;
    QHash<quint64, std::vector<quint32>> m_otherPairs;
};

} // namespace sk::vehicles
