#include "platform/Recordset.h"

#include "platform/Connection.h"
#include "platform/Criterion.h"
#include "platform/DbError.h"
#include "platform/Query.h"
#include "platform/RecordsetRows.h"
#include "platform/RecordsetSql.h"
#include "platform/ValueCodec.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace sk {

namespace {

struct Column {
    QString name;
    FieldKind kind = FieldKind::Text;
    bool notNull = false;
};

// What a recordset derives from its table's description: worked out once per description,
// since the screens open a recordset for nearly every action.
struct Layout {
    TableInfo info; // the description it was derived from
    std::vector<Column> columns;
    QHash<QString, int> columnByName; // by the declared name and by the lower-case name
    RecordsetSql sql;                 // in key order, unfiltered
    QString readRowSql;

    int indexOf(const QString& field) const
    {
        // The screens name fields as declared; any other spelling is looked up folded.
        auto it = columnByName.constFind(field);
        if (it == columnByName.cend())
            it = columnByName.constFind(field.trimmed().toLower());
        if (it == columnByName.cend())
            throw DbError(kUnknownField,
                          QStringLiteral("The recordset has no field named \"%1\".").arg(field));
        return *it;
    }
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

std::shared_ptr<const Layout> layoutOf(const TableInfo& info, const SqlDialect& dialect)
{
    static QHash<QString, std::shared_ptr<const Layout>> known;
    if (const auto it = known.constFind(info.name);
        it != known.cend() && sameDescription((*it)->info, info) &&
        (*it)->sql.dialect().engine() == dialect.engine())
        return *it;

    auto layout = std::make_shared<Layout>();
    layout->info = info;
    QStringList names;
    for (const TableInfo::Field& field : info.fields) {
        // The integer row key stays hidden: the program never sees it.
        if (field.rowKey && field.type == QLatin1String("INTEGER"))
            continue;
        const int index = int(layout->columns.size());
        layout->columnByName.insert(field.name, index);
        layout->columnByName.insert(field.name.toLower(), index);
        layout->columns.push_back({field.name, fieldKindOf(field.type), field.notNull});
        names.append(field.name);
    }
    layout->sql = RecordsetSql(info.name, names, dialect);
    layout->readRowSql = layout->sql.readRow();
    if (known.size() > 16)
        known.clear();
    known.insert(info.name, layout);
    return layout;
}

[[noreturn]] void noCurrentRecord()
{
    throw DbError(kNoCurrentRecord, QStringLiteral("There is no current record."));
}

// Where a recordset stands, the same whether or not its rows are listed.
struct Cursor {
    enum class At {
        Start,       // on the first row if there is one, not looked up yet
        Row,         // on the row `key`
        Gap,         // on a deleted row; `position` is that of the row that followed it
        BeforeFirst, // bof
        PastEnd,     // eof
        Nothing,     // no rows at all: bof and eof
    };
    At at = At::Start;
    qint64 key = 0;
    std::optional<int> position; // 0-based; on a row, once known

    static Cursor onRow(qint64 key, std::optional<int> position = std::nullopt)
    {
        return {At::Row, key, position};
    }
    static Cursor onGap(int position) { return {At::Gap, 0, position}; }
    static Cursor on(At at) { return {at, 0, std::nullopt}; }
};

// The current row's fields as stored, read once per row.
struct RowReader {
    using Fields = std::vector<std::optional<QString>>;
    Query statement;
    qint64 key = -1;
    Fields fields;
    // On a server: the listed rows around the current one, read with it in one round trip
    // so that paging through many rows does not wait for the server row by row.
    bool readsAhead = false;
    QHash<qint64, Fields> ahead;

    void forget()
    {
        key = -1;
        ahead.clear();
    }
};

// Rows read at once on a server: a screenful many times over, and one statement's worth.
constexpr int kRowsReadAhead = 256;

} // namespace

struct Recordset::Private {
    enum class Edit { None, Change, Add };

    std::shared_ptr<Connection> connection;
    bool isOpen = false;
    std::shared_ptr<const Layout> layout;
    int orderColumn = -1; // the field the rows are ordered by; -1: by key
    QString filterText;
    Edit edit = Edit::None;
    std::vector<std::optional<QString>> pending;

    // The reading methods are const, yet look up the first row, list the keys, count a
    // position or read a row when first asked: these keep what was found.
    mutable RecordsetRows rows;
    mutable Cursor cursor;
    mutable RowReader row;

    const std::vector<Column>& columns() const { return layout->columns; }

    void ensureOpen() const
    {
        if (!isOpen)
            throw DbError(kObjectClosed, QStringLiteral("The recordset is closed."));
    }

