#include "data/PlateKey.h"

#include <QChar>
#include <QList>

namespace sk::plates {

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Letters other than modifier letters: "ʼ" or "ˆ" are marks an operator never reads as a
// character of the plate.
bool isPlateLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

void append(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// Greek and Cyrillic capitals drawn like Latin letters.
struct Homoglyph {
    char16_t from;
    char16_t to;
};
constexpr Homoglyph kHomoglyphs[] = {
    {u'\u0391', u'A'}, {u'\u0392', u'B'}, {u'\u0395', u'E'}, {u'\u0396', u'Z'}, {u'\u0397', u'H'},
    {u'\u0399', u'I'}, {u'\u039A', u'K'}, {u'\u039C', u'M'}, {u'\u039D', u'N'}, {u'\u039F', u'O'},
    {u'\u03A1', u'P'}, {u'\u03A4', u'T'}, {u'\u03A5', u'Y'}, {u'\u03A7', u'X'}, {u'\u0405', u'S'},
    {u'\u0406', u'I'}, {u'\u0408', u'J'}, {u'\u0410', u'A'}, {u'\u0412', u'B'}, {u'\u0415', u'E'},
    {u'\u041A', u'K'}, {u'\u041C', u'M'}, {u'\u041D', u'H'}, {u'\u041E', u'O'}, {u'\u0420', u'P'},
    {u'\u0421', u'C'}, {u'\u0422', u'T'}, {u'\u0423', u'Y'}, {u'\u0425', u'X'},
};

char16_t confusable(char16_t c)
{
    switch (c) {
    case u'O':
    case u'Q':
    case u'D':
        return u'0';
    case u'I':
        return u'1';
    case u'Z':
        return u'2';
    case u'S':
        return u'5';
    case u'B':
        return u'8';
    default:
        return c;
    }
}

// A letter without its accents, when it is one with them; else the letter itself.
char16_t baseLetter(char16_t c)
{
    if (c < 0x80)
        return c;
    for (const Homoglyph& h : kHomoglyphs) {
        if (h.from == c)
            return h.to;
    }
    if (QChar::decompositionTag(c) != QChar::Canonical)
        return c;
    const QString parts = QChar::decomposition(c);
    // The first part of a canonical decomposition is the base; it may itself carry an
    // accent (Ǖ is Ü with a macron).
    if (parts.isEmpty() || parts.at(0).isSurrogate() || parts.at(0) == QChar(c))
        return c;
    return baseLetter(parts.at(0).unicode());
}

} // namespace

QString plateKey(QStringView plate)
{
    QString key;
    key.reserve(plate.size());
    if (isAscii(plate)) {
        for (QChar c : plate) {
            const char16_t u = c.unicode();
            if (u >= u'a' && u <= u'z')
                key.append(QChar(char16_t(u - 32)));
            else if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
                key.append(c);
        }
        return key;
    }
    const QString upper = plate.toString().normalized(QString::NormalizationForm_KC).toUpper();
    for (const char32_t c : upper.toUcs4()) {
        if (isPlateLetter(c)) {
            append(key, c);
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            const int value = QChar::digitValue(c);
            if (value >= 0 && value <= 9)
                key.append(QChar(char16_t(u'0' + value)));
        }
    }
    return key;
}

char32_t lookAlike(char32_t c)
{
    if (c > 0xFFFF || QChar::isSurrogate(c))
        return c;
    return confusable(baseLetter(char16_t(c)));
}

QString lookAlikeKey(QStringView key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key)
        out.append(QChar(char16_t(lookAlike(c.unicode()))));
    return out;
}

} // namespace sk::plates
