#pragma once

#include <QByteArrayView>
#include <QDate>

#include <string>
#include <string_view>

// Stored texts read straight from their bytes, for readings of a million rows, where a
// conversion to QString per row would cost more than the reading.
namespace sk::db::stored {

// "yyyy-MM-dd", the way the program stores dates; anything else is no date.
QDate isoDate(QByteArrayView text);
// plates::plateKey of a plate, both in UTF-8.
std::string plateKeyUtf8(std::string_view plate);

} // namespace sk::db::stored
