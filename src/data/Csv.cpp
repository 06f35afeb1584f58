/*
 * Writes and reads comma-separated files. Writer appends fields to one byte buffer that begins
 * with the byte-order mark: separate() puts commas between fields, appendField quotes and doubles
 * quotes where needed, and endRecord() resets the first-field flag. protect and unprotect add and
 * remove one leading apostrophe in front of a formula starter. Reader walks the bytes with a
 * position and a line counter, collects each record's values as raw bytes, decodes them when the
 * record ends, and stops at the first fault, keeping the records read before it.
 */
#include "data/Csv.h"

#include <QStringDecoder>

#include <cstring>

namespace sk::csv {

namespace {

constexpr char kApostrophe = '\'';

bool isStarterByte(char c)
{
    // Each starter is an ASCII byte, so the same test serves both bytes and QChars.
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Where the value's leading apostrophes end.
template <typename Text> qsizetype apostrophesEnd(const Text& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(kApostrophe))
        ++i;
    return i;
}

qsizetype apostrophesEnd(QByteArrayView utf8)
{
    qsizetype i = 0;
    while (i < utf8.size() && utf8[i] == kApostrophe)
        ++i;
    return i;
}

bool needsQuotes(QByteArrayView utf8)
{
    for (const char c : utf8)
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

// The added apostrophe goes after the opening quote, so it becomes the value's first character
// once the spreadsheet removes the quotes.
void appendField(QByteArray& out, QByteArrayView utf8, bool apostrophe)
{
    if (!needsQuotes(utf8)) {
        if (apostrophe)
            out.append(kApostrophe);
        out.append(utf8);
        return;
    }
    out.append('"');
    if (apostrophe)
        out.append(kApostrophe);
    qsizetype from = 0;
    // Each quote is copied and then doubled: a"b is written as "a""b".
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            out.append(utf8.sliced(from, i + 1 - from));
            out.append('"');
            from = i + 1;
        }
    }
    out.append(utf8.sliced(from));
    out.append('"');
}

} // namespace

bool isFormulaStarter(QChar c)
{
    // Only characters below 0x80 are tested, so narrowing to char cannot make a wider character
    // whose low byte equals a starter pass as one.
    return c.unicode() < 0x80 && isStarterByte(char(c.unicode()));
}

QString protect(const QString& value)
{
    const qsizetype end = apostrophesEnd(value);
    // E.g. "=1" becomes "'=1", "'=1" becomes "''=1", and "'abc" stays as it is.
    if (end < value.size() && isFormulaStarter(value[end]))
        return QLatin1Char(kApostrophe) + value;
    return value;
}

QString unprotect(const QString& value)
{
    const qsizetype end = apostrophesEnd(value);
    // Needs at least one apostrophe: "''=1" gives "'=1", while "'abc", which protect left alone,
    // is also returned unchanged.
    if (end > 0 && end < value.size() && isFormulaStarter(value[end]))
        return value.mid(1);
    return value;
}

Writer::Writer()
{
    m_data.append(kByteOrderMark);
}

void Writer::separate()
{
    if (!m_first)
        m_data.append(',');
    m_first = false;
}

void Writer::add(QByteArrayView utf8)
{
    separate();
    appendField(m_data, utf8, false);
}

void Writer::addProtected(QByteArrayView utf8)
{
    separate();
    const qsizetype end = apostrophesEnd(utf8);
    // The same decision protect() makes, taken on the bytes.
    appendField(m_data, utf8, end < utf8.size() && isStarterByte(utf8[end]));
}

void Writer::endRecord()
{
    m_data.append("\r\n");
    m_first = true;
}

QByteArray Writer::take()
{
    // Leaves the buffer empty, without the byte-order mark, so later pieces of one file do not
    // repeat it.
    return std::exchange(m_data, QByteArray());
}

namespace {

// Reads one file. Values are collected as bytes and made text when their record ends, so
// a value that is not UTF-8 is told with the line its record starts on.
class Reader {
public:
    explicit Reader(QByteArrayView file) : m_file(file) {}

