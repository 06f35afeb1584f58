// Values as a recordset stores, reads and shows them. Dates and times are stored as ISO
// text so that they sort as text; anything the codec cannot read is refused rather than
// stored in a form that would sort wrongly.

#include "platform/DbError.h"
#include "platform/TextFormat.h"
#include "platform/ValueCodec.h"

#include <QtTest>

using sk::FieldKind;

// These declarations let FieldKind and std::optional<QString> serve as QTest data columns and be
// read back by QFETCH.
Q_DECLARE_METATYPE(FieldKind)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestValueCodec : public QObject {
    Q_OBJECT

private slots:
    void storedText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QString>("stored"); // null: refused

        // A null QString marks a row the codec must refuse; it differs from an empty "" result,
        // which is a stored value.
        const QString refused;
        const QDate day(2004, 3, 5);
        QTest::newRow("text") << QVariant(QStringLiteral("O'Neil #1")) << FieldKind::Text
                              << "O'Neil #1";
        // A QVariant with no value becomes empty text, not a refusal.
        QTest::newRow("no value as text") << QVariant() << FieldKind::Text << "";
        QTest::newRow("date") << QVariant(day) << FieldKind::Date << "2004-03-05";
        // Given a date and time, a Date field keeps only the day: 2004-03-05 23:59:59 is stored as
        // "2004-03-05".
        QTest::newRow("date and time, date kept")
            << QVariant(QDateTime(day, QTime(23, 59, 59))) << FieldKind::Date << "2004-03-05";
        QTest::newRow("ISO date text")
            << QVariant(QStringLiteral("2004-03-05")) << FieldKind::Date << "2004-03-05";
        QTest::newRow("empty date") << QVariant(QString()) << FieldKind::Date << "";
        // Only ISO text is read as a date, so a local form such as "5.3.2004" is refused instead
        // of being stored unsorted.
        QTest::newRow("local date text")
            << QVariant(QStringLiteral("5.3.2004")) << FieldKind::Date << refused;
        // February 30 has the ISO shape but no such day exists, so the row is refused.
        QTest::newRow("impossible date")
            << QVariant(QStringLiteral("2004-02-30")) << FieldKind::Date << refused;
        QTest::newRow("invalid QDate") << QVariant(QDate()) << FieldKind::Date << refused;
        QTest::newRow("time for a date") << QVariant(QTime(14, 7)) << FieldKind::Date << refused;
        QTest::newRow("time") << QVariant(QTime(14, 7)) << FieldKind::Time << "14:07:00";
        // Milliseconds are cut, not rounded: 14:07:05.999 is stored as "14:07:05".
        QTest::newRow("milliseconds dropped")
            << QVariant(QTime(14, 7, 5, 999)) << FieldKind::Time << "14:07:05";
        QTest::newRow("date and time, time kept")
            << QVariant(QDateTime(day, QTime(8, 1, 2))) << FieldKind::Time << "08:01:02";
        // A short ISO time gains its seconds: "14:07" is stored as "14:07:00".
        QTest::newRow("short ISO time text")
            << QVariant(QStringLiteral("14:07")) << FieldKind::Time << "14:07:00";
        QTest::newRow("hour 25") << QVariant(QStringLiteral("25:00")) << FieldKind::Time << refused;
        QTest::newRow("date for a time") << QVariant(day) << FieldKind::Time << refused;
        // An empty time string is stored as empty text, just like the empty date row above.
        QTest::newRow("empty time") << QVariant(QStringLiteral("")) << FieldKind::Time << "";
    }
    void storedText()
    {
        QFETCH(QVariant, value);
        QFETCH(FieldKind, kind);
        QFETCH(QString, stored);
        try {
            // The third argument is the field's name; on refusal it must appear in the error
            // description.
            const QString result = sk::storedText(value, kind, QStringLiteral("Day"));
            // Reaching this line means nothing was thrown, which is only right when the row
            // expects stored text.
            QVERIFY2(!stored.isNull(), qPrintable(QStringLiteral("stored as ") + result));
            QCOMPARE(result, stored);
        } catch (const sk::DbError& e) {
            // Reaching the catch is only right for a refused row, and the error must be
            // kInvalidArgument.
            QVERIFY2(stored.isNull(), qPrintable(e.description));
            QCOMPARE(e.number, sk::kInvalidArgument);
            QVERIFY2(e.description.contains(QStringLiteral("Day")), qPrintable(e.description));
        }
    }

    void storedValue_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QVariant>("value");

        // An absent optional stands for a stored NULL and must come back as a QVariant with no
        // value.
        QTest::newRow("no value") << std::optional<QString>() << FieldKind::Date << QVariant();
        QTest::newRow("text") << std::optional<QString>(QStringLiteral("2004-03-05"))
                              << FieldKind::Text << QVariant(QStringLiteral("2004-03-05"));
        QTest::newRow("date") << std::optional<QString>(QStringLiteral("2004-03-05"))
                              << FieldKind::Date << QVariant(QDate(2004, 3, 5));
        // An empty stored string comes back as an empty QString, not as a null date.
        QTest::newRow("empty date")
            << std::optional<QString>(QString("")) << FieldKind::Date << QVariant(QString(""));
        // Another tool's form is shown as stored, not lost.
        QTest::newRow("date in a form of its own")
            << std::optional<QString>(QStringLiteral("05/03/2004")) << FieldKind::Date
            << QVariant(QStringLiteral("05/03/2004"));
        // ISO time text in a Time field comes back as a QTime, here 14:07.
        QTest::newRow("time") << std::optional<QString>(QStringLiteral("14:07:00"))
                              << FieldKind::Time << QVariant(QTime(14, 7));
        // Text the kind cannot read is returned as the stored string, so a date in a Time field
        // stays "2004-03-05".
        QTest::newRow("date in a time field")
            << std::optional<QString>(QStringLiteral("2004-03-05")) << FieldKind::Time
            << QVariant(QStringLiteral("2004-03-05"));
    }
    void storedValue()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(FieldKind, kind);
        QFETCH(QVariant, value);
        const QVariant result = sk::storedValue(stored, kind);
        // The type is compared first, because QCOMPARE on QVariants alone could let a QString and
        // a QDate of equal meaning pass.
        QCOMPARE(result.typeId(), value.typeId());
        QCOMPARE(result, value);
        // The result is null only when nothing was stored, so the empty-string rows must give a
        // non-null value.
        QCOMPARE(result.isNull(), !stored.has_value());
    }

    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // The expected date and time texts come from the codec's own default formatters, so these
        // rows do not depend on the locale's format.
        QTest::newRow("date") << QVariant(QDate(2004, 3, 5))
                              << sk::defaultDateText(QDate(2004, 3, 5));
        QTest::newRow("time") << QVariant(QTime(14, 7)) << sk::defaultTimeText(QTime(14, 7));
        // Text is shown as it is, even when it looks like an ISO date.
        QTest::newRow("text") << QVariant(QStringLiteral("2004-03-05")) << "2004-03-05";
        QTest::newRow("no value") << QVariant() << "";
    }
    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(sk::displayText(value), text);
    }
};

QTEST_MAIN(TestValueCodec)
#include "tst_valuecodec.moc"
