#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>

// Dates and times as the visitor log stores them, read straight from the stored bytes when
// many rows are read: "yyyy-MM-dd" and "HH:mm:ss". A value another tool stored in a form of
// its own goes to the general parser; one it cannot read gives an invalid date or time.
namespace sk::db {

QDate storedDate(QByteArrayView text);
QTime storedTime(QByteArrayView text);

} // namespace sk::db
