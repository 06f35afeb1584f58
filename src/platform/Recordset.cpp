#include "platform/Recordset.h"

#include "platform/Connection.h"
#include "platform/Criterion.h"
#include "platform/DbError.h"
#include "platform/SqliteSupport.h"
#include "platform/TextFormat.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace sk {

namespace {

enum class Kind { Text, Date, Time };

struct Column {
    QString name;
    Kind kind = Kind::Text;
};

// A parsed criterion: the column and the value it must equal.
struct Match {
    int column = -1;
    QString value;
    QStringList spellings; // the value as typed, in upper and in lower case; no two alike
};

// SQLite's NOCASE folds A to Z only.
QString foldAscii(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// Letters outside A to Z match in either case through their locale upper- and lower-case
// forms; the case-insensitive indexes still serve the lookup.
QStringList spellingsOf(const QString& value)
{
    const QLocale locale;
    QStringList spellings;
    QStringList folded;
    for (const QString& s : {value, locale.toUpper(value), locale.toLower(value)}) {
        const QString f = foldAscii(s);
        if (!folded.contains(f)) {
            folded.append(f);
            spellings.append(s);
        }
    }
    return spellings;
}

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

// What a recordset derives from its table's description: worked out once per description,
// since the screens open a recordset for nearly every action.
struct Layout {
    TableInfo info; // the description it was derived from
    std::vector<Column> columns;
    QHash<QString, int> columnByName; // by lower-case name
    std::vector<bool> notNull;
    QString readRowSql;
    QString maxKeySql;
};

bool sameDescription(const TableInfo& a, const TableInfo& b)
{
    if (a.name != b.name || a.fields.size() != b.fields.size())
        return false;
    for (qsizetype i = 0; i < a.fields.size(); ++i) {
        const TableInfo::Field& x = a.fields[i];
        const TableInfo::Field& y = b.fields[i];
        if (x.name != y.name || x.type != y.type || x.rowKey != y.rowKey || x.notNull != y.notNull)
            return false;
    }
    return true;
}

std::shared_ptr<const Layout> layoutOf(const TableInfo& info)
{
    static QHash<QString, std::shared_ptr<const Layout>> known;
    if (const auto it = known.constFind(info.name);
        it != known.cend() && sameDescription((*it)->info, info))
        return *it;

    auto layout = std::make_shared<Layout>();
    layout->info = info;
    QStringList names;
    for (const TableInfo::Field& field : info.fields) {
        // The integer row key stays hidden: the program never sees it.
        if (field.rowKey && field.type == QLatin1String("INTEGER"))
            continue;
        Column column{field.name, Kind::Text};
        if (field.type == QLatin1String("DATE"))
            column.kind = Kind::Date;
        else if (field.type == QLatin1String("TIME"))
            column.kind = Kind::Time;
        layout->columnByName.insert(column.name.toLower(), int(layout->columns.size()));
        layout->columns.push_back(column);
        layout->notNull.push_back(field.notNull);
        names.append(quoted(field.name));
    }
    layout->readRowSql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                             .arg(names.join(u','), quoted(info.name));
    layout->maxKeySql = QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(info.name));
    if (known.size() > 16)
        known.clear();
    known.insert(info.name, layout);
    return layout;
}

// The table and the order of a query text of the form SELECT * FROM table [ORDER BY field];
// nullopt for any other text.
std::optional<std::pair<QString, QString>> parseSource(const QString& source)
{
    static QHash<QString, std::pair<QString, QString>> known;
    if (const auto it = known.constFind(source); it != known.cend())
        return *it;
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*SELECT\s+\*\s+FROM\s+(\w+)(?:\s+ORDER\s+BY\s+(\w+))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(source);
    if (!m.hasMatch())
        return std::nullopt;
    const std::pair<QString, QString> parsed{m.captured(1), m.captured(2)};
    if (known.size() > 64)
        known.clear();
    known.insert(source, parsed);
    return parsed;
}

[[noreturn]] void noCurrentRecord()
{
    throw DbError(kNoCurrentRecord, QStringLiteral("There is no current record."));
}

QVariant toValue(const std::optional<QString>& raw, Kind kind)
{
    if (!raw)
        return {};
    if (kind == Kind::Date) {
        const QDate date = QDate::fromString(*raw, Qt::ISODate);
        if (date.isValid())
            return date;
    } else if (kind == Kind::Time) {
        const QTime time = QTime::fromString(*raw, Qt::ISODate);
        if (time.isValid())
            return time;
    }
    // Text, or a date or time another tool stored in a form of its own: shown as stored.
    return *raw;
}

QString toText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return defaultDateText(value.toDate());
    case QMetaType::QTime:
        return defaultTimeText(value.toTime());
    default:
        return value.toString();
    }
}

} // namespace

