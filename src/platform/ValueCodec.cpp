/*
 * Converts recordset values between their in-memory and stored forms, chosen by the kind of field.
 * fieldKindOf turns a declared column type into a kind. storedText turns a value into the text to
 * write, and storedValue turns stored text back into a QDate, a QTime or the text itself.
 * displayText renders a value for the screen. Dates and times are written through storedPart,
 * which accepts the exact type, a QDateTime or ISO text, and throws DbError for anything it cannot
 * read.
 */
#include "platform/ValueCodec.h"

#include "platform/DbError.h"
#include "platform/TextFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <type_traits>

namespace sk {

namespace {

// The date or time part of `value` in its stored form, or empty for an empty text; `T` is
// QDate or QTime.
template <typename T>
QString storedPart(const QVariant& value, const QString& format, const QString& what,
                   const QString& field)
{
    T part;
    // A value that already has type T is taken as it is, and a QDateTime gives only its date or
    // its time half.
    if (value.typeId() == QMetaType::fromType<T>().id()) {
        part = value.value<T>();
    } else if (value.typeId() == QMetaType::QDateTime) {
        if constexpr (std::is_same_v<T, QDate>)
            part = value.toDateTime().date();
        else
            part = value.toDateTime().time();
    } else {
        // Any other type goes through its text; an empty text returns early, so it counts as no
        // value rather than a bad date.
        const QString text = value.toString();
        if (text.isEmpty())
            return QString();
        part = T::fromString(text, Qt::ISODate);
    }
    // An unparsable text, or an invalid QDate or QTime passed in directly, raises DbError naming
    // the field.
    if (!part.isValid())
        throw DbError(kInvalidArgument, QStringLiteral("\"%1\" is not a valid %2 for field %3.")
                                            .arg(value.toString(), what, field));
    // The output always uses the fixed pattern, whatever form the value arrived in.
    return part.toString(format);
}

} // namespace

FieldKind fieldKindOf(const QString& declaredType)
{
    // The comparison is exact and case-sensitive, so "date" in lower case falls through to Text.
    if (declaredType == QLatin1String("DATE"))
        return FieldKind::Date;
    if (declaredType == QLatin1String("TIME"))
        return FieldKind::Time;
    return FieldKind::Text;
}

QString storedText(const QVariant& value, FieldKind kind, const QString& field)
{
    if (!value.isValid() || value.isNull())
        return QString(); // the table holds empty texts, never nulls
    switch (kind) {
    case FieldKind::Date:
        return storedPart<QDate>(value, QStringLiteral("yyyy-MM-dd"), QStringLiteral("date"),
                                 field);
    case FieldKind::Time:
        return storedPart<QTime>(value, QStringLiteral("HH:mm:ss"), QStringLiteral("time"), field);
    case FieldKind::Text:
        break;
    }
    return value.toString();
}

QVariant storedValue(const std::optional<QString>& text, FieldKind kind)
{
    // A missing text (a null column) gives a null QVariant; an empty text is kept as an empty
    // QString.
    if (!text)
        return {};
    if (kind == FieldKind::Date) {
        if (const QDate date = QDate::fromString(*text, Qt::ISODate); date.isValid())
            return date;
    } else if (kind == FieldKind::Time) {
        if (const QTime time = QTime::fromString(*text, Qt::ISODate); time.isValid())
            return time;
    }
    // A date or time text that fails ISO parsing comes back unchanged as text rather than being
    // lost.
    return *text;
}

QString displayText(const QVariant& value)
{
    // Only QDate and QTime get the system formats; a QDateTime falls to toString.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return defaultDateText(value.toDate());
    case QMetaType::QTime:
        return defaultTimeText(value.toTime());
    default:
        return value.toString();
    }
}

} // namespace sk
