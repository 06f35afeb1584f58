/*
 * Checks a tenant file and imports it. FileCheck reads the CSV, maps header names to tenant
 * fields, treats each row with the entry rules and gathers problems. importTenants then looks
 * every checked suite up in the database and writes all rows in one transaction, but only when no
 * problem turned up at either stage. Problems from both stages are merged and sorted by line
 * before they are reported.
 */
#include "data/TenantImport.h"

#include "data/EntryRules.h"
#include "data/Fields.h"
#include "data/TransferSql.h"
#include "platform/Connection.h"
#include "platform/Query.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace sk::transfer {

namespace {

// Suites compare as the data file's uniqueness rule compares them, and column names as
// SQLite compares names: A to Z in either case.
QString foldAsciiCase(const QString& text)
{
    QString key = text;
    // Only ASCII A to Z are folded; other letters keep their case, so 'É' and 'é' stay distinct
    // keys.
    for (QChar& c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

// A linear search that folds both names at each comparison. The index it returns is used for
// m_columns, and readRow reads m_columns by rule position, so it relies on the rules being in
// tenantFields order.
int fieldIndex(const QString& column)
{
    const QStringList& names = fields::tenantFields();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (foldAsciiCase(names[i]) == foldAsciiCase(column))
            return int(i);
    return -1;
}

bool isBlank(const QStringList& values)
{
    return std::all_of(values.cbegin(), values.cend(),
                       [](const QString& value) { return value.isEmpty(); });
}

// Holds the state of one pass over a file: the header width, the column of each field, and each
// suite seen with the line it was first on. run moves m_result out, so one object serves one file.
class FileCheck {
public:
    TenantFile run(QByteArrayView file)
    {
        const csv::Table table = csv::read(file);
        // An empty table gets the "empty" problem only when the CSV reader reported none, so a
        // parse failure is not reported twice.
        if (table.records.isEmpty()) {
            if (!table.problem)
                problem(1, QStringLiteral("the file is empty: it needs a header row naming the "
                                          "columns"));
        } else {
            readHeader(table.records.constFirst());
            for (qsizetype i = 1; i < table.records.size(); ++i)
                readRow(table.records[i]);
        }
        // The reader's problem is appended after the row problems. The stable sort then puts it in
        // line order and keeps same-line problems in the order they were found.
        if (table.problem)
            m_result.problems.append(*table.problem);
        std::stable_sort(
            m_result.problems.begin(), m_result.problems.end(),
            [](const csv::Problem& a, const csv::Problem& b) { return a.line < b.line; });
        return std::move(m_result);
    }

private:
    void problem(qsizetype line, const QString& reason)
    {
        m_result.problems.append({line, reason});
    }

    void readHeader(const csv::Record& header)
    {
        // Every data row must have exactly this many values, counting columns whose header was
        // unknown or repeated.
        m_width = header.values.size();
        // -1 marks a field with no column; readRow gives such a field an empty value.
        m_columns.fill(-1, fields::tenantFields().size());
        for (qsizetype column = 0; column < header.values.size(); ++column) {
            const QString& name = header.values[column];
            const int field = fieldIndex(name);
            if (field < 0)
                problem(header.line, QStringLiteral("unknown column \"%1\"").arg(name));
            else if (m_columns[field] >= 0)
                problem(header.line, QStringLiteral("column %1 appears twice").arg(name));
            else
                m_columns[field] = int(column);
        }
    }

    void readRow(const csv::Record& record)
    {
        // Tested before the width, so a row of only empty values, such as a trailing ",,,", is
        // skipped rather than reported.
        if (isBlank(record.values))
            return;
        if (record.values.size() != m_width) {
            problem(record.line, QStringLiteral("%1 values, but the header names %2 columns")
                                     .arg(record.values.size())
                                     .arg(m_width));
            return;
        }
        // A row is kept only if it added no problem. Counting the list before and after lets each
        // check below report and carry on, so one row can yield several problems.
        const qsizetype problemsBefore = m_result.problems.size();
        TenantRow row{record.line, {}};
        const QList<tenantrules::FieldRule>& rules = tenantrules::fields();
        for (qsizetype i = 0; i < rules.size(); ++i) {
            const tenantrules::FieldRule& rule = rules[i];
            const int column = m_columns[i];
            // unprotect takes back what an export's protection added, so an exported file reads
            // back as it was stored.
            const QString raw = column >= 0 ? csv::unprotect(record.values[column]) : QString();
            // For the year field the year check takes the place of the box-length check. A failing
            // field still has its treated value appended, which keeps later field positions
            // aligned.
            if (rule.treatment == Treatment::YearCheck && !yearAccepted(raw))
                problem(record.line,
                        QStringLiteral("%1 must be empty or 4 characters long, e.g. 1999 or "
                                       "2001 (it is %2)")
                            .arg(rule.field)
                            .arg(raw.size()));
            else if (!tenantrules::fitsBox(rule, raw))
                problem(record.line, QStringLiteral("%1 is %2 characters long; its box takes "
                                                    "at most %3")
                                         .arg(rule.field)
                                         .arg(raw.size())
                                         .arg(rule.maxLength));
            row.values.append(applyTreatment(rule.treatment, raw));
        }
        // QStringList::value returns an empty string for index -1, so a name that is not a tenant
        // field reads as empty.
        const auto valueOf = [&row](const QString& field) {
            return row.values.value(fields::tenantFields().indexOf(field));
        };
        // Only the suite has its own message; any other missing field gets the last-name message,
        // which names the field.
        for (const QString& field : tenantrules::missingRequired(valueOf))
            problem(record.line, field == fields::TenantSuiteNo
                                     ? QStringLiteral("TenantSuiteNo is empty: every tenant "
                                                      "needs a suite number")
                                     : QStringLiteral("%1 is empty: every tenant needs a last "
                                                      "name")
                                           .arg(field));
        const QString suite = valueOf(fields::TenantSuiteNo);
        if (!suite.isEmpty()) {
            const QString key = foldAsciiCase(suite);
            if (const auto seen = m_suites.constFind(key); seen != m_suites.cend())
                problem(record.line,
                        QStringLiteral("suite %1 is also on line %2").arg(suite).arg(*seen));
            else
                m_suites.insert(key, record.line);
        }
        if (m_result.problems.size() == problemsBefore)
            m_result.rows.append(std::move(row));
    }

    TenantFile m_result;
    qsizetype m_width = 0;
    QList<int> m_columns;               // by tenant field: its column in the file, or -1
    QHash<QString, qsizetype> m_suites; // by key: the line it was first seen on
};

} // namespace

TenantFile readTenantFile(QByteArrayView file)
{
    return FileCheck().run(file);
}

ImportOutcome importTenants(QByteArrayView file, const std::shared_ptr<Connection>& connection,
                            ImportOptions options)
{
    TenantFile checked = readTenantFile(file);
    ImportOutcome outcome;
    QList<csv::Problem> problems = checked.problems;

    // The stored suites are looked up inside the transaction that writes: nobody can store
    // one between the check and the write.
    const bool writing = !options.dryRun && problems.isEmpty();
    // Exactly one of the two is engaged, and it stays open until return, so the lookups and the
    // writes share one transaction. commit is reached only after every row has run.
    std::optional<WriteTransaction> write;
    std::optional<ReadTransaction> read;
    if (writing)
        write.emplace(connection);
    else
        read.emplace(connection);

    QList<qint64> replaced; // by row: the stored tenant's key, or -1
    {
        Query stored(*connection, sql::storedSuite(connection->dialect()));
        for (const TenantRow& row : std::as_const(checked.rows)) {
            // The statement is reset before binding and again after reading, so that one prepared
            // query serves every row.
            stored.reset();
            // The first value is taken as the suite number, as the "already stored" message below
            // also takes it.
            stored.bind(1, row.values.constFirst());
            // -1 marks a suite not yet stored; a stored suite yields its row key, which the
            // replace statement binds after the field values.
            const qint64 key = stored.next() ? stored.int64(0) : -1;
            stored.reset();
            replaced.append(key);
            if (key < 0)
                ++outcome.added;
            else if (options.update)
                ++outcome.updated;
            else
                problems.append(
                    {row.line,
                     QStringLiteral("suite %1 is already stored").arg(row.values.constFirst())});
        }
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const csv::Problem& a, const csv::Problem& b) { return a.line < b.line; });
    for (const csv::Problem& problem : std::as_const(problems))
        outcome.problems.append(problem.text());
    // The lookups can add "already stored" problems to a clean file, so the problem list is
    // checked again here.
    if (!writing || !problems.isEmpty())
        return outcome;

    Query insert(*connection, sql::insertTenant(connection->dialect()));
    Query replace(*connection, sql::replaceTenant(connection->dialect()));
    // replaced runs parallel to checked.rows with one entry per row, so index i pairs each row
    // with its lookup.
    for (qsizetype i = 0; i < checked.rows.size(); ++i) {
        const bool adding = replaced[i] < 0;
        Query& statement = adding ? insert : replace;
        statement.reset();
        const QStringList& values = checked.rows[i].values;
        for (qsizetype field = 0; field < values.size(); ++field)
            statement.bind(int(field + 1), values[field]);
        // The row key follows the field values: with eighteen values it is bound as parameter 19.
        if (!adding)
            statement.bind(int(values.size() + 1), replaced[i]);
        statement.run();
        statement.reset();
    }
    // stored becomes true only once the commit has returned.
    write->commit();
    outcome.stored = true;
    return outcome;
}

} // namespace sk::transfer