struct Recordset::Private {
    enum class Edit { None, Change, Add };
    // Where the current row is while the keys are not listed: the first row, a row known
    // by its key, or past the last row (a find that matched nothing).
    enum class Spot { First, Key, PastEnd };

    std::shared_ptr<Connection> connection;
    bool isOpen = false;
    QString table;
    int orderColumn = -1;        // -1: table order (by row key)
    bool orderNeverNull = false; // the order field is declared NOT NULL
    std::vector<Column> columns;
    QHash<QString, int> columnByName; // lower-case name

    // The rows of the recordset: those with a key up to maxKey at the last (re)query, plus
    // the rows this recordset added itself. Keys grow (AUTOINCREMENT), so later rows of
    // other writers stay out.
    qint64 maxKey = 0;
    std::vector<qint64> addedKeys;
    std::optional<Match> filter;
    QString filterText;

    // The ordered keys, listed only when a move or a write needs them. Until then finds,
    // counts and positions are answered by indexed queries, so that opening a large table
    // to find one row costs no more than the lookup.
    bool listed = false;
    std::vector<qint64> keys;
    Spot spot = Spot::First;          // the current row before listing
    qint64 spotKey = 0;               // for Spot::Key
    std::optional<int> knownPosition; // 0-based, of spotKey, once counted
    int pos = 0;                      // -1 before the first row, keys.size() past the last
    bool onDeleted = false;           // the current row was deleted; pos is the row after it

    Edit edit = Edit::None;
    std::vector<std::optional<QString>> pending;

    sqlite::Statement readRow;
    qint64 cachedKey = -1;
    std::vector<std::optional<QString>> cachedRow;

    sqlite3* db() const
    {
        if (!isOpen)
            throw DbError(kObjectClosed, QStringLiteral("The recordset is closed."));
        return connection->handle();
    }

    // For writes and fresh reads, which must reach the file the program will open next.
    void inPlace() const
    {
        db();
        connection->ensureFileInPlace();
    }

    sqlite::Statement prepare(const QString& sql) const
    {
        db();
        return connection->prepare(sql);
    }

    int columnIndex(const QString& field) const
    {
        const auto it = columnByName.constFind(field.trimmed().toLower());
        if (it == columnByName.cend())
            throw DbError(kUnknownField,
                          QStringLiteral("The recordset has no field named \"%1\".").arg(field));
        return *it;
    }

    Match parseCriterion(const QString& criterion) const
    {
        const std::optional<ParsedCriterion> parsed = sk::parseCriterion(criterion);
        if (!parsed)
            throw DbError(kInvalidArgument,
                          QStringLiteral("The criterion \"%1\" is not of the form "
                                         "field = #value#.")
                              .arg(criterion));
        Match match;
        match.column = columnIndex(parsed->field);
        match.value = parsed->value;
        match.spellings = spellingsOf(match.value);
        return match;
    }

