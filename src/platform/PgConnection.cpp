#include "platform/PgConnection.h"

#include "platform/DbError.h"

#include <QCoreApplication>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cctype>

namespace sk {

namespace {

const QString kPgSource = QStringLiteral("PostgreSQL");
// How long opening waits for a server that does not answer, unless the URI says otherwise.
const char* const kConnectTimeoutSeconds = "10";
// How long a statement waits for a row another desk holds before it fails, as a write on the
// data file waits for another program's lock: a desk whose transaction hangs must not hang
// every other desk with it.
const char* const kLockWaitOption = "-c lock_timeout=2000";

// The server's five-character error code as one number, packed six bits a character as the
// server itself packs it, so that every code has its own number.
long sqlStateNumber(const char* state)
{
    long number = 0;
    for (int i = 0; i < 5 && state && state[i]; ++i)
        number |= long((state[i] - '0') & 0x3F) << (6 * i);
    return number;
}

// Codes that mean the database the program was pointed at is not there for it: the server,
// the database or the program's tables missing, or the connection gone.
bool meansNotLocated(const QByteArray& state)
{
    return state.startsWith("08") ||                                   // connection exception
           state == "3D000" ||                                         // no such database
           state == "42P01" ||                                         // no such table
           state == "57P01" || state == "57P02" || state == "57P03" || // shutting down, starting
           state == "28000" || state == "28P01";                       // not let in
}

bool isUri(const QString& uri)
{
    return uri.startsWith(QLatin1String("postgresql://")) ||
           uri.startsWith(QLatin1String("postgres://"));
}

QString messageOf(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

void ignoreNotice(void*, const char*) {}

std::atomic<quint64> roundTripsSent{0};

// How many statements a connection keeps named: the program's own texts are fewer.
constexpr qsizetype kMostPrepared = 200;

// Whether a statement is one the server keeps named: a query or a change of rows (another
// kind, such as a table's creation, is not run often enough to gain from it).
bool preparable(QByteArrayView sql)
{
    const QByteArrayView text = sql.trimmed();
    for (const char* keyword : {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE"}) {
        const QByteArrayView word(keyword);
        if (text.size() > word.size() &&
            text.first(word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
            !std::isalnum(static_cast<unsigned char>(text[word.size()])))
            return true;
    }
    return false;
}

// Whether a statement only reads, so that sending it twice cannot store anything twice.
bool onlyReads(QByteArrayView sql)
{
    const QByteArrayView text = sql.trimmed();
    return text.size() > 6 && text.first(6).compare("SELECT", Qt::CaseInsensitive) == 0 &&
           !std::isalnum(static_cast<unsigned char>(text[6])) && text[6] != '_';
}

// A result freed when it goes out of scope.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* result) : r(result) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const
    {
        const ExecStatusType s = PQresultStatus(r);
        return r && (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK);
    }
};

} // namespace

PgConnection::PgConnection() = default;

PgConnection::~PgConnection()
{
    close();
}

QString pgUri(const PgAddress& address)
{
    // Everything in the query, where a socket folder, an IPv6 address or a name with '@' or
    // '/' needs no form of its own.
    QStringList parts;
    const std::pair<const char*, const QString*> named[] = {{"host", &address.host},
                                                            {"port", &address.port},
                                                            {"dbname", &address.database},
                                                            {"user", &address.user}};
    for (const auto& [keyword, value] : named) {
        if (!value->isEmpty())
            parts.append(QLatin1String(keyword) + u'=' +
                         QString::fromLatin1(QUrl::toPercentEncoding(*value)));
    }
    QString uri = QStringLiteral("postgresql://");
    if (!parts.isEmpty())
        uri += u'?' + parts.join(u'&');
    return uri;
}

std::optional<PgAddress> pgAddress(const QString& uri)
{
    if (!isUri(uri))
        return std::nullopt;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    if (!options)
        return std::nullopt;
    PgAddress address;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray keyword(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == "dbname")
            address.database = value;
        else if (keyword == "host")
            address.host = value;
        else if (keyword == "port")
            address.port = value;
        else if (keyword == "user")
            address.user = value;
    }
    PQconninfoFree(options);
    return address;
}

QString PgConnection::where() const
{
    PgAddress address;
    if (m_conn)
        address = {QString::fromUtf8(PQhost(m_conn)), QString::fromUtf8(PQport(m_conn)),
                   QString::fromUtf8(PQdb(m_conn)), QString::fromUtf8(PQuser(m_conn))};
    else
        address = pgAddress(m_uri).value_or(PgAddress{});
    QString text = address.database.isEmpty() ? QStringLiteral("the server's default database")
                                              : QStringLiteral("database %1").arg(address.database);
    if (!address.host.isEmpty())
        text += QStringLiteral(" on %1").arg(address.host);
    if (!address.port.isEmpty())
        text += QStringLiteral(" port %1").arg(address.port);
    return text;
}

void PgConnection::open()
{
    close();
    if (!isUri(m_uri))
        throw DbError(kCannotOpen,
                      QStringLiteral("The server's address is not a PostgreSQL connection URI "
                                     "(postgresql://...)."),
                      kPgSource);
    const QByteArray uri = m_uri.toUtf8();
    const QByteArray application = QCoreApplication::applicationName().toUtf8();
    // The URI's own connect_timeout and options win over the defaults before it; the
    // encoding after it is the program's, whatever the URI says: every text crosses as UTF-8.
    const char* const keywords[] = {"connect_timeout",           "options",         "dbname",
                                    "fallback_application_name", "client_encoding", nullptr};
    const char* const values[] = {kConnectTimeoutSeconds,  kLockWaitOption, uri.constData(),
                                  application.constData(), "UTF8",          nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const QString message =
            conn ? messageOf(PQerrorMessage(conn)) : QStringLiteral("out of memory");
        PQfinish(conn);
        throw DbError(kCannotOpen, QStringLiteral("%1: %2").arg(where(), message), kPgSource);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    m_conn = conn;
    ++m_generation;
    try {
        checkSchema();
    } catch (...) {
        close();
        throw;
    }
}

void PgConnection::checkSchema()
{
    // The tables as the search path finds them, as every statement of the program will.
    const QString columns =
        QStringLiteral("SELECT a.attname FROM pg_catalog.pg_class c\n"
                       "LEFT JOIN pg_catalog.pg_attribute a\n"
                       "    ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped\n"
                       "WHERE c.oid = to_regclass(quote_ident($1)) AND c.relkind IN ('r', 'p')");
    for (const RequiredTable& table : m_required) {
        const QList<QStringList> found = select(columns, {table.name});
        if (found.isEmpty())
            throw DbError(kCannotOpen,
                          QStringLiteral("%1 has no table %2.").arg(where(), table.name),
                          kPgSource);
        QStringList names;
        for (const QStringList& row : found)
            names.append(row.value(0));
        for (const QString& field : table.fields) {
            if (!names.contains(field))
                throw DbError(
                    kCannotOpen,
                    QStringLiteral("%1: table %2 has no field %3.").arg(where(), table.name, field),
                    kPgSource);
        }
    }
}

void PgConnection::close()
{
    if (m_conn)
        PQfinish(m_conn); // the server undoes whatever transaction was open
    m_conn = nullptr;
    m_savepoints = 0;
    m_unverified = false;
    m_beginPending = false;
    m_snapshot = 0;
    m_prepared.clear(); // the server forgets them with the connection
}

quint64 PgConnection::roundTrips()
{
    return roundTripsSent.load(std::memory_order_relaxed);
}

void PgConnection::countRoundTrip()
{
    roundTripsSent.fetch_add(1, std::memory_order_relaxed);
}

quint64 PgConnection::readSnapshot() const
{
    return inTransaction() ? m_snapshot : 0;
}

namespace {

const char* const kBeginReading = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";

// The last result of the statement just sent, as PQexec gives it.
PGresult* lastResult(PGconn* conn)
{
    PGresult* last = nullptr;
    while (PGresult* next = PQgetResult(conn)) {
        PQclear(last);
        last = next;
    }
    return last;
}

} // namespace

pg_result* PgConnection::exchange(const QByteArray& sql, const std::vector<const char*>& values,
                                  bool preparable)
{
    PGconn* conn = m_conn;
    const int count = int(values.size());
    // Named once per connection, so that the server parses and plans it no more than it
    // must; past a bound, the rest go unnamed (as every statement did before).
    QByteArray name;
    bool fresh = false;
    if (preparable) {
        if (const auto it = m_prepared.constFind(sql); it != m_prepared.cend()) {
            name = *it;
        } else if (m_prepared.size() < kMostPrepared) {
            name = "sk_" + QByteArray::number(++m_preparedNames);
            fresh = true;
        }
    }
    auto send = [&] {
        return name.isEmpty() ? PQsendQueryParams(conn, sql.constData(), count, nullptr,
                                                  values.data(), nullptr, nullptr, 0)
                              : PQsendQueryPrepared(conn, name.constData(), count, values.data(),
                                                    nullptr, nullptr, 0);
    };
    const bool begin = m_beginPending;
    m_beginPending = false;
    if (!begin && !fresh)
        return send() ? lastResult(conn) : nullptr;

    // A reading's BEGIN and a first preparation go with the statement, in one round trip.
    const int prepareAt = begin ? 1 : 0;
    const int queued = prepareAt + (fresh ? 1 : 0) + 1;
    const bool sent =
        PQenterPipelineMode(conn) &&
        (!begin ||
         PQsendQueryParams(conn, kBeginReading, 0, nullptr, nullptr, nullptr, nullptr, 0)) &&
        (!fresh || PQsendPrepare(conn, name.constData(), sql.constData(), count, nullptr)) &&
        send() && PQpipelineSync(conn);
    if (!sent) {
        close(); // half sent, or not at all: nothing more can be said on this connection
        return nullptr;
    }
    PGresult* failed = nullptr; // the first failure, which any later one follows from
    PGresult* result = nullptr;
    bool prepared = false;
    // Each statement's results end with a null; the synchronization's result ends them all.
    for (int ended = 0; ended < queued;) {
        PGresult* next = PQgetResult(conn);
        if (!next) {
            if (PQstatus(conn) != CONNECTION_OK)
                break;
            ++ended;
            continue;
        }
        const ExecStatusType status = PQresultStatus(next);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (fresh && ended == prepareAt)
            prepared = ok;
        if (!ok && !failed) {
            failed = next;
        } else if (ended == queued - 1 && ok) {
            PQclear(result);
            result = next;
        } else {
            PQclear(next);
        }
    }
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* synced = PQgetResult(conn);
        const bool atSync = PQresultStatus(synced) == PGRES_PIPELINE_SYNC;
        PQclear(synced);
        if (!atSync || !PQexitPipelineMode(conn)) {
            // Out of step with the server: nothing more can be said on this connection.
            PQclear(failed);
            PQclear(result);
            close();
            return nullptr;
        }
    }
    if (prepared)
        m_prepared.insert(sql, name);
    if (failed) {
        PQclear(result);
        return failed;
    }
    return result;
}

pg_result* PgConnection::roundTrip(const QByteArray& sql, const std::vector<const char*>& values,
                                   bool retrySafe, bool preparable)
{
    handle(); // a closed connection fails here
    // A statement of a reading writes nothing: the server refuses any write in it.
    retrySafe = retrySafe || m_beginPending;
    if (m_unverified && !retrySafe) {
        m_unverified = false;
        if (!answers())
            open(); // fails as any opening does when the server is not there
    }
    countRoundTrip();
    const bool beginPending = m_beginPending;
    const bool unverified = m_unverified; // a failed exchange may close the connection
    pg_result* result = exchange(sql, values, preparable);
    if (unverified) {
        m_unverified = false;
        // Gone before this statement: a read or a BEGIN left nothing behind to repeat.
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            PQclear(result);
            const quint64 snapshot = m_snapshot;
            open();
            m_beginPending = beginPending;
            m_snapshot = snapshot;
            countRoundTrip();
            result = exchange(sql, values, preparable);
        }
    }
    // A table changed since the statement was named may give rows of another shape, which
    // the server refuses to run under the old name: named afresh, and, outside a
    // transaction (where the refusal has undone nothing), sent again.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && QByteArrayView(state) == "0A000" && m_prepared.remove(sql) && !inTransaction()) {
        PQclear(result);
        countRoundTrip();
        result = exchange(sql, values, preparable);
    }
    return result;
}

