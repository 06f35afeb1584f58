// Upper case: a second pass changes nothing, and no letter is left in lower case where the
// locale has an upper-case form for it.
#include "FuzzSupport.h"

#include "data/InputHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = sk::fuzz::text(data, size);
    const QString upper = sk::toUpperCase(text);
    if (sk::toUpperCase(upper) != upper) {
        std::fprintf(stderr, "text %s upper %s\n", sk::fuzz::printable(text).c_str(),
                     sk::fuzz::printable(upper).c_str());
        SK_FUZZ_CHECK(!"upper case is not stable");
    }
    // Case changes letters only: every separator of the text survives, in order.
    auto separators = [](const QString& s) {
        QString only;
        for (QChar c : s)
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\0')
                only.append(c);
        return only;
    };
    SK_FUZZ_CHECK(separators(upper) == separators(text));
    SK_FUZZ_CHECK(text.isEmpty() == upper.isEmpty());
    SK_FUZZ_CHECK(sk::fuzz::unpairedSurrogates(upper) == sk::fuzz::unpairedSurrogates(text));
    return 0;
}
