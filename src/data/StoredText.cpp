/*
 * Reads stored dates and plate keys straight from UTF-8 bytes without building a QString in the
 * common case. isoDate accepts only the exact yyyy-MM-dd layout. plateKeyUtf8 keeps ASCII digits
 * and letters, upper-casing them, and hands any plate with a non-ASCII byte to plates::plateKey.
 */
#include "data/StoredText.h"

#include "data/PlateKey.h"

#include <QString>

namespace sk::db::stored {

QDate isoDate(QByteArrayView text)
{
    // Any other length or separator gives a null QDate; there is no fallback parser here.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8};
    const int length[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = from[p]; i < from[p] + length[p]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return {};
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

// A plain ASCII plate, nearly every one, is worked out here without any conversion.
std::string plateKeyUtf8(std::string_view plate)
{
    std::string key;
    key.reserve(plate.size());
    for (const char c : plate) {
        // A byte of 0x80 or more belongs to a multi-byte UTF-8 character, so the whole plate,
        // including what was already keyed, goes to plates::plateKey instead.
        if (static_cast<unsigned char>(c) >= 0x80)
            return plates::plateKey(QString::fromUtf8(plate.data(), qsizetype(plate.size())))
                .toStdString();
        // Other ASCII characters, such as spaces and dashes, are dropped, so "ab-12" gives "AB12".
        if (c >= 'a' && c <= 'z')
            key.push_back(char(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            key.push_back(c);
    }
    return key;
}

} // namespace sk::db::stored