    // The condition for a match, its values bound from parameter `first` on.
    static QString matchSql(const Match& match, const std::vector<Column>& columns, int first)
    {
        QStringList parameters;
        QStringList lowered;
        for (qsizetype i = 0; i < match.spellings.size(); ++i) {
            parameters.append(QStringLiteral("?%1").arg(first + i));
            lowered.append(QStringLiteral("lower(?%1)").arg(first + i));
        }
        const QString column = quoted(columns[size_t(match.column)].name);
        const QString condition =
            QStringLiteral("%1 COLLATE NOCASE IN (%2)").arg(column, parameters.join(u','));
        // NOCASE stops comparing at a NUL character, so "A<NUL>B" would equal "A<NUL>C".
        // Only a value holding a NUL can be fooled that way (a stored NUL never equals a
        // letter); for it, lower() folds the same letters but keeps the whole text. The
        // index still serves the first test, and the others skip the per-row lower().
        if (!match.value.contains(QChar(0)))
            return condition;
        return condition + QStringLiteral(" AND lower(%1) IN (%2)").arg(column, lowered.join(u','));
    }

    static void bindMatch(sqlite::Statement& statement, const Match& match, int first)
    {
        for (qsizetype i = 0; i < match.spellings.size(); ++i)
            statement.bind(int(first + i), match.spellings[i]);
    }

    // The rows present when the recordset (re)opened that pass the filter: the condition,
    // with the key limit as parameter 1 and the filter's values after it.
    QString baseCondition() const
    {
        QString condition = QStringLiteral("rowid <= ?1");
        if (filter)
            condition += QStringLiteral(" AND ") + matchSql(*filter, columns, 2);
        return condition;
    }
    int firstFreeParameter() const { return filter ? 2 + int(filter->spellings.size()) : 2; }
    void bindBase(sqlite::Statement& statement) const
    {
        statement.bind(1, maxKey);
        if (filter)
            bindMatch(statement, *filter, 2);
    }

    QString orderClause(bool descending = false) const
    {
        const QString direction = descending ? QStringLiteral(" DESC") : QString();
        if (orderColumn < 0)
            return QStringLiteral(" ORDER BY rowid") + direction;
        return QStringLiteral(" ORDER BY %1 COLLATE NOCASE%2, rowid%2")
            .arg(quoted(columns[size_t(orderColumn)].name), direction);
    }

    // Rows this recordset added that still exist and pass the filter (and the match, when
    // given), in the order they were added. They come after the others.
    std::vector<qint64> liveAddedKeys(const Match* match = nullptr)
    {
        std::vector<qint64> live;
        if (addedKeys.empty())
            return live;
        QString check = QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?1").arg(quoted(table));
        if (filter)
            check += QStringLiteral(" AND ") + matchSql(*filter, columns, 2);
        if (match)
            check += QStringLiteral(" AND ") + matchSql(*match, columns, firstFreeParameter());
        sqlite::Statement exists = prepare(check);
        for (qint64 key : addedKeys) {
            exists.reset();
            exists.bind(1, key);
            if (filter)
                bindMatch(exists, *filter, 2);
            if (match)
                bindMatch(exists, *match, firstFreeParameter());
            if (exists.step())
                live.push_back(key);
        }
        return live;
    }

