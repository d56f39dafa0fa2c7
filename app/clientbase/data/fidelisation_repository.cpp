#include "clientbase/data/fidelisation_repository.h"

#include "base/clock.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

namespace {

namespace rd = models::reading;

int frepTzOffset()
{
    return zerya::now().toLocalTime().offsetFromUtc() / 60;
}

int frepCount(const QVariantMap& reply, const QString& key)
{
    return int(rd::truncatedNumber(reply, key).value_or(0));
}

void frepPutGiven(FidelisationArgs& args, const QString& key, const std::optional<QString>& value)
{
    if (value)
        args.append({key, *value});
}

void frepPutFilled(FidelisationArgs& args, const QString& key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        args.append({key, *value});
}

QVariantMap frepPayload(const FidelisationArgs& args)
{
    QVariantMap out;
    for (const auto& [key, value] : args)
        out.insert(key, value);
    return out;
}

} // namespace

int tailleLotRelance(const QString& texte)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    return std::clamp(ok ? n : kLotRelanceDefaut, 1, kLotRelanceMax);
}

FidelisationRepository::FidelisationRepository(models::AppUser user, bool modeBrevlo, CallableClient client,
                                               std::shared_ptr<cloud::DocumentStore> documents)
    : m_user(std::move(user))
    , m_modeBrevlo(modeBrevlo)
    , m_client(std::move(client))
    , m_documents(std::move(documents))
{
}

void FidelisationRepository::exigerDroit() const
{
    if (!m_user.mayFidelisation())
        throw CallableException(QStringLiteral("Vous n'avez pas le droit de relancer les clients."),
                                QStringLiteral("permission-denied"));
}

FidelisationArgs FidelisationRepository::reportArgs(std::optional<int> exactDays, const QString& city,
                                                    int tzOffset) const
{
    FidelisationArgs args{{QStringLiteral("tzOffset"), tzOffset}};
    if (m_modeBrevlo)
        args.append({QStringLiteral("brevlo"), true});
    if (exactDays)
        args.append({QStringLiteral("exactDays"), *exactDays});
    if (!city.isEmpty())
        args.append({QStringLiteral("city"), city});
    return args;
}

FidelisationArgs FidelisationRepository::prefsArgs() const
{
    FidelisationArgs args{{QStringLiteral("prefsOnly"), true}};
    if (m_modeBrevlo)
        args.append({QStringLiteral("brevlo"), true});
    return args;
}

FidelisationArgs FidelisationRepository::sendArgs(const DemandeEnvoi& d, int tzOffset) const
{
    FidelisationArgs args;
    frepPutGiven(args, QStringLiteral("category"), d.category);
    frepPutGiven(args, QStringLiteral("conversationId"), d.conversationId);
    args.append({QStringLiteral("channel"), d.channel});
    args.append({QStringLiteral("tzOffset"), tzOffset});
    frepPutFilled(args, QStringLiteral("subject"), d.subject);
    frepPutFilled(args, QStringLiteral("body"), d.body);
    frepPutFilled(args, QStringLiteral("fromEmail"), d.fromEmail);
    frepPutGiven(args, QStringLiteral("templateName"), d.templateName);
    frepPutGiven(args, QStringLiteral("templateLang"), d.templateLang);
    frepPutGiven(args, QStringLiteral("rawBody"), d.rawBody);
    args.append({QStringLiteral("withButton"), d.withButton});
    args.append({QStringLiteral("remember"), d.remember});
    args.append({QStringLiteral("batchSize"), d.batchSize});
    frepPutGiven(args, QStringLiteral("campaignId"), d.campaignId);
    if (m_modeBrevlo)
        args.append({QStringLiteral("brevlo"), true});
    return args;
}

FidelisationArgs FidelisationRepository::marqueArgs(const MarqueEchelon& m)
{
    return {{QStringLiteral("conversationId"), m.conversationId},
            {QStringLiteral("echelon"), m.echelon},
            {QStringLiteral("type"), m.type},
            {QStringLiteral("issue"), m.issue},
            {QStringLiteral("note"), m.note},
            {QStringLiteral("promisPour"), m.promisPour},
            {QStringLiteral("clientName"), m.clientName},
            {QStringLiteral("finAbonnement"), m.finAbonnement}};
}

