/*
 * Tests the input text helpers. KeepChars filters a text down to the characters of an allowed set.
 * FormatPhoneNumber groups digits with hyphens. toProperCase and toUpperCase change letter case
 * under the default locale. Each data-driven slot pairs an input with its expected result, and the
 * checks also require that running a helper again on its own output changes nothing and that phone
 * formatting keeps every digit. The locale test changes the process-wide default locale and
 * restores it before comparing, so later slots run under the locale they started with.
 */
#include "TestEnv.h"

#include "data/InputHelpers.h"

#include <QLocale>

class TestInputHelpers : public QObject {
    Q_OBJECT

private slots:
    // Each character of the text survives only if it appears in the allowed set, in its own
    // position and as often as it occurs. So "3a3b1" with "13" gives "331", and an empty set or
    // empty text gives an empty result.
    void keepChars_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "a1b2c3"
                                << "0123456789"
                                << "123";
        QTest::newRow("no allowed set") << "a1b2c3"
                                        << ""
                                        << "";
        QTest::newRow("empty text") << ""
                                    << "0123456789"
                                    << "";
        QTest::newRow("duplicates kept in order") << "3a3b1"
                                                  << "13"
                                                  << "331";
        QTest::newRow("case-sensitive") << "aAbB"
                                        << "ab"
                                        << "ab";
        // In a QString each emoji is a surrogate pair of two code units, and both units of both
        // emoji survive in order, so the result is never a broken half character.
        QTest::newRow("beyond the basic plane")
            << QString::fromUtf8("x😀y😀") << QString::fromUtf8("😀") << QString::fromUtf8("😀😀");
    }
    void keepChars()
    {
        QFETCH(QString, text);
        QFETCH(QString, allowed);
        QFETCH(QString, kept);
        QCOMPARE(sk::KeepChars(text, allowed), kept);
    }

    // The rows trace the masks: seven digits give 123-4567, and ten give 604-555-1234 whatever
    // separators were typed, because only the digits count.
    void formatPhoneNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("seven digits") << "1234567"
                                      << "123-4567";
        QTest::newRow("ten with dots") << "604.555.1234"
                                       << "604-555-1234";
        QTest::newRow("ten in brackets") << "(604) 555 1234"
                                         << "604-555-1234";
        // Missing digits leave blanks in the mask. Eight digits fill 123-456-78, and two spaces
        // complete the twelve characters of the ten-digit mask. Five digits give 123-45 plus two
        // spaces, the eight characters of the seven-digit mask.
        QTest::newRow("eight digits") << "12345678"
                                      << "123-456-78  ";
        QTest::newRow("five digits") << "12345"
                                     << "123-45  ";
        // Text with no digits still gets the bare seven-digit mask of spaces and a hyphen; only
        // empty text gives an empty result.
        QTest::newRow("letters only") << "abc"
                                      << "   -    ";
        // Past ten digits the first six are still split three and three, and every digit after
        // them runs on unbroken: eleven digits end in a five-digit group, fourteen in an
        // eight-digit one.
        QTest::newRow("eleven digits") << "1 604 555 1234"
                                       << "160-455-51234";
        QTest::newRow("twelve digits") << "011-604-555-1234"
                                       << "011-604-5551234";
        QTest::newRow("more than twelve") << "12345678901234"
                                          << "123-456-78901234";
    }
    void formatPhoneNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        QCOMPARE(sk::FormatPhoneNumber(text), formatted);
        // Leaving the box again changes nothing, and no digit is ever lost.
        QCOMPARE(sk::FormatPhoneNumber(formatted), formatted);
        QCOMPARE(sk::KeepChars(formatted, "0123456789"), sk::KeepChars(text, "0123456789"));
    }

    void properCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("proper");
        // Only whitespace starts a new word. After a space the letter is capitalised, and every
        // other letter of the word is lowered, so ROYAL and McDONALD lose their inner capitals.
        QTest::newRow("words") << "dark blue"
                               << "Dark Blue";
        QTest::newRow("capitals") << "ROYAL BLUE"
                                  << "Royal Blue";
        // A hyphen or an apostrophe does not start a word, so "green" and the "s" of "it's" stay
        // small.
        QTest::newRow("hyphen") << "grey-green"
                                << "Grey-green";
        QTest::newRow("apostrophe") << "it's red"
                                    << "It's Red";
        QTest::newRow("mc") << "McDONALD"
                            << "Mcdonald";
        QTest::newRow("leading space kept") << " blue"
                                            << " Blue";
        // Tab, newline, vertical tab, form feed, carriage return and the NUL character each act as
        // a word break, the same as a space.
        QTest::newRow("other separators") << QString::fromUtf8("a\tb\nc\vd\fe\rf") + QChar(0) + "g"
                                          << QString::fromUtf8("A\tB\nC\vD\fE\rF") + QChar(0) + "G";
        QTest::newRow("dot and slash do not separate") << "st.john/smith"
                                                       << "St.john/smith";
        QTest::newRow("digits") << "4x4 truck"
                                << "4x4 Truck";
        QTest::newRow("accents") << QString::fromUtf8("éLAN ÅSA") << QString::fromUtf8("Élan Åsa");
        QTest::newRow("greek final sigma")
            << QString::fromUtf8("ΟΔΟΣ") << QString::fromUtf8("Οδος");
        // A first letter whose capital is two letters: only the first of them is capital.
        QTest::newRow("ligature first")
            << QString::fromUtf8("\uFB01sh \uFB01SH") << QString::fromUtf8("Fish Fish");
        QTest::newRow("sharp s first")
            << QString::fromUtf8("\u00DFtra\u00DFe") << QString::fromUtf8("Sstra\u00DFe");
        QTest::newRow("empty") << ""
                               << "";
    }
    void properCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, proper);
        QCOMPARE(sk::toProperCase(text), proper);
        // Leaving the box again changes nothing.
        QCOMPARE(sk::toProperCase(proper), proper);
    }

    // Only letters change, accented ones included; spaces, digits and punctuation stay as they
    // are.
    void upperCase()
    {
        QCOMPARE(sk::toUpperCase("abc 123"), QStringLiteral("ABC 123"));
        QCOMPARE(sk::toUpperCase(QString::fromUtf8("éa-ø")), QString::fromUtf8("ÉA-Ø"));
        QCOMPARE(sk::toUpperCase(" a "), QStringLiteral(" A "));
    }

    void caseFollowsTheUsersLocale()
    {
        // Copies the default locale in force now, so it can be put back after the Turkish case
        // mappings are taken.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const QString upper = sk::toUpperCase("istanbul");
        const QString proper = sk::toProperCase(QString::fromUtf8("izmir IŞIK"));
        // Restored before the comparisons, because a failing QCOMPARE returns from the slot at
        // once and would otherwise leave the Turkish locale set for later slots.
        QLocale::setDefault(saved);
        QCOMPARE(upper, QString::fromUtf8("İSTANBUL"));
        QCOMPARE(proper, QString::fromUtf8("İzmir Işık"));
    }
};

QTEST_MAIN(TestInputHelpers)
#include "tst_inputhelpers.moc"
