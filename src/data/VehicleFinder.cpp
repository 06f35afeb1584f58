/*
 * Finds vehicles by a typed plate. The constructor merges visitor and tenant plates into one
 * vehicle per plate key. Each key's characters are stored twice in flat arrays, exact and
 * look-alike, with m_start marking each vehicle's range. indexPairs builds an index from each
 * adjacent look-alike pair to the vehicles that hold it. find turns the typed text into a pattern,
 * takes candidates from the rarest pair for exact, look-alike and partial matches, may scan for
 * matches one edit away, and then ranks and cuts the list.
 */
#include "data/VehicleFinder.h"

#include "data/PlateKey.h"

#include <algorithm>
#include <tuple>

namespace sk::vehicles {

namespace {

using Key = std::u32string_view;

// Only the typed side can be a wildcard: kAnyCharacter there matches any plate character.
bool same(char32_t typed, char32_t plate)
{
    return typed == kAnyCharacter || typed == plate;
}

bool equals(Key typed, Key plate)
{
    if (typed.size() != plate.size())
        return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        if (!same(typed[i], plate[i]))
            return false;
    }
    return true;
}

// Tries each start position in turn; an empty typed key matches at position 0.
bool contains(Key plate, Key typed)
{
    if (typed.size() > plate.size())
        return false;
    for (size_t at = 0; at + typed.size() <= plate.size(); ++at) {
        if (equals(typed, plate.substr(at, typed.size())))
            return true;
    }
    return false;
}

// One character changed, missing or extra (or none). At the first difference the rest
// must line up with the one character skipped: whichever alignment the edit allows, the
// characters before it already agreed.
bool withinOneEdit(Key typed, Key plate)
{
    // Equal lengths allow one substitution at most. The loop stops at two differences, since that
    // already fails.
    if (typed.size() == plate.size()) {
        int differences = 0;
        for (size_t i = 0; i < typed.size() && differences < 2; ++i)
            differences += same(typed[i], plate[i]) ? 0 : 1;
        return differences < 2;
    }
    // Lengths that differ by more than one cannot be a single insertion or deletion.
    const bool typedLonger = typed.size() == plate.size() + 1;
    if (!typedLonger && plate.size() != typed.size() + 1)
        return false;
    const Key longer = typedLonger ? typed : plate;
    const Key shorter = typedLonger ? plate : typed;
    size_t i = 0;
    // same always takes the typed character first, so a wildcard is honoured only on the typed
    // side, whichever string is longer.
    while (i < shorter.size() &&
           (typedLonger ? same(longer[i], shorter[i]) : same(shorter[i], longer[i])))
        ++i;
    // After the first mismatch, one character of the longer string is skipped. Example: typed ABD
    // against plate ABCD; i stops at 2, then D matches longer[3].
    for (; i < shorter.size(); ++i) {
        if (!(typedLonger ? same(longer[i + 1], shorter[i]) : same(shorter[i], longer[i + 1])))
            return false;
    }
    return true;
}

// Packs two code points into one 64-bit key. A code point fits in 32 bits, so distinct pairs give
// distinct keys.
quint64 pairKey(char32_t first, char32_t second)
{
    return (quint64(first) << 32) | second;
}

} // namespace

QString matchKindText(MatchKind kind)
{
    switch (kind) {
    case MatchKind::Exact:
        return QStringLiteral("Exact");
    case MatchKind::LookAlike:
        return QStringLiteral("Look-alike");
    case MatchKind::Partial:
        return QStringLiteral("Partial");
    case MatchKind::Near:
        return QStringLiteral("Near");
    }
    return {};
}

QString tenantName(const TenantVehicle& tenant)
{
    if (tenant.firstName.isEmpty())
        return tenant.lastName;
    return tenant.lastName + QStringLiteral(", ") + tenant.firstName;
}

PlatePattern platePattern(QStringView typed)
{
    // Normalised first, so that a full-width question mark is one too.
    const QString text = typed.toString().normalized(QString::NormalizationForm_KC);
    QString exact;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QChar(kAnyCharacter), from);
        // For the last piece, at is -1 and mid takes the rest of the text. Each piece goes through
        // plateKey separately, so every wildcard keeps its place between them.
        exact += plates::plateKey(QStringView(text).mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        exact += QChar(kAnyCharacter);
        from = at + 1;
    }
    // The look-alike mapping leaves '?' as it is.
    return {exact.toStdU32String(), plates::lookAlikeKey(exact).toStdU32String()};
}

