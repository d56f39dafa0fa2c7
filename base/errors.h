#pragma once

// The text of a caught failure, for log lines and recorded errors.

#include <QString>

#include <exception>

namespace zerya {

// The exception's what() as UTF-8; "erreur inconnue" for anything that is
// not a std::exception, or for no failure at all.
QString errorText(const std::exception_ptr& error);

} // namespace zerya