bool PgConnection::answers()
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    countRoundTrip();
    const Result empty(PQexec(m_conn, ""));
    if (PQresultStatus(empty.r) == PGRES_EMPTY_QUERY)
        return true;
    close();
    return false;
}

pg_conn* PgConnection::handle() const
{
    if (!m_conn)
        throw DbError(kObjectClosed, QStringLiteral("The connection is closed."));
    return m_conn;
}

bool PgConnection::inTransaction() const
{
    return m_conn && (m_beginPending || (PQtransactionStatus(m_conn) != PQTRANS_IDLE &&
                                         PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN));
}

DbError PgConnection::error(const pg_result* result) const
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return DbError(kCannotOpen,
                       QStringLiteral("The connection to %1 was lost: %2")
                           .arg(where(), m_conn ? messageOf(PQerrorMessage(m_conn)) : QString()),
                       kPgSource);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        messageOf(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    const QByteArray code(state ? state : "");
    if (code == "23505") // unique_violation
        return DbError(kDuplicateKey, message, kPgSource);
    if (meansNotLocated(code))
        return DbError(kCannotOpen, QStringLiteral("%1: %2").arg(where(), message), kPgSource);
    if (code.isEmpty())
        return DbError(kInvalidArgument, message, kPgSource);
    return DbError(sqlStateNumber(state), message, kPgSource);
}