    Table run()
    {
        // The mark is skipped only at the very start of the file.
        if (m_file.startsWith(QByteArrayView(kByteOrderMark)))
            m_at = qsizetype(std::strlen(kByteOrderMark));
        // Reading stops at the first problem; records already read stay in the table.
        while (m_at < m_file.size() && !m_table.problem)
            readRecord();
        return std::move(m_table);
    }

private:
    bool atEnd() const { return m_at >= m_file.size(); }
    char peek() const { return m_file[m_at]; }

    void fail(qsizetype line, const QString& reason) { m_table.problem = Problem{line, reason}; }

    // Past a line break at m_at (CRLF, LF or a lone CR), counting it.
    void skipLineBreak()
    {
        // CRLF is consumed as one break and counts as one line.
        if (peek() == '\r' && m_at + 1 < m_file.size() && m_file[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    void readRecord()
    {
        // The record's line is where it starts, even when a quoted value spans several lines.
        const qsizetype start = m_line;
        QList<QByteArray> values;
        for (;;) {
            QByteArray value;
            if (!readValue(value))
                return;
            values.append(std::move(value));
            // End of file after a value ends the record; a final line break also ends it, and the
            // loop in run() then stops, so no empty record is added.
            if (atEnd())
                break;
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            skipLineBreak(); // the only other way a value ends
            break;
        }
        Record record{start, {}};
        record.values.reserve(values.size());
        for (const QByteArray& bytes : values) {
            // A value may itself begin with U+FEFF: only the file's first one is a mark.
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless |
                                       QStringDecoder::Flag::ConvertInitialBom);
            QString text = decoder.decode(bytes);
            if (decoder.hasError()) {
                fail(start, QStringLiteral("the text is not UTF-8 (save the file as CSV UTF-8)"));
                return;
            }
            record.values.append(std::move(text));
        }
        m_table.records.append(std::move(record));
    }

    // One value, up to (not past) the comma or line break that ends it.
    bool readValue(QByteArray& value)
    {
        // Unquoted, including an empty value before a comma, a line break or the end of the file.
        if (atEnd() || peek() != '"') {
            const qsizetype from = m_at;
            while (!atEnd() && peek() != ',' && peek() != '\r' && peek() != '\n') {
                if (peek() == '"') {
                    fail(m_line, QStringLiteral("a quote inside a value that does not begin "
                                                "with one"));
                    return false;
                }
                ++m_at;
            }
            value = m_file.sliced(from, m_at - from).toByteArray();
            return true;
        }
        // The line the quote opened on, so an unclosed value is reported where it began.
        const qsizetype opened = m_line;
        ++m_at;
        for (;;) {
            if (atEnd()) {
                fail(opened, QStringLiteral("a quoted value is not closed"));
                return false;
            }
            const char c = peek();
            if (c == '"') {
                ++m_at;
                // A doubled quote inside a quoted value stands for one quote.
                if (!atEnd() && peek() == '"') {
                    value.append('"');
                    ++m_at;
                    continue;
                }
                break;
            }
            // Breaks inside quotes are counted: LF, or a CR not followed by LF; a CRLF is counted
            // once, at its LF.
            if (c == '\n' || (c == '\r' && !(m_at + 1 < m_file.size() && m_file[m_at + 1] == '\n')))
                ++m_line;
            value.append(c);
            ++m_at;
        }
        // After the closing quote only a comma, a line break or the end of the file may follow.
        if (!atEnd() && peek() != ',' && peek() != '\r' && peek() != '\n') {
            fail(m_line, QStringLiteral("text after the closing quote of a value"));
            return false;
        }
        return true;
    }

    QByteArrayView m_file;
    qsizetype m_at = 0;
    qsizetype m_line = 1;
    Table m_table;
};

} // namespace

Table read(QByteArrayView file)
{
    return Reader(file).run();
}

} // namespace sk::csv