    // For writes and fresh reads, which must reach the file the program will open next.
    void inPlace() const
    {
        ensureOpen();
        connection->ensureFileInPlace();
    }

    Query prepare(const QString& sql)
    {
        ensureOpen();
        return Query(*connection, sql);
    }

    CaselessMatch match(const QString& criterion) const
    {
        const std::optional<ParsedCriterion> parsed = parseCriterion(criterion);
        if (!parsed)
            throw DbError(kInvalidArgument,
                          QStringLiteral("The criterion \"%1\" is not of the form "
                                         "field = #value#.")
                              .arg(criterion));
        const Column& column = columns()[size_t(layout->indexOf(parsed->field))];
        return rows.sql().dialect().caselessMatch(column.name, parsed->value);
    }

    void cancelEdit()
    {
        edit = Edit::None;
        pending.assign(layout ? columns().size() : 0, std::nullopt);
    }

    void placeAtStart()
    {
        cursor = Cursor::on(Cursor::At::Start);
        row.forget();
    }

    // Settles "the first row, if any" into a row or no rows.
    void resolveStart() const
    {
        if (cursor.at != Cursor::At::Start)
            return;
        const RecordsetRows::Found first = rows.first();
        keepRead(first);
        cursor = first.key ? Cursor::onRow(*first.key, 0) : Cursor::on(Cursor::At::Nothing);
    }

    // The fields read with a row found, so that showing it reads nothing more.
    void keepRead(const RecordsetRows::Found& found) const
    {
        if (!found.key || found.fields.size() != columns().size())
            return;
        row.forget();
        row.key = *found.key;
        row.fields = found.fields;
    }

    // The last key now; inside a reading on a server, nothing: its first answer brings it.
    std::optional<qint64> lastKeyNow()
    {
        if (connection->readSnapshot() != 0)
            return std::nullopt;
        return readLastKey();
    }

    bool hasCurrent() const
    {
        resolveStart();
        return cursor.at == Cursor::At::Row;
    }

    qint64 currentKey() const
    {
        if (!hasCurrent())
            noCurrentRecord();
        return cursor.key;
    }

    // The listed keys, with the current row's position taken from them.
    const std::vector<qint64>& list() const
    {
        const std::vector<qint64>& keys = rows.listing();
        resolveStart();
        if (cursor.at != Cursor::At::Row)
            return keys;
        const std::optional<int> known = cursor.position;
        if (known && *known < int(keys.size()) && keys[size_t(*known)] == cursor.key)
            return keys;
        const auto at = std::find(keys.begin(), keys.end(), cursor.key);
        // A row deleted by another program since the cursor went there is a gap at the start.
        cursor =
            at == keys.end() ? Cursor::onGap(0) : Cursor::onRow(cursor.key, int(at - keys.begin()));
        return keys;
    }

    // Onto the listed row at `position`; before the first or past the last when outside.
    void moveTo(int position, const std::vector<qint64>& keys)
    {
        const int count = int(keys.size());
        if (count == 0)
            cursor = Cursor::on(Cursor::At::Nothing);
        else if (position < 0)
            cursor = Cursor::on(Cursor::At::BeforeFirst);
        else if (position >= count)
            cursor = Cursor::on(Cursor::At::PastEnd);
        else
            cursor = Cursor::onRow(keys[size_t(position)], position);
    }

    const std::vector<std::optional<QString>>& currentRow() const
    {
        const qint64 key = currentKey();
        if (key == row.key)
            return row.fields;
        if (row.readsAhead && rows.isListed() && cursor.position) {
            if (!row.ahead.contains(key))
                readAhead(*cursor.position);
            if (const auto it = row.ahead.find(key); it != row.ahead.end()) {
                row.fields = std::move(*it);
                row.ahead.erase(it);
                row.key = key;
                return row.fields;
            }
        }
        Query& read = row.statement;
        read.reset();
        read.bind(1, key);
        if (!read.next()) {
            read.reset();
            noCurrentRecord(); // deleted behind this recordset's back
        }
        row.fields.assign(columns().size(), std::nullopt);
        for (size_t i = 0; i < columns().size(); ++i) {
            if (!read.isNull(int(i)))
                row.fields[i] = read.text(int(i));
        }
        read.reset();
        row.key = key;
        return row.fields;
    }

    // Binds the fields as read after parameter `last`; one read as no value stays unbound,
    // which binds no value.
    static void bindRead(Query& statement, int last,
                         const std::vector<std::optional<QString>>& read)
    {
        for (const std::optional<QString>& value : read) {
            ++last;
            if (value)
                statement.bind(last, *value);
        }
    }