void PgConnection::execute(const QString& sql, const QStringList& parameters)
{
    PgQuery query(*this, sql);
    for (qsizetype i = 0; i < parameters.size(); ++i)
        query.bind(int(i + 1), parameters[i]);
    query.run();
}

QList<QStringList> PgConnection::select(const QString& sql, const QStringList& parameters)
{
    PgQuery query(*this, sql);
    for (qsizetype i = 0; i < parameters.size(); ++i)
        query.bind(int(i + 1), parameters[i]);
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int c = 0; c < query.columns(); ++c)
            row.append(query.text(c));
        rows.append(row);
    }
    return rows;
}

namespace {

// The highest $N a statement refers to, outside quoted texts and names.
int highestParameter(const QByteArray& sql)
{
    int highest = 0;
    char quote = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '$') {
            int number = 0;
            while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
                number = number * 10 + (sql[++i] - '0');
            highest = std::max(highest, number);
        }
    }
    return highest;
}

} // namespace

PgQuery::PgQuery(PgConnection& connection, const QString& sql)
    : m_connection(connection), m_sql(sql.toUtf8())
{
    connection.handle(); // a closed connection fails here, as Query's does
}

PgQuery::~PgQuery()
{
    PQclear(m_result);
}

void PgQuery::bindUtf8(int number, QByteArrayView text)
{
    if (number < 1)
        throw DbError(kInvalidArgument, QStringLiteral("Parameter %1 does not exist.").arg(number));
    if (text.contains('\0'))
        throw DbError(kInvalidArgument,
                      QStringLiteral("Parameter %1 holds a NUL character, which the server cannot "
                                     "store.")
                          .arg(number));
    const auto at = size_t(number - 1);
    if (m_values.size() <= at) {
        m_values.resize(at + 1);
        m_null.resize(at + 1, true);
    }
    m_values[at] = text.toByteArray();
    m_null[at] = false;
}

