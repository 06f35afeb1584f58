// KeepChars: exactly the characters of the text that occur in the allowed set, in order,
// and nothing that was not in the text.
#include "FuzzSupport.h"

#include "data/InputHelpers.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how many of the following bytes spell the allowed set.
    const size_t split = std::min<size_t>(data[0], size - 1);
    const QString allowed = sk::fuzz::text(data + 1, split);
    const QString text = sk::fuzz::text(data + 1 + split, size - 1 - split);

    const QString kept = sk::KeepChars(text, allowed);
    const std::vector<char32_t> allowedPoints = sk::fuzz::codePoints(allowed);
    std::vector<char32_t> expected;
    for (char32_t c : sk::fuzz::codePoints(text))
        if (std::find(allowedPoints.begin(), allowedPoints.end(), c) != allowedPoints.end())
            expected.push_back(c);
    if (sk::fuzz::codePoints(kept) != expected) {
        std::fprintf(stderr, "text %s allowed %s kept %s\n", sk::fuzz::printable(text).c_str(),
                     sk::fuzz::printable(allowed).c_str(), sk::fuzz::printable(kept).c_str());
        SK_FUZZ_CHECK(!"KeepChars kept the wrong characters");
    }
    SK_FUZZ_CHECK(sk::KeepChars(kept, allowed) == kept);
    SK_FUZZ_CHECK(sk::KeepChars(text, QString()).isEmpty());
    return 0;
}
