/*
 * Gathers network, sign-in and start-up facts and turns them into French text. The link kinds go
 * from currentLinks to linkLabel, and the trace entries from bootSteps to either stepOnPage or
 * diagnosticReport. The probe runs two independent checks under a deadline: checkToken reports a
 * failed renewal as its result text, while measureServer throws an error whose text can be shown.
 * The report is built from a DiagnosticFacts that the caller fills, so building it measures
 * nothing.
 */
#include "settings/data/diagnostic.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/timeout.h"
#include "common/models/date_texte.h"
#include "common/services/boot_trace.h"
#include "platform/cloud/auth.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace zerya::data {

namespace {

constexpr qint64 kTokenDeadlineMs = 15000;
// The message "Aucune réponse en 20 s" in measureServer repeats this value by hand, so the two
// must change together.
constexpr qint64 kServerDeadlineMs = 20000;

QString labelOf(LinkType type)
{
    switch (type) {
    case LinkType::Wifi:
        return QStringLiteral("Wi-Fi");
    case LinkType::Mobile:
        return QStringLiteral("Données mobiles");
    case LinkType::Ethernet:
        return QStringLiteral("Câble");
    case LinkType::Vpn:
        return QStringLiteral("VPN");
    case LinkType::None:
        return QStringLiteral("Aucun");
    case LinkType::Other:
        break;
    }
    return QStringLiteral("Autre");
}

// Looks for a tunnel among the network interfaces by name prefix, since the transport media that
// currentLinks switches on have no value for a VPN. The interface must be both up and running, so
// one that is merely configured does not count.
bool vpnIsUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QString name = interface.name();
        const bool tunnel = name.startsWith(QLatin1String("tun")) || name.startsWith(QLatin1String("wg"))
                            || name.startsWith(QLatin1String("ppp"));
        if (tunnel && interface.flags().testFlag(QNetworkInterface::IsUp)
            && interface.flags().testFlag(QNetworkInterface::IsRunning))
            return true;
    }
    return false;
}

} // namespace

QString linkLabel(const QList<LinkType>& links)
{
    QStringList labels;
    for (LinkType type : links) {
        const QString label = labelOf(type);
        // Two kinds can share a label and a kind can come twice; the first position is kept, so
        // Wifi, Vpn, Wifi gives "Wi-Fi + VPN".
        if (!labels.contains(label))
            labels.append(label);
    }
    return labels.isEmpty() ? QStringLiteral("Inconnu") : labels.join(QStringLiteral(" + "));
}

QList<LinkType> currentLinks()
{
    QList<LinkType> links;
    // Without a usable backend this part adds nothing, and the list can then hold at most the VPN
    // found below.
    if (QNetworkInformation::loadDefaultBackend()) {
        if (const QNetworkInformation* info = QNetworkInformation::instance()) {
            const auto features = info->supportedFeatures();
            // Disconnection is tested before the medium, so a device that is offline reads as None
            // whatever medium the backend reports. Each property is read once the backend says it
            // supports it.
            if (features.testFlag(QNetworkInformation::Feature::Reachability)
                && info->reachability() == QNetworkInformation::Reachability::Disconnected) {
                links.append(LinkType::None);
            } else if (features.testFlag(QNetworkInformation::Feature::TransportMedium)) {
                switch (info->transportMedium()) {
                case QNetworkInformation::TransportMedium::WiFi:
                    links.append(LinkType::Wifi);
                    break;
                case QNetworkInformation::TransportMedium::Cellular:
                    links.append(LinkType::Mobile);
                    break;
                case QNetworkInformation::TransportMedium::Ethernet:
                    links.append(LinkType::Ethernet);
                    break;
                case QNetworkInformation::TransportMedium::Bluetooth:
                    links.append(LinkType::Other);
                    break;
                // An unknown medium adds no entry; if there is no VPN either, the list stays empty
                // and linkLabel shows "Inconnu".
                case QNetworkInformation::TransportMedium::Unknown:
                    break;
                }
            }
        }
    }
    // The VPN is added beside the link that carries it, not in its place, hence labels such as
    // "Wi-Fi + VPN".
    if (vpnIsUp())
        links.append(LinkType::Vpn);
    return links;
}

QList<BootStep> bootSteps()
{
    const services::BootTrace& trace = services::BootTrace::instance();
    QList<BootStep> steps;
    // The trace's own list of names drives the loop, so a step that was not reached still gets an
    // entry, with no time.
    for (const QString& name : services::BootTrace::steps())
        steps.append({name, trace.time(name), trace.detail(name)});
    return steps;
}

