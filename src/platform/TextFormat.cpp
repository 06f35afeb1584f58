/*
 * Formats dates, times and counts for display in the current default locale; an invalid date or
 * time gives an empty text.
 */
#include "platform/TextFormat.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace sk {

namespace {
// The locale's long time format names the time zone ("t"); a time of day has none.
QString timeFormatWithoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        // A quote toggles literal mode, so a quoted 't' is kept and only a bare 't' is dropped.
        // simplified() then closes the gap the zone leaves; for example, "h:mm:ss AP t" becomes
        // "h:mm:ss AP".
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    return out.simplified();
}
} // namespace

QString defaultDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString longDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QLocale().toString(date, QStringLiteral("MMMM d, yyyy"));
}

QString defaultTimeText(const QTime& time)
{
    if (!time.isValid())
        return {};
    const QLocale locale;
    return locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString counted(qint64 count, const QString& noun)
{
    // The noun takes an "s" for every count except 1, so 0 gives "0 tenants" and -1 gives "-1
    // tenants".
    return QStringLiteral("%1 %2%3").arg(count).arg(noun,
                                                    count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace sk
