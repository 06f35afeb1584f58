// Writes a realistic data file for measuring the program at scale.
//     sk_gendata --tenants N --visits M [--seed S] [--hot-visits H] [--template SK.mdb]
//                --out file
//
// The file is a copy of the delivered empty SK.mdb filled through its own schema, with the
// texts exactly as the entry screens would have stored them: plates, suites and stalls in
// upper case, names, colours and makes in proper case, telephone numbers formatted, ISO
// dates and times, "Yes"/"No". The same arguments always give the same rows: the random
// numbers come from our own generator, not from the standard distributions, whose output
// differs between library versions.
//
// Beside the file, <out>.info lists the values a benchmark searches for (key=value lines):
// a primary plate, a plate that is only an alternate plate, a stall and a suite of the
// tenant in the middle of the last-name order, a plate stored nowhere, a visitor plate with
// exactly ten visits and one with exactly H visits.

#include "data/InputHelpers.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// ---- Random numbers ------------------------------------------------------------------------

// xoshiro256** seeded through splitmix64: fixed algorithms, so a seed means the same file
// on every machine.
class Random {
public:
    // Each of the four state words is one splitmix64 output, with the seed advanced by the same
    // constant before each, so a single 64-bit seed fills all 256 bits of state.
    explicit Random(uint64_t seed)
    {
        for (uint64_t& word : m_state) {
            seed += 0x9e3779b97f4a7c15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    // One xoshiro256** step: the result is computed from the second state word before the state is
    // mixed, and the same state always yields the same sequence of results.
    uint64_t next()
    {
        const uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [0, bound), without the bias of a plain modulo.
    uint64_t below(uint64_t bound)
    {
        // Rejecting the top partial block leaves a count of accepted values that is a multiple of
        // bound. For bound 10, UINT64_MAX % 10 is 5, so the six values from UINT64_MAX - 5 upwards
        // are redrawn and each remainder keeps equal weight. The bound must be above zero.
        const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t x = next();
        while (x >= limit)
            x = next();
        return x % bound;
    }

    // Both ends are included: between(1992, 2024) calls below(33) and adds 0..32 to 1992.
    int between(int low, int high) { return low + int(below(uint64_t(high - low + 1))); }
    // The top 53 bits scaled by 2 to the power -53 give a double in [0, 1) with every step equally
    // likely, so 1.0 itself never comes out.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

    // The vector must not be empty. Entries listed more than once are picked in proportion to
    // their count.
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[size_t(below(items.size()))];
    }

    // Fisher-Yates from the back: slot i-1 swaps with a slot chosen from 0..i-1, so every ordering
    // is equally likely and the number of draws depends only on the size.
    template <typename T> void shuffle(std::vector<T>& items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(below(i))]);
    }

private:
    // Only called with 7 and 45, so neither shift is by 64.
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<uint64_t, 4> m_state{};
};

// ---- Vocabulary ----------------------------------------------------------------------------

