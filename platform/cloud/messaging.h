#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace zerya::cloud {

// Push messaging. The desktop has no push token: every request answers none.
class Messaging {
public:
    QCoro::Task<std::optional<QString>> getToken() { co_return std::nullopt; }
};

} // namespace zerya::cloud
