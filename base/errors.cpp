#include "base/errors.h"

namespace zerya {

QString errorText(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("erreur inconnue");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

} // namespace zerya
