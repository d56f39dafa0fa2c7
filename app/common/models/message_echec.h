#pragma once

// The wording of a failure on the screens of HR and pay: the bracketed code of a
// document store failure ("[cloud_firestore/not-found] …") and the
// "Exception: " prefix are not for the user.

#include <QString>

#include <exception>

namespace zerya::models {

// What follows the first "] " when that pair stands after the first
// character; otherwise the text without its first "Exception: ".
QString messageEchec(const QString& texte);
// The same wording of a caught failure: a cloud function's refusal
// (CallableException) is its message, any other failure its failureText.
QString messageEchec(const std::exception_ptr& echec);

} // namespace zerya::models