// Typed as an operator might; the proper-case treatment makes them what is stored.
const std::vector<std::string> kLastNames = {
    "smith",    "johnson",    "williams",     "brown",      "jones",      "garcia",    "miller",
    "davis",    "rodriguez",  "martinez",     "hernandez",  "lopez",      "gonzalez",  "wilson",
    "anderson", "thomas",     "taylor",       "moore",      "jackson",    "martin",    "lee",
    "perez",    "thompson",   "white",        "harris",     "sanchez",    "clark",     "ramirez",
    "lewis",    "robinson",   "walker",       "young",      "allen",      "king",      "wright",
    "scott",    "torres",     "nguyen",       "hill",       "flores",     "green",     "adams",
    "nelson",   "baker",      "hall",         "rivera",     "campbell",   "mitchell",  "carter",
    "roberts",  "gomez",      "phillips",     "evans",      "turner",     "diaz",      "parker",
    "cruz",     "edwards",    "collins",      "reyes",      "stewart",    "morris",    "morales",
    "murphy",   "cook",       "rogers",       "gutierrez",  "ortiz",      "morgan",    "cooper",
    "peterson", "bailey",     "reed",         "kelly",      "howard",     "ramos",     "kim",
    "cox",      "ward",       "richardson",   "watson",     "brooks",     "chavez",    "wood",
    "james",    "bennett",    "gray",         "mendoza",    "ruiz",       "hughes",    "price",
    "alvarez",  "castillo",   "sanders",      "patel",      "myers",      "long",      "ross",
    "foster",   "jimenez",    "powell",       "jenkins",    "perry",      "russell",   "sullivan",
    "bell",     "coleman",    "butler",       "henderson",  "barnes",     "gonzales",  "fisher",
    "vasquez",  "simmons",    "romero",       "jordan",     "patterson",  "alexander", "hamilton",
    "graham",   "reynolds",   "griffin",      "wallace",    "moreno",     "west",      "cole",
    "hayes",    "bryant",     "herrera",      "gibson",     "ellis",      "tran",      "medina",
    "aguilar",  "stevens",    "murray",       "ford",       "castro",     "marshall",  "owens",
    "harrison", "fernandez",  "mcdonald",     "woods",      "washington", "kennedy",   "wells",
    "vargas",   "henry",      "chen",         "freeman",    "webb",       "tucker",    "guzman",
    "burns",    "crawford",   "olson",        "simpson",    "porter",     "hunter",    "gordon",
    "mendez",   "silva",      "shaw",         "snyder",     "mason",      "dixon",     "munoz",
    "hunt",     "hicks",      "holmes",       "palmer",     "wagner",     "black",     "robertson",
    "boyd",     "rose",       "stone",        "salazar",    "fox",        "warren",    "mills",
    "meyer",    "rice",       "schmidt",      "garza",      "daniels",    "ferguson",  "nichols",
    "stephens", "soto",       "weaver",       "ryan",       "gardner",    "payne",     "grant",
    "dunn",     "kelley",     "spencer",      "hawkins",    "arnold",     "pierce",    "vazquez",
    "hansen",   "peters",     "santos",       "hart",       "bradley",    "knight",    "elliott",
    "o'brien",  "mcallister", "van der berg", "de la cruz", "st. pierre", "macleod",   "wong",
    "singh",    "kaur",       "li",           "zhang",      "wang",       "liu",       "yamamoto",
    "tanaka",   "sato",       "kowalski",     "novak",      "dubois",     "lefebvre",  "rossi",
    "russo",    "esposito",   "bianchi",      "muller",     "schneider",  "fischer",   "nielsen",
    "jensen",   "larsen",     "andersen",     "johansson",  "karlsson",   "virtanen",
};

// Picked with equal weight by Generator::name and proper-cased before they are stored as first or
// other first names.
const std::vector<std::string> kFirstNames = {
    "james",     "mary",     "robert",    "patricia", "john",         "jennifer",  "michael",
    "linda",     "david",    "elizabeth", "william",  "barbara",      "richard",   "susan",
    "joseph",    "jessica",  "thomas",    "sarah",    "charles",      "karen",     "chris",
    "lisa",      "daniel",   "nancy",     "matthew",  "betty",        "anthony",   "margaret",
    "mark",      "sandra",   "donald",    "ashley",   "steven",       "kim",       "paul",
    "emily",     "andrew",   "donna",     "joshua",   "michelle",     "kenneth",   "carol",
    "kevin",     "amanda",   "brian",     "melissa",  "george",       "deborah",   "tim",
    "stephanie", "ronald",   "rebecca",   "jason",    "sharon",       "edward",    "laura",
    "jeffrey",   "cynthia",  "ryan",      "kathleen", "jacob",        "amy",       "gary",
    "angela",    "nicholas", "shirley",   "eric",     "anna",         "jonathan",  "brenda",
    "stephen",   "pamela",   "larry",     "emma",     "justin",       "nicole",    "scott",
    "helen",     "brandon",  "samantha",  "benjamin", "katherine",    "samuel",    "christine",
    "greg",      "debra",    "alexander", "rachel",   "frank",        "carolyn",   "patrick",
    "janet",     "raymond",  "catherine", "jack",     "maria",        "dennis",    "heather",
    "jerry",     "diane",    "tyler",     "ruth",     "aaron",        "julie",     "jose",
    "olivia",    "adam",     "joyce",     "nathan",   "virginia",     "henry",     "victoria",
    "douglas",   "kelly",    "zachary",   "lauren",   "peter",        "christina", "kyle",
    "joan",      "ethan",    "evelyn",    "walter",   "judith",       "noah",      "megan",
    "jeremy",    "andrea",   "wei",       "mei",      "hiroshi",      "yuki",      "raj",
    "priya",     "ahmed",    "fatima",    "jean-luc", "marie-claire", "sean",      "siobhan",
    "lars",      "ingrid",   "pierre",    "amelie",
};

// Repeats give weight: "white" is 3 of the 24 entries, so one vehicle in eight is white.
const std::vector<std::string> kColours = {
    "white", "black",  "silver", "grey",   "blue",     "red",        "green",      "beige",
    "brown", "gold",   "maroon", "navy",   "white",    "black",      "silver",     "dark blue",
    "tan",   "orange", "yellow", "purple", "charcoal", "dark green", "light blue", "white",
};