    // The first or last row in order, without listing.
    std::optional<qint64> endKey(bool last)
    {
        if (last) {
            const std::vector<qint64> added = liveAddedKeys();
            if (!added.empty())
                return added.back();
        }
        sqlite::Statement statement =
            prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2%3 LIMIT 1")
                        .arg(quoted(table), baseCondition(), orderClause(last)));
        bindBase(statement);
        if (statement.step())
            return statement.int64(0);
        if (!last) {
            const std::vector<qint64> added = liveAddedKeys();
            if (!added.empty())
                return added.front();
        }
        return std::nullopt;
    }

    // The first row in order that matches, and whether the recordset has any row at all
    // (without a current row a find fails): one statement, so one read of the file.
    struct FirstMatch {
        std::optional<qint64> key;
        bool anyRow = false;
    };
    FirstMatch firstMatch(const Match& match)
    {
        const int m = firstFreeParameter();
        sqlite::Statement statement = prepare(
            QStringLiteral("SELECT (SELECT rowid FROM %1 WHERE %2 AND %3%4 LIMIT 1), "
                           "EXISTS (SELECT 1 FROM %1 WHERE %2)")
                .arg(quoted(table), baseCondition(), matchSql(match, columns, m), orderClause()));
        bindBase(statement);
        bindMatch(statement, match, m);
        FirstMatch result;
        if (statement.step()) {
            if (!statement.isNull(0))
                result.key = statement.int64(0);
            result.anyRow = statement.int64(1) != 0;
        }
        if (!result.key && !addedKeys.empty()) {
            const std::vector<qint64> added = liveAddedKeys(&match);
            if (!added.empty())
                result.key = added.front();
            result.anyRow = result.anyRow || result.key || !liveAddedKeys().empty();
        }
        return result;
    }

    int unlistedCount()
    {
        QString sql;
        if (filter) {
            sql = QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                      .arg(quoted(table), baseCondition());
        } else {
            // count(*) of a whole table is served from its smallest index; the rows that
            // came after the (re)query are counted off.
            sql = QStringLiteral("SELECT (SELECT count(*) FROM %1) - "
                                 "(SELECT count(*) FROM %1 WHERE rowid > ?1)")
                      .arg(quoted(table));
        }
        sqlite::Statement count = prepare(sql);
        bindBase(count);
        const qint64 present = count.step() ? count.int64(0) : 0;
        return int(present + qint64(liveAddedKeys().size()));
    }

    // The 0-based position of a row in order, counted by index, or nothing when only the
    // listing can tell (the row is gone, or the order field may hold no value).
    std::optional<int> unlistedPosition(qint64 key)
    {
        const std::vector<qint64> added = liveAddedKeys();
        const auto at = std::find(added.begin(), added.end(), key);
        if (at != added.end())
            return unlistedCount() - int(added.size()) + int(at - added.begin());
        if (key > maxKey || (orderColumn >= 0 && !orderNeverNull))
            return std::nullopt;

        const int k = firstFreeParameter();
        QString sql;
        if (orderColumn < 0) {
            sql = QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 AND rowid < ?%3) "
                                 "FROM %1 WHERE rowid = ?%3")
                      .arg(quoted(table), baseCondition())
                      .arg(k);
        } else if (filter) {
            // Rows with a smaller value, and rows with the same value and a smaller key.
            const QString field = quoted(columns[size_t(orderColumn)].name);
            sql = QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 AND %3 COLLATE NOCASE "
                                 "< v.o) + (SELECT count(*) FROM %1 WHERE %2 AND %3 COLLATE "
                                 "NOCASE = v.o AND rowid < ?%4) FROM (SELECT %3 AS o FROM %1 "
                                 "WHERE rowid = ?%4) AS v")
                      .arg(quoted(table), baseCondition(), field)
                      .arg(k);
        } else {
            // The same without a filter, the rows that came after the (re)query counted off
            // by key rather than tested one by one while the index is counted.
            const QString field = quoted(columns[size_t(orderColumn)].name);
            sql = QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 COLLATE NOCASE < v.o) "
                                 "- (SELECT count(*) FROM %1 NOT INDEXED WHERE rowid > ?1 AND %2 "
                                 "COLLATE NOCASE < v.o) + (SELECT count(*) FROM %1 WHERE %2 "
                                 "COLLATE NOCASE = v.o AND rowid < ?%3) FROM (SELECT %2 AS o "
                                 "FROM %1 WHERE rowid = ?%3) AS v")
                      .arg(quoted(table), field)
                      .arg(k);
        }
        sqlite::Statement count = prepare(sql);
        bindBase(count);
        count.bind(k, key);
        if (!count.step())
            return std::nullopt;
        return int(count.int64(0));
    }

    void list()
    {
        if (listed)
            return;
        sqlite::Statement statement = prepare(
            QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(quoted(table), baseCondition()) +
            orderClause());
        bindBase(statement);
        std::vector<qint64> result;
        while (statement.step())
            result.push_back(statement.int64(0));
        for (qint64 key : liveAddedKeys())
            result.push_back(key);

        keys = std::move(result);
        listed = true;
        onDeleted = false;
        switch (spot) {
        case Spot::First:
            pos = 0;
            break;
        case Spot::PastEnd:
            pos = int(keys.size());
            break;
        case Spot::Key: {
            const auto at = std::find(keys.begin(), keys.end(), spotKey);
            pos = at == keys.end() ? 0 : int(at - keys.begin());
            break;
        }
        }
        spot = Spot::First;
        knownPosition.reset();
    }

    void unlist(bool keepFilter)
    {
        listed = false;
        keys.clear();
        keys.shrink_to_fit();
        spot = Spot::First;
        knownPosition.reset();
        pos = 0;
        onDeleted = false;
        cachedKey = -1;
        if (!keepFilter) {
            filter.reset();
            filterText.clear();
        }
    }

    void placeOn(Spot where, qint64 key = 0, std::optional<int> position = std::nullopt)
    {
        spot = where;
        spotKey = key;
        knownPosition = position;
    }

    bool hasCurrent()
    {
        if (listed)
            return !onDeleted && pos >= 0 && pos < int(keys.size());
        switch (spot) {
        case Spot::Key:
            return true;
        case Spot::PastEnd:
            return false;
        case Spot::First:
            break;
        }
        if (const std::optional<qint64> first = endKey(false)) {
            placeOn(Spot::Key, *first, 0);
            return true;
        }
        return false;
    }

    qint64 currentKey()
    {
        if (!hasCurrent())
            noCurrentRecord();
        return listed ? keys[size_t(pos)] : spotKey;
    }

    const std::vector<std::optional<QString>>& currentRow()
    {
        const qint64 key = currentKey();
        if (key == cachedKey)
            return cachedRow;
        readRow.reset();
        readRow.bind(1, key);
        if (!readRow.step()) {
            readRow.reset();
            noCurrentRecord(); // deleted behind this recordset's back
        }
        cachedRow.assign(columns.size(), std::nullopt);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!readRow.isNull(int(i)))
                cachedRow[i] = readRow.text(int(i));
        }
        readRow.reset();
        cachedKey = key;
        return cachedRow;
    }

    void cancelEdit()
    {
        edit = Edit::None;
        pending.assign(columns.size(), std::nullopt);
    }

    QString storedForm(int column, const QVariant& value) const
    {
        const Column& c = columns[size_t(column)];
        if (!value.isValid() || value.isNull())
            return QString(); // the table holds empty texts, never nulls
        auto mismatch = [&] {
            return DbError(
                kInvalidArgument,
                QStringLiteral("\"%1\" is not a valid %2 for field %3.")
                    .arg(value.toString(),
                         c.kind == Kind::Date ? QStringLiteral("date") : QStringLiteral("time"),
                         c.name));
        };
        switch (c.kind) {
        case Kind::Date: {
            QDate date;
            if (value.typeId() == QMetaType::QDate)
                date = value.toDate();
            else if (value.typeId() == QMetaType::QDateTime)
                date = value.toDateTime().date();
            else if (value.toString().isEmpty())
                return QString();
            else
                date = QDate::fromString(value.toString(), Qt::ISODate);
            if (!date.isValid())
                throw mismatch();
            return date.toString(kDateFormat);
        }
        case Kind::Time: {
            QTime time;
            if (value.typeId() == QMetaType::QTime)
                time = value.toTime();
            else if (value.typeId() == QMetaType::QDateTime)
                time = value.toDateTime().time();
            else if (value.toString().isEmpty())
                return QString();
            else
                time = QTime::fromString(value.toString(), Qt::ISODate);
            if (!time.isValid())
                throw mismatch();
            return time.toString(kTimeFormat);
        }
        case Kind::Text:
            break;
        }
        return value.toString();
    }
};

