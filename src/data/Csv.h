#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Comma-separated files as spreadsheet programs write and read them (RFC 4180): values
// separated by commas, quoted when they hold a comma, a quote, CR or LF, quotes doubled,
// CRLF between records, UTF-8 with a byte-order mark. Nothing here knows of a database.
namespace sk::csv {

// A value beginning with one of these would run as a formula in a spreadsheet.
bool isFormulaStarter(QChar c);

// Export's protection: a value whose leading apostrophes (none or several) are followed by
// a formula starter gets one more apostrophe in front. So a value never leaves beginning
// with a starter, and unprotect() gives back every value exactly.
QString protect(const QString& value);
// Import's undoing: one apostrophe less in front of a value whose leading apostrophes (one
// or more) are followed by a formula starter; any other value stays as it is.
QString unprotect(const QString& value);

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Builds a file record by record. Values are UTF-8 and written as given: protect them
// first where the file is meant for a spreadsheet.
class Writer {
public:
    // The byte-order mark, once, at the start.
    Writer();
    void add(QByteArrayView utf8);
    void add(const QString& value) { add(QByteArrayView(value.toUtf8())); }
    // The value protected (protect()) on the way: the export's fast path, on stored bytes.
    void addProtected(QByteArrayView utf8);
    // Ends the record: CRLF.
    void endRecord();

    // What is built so far; take() empties it, so that a long file goes out in pieces.
    const QByteArray& data() const { return m_data; }
    QByteArray take();

private:
    void separate();
    QByteArray m_data;
    bool m_first = true; // no value in this record yet
};

struct Record {
    qsizetype line = 0; // 1-based line of the file the record starts on
    QStringList values;
};

struct Problem {
    qsizetype line = 0;
    QString reason;
    QString text() const { return QStringLiteral("line %1: %2").arg(line).arg(reason); }
};

struct Table {
    QList<Record> records;          // the header first, when there is one
    std::optional<Problem> problem; // the file breaks the format here; records stop before it
};

// Reads a whole file: with or without a byte-order mark, records ended by CRLF, LF or CR.
// A file that breaks the format (a quote left open, text after a closing quote, a quote
// inside a value that was not quoted, bytes that are not UTF-8) gives the records before
// the fault and the problem; nothing after it is guessed at.
Table read(QByteArrayView file);

} // namespace sk::csv
