/*
 * Checks two key functions against data-driven rows. plateKey should keep only the letters and
 * digits of any script, upper-cased and compatibility-folded. lookAlikeKey should turn a key into
 * one of equal length, merging characters that read alike. Each test also feeds a function its own
 * result and expects it back unchanged.
 */
#include "data/PlateKey.h"

#include <QtTest>

using sk::plates::lookAlikeKey;
using sk::plates::plateKey;

class TestPlateKey : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a plate as typed with the key it must give; plateKey is also run on that key
    // in key().
    void key_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("key");

        QTest::newRow("as stored") << "ABC 123"
                                   << "ABC123";
        QTest::newRow("lower case") << "abc-123"
                                    << "ABC123";
        QTest::newRow("punctuation and blanks") << " a.b/c\t1_2%3# "
                                                << "ABC123";
        QTest::newRow("quotes") << "O'BR\"IEN`"
                                << "OBRIEN";
        // A key search must not see search wildcards, so ? and * are dropped with the other
        // punctuation.
        QTest::newRow("wildcards are punctuation here") << "AB?1*"
                                                        << "AB1";
        QTest::newRow("nothing left") << "- / -"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        // Accented letters are letters of their own: not their base letter.
        QTest::newRow("accent kept") << QString::fromUtf8("é-123") << QString::fromUtf8("É123");
        // E followed by a combining acute must give the same key as the single precomposed É.
        QTest::newRow("decomposed accent composed")
            << QString::fromUtf8("E\u0301 1") << QString::fromUtf8("É1");
        // Upper-casing ß gives two letters, so this key is one character longer than the letters
        // kept from the plate.
        QTest::newRow("sharp s") << QString::fromUtf8("straße 9") << "STRASSE9";
        QTest::newRow("full-width") << QString::fromUtf8("ＡＢ１２") << "AB12";
        QTest::newRow("ligature") << QString::fromUtf8("ﬁ 7") << "FI7";
        QTest::newRow("cyrillic stays cyrillic")
            << QString::fromUtf8("ав 77") << QString::fromUtf8("АВ77");
        QTest::newRow("other scripts' digits") << QString::fromUtf8("٣٤٥ ४") << "3454";
        // Modifier letters count as marks, not letters, so they are dropped like punctuation.
        QTest::newRow("modifier letters are marks") << QString::fromUtf8("Aʼ1ˆ") << "A1";
        QTest::newRow("symbols and control")
            << (QString::fromUtf8("A€") + QChar(0) + QString::fromUtf8("1\u200B©")) << "A1";
        // Ⅻ is a number form that folds into the letters XII, so it stays as letters rather than a
        // digit.
        QTest::newRow("roman numeral is no digit") << QString::fromUtf8("Ⅻ1") << "XII1";
        QTest::newRow("superscript two") << QString::fromUtf8("A²") << "A2";
        QTest::newRow("letter beyond the BMP")
            << QString::fromUtf8("A𐐀1") << QString::fromUtf8("A𐐀1");
        // A lone high surrogate is no character at all and is dropped; the A1 after it survives.
        QTest::newRow("unpaired surrogate")
            << (QString(QChar(0xD800)) + QStringLiteral("A1")) << "A1";
    }

    void key()
    {
        QFETCH(QString, plate);
        QFETCH(QString, key);
        QCOMPARE(plateKey(plate), key);
        // A key is its own key.
        QCOMPARE(plateKey(key), key);
    }

    void lookAlike_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("lookAlike");

        // Every character of a group maps to the group's digit: 0, O, Q and D all become 0.
        QTest::newRow("zero group") << "0OQD"
                                    << "0000";
        QTest::newRow("one group") << "1I"
                                   << "11";
        QTest::newRow("two group") << "2Z"
                                   << "22";
        QTest::newRow("five group") << "5S"
                                    << "55";
        QTest::newRow("eight group") << "8B"
                                     << "88";
        QTest::newRow("not confused") << "ACEFGHJKLMNPRTUVWXY34679"
                                      << "ACEFGHJKLMNPRTUVWXY34679";
        // L is no 1 and G no 6: only the groups named are made one.
        QTest::newRow("near misses") << "LG"
                                     << "LG";
        // Accents go first, then grouping applies to the base letter: Ö becomes O and then 0, Š
        // becomes S and then 5.
        QTest::newRow("accents dropped") << QString::fromUtf8("ÉÖÇŠ") << "E0C5";
        QTest::newRow("accent on a confusable") << QString::fromUtf8("Ö") << "0";
        QTest::newRow("two accents") << QString::fromUtf8("Ǖ") << "U";
        // Cyrillic В and Н read as Latin B and H, so В joins the eight group as 8 and Н becomes H.
        QTest::newRow("cyrillic like latin") << QString::fromUtf8("АВЕКМНОРСТУХ") << "A8EKMH0PCTYX";
        QTest::newRow("greek like latin")
            << QString::fromUtf8("ΑΒΕΖΗΙΚΜΝΟΡΤΥΧ") << "A8E2H1KMN0PTYX";
        QTest::newRow("cyrillic unlike latin")
            << QString::fromUtf8("ЖЯ") << QString::fromUtf8("ЖЯ");
        // Ø and Ł have no base letter to fall back to, so they stay as they are.
        QTest::newRow("no base letter") << QString::fromUtf8("ØŁ") << QString::fromUtf8("ØŁ");
        QTest::newRow("beyond the BMP") << QString::fromUtf8("𐐀O") << QString::fromUtf8("𐐀0");
    }

    void lookAlike()
    {
        QFETCH(QString, key);
        QFETCH(QString, lookAlike);
        QCOMPARE(lookAlikeKey(key), lookAlike);
        // As many characters as the key: the search lines the two up.
        QCOMPARE(lookAlikeKey(key).size(), key.size());
        // The result is its own look-alike key.
        QCOMPARE(lookAlikeKey(lookAlike), lookAlike);
    }
};

QTEST_GUILESS_MAIN(TestPlateKey)
#include "tst_platekey.moc"
