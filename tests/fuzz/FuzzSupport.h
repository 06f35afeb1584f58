#pragma once

// Shared by the fuzz targets: turning bytes into text, and checks that abort, so that the
// fuzzer records the input and the corpus replay fails on it.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define SK_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace sk::fuzz {

// The first byte chooses the reading: UTF-8 as typed or pasted, or raw UTF-16 code units, so
// that unpaired surrogates and every other unit reach the code too.
inline QString text(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    if ((data[0] & 1) == 0)
        return QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString units((qsizetype(size) - 1) / 2, Qt::Uninitialized);
    std::memcpy(units.data(), data + 1, size_t(units.size()) * sizeof(char16_t));
    return units;
}

// The code points of a text as written: a surrogate pair is one, an unpaired surrogate
// stands for itself.
inline std::vector<char32_t> codePoints(const QString& s)
{
    std::vector<char32_t> points;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(u, s[i + 1].unicode()));
            ++i;
        } else {
            points.push_back(u);
        }
    }
    return points;
}

// The unpaired surrogates of a text, which no case change may touch.
inline QString unpairedSurrogates(const QString& s)
{
    QString found;
    for (char32_t c : codePoints(s))
        if (c >= 0xD800 && c <= 0xDFFF)
            found.append(QChar(char16_t(c)));
    return found;
}

inline std::string printable(const QString& s)
{
    return s.toUtf8().toPercentEncoding(" ").toStdString();
}

} // namespace sk::fuzz
