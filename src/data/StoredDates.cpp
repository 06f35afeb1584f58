/*
 * Parses stored dates and times. Text in the exact fixed layout is read straight from its bytes,
 * and anything else goes to Qt's ISO parser. Both functions share digits, which turns a run of
 * ASCII digits into a number or -1.
 */
#include "data/StoredDates.h"

#include <QString>

namespace sk::db {

namespace {
// Returns -1 at the first byte outside '0' to '9'. Runs are at most four digits, so the value
// cannot overflow. Example: "2024", from 0, count 4, gives 2024.
int digits(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

QDate storedDate(QByteArrayView text)
{
    // A layout that matches but holds impossible values, such as month 13, still goes to QDate and
    // gives an invalid date rather than the fallback parser.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return QDate::fromString(QString::fromUtf8(text), Qt::ISODate);
}

QTime storedTime(QByteArrayView text)
{
    if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
        const int h = digits(text, 0, 2), m = digits(text, 3, 2), s = digits(text, 6, 2);
        if (h >= 0 && m >= 0 && s >= 0)
            return QTime(h, m, s);
    }
    return QTime::fromString(QString::fromUtf8(text), Qt::ISODate);
}

} // namespace sk::db
