#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace sk {

class Connection;
namespace sqlite {
class Statement;
}

// A statement of the data layer's own SQL on an open connection, for the tables the
// recordsets do not serve. Values are bound by number, from 1; every failure throws
// sk::DbError. The statement is kept by the connection for the next Query of the same text.
class Query {
public:
    Query(Connection& connection, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void bind(int number, const QString& text);
    void bind(int number, qint64 value);
    void bindUtf8(int number, QByteArrayView text);
    // The next row: false when there is none left.
    bool next();
    // Runs the statement to its end, ignoring any rows.
    void run();
    // Back to before the first row, the values unbound, to be run again.
    void reset();

    QString text(int column) const;
    // A column's text as stored, valid until the next row: for reading many rows cheaply.
    QByteArrayView utf8(int column) const;
    qint64 int64(int column) const;
    bool isNull(int column) const;

private:
    std::unique_ptr<sqlite::Statement> m_statement;
};

} // namespace sk