// "toyota" and "honda" each appear 3 times and "ford" and "chevrolet" twice in these 35 entries,
// so those makes come up more often.
const std::vector<std::string> kMakes = {
    "toyota",     "honda",      "ford",       "chevrolet", "nissan",        "hyundai", "kia",
    "subaru",     "mazda",      "volkswagen", "bmw",       "mercedes-benz", "audi",    "lexus",
    "jeep",       "dodge",      "gmc",        "ram",       "tesla",         "volvo",   "acura",
    "infiniti",   "mitsubishi", "buick",      "cadillac",  "chrysler",      "mini",    "porsche",
    "land rover", "toyota",     "honda",      "ford",      "toyota",        "honda",   "chevrolet",
};

// Given to about 12% of tenants; a quarter of those get a line from kCommentSecondLines after a
// newline, so the stored comment spans two lines.
const std::vector<std::string> kComments = {
    "moving out end of month",
    "has a bicycle locker",
    "storage locker 14",
    "visitor pass issued",
    "second car parked off site",
    "call before towing",
    "motorcycle in alternate stall",
    "owner, not a renter",
    "new tenant, keys pending",
    "electric vehicle, uses charger",
};

const std::vector<std::string> kCommentSecondLines = {
    "spoke with the manager",
    "see file",
    "renewed lease",
};

// Prefixed to a seven-digit local number to make ten digits, except in the 8% of numbers that are
// left local.
const std::vector<int> kAreaCodes = {604, 778, 236, 250, 416, 647, 437, 905, 403, 587, 780, 514};

// ---- The rows ------------------------------------------------------------------------------

struct Vehicle {
    // Empty in a default Vehicle, which is how a stall without a vehicle is recorded; main tests
    // plate.empty() for exactly that.
    std::string plate;
    std::string colour;
    std::string make;
    // Kept as text, like every other field, because every column is bound with bindText.
    std::string year;
};

// Each field holds the text an entry box would store; an empty string stands for a box left empty
// and is bound as empty text, not NULL.
struct Tenant {
    std::string suite;
    std::string lastName;
    std::string firstName;
    std::string otherFirstName;
    std::string otherLastName;
    std::string phone;
    std::string securityCode;
    std::string comments;
    // Every tenant gets a primary stall; altStall stays empty unless the tenant drew a second
    // stall.
    std::string primaryStall;
    Vehicle primary;
    std::string altStall;
    Vehicle alt;
};

// What the entry boxes' treatments make of typed text.
std::string proper(const std::string& typed)
{
    // Runs the program's own treatment from InputHelpers, so generated text matches what the
    // screens store; the vocabulary is plain ASCII, so the round trip through QString keeps every
    // character.
    return sk::toProperCase(QString::fromStdString(typed)).toStdString();
}

std::string upper(const std::string& typed)
{
    return sk::toUpperCase(QString::fromStdString(typed)).toStdString();
}

std::string phone(const std::string& typed)
{
    return sk::FormatPhoneNumber(QString::fromStdString(typed)).toStdString();
}

class Generator {
public:
    // The treatment runs once here rather than on each pick, and each list keeps its original
    // order and repeats.
    explicit Generator(uint64_t seed) : m_random(seed)
    {
        for (const auto& c : kColours)
            m_colours.push_back(proper(c));
        for (const auto& m : kMakes)
            m_makes.push_back(proper(m));
    }

    // A plate no row holds yet, in one of the common shapes: ABC123, ABC 123, 123 ABC,
    // AB1 23C or 7ABC123.
    std::string freshPlate()
    {
        // Draws until the stored form is new. Uniqueness is checked after upper-casing, so two
        // typed forms that differ only in case count as the same plate.
        for (;;) {
            std::string typed;
            auto letter = [&] { return char('a' + m_random.below(26)); };
            auto digit = [&] { return char('0' + m_random.below(10)); };
            // below(5) gives 0..4, so each of the five shapes is equally likely, with 4 falling to
            // the default.
            switch (m_random.below(5)) {
            case 0:
                typed = {letter(), letter(), letter(), digit(), digit(), digit()};
                break;
            case 1:
                typed = {letter(), letter(), letter(), ' ', digit(), digit(), digit()};
                break;
            case 2:
                typed = {digit(), digit(), digit(), ' ', letter(), letter(), letter()};
                break;
            case 3:
                typed = {letter(), letter(), digit(), ' ', digit(), digit(), letter()};
                break;
            default:
                typed = {digit(), letter(), letter(), letter(), digit(), digit(), digit()};
                break;
            }
            std::string plate = upper(typed);
            // insert reports false for a plate already recorded, which sends the loop round for
            // another draw; the set only grows, so no two vehicles from one Generator share a
            // plate.
            if (m_plates.insert(plate).second)
                return plate;
        }
    }

