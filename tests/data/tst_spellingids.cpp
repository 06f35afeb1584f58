// The numbering of spellings the statistics count by: one number per exact text, whatever
// the hashes do, across the table's growth.
#include "data/SpellingIds.h"

#include <QTest>

#include <map>
#include <string>

namespace {

// Every text in one chain: only the texts themselves tell them apart.
struct SameHash {
    std::uint64_t operator()(std::string_view) const noexcept { return 42; }
};

// Hashes equal in the bits that pick the slot, different above them.
struct HighBitsOnly {
    std::uint64_t operator()(std::string_view text) const noexcept
    {
        return sk::db::SpellingHash()(text) << 40;
    }
};

enum class Hashing { Real, Same, HighBits };

template <typename Hash> void checkNumbering(const QStringList& texts)
{
    sk::db::SpellingIds<Hash> ids;
    std::map<std::string, int> expected; // the plain way: the first-seen order
    // Each list twice: the second time every text is known.
    for (int round = 0; round < 2; ++round) {
        for (const QString& text : texts) {
            const QByteArray utf8 = text.toUtf8();
            const std::string plain(utf8.constData(), size_t(utf8.size()));
            const auto [known, added] = expected.try_emplace(plain, int(expected.size()));
            const int id = ids.idOf(plain);
            QCOMPARE(id, known->second);
            QVERIFY(!added || id == ids.size() - 1);
        }
    }
    QCOMPARE(ids.size(), int(expected.size()));
    for (const auto& [text, id] : expected)
        QCOMPARE(ids.text(id), std::string_view(text));
}

} // namespace

class TestSpellingIds : public QObject {
    Q_OBJECT

private slots:
    void numbersEachExactText_data()
    {
        QTest::addColumn<int>("hashing");
        QTest::addColumn<QStringList>("texts");
        const QStringList lookAlikes{"AB 1", "AB-1", "ab 1", "AB1", "AB 1 ", " AB 1",    "AB 1",
                                     "",     "AB",   "A",    "AB1", "AB.1",  "AB\u00A01"};
        // A zero byte is text too: "AB" and "AB\0" are not one.
        const QStringList zeros{QStringLiteral("AB"), QString::fromUtf8("AB\0", 3),
                                QString::fromUtf8("AB\0\0", 4), QString::fromUtf8("\0", 1),
                                QString()};
        // Longer than a word of the hash or than what a slot holds of a text, equal but for
        // the last byte or the length.
        const QStringList long_{"ABCDEFGH1",          "ABCDEFGH2",          "ABCDEFGH",
                                "ABCDEFGH12345678",   "ABCDEFGH12345679",   "ABCDEFGH1234567",
                                "ABCDEFGH12345678-X", "ABCDEFGH12345678-Y", "ABCDEFGH12345678-"};
        QStringList many; // enough to make the table grow several times
        for (int i = 0; i < 3000; ++i)
            many.append(QStringLiteral("P%1").arg(i * 7919 % 3001));
        for (const auto& [name, hashing] :
             {std::pair{"real", Hashing::Real}, std::pair{"same hash", Hashing::Same},
              std::pair{"high bits only", Hashing::HighBits}}) {
            const QString prefix = QLatin1String(name) + QLatin1String(": ");
            QTest::newRow(qPrintable(prefix + QStringLiteral("look-alikes")))
                << int(hashing) << lookAlikes;
            QTest::newRow(qPrintable(prefix + QStringLiteral("zero bytes")))
                << int(hashing) << zeros;
            QTest::newRow(qPrintable(prefix + QStringLiteral("long"))) << int(hashing) << long_;
            QTest::newRow(qPrintable(prefix + QStringLiteral("many"))) << int(hashing) << many;
        }
    }

    void numbersEachExactText()
    {
        QFETCH(int, hashing);
        QFETCH(QStringList, texts);
        switch (Hashing(hashing)) {
        case Hashing::Real:
            checkNumbering<sk::db::SpellingHash>(texts);
            break;
        case Hashing::Same:
            checkNumbering<SameHash>(texts);
            break;
        case Hashing::HighBits:
            checkNumbering<HighBitsOnly>(texts);
            break;
        }
    }
};

QTEST_APPLESS_MAIN(TestSpellingIds)
#include "tst_spellingids.moc"