Recordset::Recordset() : d(std::make_unique<Private>()) {}

Recordset::~Recordset()
{
    close();
}

void Recordset::open(const QString& source, std::shared_ptr<Connection> connection,
                     CommandType type)
{
    close();
    if (!connection || !connection->isOpen())
        throw DbError(kObjectClosed, QStringLiteral("The connection is not open."));

    QString tableName;
    QString orderName;
    if (type == CommandType::Table) {
        tableName = source.trimmed();
    } else {
        const auto parsed = parseSource(source);
        if (!parsed)
            throw DbError(kInvalidArgument,
                          QStringLiteral("The query text \"%1\" is not understood.").arg(source));
        tableName = parsed->first;
        orderName = parsed->second;
    }

    // One read of the file for the table's description and its last key.
    ReadTransaction reading(connection);
    const std::optional<TableInfo> info = connection->table(tableName);
    if (!info)
        throw DbError(kInvalidArgument,
                      QStringLiteral("There is no table named \"%1\".").arg(tableName));
    const std::shared_ptr<const Layout> layout = layoutOf(*info);
    Private fresh;
    fresh.table = info->name;
    fresh.columns = layout->columns;
    fresh.columnByName = layout->columnByName;
    if (!orderName.isEmpty()) {
        fresh.orderColumn = fresh.columnIndex(orderName);
        fresh.orderNeverNull = layout->notNull[size_t(fresh.orderColumn)];
    }

    fresh.readRow = connection->prepare(layout->readRowSql);
    {
        sqlite::Statement last = connection->prepare(layout->maxKeySql);
        if (last.step())
            fresh.maxKey = last.int64(0);
    }

    d->connection = std::move(connection);
    d->table = fresh.table;
    d->orderColumn = fresh.orderColumn;
    d->orderNeverNull = fresh.orderNeverNull;
    d->columns = std::move(fresh.columns);
    d->columnByName = std::move(fresh.columnByName);
    d->readRow = std::move(fresh.readRow);
    d->maxKey = fresh.maxKey;
    d->isOpen = true;
    d->cancelEdit();
    d->connection->attach(this);
}

