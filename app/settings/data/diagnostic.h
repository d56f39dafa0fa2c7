#pragma once

// What the diagnostic page measures and the plain-text report it copies for
// support: the kinds of network link, the renewal of the sign-in token, the
// delay of one server read and the start-up steps.

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class Auth;
class DocumentStore;
} // namespace zerya::cloud

namespace zerya::data {

enum class LinkType { Wifi, Mobile, Ethernet, Vpn, None, Other };

// "Wi-Fi + VPN": labels in the order given, repeats dropped; "Inconnu" for
// an empty list.
QString linkLabel(const QList<LinkType>& links);
// The system's link kinds now, with a VPN when an interface named tun*,
// wg* or ppp* is up; empty when the system cannot tell.
QList<LinkType> currentLinks();

// One start-up step as the trace recorded it.
struct BootStep {
    QString name;
    std::optional<qint64> ms; // none: never reached
    std::optional<QString> detail;
};
// The steps of the process's start-up trace, in the listed order.
QList<BootStep> bootSteps();
// On the page: "999 ms", "1.0 s", then " · detail".
QString stepOnPage(const BootStep& step);
// Reached after more than 4 s.
bool stepIsSlow(const BootStep& step);

struct DiagnosticFacts {
    std::optional<QString> link;
    std::optional<qint64> measuredMs;
    std::optional<QString> failure;
    QList<BootStep> steps;
};
QString diagnosticReport(const DiagnosticFacts& facts);

class DiagnosticProbe {
public:
    // Null services: the process's cloud connection, read at each use.
    DiagnosticProbe(std::shared_ptr<cloud::Auth> auth = nullptr,
                    std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Forces a renewal of the ID token (15 s at most) and tells what it gave:
    // "valide jusqu'à 14:05", "EXPIRÉ — …". Never fails.
    QCoro::Task<QString> checkToken() const;
    // Milliseconds taken by one read of tenants/{tenantId} from the server
    // (20 s at most). Fails with the text to show.
    QCoro::Task<qint64> measureServer(QString tenantId) const;

private:
    std::shared_ptr<cloud::Auth> m_auth;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