    // Draws happen in a fixed order (plate, colour, make, year), and changing that order changes
    // every row after it for a given seed.
    Vehicle vehicle()
    {
        Vehicle v;
        v.plate = freshPlate();
        v.colour = m_random.pick(m_colours);
        v.make = m_random.pick(m_makes);
        v.year = std::to_string(m_random.between(1992, 2024));
        return v;
    }

    // Picks a typed name uniformly and returns it proper-cased.
    std::string name(const std::vector<std::string>& names) { return proper(m_random.pick(names)); }

    // Suites of a group of towers, 40 floors of 30 suites each: "1204", or "B1204" once
    // the building needs more than one tower.
    static std::vector<std::string> suites(size_t count)
    {
        constexpr int kFloors = 40;
        constexpr int kPerFloor = 30;
        const size_t perTower = kFloors * kPerFloor;
        // Rounds up: 1000 suites fit in one tower and get no letter, while 2500 suites need 3
        // towers, A to C.
        const size_t towers = (count + perTower - 1) / perTower;
        std::vector<std::string> result;
        result.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t tower = i / perTower;
            // For i = 1234: tower 1, and 1234 % 1200 = 34 gives floor 34 / 30 + 1 = 2 and unit 34
            // % 30 + 1 = 5, which becomes "B205".
            const int floor = int(i % perTower) / kPerFloor + 1;
            const int unit = int(i % kPerFloor) + 1;
            std::string prefix;
            if (towers > 1) {
                // A..Z, then AA, AB, ...
                size_t t = tower;
                // Tower 25 gives "Z". Tower 26 puts "A" first, then t becomes 1 and is decremented
                // to 0, which prepends another "A" for "AA"; tower 27 gives "AB".
                do {
                    prefix.insert(prefix.begin(), char('A' + t % 26));
                    t = t / 26;
                } while (t-- > 0);
            }
            char digits[16];
            // Floor 12 and unit 4 give "1204"; the floor has no padding, so floor 2 gives "205".
            std::snprintf(digits, sizeof digits, "%d%02d", floor, unit);
            result.push_back(upper(prefix + digits));
        }
        return result;
    }

    // Parking stalls on levels of 500: "P1-001" to "P1-500", "P2-001", ...
    static std::vector<std::string> stalls(size_t count)
    {
        std::vector<std::string> result;
        result.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            char text[32];
            // Level and place count from 1: i = 500 gives "p2-001", upper-cased to "P2-001".
            std::snprintf(text, sizeof text, "p%zu-%03zu", i / 500 + 1, i % 500 + 1);
            result.push_back(upper(text));
        }
        return result;
    }

    std::vector<Tenant> tenants(size_t count)
    {
        // Shuffling the suites before assigning them scatters them, so tenant order in the file
        // does not follow suite numbers.
        std::vector<std::string> suiteNumbers = suites(count);
        m_random.shuffle(suiteNumbers); // entered in no particular order
        // Two stalls per tenant are made because each tenant takes a primary stall and at most one
        // alternate, so nextStall never runs past the end.
        std::vector<std::string> stallNumbers = stalls(count * 2);
        m_random.shuffle(stallNumbers);
        size_t nextStall = 0;

        std::vector<Tenant> result(count);
        for (size_t i = 0; i < count; ++i) {
            Tenant& t = result[i];
            t.suite = suiteNumbers[i];
            t.lastName = name(kLastNames);
            // About 3% of tenants have no first name.
            t.firstName = m_random.chance(0.97) ? name(kFirstNames) : std::string();
            if (m_random.chance(0.35)) {
                t.otherFirstName = name(kFirstNames);
                // When an other occupant exists, 60% share the tenant's last name and the rest
                // draw their own.
                t.otherLastName = m_random.chance(0.6) ? t.lastName : name(kLastNames);
            }
            if (m_random.chance(0.95)) {
                // 5% of tenants have no phone. The rest get an area code, a three-digit exchange
                // of 200 to 999 and four padded digits, for example 604, 321 and "0042" giving
                // "6043210042" before FormatPhoneNumber.
                std::string digits = std::to_string(m_random.pick(kAreaCodes));
                if (m_random.chance(0.08))
                    digits.clear(); // a local number of seven digits
                digits += std::to_string(m_random.between(200, 999));
                char rest[8];
                // "%04d" keeps leading zeros, so 42 becomes "0042" and the number always has four
                // final digits.
                std::snprintf(rest, sizeof rest, "%04d", m_random.between(0, 9999));
                digits += rest;
                t.phone = phone(digits);
            }
            if (m_random.chance(0.8))
                t.securityCode = std::to_string(m_random.between(100, 9999));
            if (m_random.chance(0.12)) {
                t.comments = proper(m_random.pick(kComments));
                if (m_random.chance(0.25))
                    t.comments += "\n" + proper(m_random.pick(kCommentSecondLines));
            }
            // The primary stall is always assigned, but only 92% of tenants get a vehicle in it.
            t.primaryStall = stallNumbers[nextStall++];
            if (m_random.chance(0.92))
                t.primary = vehicle();
            if (m_random.chance(0.45)) {
                // The alternate stall takes the next shuffled stall; 80% of those stalls hold a
                // vehicle, so some alternate stalls stay empty.
                t.altStall = stallNumbers[nextStall++];
                if (m_random.chance(0.8))
                    t.alt = vehicle();
            }
        }
        return result;
    }

    // main draws from this same stream after the tenants, so its draws continue the sequence and
    // keep the whole file tied to the seed.
    Random& random() { return m_random; }
    const std::vector<std::string>& colours() const { return m_colours; }
    const std::vector<std::string>& makes() const { return m_makes; }

