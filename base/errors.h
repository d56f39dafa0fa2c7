#pragma once

// The text of a caught failure: for log lines and recorded errors, and the
// words a person is shown.

#include <QByteArray>
#include <QString>

#include <exception>
#include <system_error>

class QFileDevice;

namespace zerya {

// A failure whose message is written for the person using the application
// (a server's French message, a module's own wording); what() is that
// message in UTF-8.
class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The exception's what() as UTF-8; "erreur inconnue" for anything that is
// not a std::exception, for an empty what(), or for no failure at all.
QString errorText(const std::exception_ptr& error);

// What a failure tells the person: a UserFacingError's message as it is,
// any other failure "Échec : " followed by its errorText.
QString failureText(const std::exception_ptr& error);

// Why an operation on this file failed, in French, as the end of a sentence
// ("le disque est plein"): Qt's and the system's own texts are English.
QString fileErrorText(const QFileDevice& file);
QString fileErrorText(const std::error_code& error);

} // namespace zerya