void Recordset::close()
{
    if (!d->isOpen)
        return;
    d->readRow.finalize();
    d->connection->detach(this);
    d->connection.reset();
    d->isOpen = false;
    d->addedKeys.clear();
    d->unlist(false);
    d->cancelEdit();
    d->columns.clear();
    d->columnByName.clear();
}

bool Recordset::isOpen() const
{
    return d->isOpen;
}

std::shared_ptr<Connection> Recordset::connection() const
{
    return d->connection;
}

void Recordset::addNew()
{
    d->db();
    d->cancelEdit();
    d->edit = Private::Edit::Add;
}

void Recordset::setValue(const QString& field, const QVariant& value)
{
    d->db();
    const int column = d->columnIndex(field);
    const QString stored = d->storedForm(column, value);
    if (d->edit == Private::Edit::None) {
        d->currentKey(); // an edit needs a current row
        d->edit = Private::Edit::Change;
    }
    d->pending[size_t(column)] = stored;
}

void Recordset::update()
{
    sqlite3* handle = d->db();
    d->inPlace();
    if (d->edit == Private::Edit::None)
        return;

    QStringList names;
    QStringList values;
    std::vector<QString> bound;
    for (size_t i = 0; i < d->columns.size(); ++i) {
        if (!d->pending[i])
            continue;
        names.append(quoted(d->columns[i].name));
        bound.push_back(*d->pending[i]);
    }

    if (d->edit == Private::Edit::Add) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d->table));
        } else {
            for (size_t i = 0; i < bound.size(); ++i)
                values.append(QStringLiteral("?%1").arg(i + 1));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(d->table), names.join(u','), values.join(u','));
        }
        sqlite::Statement insert = d->prepare(sql);
        for (size_t i = 0; i < bound.size(); ++i)
            insert.bind(int(i + 1), bound[i]);
        insert.step();
        const qint64 key = sqlite3_last_insert_rowid(handle);
        d->addedKeys.push_back(key);
        d->cancelEdit();
        if (d->listed) {
            d->keys.push_back(key);
            d->pos = int(d->keys.size()) - 1;
            d->onDeleted = false;
        } else {
            d->placeOn(Private::Spot::Key, key);
        }
        return;
    }

    // The rows keep the order they had when the recordset opened, even when this edit
    // changes the ordering field: listed now, before the change.
    d->list();
    const qint64 key = d->currentKey();
    for (qsizetype i = 0; i < names.size(); ++i)
        values.append(QStringLiteral("%1 = ?%2").arg(names[i]).arg(i + 1));
    sqlite::Statement change = d->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                              .arg(quoted(d->table), values.join(u','))
                                              .arg(bound.size() + 1));
    for (size_t i = 0; i < bound.size(); ++i)
        change.bind(int(i + 1), bound[i]);
    change.bind(int(bound.size() + 1), key);
    change.step();
    if (sqlite3_changes(handle) == 0)
        noCurrentRecord();
    d->cancelEdit();
    d->cachedKey = -1;
}

