// FormatPhoneNumber: never drops or invents a digit, lays them into the mask, and leaves
// its own result unchanged.
#include "FuzzSupport.h"

#include "data/InputHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = sk::fuzz::text(data, size);
    const QString formatted = sk::FormatPhoneNumber(text);
    if (text.isEmpty()) {
        SK_FUZZ_CHECK(formatted.isEmpty());
        return 0;
    }
    const QString digitSet = QStringLiteral("0123456789");
    // The input's digits in order; formatting must keep exactly these.
    const QString digits = sk::KeepChars(text, digitSet);
    SK_FUZZ_CHECK(sk::KeepChars(formatted, digitSet) == digits);

    // More than seven digits take the long mask. For example, 8 digits fill 8 of its 10 places and
    // leave 2 spaces; seven or fewer digits take the short one.
    const QString mask =
        digits.size() > 7 ? QStringLiteral("@@@-@@@-@@@@") : QStringLiteral("@@@-@@@@");
    const qsizetype places = mask.count(u'@');
    // Digits beyond the places are appended. For example, 12 digits in the long mask give 12 + (12
    // − 10) = 14 characters.
    SK_FUZZ_CHECK(formatted.size() == mask.size() + qMax<qsizetype>(0, digits.size() - places));
    qsizetype placed = 0;
    // Within the mask, hyphens stay, digits fill the @ places in order, and unfilled places are
    // spaces.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'-') {
            SK_FUZZ_CHECK(formatted[i] == u'-');
        } else if (placed < digits.size()) {
            SK_FUZZ_CHECK(formatted[i] == digits[placed++]);
        } else {
            SK_FUZZ_CHECK(formatted[i] == u' ');
        }
    }
    SK_FUZZ_CHECK(sk::FormatPhoneNumber(formatted) == formatted);
    return 0;
}
