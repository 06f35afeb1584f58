#pragma once

// Internal to src/platform: how a recordset's values are stored, read back and shown.
// A field declared DATE holds ISO text "yyyy-MM-dd", one declared TIME "HH:mm:ss", any
// other field text; no value is stored as the empty text.

#include <QString>
#include <QVariant>

#include <optional>

namespace sk {

enum class FieldKind { Text, Date, Time };

// From the type a table declares (in upper case).
FieldKind fieldKindOf(const QString& declaredType);

// The text to store for `value`: a QDate, QDateTime or ISO text for a date or time field,
// anything that converts to text for a text field; nothing (null, invalid, empty) gives the
// empty text. Throws DbError kInvalidArgument, naming `field`, for a date or time it cannot
// read.
QString storedText(const QVariant& value, FieldKind kind, const QString& field);

// The value of stored text: QDate / QTime for date and time fields, the text otherwise and
// for a date or time another tool stored in a form of its own; a null QVariant for a field
// holding no value.
QVariant storedValue(const std::optional<QString>& text, FieldKind kind);

// A value as text "in the default way": dates and times in the system's formats.
QString displayText(const QVariant& value);

} // namespace sk