void PgQuery::bind(int number, const QString& text)
{
    bindUtf8(number, text.toUtf8());
}

void PgQuery::bind(int number, qint64 value)
{
    bindUtf8(number, QByteArray::number(value));
}

void PgQuery::bindNull(int number)
{
    bindUtf8(number, {});
    m_null[size_t(number - 1)] = true;
}

void PgQuery::execute()
{
    PQclear(m_result);
    m_result = nullptr;
    // A parameter left unbound is NULL, as on a data file; the server wants every one sent.
    if (const auto parameters = size_t(highestParameter(m_sql)); m_values.size() < parameters) {
        m_values.resize(parameters);
        m_null.resize(parameters, true);
    }
    std::vector<const char*> values(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i)
        values[i] = m_null[i] ? nullptr : m_values[i].constData();
    m_result = m_connection.roundTrip(m_sql, values, onlyReads(m_sql), preparable(m_sql));
    const ExecStatusType status = PQresultStatus(m_result);
    if (!m_result || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)) {
        const DbError failure = m_connection.error(m_result);
        PQclear(m_result);
        m_result = nullptr;
        throw failure;
    }
    m_rows = PQntuples(m_result);
    m_row = -1;
}

bool PgQuery::next()
{
    if (!m_result)
        execute();
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

void PgQuery::run()
{
    execute();
    m_row = m_rows;
}

void PgQuery::reset()
{
    PQclear(m_result);
    m_result = nullptr;
    m_values.clear();
    m_null.clear();
    m_row = -1;
    m_rows = 0;
}

qint64 PgQuery::changes() const
{
    return m_result ? QByteArrayView(PQcmdTuples(m_result)).toLongLong() : 0;
}

int PgQuery::columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

void PgQuery::checkColumn(int column) const
{
    if (!m_result || m_row < 0 || m_row >= m_rows)
        throw DbError(kNoCurrentRecord, QStringLiteral("There is no current row."));
    if (column < 0 || column >= PQnfields(m_result))
        throw DbError(kInvalidArgument, QStringLiteral("Column %1 does not exist.").arg(column));
}

QByteArrayView PgQuery::utf8(int column) const
{
    checkColumn(column);
    return QByteArrayView(PQgetvalue(m_result, m_row, column),
                          PQgetlength(m_result, m_row, column));
}

QString PgQuery::text(int column) const
{
    return QString::fromUtf8(utf8(column));
}

qint64 PgQuery::int64(int column) const
{
    const QByteArrayView value = utf8(column);
    constexpr Oid kBoolean = 16; // the server's fixed number of its boolean type
    if (PQftype(m_result, column) == kBoolean)
        return value == "t" ? 1 : 0;
    return value.toLongLong();
}

std::optional<qint64> PgQuery::returnedKey() const
{
    if (!m_result || m_rows < 1 || PQnfields(m_result) < 1 || PQgetisnull(m_result, 0, 0))
        return std::nullopt;
    return QByteArrayView(PQgetvalue(m_result, 0, 0)).toLongLong();
}

bool PgQuery::isNull(int column) const
{
    checkColumn(column);
    return PQgetisnull(m_result, m_row, column) != 0;
}

namespace {
// A control statement (BEGIN, COMMIT, ...): its command tag, or the error.
QByteArray control(PgConnection& connection, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    Result result(connection.roundTrip(text, {}, text.startsWith("BEGIN"), false));
    if (!result.ok())
        throw connection.error(result.r);
    return QByteArray(PQcmdStatus(result.r));
}
} // namespace

PgReadTransaction::PgReadTransaction(PgConnection& connection) : m_connection(connection)
{
    if (connection.inTransaction())
        return;
    connection.handle(); // a closed connection fails here
    // Sent with its first statement; a reading that reads nothing costs no round trip.
    connection.m_beginPending = true;
    m_began = true;
    connection.m_snapshot = ++connection.m_lastSnapshot;
}

PgReadTransaction::~PgReadTransaction()
{
    if (!m_began || !m_connection.isOpen())
        return;
    m_connection.m_snapshot = 0;
    if (m_connection.m_beginPending) {
        m_connection.m_beginPending = false;
        return;
    }
    try {
        control(m_connection, QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        // Nothing was written, so nothing is lost; a lost connection ended it already.
    }
}

PgWriteTransaction::PgWriteTransaction(PgConnection& connection) : m_connection(connection)
{
    if (connection.inTransaction()) {
        m_savepoint = QStringLiteral("sk_write_%1").arg(connection.m_savepoints + 1);
        control(connection, QStringLiteral("SAVEPOINT ") + m_savepoint);
        ++connection.m_savepoints;
    } else {
        control(connection, QStringLiteral("BEGIN"));
    }
    m_open = true;
}

PgWriteTransaction::~PgWriteTransaction()
{
    if (!m_open || !m_connection.isOpen())
        return;
    try {
        if (m_savepoint.isEmpty()) {
            control(m_connection, QStringLiteral("ROLLBACK"));
        } else {
            --m_connection.m_savepoints;
            control(m_connection, QStringLiteral("ROLLBACK TO ") + m_savepoint);
            control(m_connection, QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (const DbError&) {
        // A connection that was lost has undone it on the server already.
    }
}

void PgWriteTransaction::commit()
{
    if (!m_open)
        throw DbError(kObjectClosed, QStringLiteral("The transaction has ended."));
    if (!m_savepoint.isEmpty()) {
        // Refused by the server when a statement in it failed; then the destructor undoes it.
        control(m_connection, QStringLiteral("RELEASE ") + m_savepoint);
        --m_connection.m_savepoints;
        m_open = false;
        return;
    }
    const QByteArray tag = control(m_connection, QStringLiteral("COMMIT"));
    m_open = false;
    // The server answers COMMIT in a failed transaction with a rollback, and no error.
    if (tag != "COMMIT")
        throw DbError(sqlStateNumber("25P02"),
                      QStringLiteral("A statement of the transaction failed, so nothing of it "
                                     "was saved."),
                      kPgSource);
}

} // namespace sk