private:
    Random m_random;
    std::unordered_set<std::string> m_plates;
    std::vector<std::string> m_colours;
    std::vector<std::string> m_makes;
};

// ---- Writing -------------------------------------------------------------------------------

[[noreturn]] void die(const std::string& message)
{
    // Every failure exits with status 1 and a message on stderr, and no cleanup runs.
    std::fprintf(stderr, "sk_gendata: %s\n", message.c_str());
    std::exit(1);
}

class Db {
public:
    // Opened read-write without create, so the file must already exist; main makes sure of that by
    // copying the template first.
    explicit Db(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            die("cannot open " + path + ": " + sqlite3_errmsg(m_db));
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK)
            die(std::string(sql) + ": " + (message ? message : "failed"));
    }

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            die(std::string(sql) + ": " + sqlite3_errmsg(m_db));
        return statement;
    }

    void step(sqlite3_stmt* statement)
    {
        // Each INSERT must finish with SQLITE_DONE; anything else, such as a constraint failure,
        // stops the program and shows the statement with its bound values.
        if (sqlite3_step(statement) != SQLITE_DONE)
            die(std::string("insert failed: ") + sqlite3_errmsg(m_db) + " in " +
                sqlite3_expanded_sql(statement));
        // The reset lets the same prepared statement run again; each row rebinds all of its
        // parameters before stepping.
        sqlite3_reset(statement);
    }

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// Not "bind": argument-dependent lookup would find std::bind for std::string arguments.
void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once. Callers pass temporaries, such as
    // std::string() and the time buffer, that are gone before the step.
    if (sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        die("cannot bind " + text);
}

struct Options {
    // Defaults for arguments that are not given; templatePath comes from a build-time macro.
    size_t tenants = 1000;
    size_t visits = 100000;
    uint64_t seed = 1;
    size_t hotVisits = 0; // by default 40,000, or two fifths of the visits if that is fewer
    std::string templatePath = SK_DELIVERED_DATABASE;
    std::string out;
};

// Arguments may come in any order, and a repeated flag keeps its last value. Limits are checked
// after the whole line has been read, so they apply to the final values.
Options parse(int argc, char* argv[])
{
    Options o;
    bool hotGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing the loop's i, so a flag's value is never read as
        // a flag itself.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                die("missing value after " + arg);
            return argv[++i];
        };
        auto number = [&]() -> uint64_t {
            const std::string text = value();
            char* end = nullptr;
            // Base 10 only; text with anything after the digits, or an empty value, is rejected.
            const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0')
                die("not a number: " + text);
            return n;
        };
        if (arg == "--tenants")
            o.tenants = number();
        else if (arg == "--visits")
            o.visits = number();
        else if (arg == "--seed")
            o.seed = number();
        else if (arg == "--hot-visits") {
            o.hotVisits = number();
            hotGiven = true;
        } else if (arg == "--template")
            o.templatePath = value();
        else if (arg == "--out")
            o.out = value();
        else
            die("unknown argument " + arg +
                "\nusage: sk_gendata --tenants N --visits M [--seed S] [--hot-visits H] "
                "[--template SK.mdb] --out file");
    }
    if (o.out.empty())
        die("--out is required");
    if (o.tenants < 2)
        die("at least 2 tenants are needed");
    if (o.visits < 100)
        die("at least 100 visits are needed");
    // With 100,000 visits, two fifths is 40,000, which is also the cap; with 1000 visits it is
    // 400.
    if (!hotGiven)
        o.hotVisits = std::min<size_t>(40000, o.visits * 2 / 5);
    // At least half of all visits must be left after the hot and ten-visit vehicles: 100 visits
    // give 40 hot plus 10 against 50 and pass, while --hot-visits 41 would fail.
    if (o.hotVisits + 10 > o.visits / 2)
        die("--hot-visits leaves too few other visits");
    return o;
}

} // namespace