QString stepOnPage(const BootStep& step)
{
    if (!step.ms)
        return QStringLiteral("jamais atteint");
    const qint64 ms = *step.ms;
    // Whole milliseconds are shown below one second, then seconds with one decimal: 999 gives "999
    // ms" and 2340 gives "2.3 s".
    QString text = ms < 1000 ? QStringLiteral("%1 ms").arg(ms)
                             : QStringLiteral("%1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
    if (step.detail)
        text += QStringLiteral(" · ") + *step.detail;
    return text;
}

bool stepIsSlow(const BootStep& step)
{
    // The limit itself is not slow: 4000 gives false and 4001 true. A step that was not reached
    // has no time and is not slow either.
    return step.ms && *step.ms > 4000;
}

QString diagnosticReport(const DiagnosticFacts& facts)
{
    QString report = QStringLiteral("Zerya — diagnostic\n");
    report += QStringLiteral("Réseau : ") + facts.link.value_or(QStringLiteral("—")) + QLatin1Char('\n');
    QString server = QStringLiteral("non testé");
    // A measured delay wins over a failure if both are set; with neither, the line says that the
    // server was not tested.
    if (facts.measuredMs)
        server = QStringLiteral("%1 ms").arg(*facts.measuredMs);
    else if (facts.failure)
        server = *facts.failure;
    report += QStringLiteral("Serveur : ") + server + QLatin1Char('\n');
    report += QStringLiteral("Démarrage :\n");
    for (const BootStep& step : facts.steps) {
        report += QStringLiteral("  ") + step.name + QStringLiteral(" : ");
        if (!step.ms) {
            report += QStringLiteral("jamais atteint");
        } else {
            // Unlike stepOnPage, the report keeps raw milliseconds, so 2340 stays "2340 ms" and no
            // precision is lost.
            report += QStringLiteral("%1 ms").arg(*step.ms);
            if (step.detail)
                report += QStringLiteral(" (") + *step.detail + QLatin1Char(')');
        }
        report += QLatin1Char('\n');
    }
    return report;
}

DiagnosticProbe::DiagnosticProbe(std::shared_ptr<cloud::Auth> auth, std::shared_ptr<cloud::DocumentStore> documents)
    : m_auth(std::move(auth)), m_documents(std::move(documents))
{
}

QCoro::Task<QString> DiagnosticProbe::checkToken() const
{
    // The services are looked up at the call rather than in the constructor, so a probe can be
    // built before they are needed. The local shared pointer keeps the object alive during the
    // await.
    const std::shared_ptr<cloud::Auth> auth = m_auth ? m_auth : cloud::cloudServices().auth;
    if (!auth || !auth->currentUser())
        co_return QStringLiteral("EXPIRÉ — aucun compte Firebase");
    cloud::IdTokenResult result;
    // The renewal is started inside the try, so an exception thrown while starting it, a refusal
    // and a missed deadline all give the same text.
    try {
        QCoro::Task<cloud::IdTokenResult> renewal = auth->getIdTokenResult(true);
        result = co_await withDeadline(std::move(renewal), kTokenDeadlineMs);
    } catch (...) {
        co_return QStringLiteral("EXPIRÉ — renouvellement impossible");
    }
    // A renewed token can still lack the tenantId claim, which is reported as a separate case from
    // a failed renewal.
    if (!result.claims.contains(QStringLiteral("tenantId")))
        co_return QStringLiteral("EXPIRÉ — sans rattachement entreprise");
    QString label = QStringLiteral("valide");
    if (result.expirationTime.isValid())
        label += QStringLiteral(" jusqu'à ") + models::heureTexte(result.expirationTime.toLocalTime());
    co_return label;
}

QCoro::Task<qint64> DiagnosticProbe::measureServer(QString tenantId) const
{
    const std::shared_ptr<cloud::DocumentStore> documents = m_documents ? m_documents : cloud::cloudServices().documents;
    const qint64 started = Clock::current().nowMs();
    try {
        QCoro::Task<cloud::DocumentSnapshot> read =
            documents->getDocument(QStringLiteral("tenants/") + tenantId, cloud::Source::Server);
        co_await withDeadline(std::move(read), kServerDeadlineMs);
    } catch (const DeadlineExceeded&) {
        throw UserFacingError(QStringLiteral("Aucune réponse en 20 s"));
    } catch (...) {
        // A timeout can also arrive as another exception type, recognised by its text; "imeout"
        // matches both "Timeout" and "timeout". Other errors keep their own text.
        const QString text = errorText(std::current_exception());
        throw UserFacingError(text.contains(QLatin1String("imeout")) ? QStringLiteral("Aucune réponse en 20 s")
                                                                      : text);
    }
    co_return Clock::current().nowMs() - started;
}

} // namespace zerya::data