    // After a save or delete of the row `key` that changed nothing: the row was changed
    // since it was read, or it is gone.
    void changedOrGone(qint64 key, bool goneIsDone = false)
    {
        Query exists = prepare(rows.sql().readRow());
        exists.bind(1, key);
        if (exists.next())
            throw DbError(kChangedElsewhere,
                          QStringLiteral("The row was changed since it was read."));
        if (!goneIsDone)
            noCurrentRecord();
    }

    // The listed rows around `position`, mostly after it (paging goes forward more often).
    void readAhead(int position) const
    {
        const std::vector<qint64>& keys = rows.listing();
        const int from = std::max(0, position - kRowsReadAhead / 4);
        const int to = std::min(int(keys.size()), from + kRowsReadAhead);
        QString list = QStringLiteral("{");
        for (int i = from; i < to; ++i) {
            if (i > from)
                list += u',';
            list += QString::number(keys[size_t(i)]);
        }
        list += u'}';
        Query read(*connection, rows.sql().readRows());
        read.bind(1, list);
        row.ahead.clear();
        while (read.next()) {
            RowReader::Fields fields(columns().size());
            for (size_t i = 0; i < columns().size(); ++i) {
                if (!read.isNull(int(i + 1)))
                    fields[i] = read.text(int(i + 1));
            }
            row.ahead.insert(read.int64(0), std::move(fields));
        }
    }

