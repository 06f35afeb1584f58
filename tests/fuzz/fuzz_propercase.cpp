// Proper case: the words stay where they are, each starts with its first letter's capital
// form and goes on in lower case, and a second pass changes nothing, so that merely leaving
// a name box again never rewrites it.
#include "FuzzSupport.h"

#include "data/InputHelpers.h"

#include <QLocale>

namespace {
bool isSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' ||
           c == u'\0';
}

QList<QStringView> pieces(const QString& s, QString* separators)
{
    QList<QStringView> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || isSeparator(s[i])) {
            words.append(QStringView(s).mid(start, i - start));
            if (i < s.size())
                separators->append(s[i]);
            start = i + 1;
        }
    }
    return words;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = sk::fuzz::text(data, size);
    const QString proper = sk::toProperCase(text);

    QString inSeparators, outSeparators;
    const QList<QStringView> inWords = pieces(text, &inSeparators);
    const QList<QStringView> outWords = pieces(proper, &outSeparators);
    SK_FUZZ_CHECK(inSeparators == outSeparators);
    SK_FUZZ_CHECK(sk::fuzz::unpairedSurrogates(proper) == sk::fuzz::unpairedSurrogates(text));
    SK_FUZZ_CHECK(inWords.size() == outWords.size());
    const QLocale locale;
    for (qsizetype i = 0; i < inWords.size(); ++i) {
        SK_FUZZ_CHECK(inWords[i].isEmpty() == outWords[i].isEmpty());
        // After its first character a word is in lower case.
        if (!outWords[i].isEmpty()) {
            const QStringView w = outWords[i];
            const bool pair = w.size() > 1 && w[0].isHighSurrogate() && w[1].isLowSurrogate();
            const QString rest = w.mid(pair ? 2 : 1).toString();
            if (locale.toLower(rest) != rest) {
                std::fprintf(stderr, "text %s proper %s\n", sk::fuzz::printable(text).c_str(),
                             sk::fuzz::printable(proper).c_str());
                SK_FUZZ_CHECK(!"a word goes on in upper case");
            }
        }
    }
    if (sk::toProperCase(proper) != proper) {
        std::fprintf(stderr, "text %s proper %s again %s\n", sk::fuzz::printable(text).c_str(),
                     sk::fuzz::printable(proper).c_str(),
                     sk::fuzz::printable(sk::toProperCase(proper)).c_str());
        SK_FUZZ_CHECK(!"proper case is not stable");
    }
    return 0;
}
