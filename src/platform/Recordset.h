#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <experimental/propagate_const>
#include <memory>

namespace sk {

class Connection;

// A static cursor over one table: the rows are fixed when it opens (later rows of other
// writers stay out until requery), the count and positions are exact, and every
// operation that fails throws sk::DbError.
//
// Sources: a table name (CommandType::Table, rows in no defined order) or a query text of
// the form "SELECT * FROM <table> [ORDER BY <field>]" (keywords in any case; text orders
// ignore letter case, ties go by the row key). Anything else is rejected.
//
// Only the ordered row keys are kept, and only once a move or a write needs them; the
// current row is read on demand. Before that, a find from the first row, the count, the
// position and "move last" are indexed queries of their own, so that opening a large table
// to find or show one row never lists it. A filter lists its matches when it is set.
//
// Criteria have the form  <field> = #<value>#  (see criterion()). The value is everything
// between the first " = #" and the final "#", so it may itself hold '#'; it is matched
// literally (never as a pattern), ignoring letter case.
//
// Dates and times: a column declared DATE holds ISO text "yyyy-MM-dd", one declared TIME
// "HH:mm:ss"; value() gives QDate / QTime for them, text() the system's formats.
//
// The reading methods (bof, eof, recordCount, absolutePosition, value, text) are const
// although they may run a query: the file is read only when they ask (which row is first,
// how many there are, a row's position or fields), and the current row's position and
// fields are kept once read. None of them changes the rows or where the recordset stands.
class Recordset {
public:
    enum class CommandType { Text, Table };

    Recordset();
    ~Recordset(); // an unsaved add-new or edit is discarded
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Positions on the first row. Keeps the connection alive while open.
    void open(const QString& source, std::shared_ptr<Connection> connection, CommandType type);
    void close(); // never throws; closing a closed recordset does nothing
    bool isOpen() const;
    std::shared_ptr<Connection> connection() const;

    // Begins a new row: fields not assigned take the table's defaults (empty texts).
    void addNew();
    // Assigns a field of the new row or, starting an edit, of the current row.
    void setValue(const QString& field, const QVariant& value);
    // Saves the new row (which becomes current, after the others) or the edited one.
    // On failure the assignments stay pending, so a later update() may retry.
    void update();
    void cancelUpdate();
    bool editInProgress() const;
    // Deletes the current row. The position stays on the gap: reading fields fails until
    // a move; moveNext() lands on the row that followed it.
    void deleteCurrent();

    // Moves discard an edit that was not saved. Moving from before the first row or past
    // the last one, and moveFirst/moveLast with no rows, fail with kNoCurrentRecord.
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    // Reads the rows afresh (the filter stays) and positions on the first.
    void requery();
    // Searches forward from the current row, inclusive. No match leaves the position past
    // the end (eof). Without a current row it fails with kNoCurrentRecord.
    void find(const QString& criterion);
    // Leaves only the matching rows, positioned on the first; an empty criterion removes
    // the filter.
    void setFilter(const QString& criterion);
    QString filter() const;

    bool bof() const;
    bool eof() const;
    int recordCount() const;
    // 1-based position of the current row, or -1 when there is none.
    int absolutePosition() const;

    // A field of the current row (the pending value during an add-new or edit). A field
    // holding no value gives a null QVariant and the empty text. No current row:
    // kNoCurrentRecord; unknown field: kUnknownField.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    // The field's text as the file holds it, dates and times too; the empty text for no value.
    QString storedText(const QString& field) const;
    QStringList fieldNames() const;

private:
    friend class ReadTransaction;
    // Asks for whatever the rows were left to learn within the caller's read transaction,
    // before it ends.
    void settle();

    struct Private;
    std::experimental::propagate_const<std::unique_ptr<Private>> d;
};

// The criterion form:  field + " = #" + value + "#".
QString criterion(const QString& field, const QString& value);

} // namespace sk
