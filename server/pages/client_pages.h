#pragma once

// The pages the workspace hands to its clients, served by the functions host
// beside the callable functions: a training session's public enrolment form
// ("/inscription?t=<workspace>&s=<session>") and a contract's signing page
// ("/zerya/contrat.html?t=<workspace>.<contract>.<token>", its PDF at
// "/zerya/contrat.pdf" with the same query). Nobody signs in: the link's
// identifiers, and for a contract its token, are what the page trusts. Every
// stored text is escaped into the HTML; every identifier is checked before it
// names a document.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zerya::server {

class ServerEnvironment;

struct PageAnswer {
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = "text/html; charset=utf-8";
};

// Query or form fields, decoded.
using PageFields = QHash<QString, QString>;

// GET (no form) or POST (the form's fields) of "/inscription". Any thread but the worker.
PageAnswer enrolmentPage(ServerEnvironment& env, const PageFields& query, const PageFields* form);

// GET or POST of "/zerya/contrat.html". Any thread but the worker.
PageAnswer contractPage(ServerEnvironment& env, const PageFields& query, const PageFields* form);
// GET of "/zerya/contrat.pdf": the contract to read, while it waits for its signature.
PageAnswer contractPdf(ServerEnvironment& env, const PageFields& query);

// Equal texts, in a time that does not tell how much of them matched.
bool sameSecret(const QString& a, const QString& b);

// "&", "<", ">", '"' and "'" as entities: a stored text as HTML text or a quoted attribute.
QString htmlEscaped(const QString& text);

} // namespace zerya::server
