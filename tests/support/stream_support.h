#pragma once

// Stream helpers for tests of the application library.

#include "base/stream.h"
#include "test_support.h"

#include <optional>

namespace zerya::test {

// The first value a stream delivers (a default value when none comes).
template<class T>
T firstValue(const Stream<T>& stream, int timeoutMs = -1)
{
    std::optional<T> value;
    Subscription sub = stream.listen([&](const T& v) {
        if (!value)
            value = v;
    });
    waitUntil([&] { return value.has_value(); }, timeoutMs);
    return value.value_or(T{});
}

} // namespace zerya::test