void Recordset::cancelUpdate()
{
    d->db();
    d->cancelEdit();
}

bool Recordset::editInProgress() const
{
    return d->isOpen && d->edit != Private::Edit::None;
}

void Recordset::deleteCurrent()
{
    d->inPlace();
    d->cancelEdit();
    d->list(); // the gap left behind is a place in the listing
    const qint64 key = d->currentKey();
    sqlite::Statement remove =
        d->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoted(d->table)));
    remove.bind(1, key);
    remove.step();
    d->keys.erase(d->keys.begin() + d->pos);
    std::erase(d->addedKeys, key);
    d->onDeleted = true;
    d->cachedKey = -1;
}

void Recordset::moveFirst()
{
    d->db();
    if (!d->listed) {
        if (!d->endKey(false))
            noCurrentRecord();
        d->cancelEdit();
        d->placeOn(Private::Spot::First);
        return;
    }
    if (d->keys.empty())
        noCurrentRecord();
    d->cancelEdit();
    d->pos = 0;
    d->onDeleted = false;
}

void Recordset::moveLast()
{
    d->db();
    if (!d->listed) {
        const std::optional<qint64> last = d->endKey(true);
        if (!last)
            noCurrentRecord();
        d->cancelEdit();
        d->placeOn(Private::Spot::Key, *last, d->unlistedCount() - 1);
        return;
    }
    if (d->keys.empty())
        noCurrentRecord();
    d->cancelEdit();
    d->pos = int(d->keys.size()) - 1;
    d->onDeleted = false;
}

void Recordset::moveNext()
{
    d->db();
    d->list();
    if (d->onDeleted) {
        d->onDeleted = false; // pos already names the row that followed
        d->cancelEdit();
        return;
    }
    if (d->keys.empty() || d->pos >= int(d->keys.size()))
        noCurrentRecord();
    d->cancelEdit();
    ++d->pos;
}

void Recordset::movePrevious()
{
    d->db();
    d->list();
    if (d->onDeleted) {
        d->onDeleted = false;
        d->cancelEdit();
        --d->pos;
        return;
    }
    if (d->keys.empty() || d->pos < 0)
        noCurrentRecord();
    d->cancelEdit();
    --d->pos;
}

void Recordset::requery()
{
    d->inPlace();
    d->cancelEdit();
    sqlite::Statement last =
        d->prepare(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(d->table)));
    d->maxKey = last.step() ? last.int64(0) : 0;
    d->addedKeys.clear();
    d->unlist(true);
}

