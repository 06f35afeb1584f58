#include "data/InputHelpers.h"

#include <QLineEdit>
#include <QLocale>

namespace sk {

namespace {
const QString kDigits = QStringLiteral("0123456789");
constexpr int kShortMaskLimit = 7; // more digits than this take the long mask
const QString kShortMask = QStringLiteral("@@@-@@@@");
const QString kLongMask = QStringLiteral("@@@-@@@-@@@@");

bool isWordSeparator(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' ||
           c == U'\0';
}
} // namespace

void SelectAllText(QLineEdit* box)
{
    if (box)
        box->setSelection(0, int(box->text().size()));
}

QString KeepChars(const QString& text, const QString& allowed)
{
    // By code point, so a character outside the basic plane counts as one character.
    const QList<uint> allowedPoints = allowed.toUcs4();
    QString kept;
    for (char32_t c : text.toUcs4()) {
        if (allowedPoints.contains(c))
            kept.append(QString::fromUcs4(&c, 1));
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
    const QList<uint> points = text.toUcs4();
    QString result;
    qsizetype i = 0;
    while (i < points.size()) {
        if (isWordSeparator(points[i])) {
            const char32_t c = points[i++];
            result.append(QString::fromUcs4(&c, 1));
            continue;
        }
        qsizetype end = i;
        while (end < points.size() && !isWordSeparator(points[end]))
            ++end;
        // A first letter whose capital is several letters (the ligature fi, sharp s) keeps
        // only the first of them capital, as title case does: "Fish", not "FIsh", which
        // the next pass would turn into "Fish" after all.
        const char32_t first = points[i];
        const QString capital = locale.toUpper(QString::fromUcs4(&first, 1));
        const qsizetype head = capital.size() > 1 && capital[0].isHighSurrogate() ? 2 : 1;
        result.append(capital.left(head));
        // The rest of the word is lowered as a whole, so context rules (a final sigma)
        // come out right.
        const QString rest = QString::fromUcs4(
            reinterpret_cast<const char32_t*>(points.constData()) + i + 1, end - i - 1);
        result.append(locale.toLower(capital.mid(head) + rest));
        i = end;
    }
    return result;
}

void setBoxText(QLineEdit* box, const QString& text)
{
    if (!box)
        return;
    if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
}

} // namespace sk