QMap<QString, models::RelancePrefs> FidelisationRepository::lirePrefs(const QVariantMap& reply)
{
    QMap<QString, models::RelancePrefs> out;
    const QVariantMap prefs = rd::map(reply, QStringLiteral("prefs")).value_or(QVariantMap());
    for (auto it = prefs.cbegin(); it != prefs.cend(); ++it) {
        if (rd::isMap(it.value()))
            out.insert(it.key(), models::RelancePrefs::fromMap(it.value().toMap()));
    }
    return out;
}

RapportFidelisation FidelisationRepository::lireRapport(const QVariantMap& reply)
{
    RapportFidelisation out;
    out.report = models::FidelisationReport::fromMap(
        rd::map(reply, QStringLiteral("fidelisation")).value_or(QVariantMap()));
    out.prefs = lirePrefs(reply);
    out.workersExcluded = frepCount(reply, QStringLiteral("workersExcluded"));
    return out;
}

EnvoiFidelisation FidelisationRepository::lireEnvoi(const QVariantMap& reply)
{
    EnvoiFidelisation out;
    out.campaignId = rd::text(reply, QStringLiteral("campaignId"));
    out.failed = frepCount(reply, QStringLiteral("failed"));
    out.noEmail = frepCount(reply, QStringLiteral("noEmail"));
    out.noIdm = frepCount(reply, QStringLiteral("noIdm"));
    out.recipients = frepCount(reply, QStringLiteral("recipients"));
    out.remaining = frepCount(reply, QStringLiteral("remaining"));
    out.sent = frepCount(reply, QStringLiteral("sent"));
    return out;
}

QCoro::Task<RapportFidelisation> FidelisationRepository::report(std::optional<int> exactDays, QString city) const
{
    const QVariantMap args = frepPayload(reportArgs(exactDays, city, frepTzOffset()));
    const QVariantMap reply = co_await m_client.call(QStringLiteral("fidelisationReport"), args);
    co_return lireRapport(reply);
}

QCoro::Task<QMap<QString, models::RelancePrefs>> FidelisationRepository::prefs() const
{
    const QVariantMap args = frepPayload(prefsArgs());
    const QVariantMap reply = co_await m_client.call(QStringLiteral("fidelisationReport"), args);
    co_return lirePrefs(reply);
}

Stream<QMap<QString, models::SuiviAbonnement>> FidelisationRepository::suivis(const QString& tenantId) const
{
    const std::shared_ptr<cloud::DocumentStore> documents = m_documents ? m_documents : cloud::cloudServices().documents;
    const cloud::Query query = documents->collection(cloudpath::tenant(tenantId) + QStringLiteral("/subscriptionFollowups"))
                                   .limit(kSuivisAbonnementMax);
    return services::SafeQuerySnapshots::safeSnapshots(query).map([](const cloud::QuerySnapshot& snap) {
        QMap<QString, models::SuiviAbonnement> out;
        for (const cloud::DocumentSnapshot& doc : snap.docs)
            out.insert(doc.id, models::SuiviAbonnement::fromMap(doc.data));
        return out;
    });
}

QCoro::Task<void> FidelisationRepository::marquerEchelon(MarqueEchelon marque) const
{
    exigerDroit();
    const QVariantMap args = frepPayload(marqueArgs(marque));
    co_await m_client.call(QStringLiteral("markSubscriptionStep"), args);
}

QCoro::Task<EnvoiFidelisation> FidelisationRepository::send(DemandeEnvoi demande) const
{
    exigerDroit();
    const QVariantMap args = frepPayload(sendArgs(demande, frepTzOffset()));
    const QVariantMap reply = co_await m_client.call(QStringLiteral("sendFidelisationCampaign"), args);
    co_return lireEnvoi(reply);
}

} // namespace zerya::data
