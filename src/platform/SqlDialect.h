#pragma once

// How the engine beneath a connection spells what statements need. Everything
// engine-specific in the statements' text is here, so the statement builders and the data
// layer's queries stay the same for any engine.

#include <QString>
#include <QStringList>

namespace sk {

// A comparison ignoring letter case: the field and the values bound for it, one of which
// the field must equal.
struct CaselessMatch {
    QString field;
    QStringList values;
    bool wholeText = false; // also compared as a whole text, past any NUL
};

// SQLite's by default: double-quoted identifiers, numbered parameters, NOCASE comparisons.
// PostgreSQL's: the same identifiers, $-numbered parameters, the "RowKey" identity column,
// and comparisons of lower() on both sides, which the server's indexes on lower() serve.
// Its texts compare by their bytes (collation "C"), so lower() folds A to Z only, as NOCASE.
class SqlDialect {
public:
    enum class Engine { Sqlite, PostgreSql };
    explicit SqlDialect(Engine engine = Engine::Sqlite) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    QString identifier(const QString& name) const;
    // `statement` with its double-quoted plain names (letters, digits, '_') as the engine
    // must see them. The server's tables and fields were made quoted, in mixed case; in a data
    // file they stay bare, since SQLite takes a quoted name it cannot find for a text, and a
    // file lacking a field would then be read wrong instead of failing.
    QString names(const QString& statement) const;
    QString parameter(int number) const;
    // The hidden integer key every row has.
    QString rowKey() const;
    // A table read by its key alone, whatever indexes the condition could use.
    QString byKeyOnly(const QString& table) const;
    // `expression` (a field) as an operand of ordering and of <, =, > ignoring letter case.
    QString caseless(const QString& expression) const;
    // The other operand of such a comparison: a parameter or a value read from a field.
    // SQLite's NOCASE on one side serves both; the server folds each side.
    QString caselessValue(const QString& expression) const;
    // The match for a field equal to `value` in any letter case.
    CaselessMatch caselessMatch(const QString& field, const QString& value) const;
    // The condition for `match`, its values bound from parameter `first` on.
    QString condition(const CaselessMatch& match, int first) const;
    // `field` equal to `value` ignoring letter case, the whole texts compared (NOCASE alone
    // stops at a NUL); the case-insensitive index on the field serves it.
    QString caselessEquals(const QString& field, const QString& value) const;

    // `field` taken by the LIKE pattern `pattern` as SQLite takes it: '%' and '_' the only
    // wildcards, no escape character, ASCII letters in either case.
    QString like(const QString& field, const QString& pattern) const;
    // `field` taken by the GLOB pattern bound at `pattern`, letter case counting; the text
    // bound there is globValue() of the GLOB pattern.
    QString glob(const QString& field, const QString& pattern) const;
    QString globValue(const QString& globPattern) const;

    // A condition's truth as the integer 1 or 0, to be summed.
    QString truthAsInteger(const QString& condition) const;
    // The integer a text begins with (blanks and a sign allowed), 0 when it begins with none,
    // as SQLite's CAST to INTEGER reads it.
    QString leadingInteger(const QString& text) const;
    // A field's value as text: a number another program stored in a text field of the data
    // file is grouped and compared as its text. The server's fields are all text.
    QString asText(const QString& expression) const;
    // `expression` equal to the parameter, exactly (letter case counts) and with no value
    // equal to no value.
    QString sameValue(const QString& expression, const QString& parameter) const;
    // What an INSERT ends with so that it returns the new row's key: the server tells it
    // that way only; SQLite's handle knows it anyway.
    QString returningKey() const;
    // A statement of the data layer, its parameters written ?1, ?2, ..., as this engine takes
    // it: the server numbers them $1, $2, ... Quoted texts, quoted names and comments are left
    // as they are.
    QString statement(const QString& sql) const;

private:
    Engine m_engine;
};

} // namespace sk
