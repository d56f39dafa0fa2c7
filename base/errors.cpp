#include "base/errors.h"

namespace zerya {

UserFacingError::UserFacingError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

QString errorText(const std::exception_ptr& error)
{
    const QString unknown = QStringLiteral("erreur inconnue");
    if (!error)
        return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? unknown : text;
    } catch (...) {
        return unknown;
    }
}

QString failureText(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Échec : ") + errorText(error);
}

} // namespace zerya