void Recordset::find(const QString& criterion)
{
    d->inPlace();
    const Match match = d->parseCriterion(criterion);

    if (!d->listed && d->spot != Private::Spot::PastEnd &&
        (d->spot == Private::Spot::First || d->knownPosition == 0)) {
        // From the first row: the first match in order is one indexed query away.
        const Private::FirstMatch hit = d->firstMatch(match);
        if (!hit.anyRow)
            noCurrentRecord();
        d->cancelEdit();
        if (hit.key)
            d->placeOn(Private::Spot::Key, *hit.key);
        else
            d->placeOn(Private::Spot::PastEnd);
        return;
    }

    d->list();
    if (d->onDeleted ? d->pos >= int(d->keys.size()) : !d->hasCurrent())
        noCurrentRecord();
    d->cancelEdit();

    // The matching keys come from an indexed query; the first of them at or after the
    // current position in this recordset's order wins.
    sqlite::Statement matching =
        d->prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2")
                       .arg(quoted(d->table), Private::matchSql(match, d->columns, 1)));
    Private::bindMatch(matching, match, 1);
    std::unordered_set<qint64> hits;
    while (matching.step())
        hits.insert(matching.int64(0));

    d->onDeleted = false;
    int at = d->pos;
    while (at < int(d->keys.size()) && !hits.contains(d->keys[size_t(at)]))
        ++at;
    d->pos = at;
}

void Recordset::setFilter(const QString& criterion)
{
    d->inPlace();
    std::optional<Match> match;
    if (!criterion.isEmpty())
        match = d->parseCriterion(criterion);
    d->cancelEdit();
    d->unlist(false);
    d->filter = match;
    d->filterText = criterion;
    if (d->filter)
        d->list(); // now, so that a failure surfaces here and not at the next read
}

QString Recordset::filter() const
{
    return d->filterText;
}

bool Recordset::bof() const
{
    d->db();
    if (!d->listed) {
        switch (d->spot) {
        case Private::Spot::Key:
        case Private::Spot::PastEnd:
            return false;
        case Private::Spot::First:
            return !d->hasCurrent();
        }
    }
    if (d->onDeleted)
        return false;
    return d->keys.empty() || d->pos < 0;
}

bool Recordset::eof() const
{
    d->db();
    if (!d->listed) {
        switch (d->spot) {
        case Private::Spot::Key:
            return false;
        case Private::Spot::PastEnd:
            return true;
        case Private::Spot::First:
            return !d->hasCurrent();
        }
    }
    if (d->onDeleted)
        return false;
    return d->keys.empty() || d->pos >= int(d->keys.size());
}

int Recordset::recordCount() const
{
    d->db();
    if (!d->listed)
        return d->unlistedCount();
    return int(d->keys.size());
}

int Recordset::absolutePosition() const
{
    d->db();
    if (!d->listed) {
        if (!d->hasCurrent())
            return -1;
        if (!d->knownPosition)
            d->knownPosition = d->unlistedPosition(d->spotKey);
        if (d->knownPosition)
            return *d->knownPosition + 1;
        d->list(); // only the listing can tell
    }
    return d->hasCurrent() ? d->pos + 1 : -1;
}

QVariant Recordset::value(const QString& field) const
{
    d->db();
    const int column = d->columnIndex(field);
    const Kind kind = d->columns[size_t(column)].kind;
    if (d->edit != Private::Edit::None && d->pending[size_t(column)])
        return toValue(d->pending[size_t(column)], kind);
    if (d->edit == Private::Edit::Add)
        return toValue(QString(), kind);
    return toValue(d->currentRow()[size_t(column)], kind);
}

QString Recordset::text(const QString& field) const
{
    return toText(value(field));
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const Column& c : d->columns)
        names.append(c.name);
    return names;
}

} // namespace sk
