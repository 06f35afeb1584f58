#pragma once

#include "platform/DbError.h"

namespace sk::test {

// Runs body and returns the number of the DbError it throws (0 when it throws none).
template <typename F> long errorOf(F&& body)
{
    try {
        body();
    } catch (const DbError& e) {
        return e.number;
    }
    return 0;
}

} // namespace sk::test