    qint64 readLastKey()
    {
        Query last = prepare(rows.sql().lastKey());
        return last.next() ? last.int64(0) : 0;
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

    RecordsetSource parsed;
    if (type == CommandType::Table) {
        parsed.table = source.trimmed();
    } else if (const std::optional<RecordsetSource> text = parseSelectSource(source)) {
        parsed = *text;
    } else {
        throw DbError(kInvalidArgument,
                      QStringLiteral("The query text \"%1\" is not understood.").arg(source));
    }

    // One read of the file for the table's description and its last key. On a server,
    // where each statement is a round trip of its own, a transaction for them is two more;
    // and inside a reading of the caller's, the last key comes with the first answer.
    std::optional<ReadTransaction> reading;
    if (!connection->onServer())
        reading.emplace(connection);
    const std::optional<TableInfo> info = connection->table(parsed.table);
    if (!info)
        throw DbError(kInvalidArgument,
                      QStringLiteral("There is no table named \"%1\".").arg(parsed.table));
    std::shared_ptr<const Layout> layout = layoutOf(*info, connection->dialect());
    RecordsetSql sql = layout->sql;
    bool countedPositions = true;
    int orderColumn = -1;
    if (!parsed.orderField.isEmpty()) {
        orderColumn = layout->indexOf(parsed.orderField);
        const Column& order = layout->columns[size_t(orderColumn)];
        sql.setOrder(order.name);
        countedPositions = order.notNull;
    }
    Query readRow(*connection, layout->readRowSql);
    std::optional<qint64> lastKey;
    if (connection->readSnapshot() == 0) {
        Query last(*connection, sql.lastKey());
        lastKey = last.next() ? last.int64(0) : 0;
        last.finish();
    }

    d->connection = std::move(connection);
    d->layout = std::move(layout);
    d->orderColumn = orderColumn;
    d->rows.open(d->connection.get(), std::move(sql), lastKey, countedPositions);
    d->row.statement = std::move(readRow);
    d->row.readsAhead = d->connection->onServer();
    d->placeAtStart();
    d->isOpen = true;
    d->cancelEdit();
    d->connection->attach(this);
}

void Recordset::settle()
{
    if (d->isOpen)
        d->rows.settle();
}

void Recordset::close()
{
    if (!d->isOpen)
        return;
    d->row.statement.finish();
    d->connection->detach(this);
    d->connection.reset();
    d->isOpen = false;
    d->rows.close();
    d->placeAtStart();
    d->filterText.clear();
    d->layout.reset();
    d->orderColumn = -1;
    d->cancelEdit();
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
    d->ensureOpen();
    d->cancelEdit();
    d->edit = Private::Edit::Add;
}

void Recordset::setValue(const QString& field, const QVariant& value)
{
    d->ensureOpen();
    const int index = d->layout->indexOf(field);
    const Column& column = d->columns()[size_t(index)];
    const QString stored = sk::storedText(value, column.kind, column.name);
    if (d->edit == Private::Edit::None) {
        d->currentKey(); // an edit needs a current row
        d->edit = Private::Edit::Change;
    }
    d->pending[size_t(index)] = stored;
}

void Recordset::update()
{
    d->inPlace();
    if (d->edit == Private::Edit::None)
        return;

    QStringList names;
    std::vector<QString> bound;
    for (size_t i = 0; i < d->columns().size(); ++i) {
        if (!d->pending[i])
            continue;
        names.append(d->columns()[i].name);
        bound.push_back(*d->pending[i]);
    }
    const RecordsetSql& sql = d->rows.sql();

    if (d->edit == Private::Edit::Add) {
        Query insert = d->prepare(sql.insert(names));
        for (size_t i = 0; i < bound.size(); ++i)
            insert.bind(int(i + 1), bound[i]);
        insert.run();
        const qint64 key = insert.lastInsertKey();
        d->cancelEdit();
        d->cursor = Cursor::onRow(key, d->rows.added(key));
        return;
    }

    const qint64 key = d->currentKey();
    // Saved only over the row as it was read for showing (or as this recordset last saved
    // it), so that a change made meanwhile by another desk or program is never overwritten.
    const std::vector<std::optional<QString>> read = d->currentRow();
    // The rows keep the order they had when the recordset opened, even when this edit
    // changes the ordering field: listed now, before the change. An edit that leaves it as
    // it was moves no row, so the rows need listing no sooner than for any other reason
    // (on a server, listing every key at every save would cost more than the save).
    if (d->orderColumn >= 0) {
        const std::optional<QString>& to = d->pending[size_t(d->orderColumn)];
        const std::optional<QString>& from = read[size_t(d->orderColumn)];
        if (to && (!from || *to != *from))
            d->list();
    }
    // On a server the statement gives back the row as stored: one round trip, where reading
    // it again inside a transaction would take three more.
    const bool returning = d->connection->onServer() && !d->connection->isReadOnly();
    std::optional<WriteTransaction> writing;
    if (!returning)
        writing.emplace(d->connection);
    Query change = d->prepare(sql.update(names, fieldNames(), returning));
    int parameter = 0;
    for (const QString& value : bound)
        change.bind(++parameter, value);
    change.bind(++parameter, key);
    d->bindRead(change, parameter, read);
    if (returning) {
        if (!change.next())
            d->changedOrGone(key);
        // What the next save of this row is compared with: the row as stored now.
        d->row.forget();
        d->row.fields.assign(d->columns().size(), std::nullopt);
        for (size_t i = 0; i < d->columns().size(); ++i) {
            if (!change.isNull(int(i)))
                d->row.fields[i] = change.text(int(i));
        }
        d->row.key = key;
        d->cancelEdit();
        return;
    }
    change.run();
    if (change.changes() == 0)
        d->changedOrGone(key);
    // What the next save of this row is compared with: the row as stored now, read before
    // another writer can come between.
    d->row.forget();
    d->currentRow();
    writing->commit();
    d->cancelEdit();
}

void Recordset::cancelUpdate()
{
    d->ensureOpen();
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
    const int position = *d->cursor.position;
    // A row changed meanwhile is kept, as by a save; one deleted meanwhile is simply gone.
    std::optional<std::vector<std::optional<QString>>> read;
    try {
        read = d->currentRow();
    } catch (const DbError& error) {
        if (error.number != kNoCurrentRecord)
            throw;
    }
    if (read) {
        WriteTransaction writing(d->connection);
        Query remove = d->prepare(d->rows.sql().remove(fieldNames()));
        remove.bind(1, key);
        d->bindRead(remove, 1, *read);
        remove.run();
        if (remove.changes() == 0)
            d->changedOrGone(key, /*goneIsDone=*/true);
        writing.commit();
    }
    d->rows.removeAt(position);
    d->cursor = Cursor::onGap(position);
    d->row.forget();
}

void Recordset::moveFirst()
{
    d->ensureOpen();
    const RecordsetRows::Found first = d->rows.first();
    if (!first.key)
        noCurrentRecord();
    d->cancelEdit();
    d->keepRead(first);
    d->cursor = Cursor::onRow(*first.key, 0);
}

void Recordset::moveLast()
{
    d->ensureOpen();
    const RecordsetRows::Found last = d->rows.last();
    if (!last.key)
        noCurrentRecord();
    d->cancelEdit();
    d->keepRead(last);
    d->cursor = Cursor::onRow(*last.key, last.position ? *last.position : d->rows.count() - 1);
}

void Recordset::moveNext()
{
    d->ensureOpen();
    const std::vector<qint64>& keys = d->list();
    int to = 0;
    switch (d->cursor.at) {
    case Cursor::At::Gap:
        to = *d->cursor.position; // the row that followed
        break;
    case Cursor::At::Row:
        to = *d->cursor.position + 1;
        break;
    case Cursor::At::BeforeFirst:
        to = 0;
        break;
    case Cursor::At::Start:
    case Cursor::At::PastEnd:
    case Cursor::At::Nothing:
        noCurrentRecord();
    }
    d->cancelEdit();
    d->moveTo(to, keys);
}

void Recordset::movePrevious()
{
    d->ensureOpen();
    const std::vector<qint64>& keys = d->list();
    int to = 0;
    switch (d->cursor.at) {
    case Cursor::At::Gap:
    case Cursor::At::Row:
        to = *d->cursor.position - 1;
        break;
    case Cursor::At::PastEnd:
        to = int(keys.size()) - 1;
        break;
    case Cursor::At::Start:
    case Cursor::At::BeforeFirst:
    case Cursor::At::Nothing:
        noCurrentRecord();
    }
    d->cancelEdit();
    d->moveTo(to, keys);
}

void Recordset::requery()
{
    d->inPlace();
    d->cancelEdit();
    d->rows.requery(d->lastKeyNow());
    d->placeAtStart();
}

void Recordset::find(const QString& criterion)
{
    d->inPlace();
    const CaselessMatch match = d->match(criterion);
    const Cursor& cursor = d->cursor;

    if (!d->rows.isListed() && (cursor.at == Cursor::At::Start ||
                                (cursor.at == Cursor::At::Row && cursor.position == 0))) {
        // From the first row: the first match in order is one indexed query away.
        const RecordsetRows::Found hit = d->rows.firstMatch(match);
        if (!hit.anyRow)
            noCurrentRecord();
        d->cancelEdit();
        d->keepRead(hit);
        d->cursor =
            hit.key ? Cursor::onRow(*hit.key, hit.position) : Cursor::on(Cursor::At::PastEnd);
        return;
    }

    const std::vector<qint64>& keys = d->list();
    const bool onRowOrGapBeforeARow =
        cursor.at == Cursor::At::Row ||
        (cursor.at == Cursor::At::Gap && *cursor.position < int(keys.size()));
    if (!onRowOrGapBeforeARow)
        noCurrentRecord();
    d->cancelEdit();
    d->moveTo(d->rows.nextMatch(match, *cursor.position), keys);
}

void Recordset::setFilter(const QString& criterion)
{
    d->inPlace();
    std::optional<CaselessMatch> match;
    if (!criterion.isEmpty())
        match = d->match(criterion);
    d->cancelEdit();
    d->rows.setFilter(std::move(match));
    d->filterText = criterion;
    d->placeAtStart();
    if (!criterion.isEmpty())
        d->list(); // now, so that a failure surfaces here and not at the next read
}

QString Recordset::filter() const
{
    return d->filterText;
}

bool Recordset::bof() const
{
    d->ensureOpen();
    d->resolveStart();
    return d->cursor.at == Cursor::At::BeforeFirst || d->cursor.at == Cursor::At::Nothing;
}

bool Recordset::eof() const
{
    d->ensureOpen();
    d->resolveStart();
    return d->cursor.at == Cursor::At::PastEnd || d->cursor.at == Cursor::At::Nothing;
}

int Recordset::recordCount() const
{
    d->ensureOpen();
    return d->rows.count();
}

int Recordset::absolutePosition() const
{
    d->ensureOpen();
    if (!d->hasCurrent())
        return -1;
    if (!d->cursor.position)
        d->cursor.position = d->rows.positionOf(d->cursor.key);
    return d->cursor.position ? *d->cursor.position + 1 : -1;
}

QVariant Recordset::value(const QString& field) const
{
    d->ensureOpen();
    const int index = d->layout->indexOf(field);
    const FieldKind kind = d->columns()[size_t(index)].kind;
    if (d->edit != Private::Edit::None && d->pending[size_t(index)])
        return storedValue(d->pending[size_t(index)], kind);
    if (d->edit == Private::Edit::Add)
        return storedValue(QString(), kind);
    return storedValue(d->currentRow()[size_t(index)], kind);
}

QString Recordset::text(const QString& field) const
{
    return displayText(value(field));
}

QString Recordset::storedText(const QString& field) const
{
    d->ensureOpen();
    const size_t index = size_t(d->layout->indexOf(field));
    if (d->edit != Private::Edit::None && d->pending[index])
        return *d->pending[index];
    if (d->edit == Private::Edit::Add)
        return QString();
    return d->currentRow()[index].value_or(QString());
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    if (d->layout) {
        for (const Column& c : d->columns())
            names.append(c.name);
    }
    return names;
}

} // namespace sk