int main(int argc, char* argv[])
{
    // The order of generation below is fixed: tenants first, then the hot, ten-visit and miss
    // plates, the pool, visit times and suites, and finally the per-row draws while inserting.
    const Options options = parse(argc, argv);
    Generator gen(options.seed);
    Random& random = gen.random();

    // ---- Tenants
    const std::vector<Tenant> tenants = gen.tenants(options.tenants);

    // ---- Visitor vehicles: regulars come back often, most others now and then. Two
    // vehicles are kept out of the draw so that their number of visits is exact.
    const Vehicle hot = gen.vehicle();
    // Neither vehicle is added to the pool or given to a tenant, so only the loop's reserved index
    // ranges point at them.
    const Vehicle ten = gen.vehicle();
    // freshPlate records this plate, so no vehicle drawn later can repeat it, and every tenant
    // plate was drawn before it.
    const std::string missPlate = gen.freshPlate(); // generated, and then never stored
    // About one pool vehicle per six visits, with at least 50: 100,000 visits give 16,666 visitor
    // vehicles.
    const size_t poolSize = std::max<size_t>(50, options.visits / 6);
    std::vector<Vehicle> pool;
    pool.reserve(poolSize);
    for (size_t i = 0; i < poolSize; ++i)
        pool.push_back(gen.vehicle());
    // Pointers into tenants, which stays unchanged from here on, so they remain valid for every
    // visit.
    std::vector<const Tenant*> withVehicle;
    for (const Tenant& t : tenants) {
        if (!t.primary.plate.empty())
            withVehicle.push_back(&t);
    }

    struct Visit {
        uint32_t when; // minutes since the first day
        const Vehicle* vehicle;
        const std::string* suite;
    };
    std::vector<Visit> visits(options.visits);

    // Ten years of visits, mostly in the day and the evening.
    constexpr int kDays = 3653; // 2015-01-01 to 2024-12-31
    // The weights add up to 136. Hours of weight 0, 2 to 5 in the morning, never come out, and 6
    // to 7 in the evening carry 12 each.
    static const int kHourWeights[24] = {1, 1, 0, 0, 0,  0,  1,  3,  5,  6, 7, 8,
                                         9, 9, 9, 9, 10, 11, 12, 12, 10, 7, 4, 2};
    int weightTotal = 0;
    for (int w : kHourWeights)
        weightTotal += w;
    auto hourOfVisit = [&] {
        // Walks the hours, subtracting weights until r goes negative. For r = 2: hour 0 leaves 1,
        // hour 1 leaves 0, the zero-weight hours leave it at 0, and hour 6 makes it -1, so 6 is
        // returned.
        int r = int(random.below(uint64_t(weightTotal)));
        for (int h = 0; h < 24; ++h) {
            if ((r -= kHourWeights[h]) < 0)
                return h;
        }
        return 23;
    };

    // Remembers the first suite each vehicle visited, so repeat visitors mostly come to the same
    // tenant.
    std::unordered_map<const Vehicle*, const std::string*> usualSuite;
    auto suiteFor = [&](const Vehicle* v) -> const std::string* {
        // Static, so the returned pointer stays valid for every Visit that holds it.
        static const std::string none;
        if (random.chance(0.03))
            return &none; // the operator left it empty
        auto it = usualSuite.find(v);
        // chance(0.3) is only drawn when the vehicle already has a suite, so a first visit always
        // records one. Later visits go elsewhere 30% of the time without changing the recorded
        // suite.
        if (it == usualSuite.end() || random.chance(0.3)) {
            const std::string* s = &tenants[size_t(random.below(tenants.size()))].suite;
            if (it == usualSuite.end())
                usualSuite.emplace(v, s);
            return s;
        }
        return it->second;
    };

    for (size_t i = 0; i < visits.size(); ++i) {
        Visit& v = visits[i];
        // Day times 1440 plus minute of the day; the largest value, 3652 * 1440 + 1439, is about
        // 5.26 million and fits in 32 bits.
        v.when = uint32_t(random.below(kDays)) * 1440 + uint32_t(hourOfVisit() * 60) +
                 uint32_t(random.below(60));
        // The first hotVisits indices go to the hot vehicle and the next 10 to the ten-visit
        // vehicle. Times are drawn on their own and sorted later, so these visits end up spread
        // across the ten years.
        if (i < options.hotVisits)
            v.vehicle = &hot;
        else if (i < options.hotVisits + 10)
            v.vehicle = &ten;
        else if (random.chance(0.04))
            v.vehicle = &withVehicle[size_t(random.below(withVehicle.size()))]->primary;
        else // skewed towards the front of the pool: the regulars
            v.vehicle = &pool[size_t(double(poolSize) * random.unit() * random.unit())];
        v.suite = suiteFor(v.vehicle);
    }
    // Logged as they happened.
    std::stable_sort(visits.begin(), visits.end(),
                     [](const Visit& a, const Visit& b) { return a.when < b.when; });

    // ---- The file: a copy of the delivered one, filled in one transaction.
    namespace fs = std::filesystem;
    // Filling a temporary copy and renaming it at the end means the output name only ever points
    // at a finished file.
    const std::string temporary = options.out + ".tmp";
    std::error_code error;
    // copy_file fails when the target exists, so any temporary left by an earlier run is removed
    // first; the error for a missing file is ignored.
    fs::remove(temporary, error);
    if (!fs::copy_file(options.templatePath, temporary, error))
        die("cannot copy " + options.templatePath + ": " + error.message());
    {
        // The scope closes the database through Db's destructor before the rename.
        Db db(temporary);
        // Bulk-load settings: no syncing, the journal kept in memory, and a cache of 262144 KiB (a
        // negative cache_size counts KiB).
        db.exec("PRAGMA synchronous = OFF");
        db.exec("PRAGMA journal_mode = MEMORY");
        db.exec("PRAGMA cache_size = -262144");
        // One transaction for every row, so SQLite writes once at COMMIT instead of once per
        // insert.
        db.exec("BEGIN");
        sqlite3_stmt* tenant = db.prepare(
            "INSERT INTO TenantTable (TenantSuiteNo, TenantLastName, TenantFirstName, "
            "TenantOtherFirstName, TenantOtherLastName, TenantPhoneNo, TenantSecurityCode, "
            "TenantComments, TenantPrimaryParkStallNo, TenantPrimaryParkVehPlateNo, "
            "TenantPrimaryParkVehColor, TenantPrimaryParkVehMake, TenantPrimaryParkVehYear, "
            "TenantAltParkStallNo, TenantAltParkVehPlateNo, TenantAltParkVehColor, "
            "TenantAltParkVehMake, TenantAltParkVehYear) "
            "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)");
        for (const Tenant& t : tenants) {
            // The order must match the column list and ?1..?18 above; the 18 in the loop below is
            // this array's length.
            const std::string* fields[] = {
                &t.suite,         &t.lastName,      &t.firstName,      &t.otherFirstName,
                &t.otherLastName, &t.phone,         &t.securityCode,   &t.comments,
                &t.primaryStall,  &t.primary.plate, &t.primary.colour, &t.primary.make,
                &t.primary.year,  &t.altStall,      &t.alt.plate,      &t.alt.colour,
                &t.alt.make,      &t.alt.year,
            };
            for (int i = 0; i < 18; ++i)
                bindText(tenant, i + 1, *fields[i]);
            db.step(tenant);
        }
        sqlite3_finalize(tenant);

        sqlite3_stmt* visit = db.prepare(
            "INSERT INTO VisitorParking (VisitorParkingDate, VisitorParkingTime, TenantSuiteNo, "
            "VisitorParkingVehPlateNo, VisitorParkingVehColor, VisitorParkingVehMake, "
            "VisitorCitationIssued) VALUES (?1,?2,?3,?4,?5,?6,?7)");
        // Day numbers to ISO dates, once per day.
        std::vector<std::string> dates(kDays);
        {
            // Fills dates day by day from 2015-01-01, so dates[n] is the date n days later; kDays
            // entries end at 2024-12-31 because 2016, 2020 and 2024 each add a day.
            int y = 2015, m = 1, d = 1;
            static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            for (std::string& date : dates) {
                char text[48];
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
                date = text;
                const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
                // February gets 29 days in a leap year: on 2016-02-28, d becomes 29, which is not
                // above 28 + 1, and the next day 30 rolls over to March 1.
                if (++d > kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0)) {
                    d = 1;
                    if (++m > 12) {
                        m = 1;
                        ++y;
                    }
                }
            }
        }
        // Both strings outlive their bindText calls, so the ternary below can yield a reference to
        // either.
        const std::string yes = "Yes", no = "No";
        for (const Visit& v : visits) {
            // when = 3 * 1440 + 17 * 60 + 5 gives day 3 and minute 1025, stored as "17:05:00".
            const uint32_t minute = v.when % 1440;
            char time[32];
            // The time picker gives hours and minutes only.
            std::snprintf(time, sizeof time, "%02u:%02u:00", minute / 60, minute % 60);
            // when / 1440 is always below kDays because the day was drawn with below(kDays).
            bindText(visit, 1, dates[v.when / 1440]);
            bindText(visit, 2, time);
            bindText(visit, 3, *v.suite);
            bindText(visit, 4, v.vehicle->plate);
            // The operator types the colour and make each time; now and then one is skipped.
            bindText(visit, 5, random.chance(0.05) ? std::string() : v.vehicle->colour);
            bindText(visit, 6, random.chance(0.07) ? std::string() : v.vehicle->make);
            // About 5% of visits have a citation. These per-row draws come after all the draws
            // made before the inserts, so they do not change which vehicles or suites were chosen.
            bindText(visit, 7, random.chance(0.05) ? yes : no);
            db.step(visit);
        }
        sqlite3_finalize(visit);
        // Any failure before this point exits through die, so no rows are committed and only the
        // temporary file remains.
        db.exec("COMMIT");
    }
    // Replaces any existing output file with the finished one.
    fs::rename(temporary, options.out, error);
    if (error)
        die("cannot rename " + temporary + ": " + error.message());

    // ---- The values to search for: the tenant in the middle of the last-name order, as
    // the program orders it (letter case ignored for A to Z, ties by row key).
    std::vector<size_t> order(tenants.size());
    // Indices into tenants, which is also the order of insertion, so sorting them keeps insertion
    // order for ties.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Only ASCII A to Z are folded, enough for these proper-cased ASCII names.
    auto folded = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return s;
    };
    std::vector<std::string> keys;
    keys.reserve(tenants.size());
    for (const Tenant& t : tenants)
        keys.push_back(folded(t.lastName));
    // Stable, so tenants with the same folded last name stay in insertion order, matching ties
    // broken by row key.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    const Tenant* middle = nullptr;
    const Tenant* withAlt = nullptr;
    // Stops as soon as both are found. The two tenants may differ, because the nearest tenant with
    // an alternate vehicle may not be the middle one.
    for (size_t step = 0; step < order.size() && (!middle || !withAlt); ++step) {
        // Outwards from the middle.
        const size_t half = order.size() / 2;
        // With five tenants, half is 2: step 0 checks 2 twice, step 1 checks 3 and 1, step 2
        // checks 4 and 0, and at step 3 index 5 is skipped and index 0, clamped by min, is checked
        // again.
        for (size_t at : {half + step, half - std::min(half, step)}) {
            if (at >= order.size())
                continue;
            const Tenant& t = tenants[order[at]];
            if (!middle && !t.primary.plate.empty())
                middle = &t;
            if (!withAlt && !t.alt.plate.empty())
                withAlt = &t;
        }
    }
    // Happens only when no tenant at all has a primary vehicle or none has an alternate one, which
    // is likely with very few tenants.
    if (!middle || !withAlt)
        die("no tenant with a vehicle in each stall; use more tenants");

    // Written only after the rename has succeeded, so an .info file always goes with a finished
    // data file.
    std::ofstream info(options.out + ".info");
    info << "tenants=" << options.tenants << "\n"
         << "visits=" << options.visits << "\n"
         << "seed=" << options.seed << "\n"
         << "tenant_primary_plate=" << middle->primary.plate << "\n"
         << "tenant_alt_plate=" << withAlt->alt.plate << "\n"
         << "tenant_stall=" << middle->primaryStall << "\n"
         << "tenant_suite=" << middle->suite << "\n"
         << "miss_plate=" << missPlate << "\n"
         << "ten_plate=" << ten.plate << "\n"
         << "ten_visits=10\n"
         << "hot_plate=" << hot.plate << "\n"
         << "hot_visits=" << options.hotVisits << "\n";
    // Checks the stream state after all the writes; a failed open or write shows up here.
    if (!info)
        die("cannot write " + options.out + ".info");
    return 0;
}
