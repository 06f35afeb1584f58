#include "data/InputHelpers.h"

#include <QLocale>

namespace sk {

namespace {
const QString kDigits = QStringLiteral("0123456789");
constexpr int kShortMaskLimit = 7; // more digits than this take the long mask
const QString kShortMask = QStringLiteral("@@@-@@@@");
const QString kLongMask = QStringLiteral("@@@-@@@-@@@@");

bool isWordSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' ||
           c == u'\0';
}

// The characters of a text: a surrogate pair is one character, and an unpaired surrogate
// stays what it is (QString::toUcs4 would turn it into U+FFFD, which the text never held).
QList<QStringView> characters(QStringView text)
{
    QList<QStringView> list;
    list.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        list.append(text.mid(i, length));
        i += length;
    }
    return list;
}
} // namespace

QString KeepChars(const QString& text, const QString& allowed)
{
    const QList<QStringView> allowedCharacters = characters(allowed);
    QString kept;
    for (QStringView c : characters(text)) {
        if (allowedCharacters.contains(c))
            kept.append(c);
    }
    return kept;
}

QString FormatPhoneNumber(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString digits = KeepChars(text, kDigits);
    const QString& mask = digits.size() > kShortMaskLimit ? kLongMask : kShortMask;
    QString result;
    qsizetype next = 0;
    for (QChar m : mask) {
        if (m == u'@')
            result.append(next < digits.size() ? digits[next++] : QChar(u' '));
        else
            result.append(m);
    }
    result.append(digits.mid(next));
    return result;
}

QString toUpperCase(const QString& text)
{
    return QLocale().toUpper(text);
}

QString toProperCase(const QString& text)
{
    const QLocale locale;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (isWordSeparator(text[i])) {
            result.append(text[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isWordSeparator(text[end]))
            ++end;
        const QStringView word = QStringView(text).mid(i, end - i);
        const QStringView first = characters(word.left(2)).constFirst();
        // A first letter whose capital is several letters (the ligature fi, sharp s) keeps
        // only the first of them capital, as title case does: "Fish", not "FIsh", which
        // the next pass would turn into "Fish" after all.
        const QString capital = locale.toUpper(first.toString());
        const qsizetype head =
            capital.isEmpty() ? 0 : characters(QStringView(capital).left(2)).constFirst().size();
        result.append(QStringView(capital).left(head));
        // The rest of the word is lowered as a whole, so context rules (a final sigma)
        // come out right.
        result.append(locale.toLower(capital.mid(head) + word.mid(first.size()).toString()));
        i = end;
    }
    return result;
}

} // namespace sk
