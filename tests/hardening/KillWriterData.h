#pragma once

// What the kill test's writer stores, derived from the run and the add's number alone, so
// the test can tell a complete row from a half-written one.

#include "data/Fields.h"

#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QTime>

#include <optional>
#include <utility>

namespace sk::killtest {

inline QString tenantId(int run, int i)
{
    return QStringLiteral("K%1-%2")
        .arg(run, 2, 10, QLatin1Char('0'))
        .arg(i, 4, 10, QLatin1Char('0'));
}

// Every field holds its own name and the row's suite; the comments run over several
// thousand characters so a row spans more than one database page.
inline QString tenantValue(const QString& suite, const QString& field)
{
    if (field == fields::TenantSuiteNo)
        return suite;
    if (field == fields::TenantComments)
        return QStringLiteral("%1 comments ").arg(suite).repeated(300);
    return field + QLatin1Char(':') + suite;
}

struct Visit {
    QDate date;
    QTime time;
    QString suite;
    QString plate;
    QString color;
    QString make;
    QString citation;
};

inline Visit visit(int run, int i)
{
    Visit v;
    v.plate =
        QStringLiteral("P%1-%2").arg(run, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
    v.date = QDate(2021, 1, 1).addDays(run * 1000 + i);
    v.time = QTime(i % 24, (i * 7) % 60);
    v.suite = QStringLiteral("S") + v.plate;
    v.color = QStringLiteral("Color of ") + v.plate;
    v.make = QStringLiteral("Make of ") + v.plate;
    v.citation = i % 3 == 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    return v;
}

// The run and the add's number a suite ("K..-....") or a plate ("P..-....") was made from.
inline std::optional<std::pair<int, int>> parseId(const QString& id, QChar prefix)
{
    static const QRegularExpression form(QStringLiteral(R"(^[KP](\d\d)-(\d\d\d\d)$)"));
    const QRegularExpressionMatch m = form.match(id);
    if (!m.hasMatch() || id.at(0) != prefix)
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

} // namespace sk::killtest