VehicleFinder::VehicleFinder(std::vector<TenantVehicle> tenants,
                             std::vector<db::VisitorPlate> plates)
    : m_tenants(std::move(tenants))
{
    // Texts are moved, never copied, and the index of keys looks at the plates' own keys (and
    // the tenants' below), which outlive it: a hundred thousand shared texts touched one more
    // time each cost more than the rest. Each vehicle's key goes to m_exact.
    QHash<QStringView, int> byKey;
    // byKey maps a plate key to its vehicle index. Its views point into the plates' keys and
    // tenantKeys, which must not change while the views are in use.
    byKey.reserve(qsizetype(plates.size() + m_tenants.size()));
    m_vehicles.reserve(plates.size() + m_tenants.size());
    std::vector<QStringView> keys;
    keys.reserve(m_vehicles.capacity());
    // Returns the vehicle for a key, creating it the first time and recording the key in keys, so
    // keys[i] is vehicle i's key.
    auto vehicleOf = [&](QStringView key) -> Vehicle& {
        auto at = byKey.constFind(key);
        if (at == byKey.cend()) {
            at = byKey.insert(key, int(m_vehicles.size()));
            m_vehicles.push_back({});
            keys.push_back(key);
        }
        return m_vehicles[size_t(*at)];
    };
    // A plate without a letter or a digit can match nothing typed.
    for (db::VisitorPlate& p : plates) {
        if (p.key.isEmpty())
            continue;
        Vehicle& v = vehicleOf(p.key);
        // Every spelling adds its visits. The spelling, suite and last visit come from whichever
        // spelling was visited latest, by date, then time, then visit. The first spelling seen
        // always qualifies, because visits is still 0.
        const bool later = v.visits == 0 || std::tie(p.lastDate, p.lastTime, p.lastVisit) >
                                                std::tie(v.lastDate, v.lastTime, v.lastVisit);
        v.visits += p.visits;
        if (later) {
            v.plate = std::move(p.spelling);
            v.suite = std::move(p.lastSuite);
            v.lastDate = p.lastDate;
            v.lastTime = p.lastTime;
            v.lastVisit = p.lastVisit;
        }
    }
    std::vector<QString> tenantKeys(m_tenants.size());
    for (size_t i = 0; i < m_tenants.size(); ++i) {
        const TenantVehicle& t = m_tenants[i];
        tenantKeys[i] = plates::plateKey(t.plate);
        if (tenantKeys[i].isEmpty())
            continue;
        Vehicle& v = vehicleOf(tenantKeys[i]);
        // Tenants come in the browser's order, so the first one seen of a kind stays.
        if (v.tenant < 0 || (t.primary && !m_tenants[size_t(v.tenant)].primary))
            v.tenant = int(i);
    }

    m_start.reserve(m_vehicles.size() + 1);
    m_exact.reserve(m_vehicles.size() * 8);
    m_look.reserve(m_vehicles.size() * 8);
    for (size_t i = 0; i < m_vehicles.size(); ++i) {
        Vehicle& v = m_vehicles[i];
        // A tenant's plate and suite override those from visits, while the visit count and last
        // visit stay.
        if (v.tenant >= 0) {
            v.plate = m_tenants[size_t(v.tenant)].plate;
            v.suite = m_tenants[size_t(v.tenant)].suite;
        }
        // m_start[i] is where vehicle i begins in both arrays. The entry pushed after the loop
        // closes the last range, so vehicle i spans m_start[i] to m_start[i+1].
        m_start.push_back(quint32(m_exact.size()));
        const QStringView key = keys[i];
        for (qsizetype i = 0; i < key.size(); ++i) {
            char32_t c = key[i].unicode();
            // Characters beyond U+FFFF arrive as surrogate pairs and are joined, so each array
            // holds one char32_t per character.
            if (key[i].isHighSurrogate() && i + 1 < key.size() && key[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(key[i], key[i + 1]);
                ++i;
            }
            m_exact.push_back(c);
            // The look-alike form is mapped per character, so both arrays have the same length and
            // share m_start.
            m_look.push_back(plates::lookAlike(c));
        }
    }
    m_start.push_back(quint32(m_exact.size()));
    indexPairs();
}

namespace {
// A pair with both code points below 128 has a slot in a flat 128 by 128 table; any other pair
// goes to the m_otherPairs hash.
constexpr char32_t kTablePairs = 128; // pairs of characters below this have a table entry

bool inTable(char32_t first, char32_t second)
{
    return first < kTablePairs && second < kTablePairs;
}
} // namespace

void VehicleFinder::indexPairs()
{
    // Counted first, then filled: one list for all pairs, no list growing a vehicle at a time.
    constexpr size_t kSlots = kTablePairs * kTablePairs;
    // last stops a pair repeated within one key, as in "AAA", from counting a vehicle twice.
    // Vehicles are visited in increasing order, so remembering the latest one is enough.
    std::vector<quint32> last(kSlots, quint32(-1)); // the vehicle last counted for the pair
    std::vector<quint32> count(kSlots + 1);
    for (size_t v = 0; v < m_vehicles.size(); ++v) {
        const Key look = lookKey(v);
        for (size_t at = 0; at + 1 < look.size(); ++at) {
            if (!inTable(look[at], look[at + 1])) {
                // Hash lists are filled in this first pass. list.back() != v suppresses repeats
                // the same way, since v only increases.
                std::vector<quint32>& list = m_otherPairs[pairKey(look[at], look[at + 1])];
                if (list.empty() || list.back() != v)
                    list.push_back(quint32(v));
                continue;
            }
            const size_t slot = look[at] * kTablePairs + look[at + 1];
            if (last[slot] != v) {
                last[slot] = quint32(v);
                ++count[slot];
            }
        }
    }
    // Prefix sums: slot s holds m_pairVehicles from m_pairStart[s] to m_pairStart[s+1]. Example:
    // counts 2, 0, 3 give starts 0, 2, 2, 5.
    m_pairStart.assign(kSlots + 1, 0);
    for (size_t slot = 0; slot < kSlots; ++slot)
        m_pairStart[slot + 1] = m_pairStart[slot] + count[slot];
    m_pairVehicles.resize(m_pairStart[kSlots]);
    // next is each slot's write position. last is reset so that the second pass skips exactly what
    // the first did and fills every range to its end, leaving each list in vehicle order.
    std::vector<quint32> next(m_pairStart.begin(), m_pairStart.end() - 1);
    std::fill(last.begin(), last.end(), quint32(-1));
    for (size_t v = 0; v < m_vehicles.size(); ++v) {
        const Key look = lookKey(v);
        for (size_t at = 0; at + 1 < look.size(); ++at) {
            if (!inTable(look[at], look[at + 1]))
                continue;
            const size_t slot = look[at] * kTablePairs + look[at + 1];
            if (last[slot] != v) {
                last[slot] = quint32(v);
                m_pairVehicles[next[slot]++] = quint32(v);
            }
        }
    }
}

QString VehicleFinder::key(int index) const
{
    // Rebuilds text from the stored code points; index must be a valid vehicle.
    const Key key = exactKey(size_t(index));
    return QString::fromUcs4(key.data(), qsizetype(key.size()));
}

std::u32string_view VehicleFinder::exactKey(size_t vehicle) const
{
    return Key(m_exact).substr(m_start[vehicle], m_start[vehicle + 1] - m_start[vehicle]);
}

std::u32string_view VehicleFinder::lookKey(size_t vehicle) const
{
    return Key(m_look).substr(m_start[vehicle], m_start[vehicle + 1] - m_start[vehicle]);
}

// Returns the vehicles, in increasing order, whose look-alike key holds this adjacent pair; the
// list is empty when none does.
std::span<const quint32> VehicleFinder::postings(char32_t first, char32_t second) const
{
    if (inTable(first, second)) {
        if (m_pairStart.empty())
            return {};
        const size_t slot = first * kTablePairs + second;
        return std::span<const quint32>(m_pairVehicles)
            .subspan(m_pairStart[slot], m_pairStart[slot + 1] - m_pairStart[slot]);
    }
    const auto at = m_otherPairs.constFind(pairKey(first, second));
    if (at == m_otherPairs.cend())
        return {};
    return *at;
}

Found VehicleFinder::find(QStringView typed, int limit) const
{
    Found found;
    const PlatePattern pattern = platePattern(typed);
    const Key look = pattern.lookAlike;
    // Input shorter than kMinimumTyped, or a finder with no vehicles, gives the empty result.
    if (look.size() < size_t(kMinimumTyped) || m_vehicles.empty())
        return found;

    std::vector<Match> matches;
    std::vector<bool> seen(m_vehicles.size());

    // Any vehicle that holds what was typed holds each pair of typed characters, so the
    // rarest pair's vehicles are the only ones to look at.
    std::span<const quint32> rarest;
    bool pairless = true;
    std::vector<std::span<const quint32>> pairs;
    // Pairs that touch a wildcard are skipped, since any vehicle could hold them. If every pair is
    // skipped, pairless stays true and every vehicle is tested.
    for (size_t at = 0; at + 1 < look.size(); ++at) {
        if (look[at] == kAnyCharacter || look[at + 1] == kAnyCharacter)
            continue;
        const std::span<const quint32> list = postings(look[at], look[at + 1]);
        // An empty list also becomes the rarest, which gives no candidates: a typed pair that no
        // vehicle holds rules out every match.
        if (pairless || list.size() < rarest.size())
            rarest = list;
        pairless = false;
        pairs.push_back(list);
    }
    // The full substring test confirms each candidate. Exact compares the whole exact keys,
    // LookAlike the whole look-alike keys, and a vehicle that only contains the typed key is
    // Partial. seen keeps the near scan off these vehicles.
    auto held = [&](quint32 v) {
        if (!contains(lookKey(v), look))
            return;
        seen[v] = true;
        MatchKind kind = MatchKind::Partial;
        if (equals(pattern.exact, exactKey(v)))
            kind = MatchKind::Exact;
        else if (equals(look, lookKey(v)))
            kind = MatchKind::LookAlike;
        matches.push_back({int(v), kind});
    };
    if (pairless) {
        for (size_t v = 0; v < m_vehicles.size(); ++v)
            held(quint32(v));
    } else {
        for (const quint32 v : rarest)
            held(v);
    }

    // Near matches are sought only for input of at least kNearMinimum characters. seen makes each
    // vehicle be tried once, even when it appears in several pair lists.
    if (look.size() >= size_t(kNearMinimum)) {
        auto near = [&](quint32 v) {
            if (seen[v])
                return;
            seen[v] = true;
            if (withinOneEdit(look, lookKey(v)))
                matches.push_back({int(v), MatchKind::Near});
        };
        // One edit spoils at most two pairs of characters: with three whole pairs typed, a
        // near vehicle holds one of them.
        if (pairs.size() >= 3) {
            for (const std::span<const quint32> list : pairs) {
                for (const quint32 v : list)
                    near(v);
            }
        } else {
            // pairs counts only wildcard-free pairs, so wildcards can send even long input into
            // this full scan.
            for (size_t v = 0; v < m_vehicles.size(); ++v)
                near(quint32(v));
        }
    }

    // Ranks by MatchKind in its declared order, then vehicles with visits before those without,
    // then the latest last visit, then plate text, then index, which makes the order total and
    // repeatable.
    auto before = [this](const Match& a, const Match& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        const Vehicle& x = m_vehicles[size_t(a.vehicle)];
        const Vehicle& y = m_vehicles[size_t(b.vehicle)];
        if ((x.visits > 0) != (y.visits > 0))
            return x.visits > 0;
        if (std::tie(x.lastDate, x.lastTime, x.lastVisit) !=
            std::tie(y.lastDate, y.lastTime, y.lastVisit))
            return std::tie(x.lastDate, x.lastTime, x.lastVisit) >
                   std::tie(y.lastDate, y.lastTime, y.lastVisit);
        if (x.plate != y.plate)
            return x.plate < y.plate;
        return a.vehicle < b.vehicle;
    };
    // A negative limit counts as 0, and only the rows shown are sorted. Example: 40 matches with
    // limit 25 sort 25 rows and set more to 15.
    const size_t shown = std::min(matches.size(), size_t(std::max(limit, 0)));
    std::partial_sort(matches.begin(), matches.begin() + qsizetype(shown), matches.end(), before);
    found.more = qsizetype(matches.size() - shown);
    matches.resize(shown);
    found.rows = std::move(matches);
    return found;
}

} // namespace sk::vehicles
