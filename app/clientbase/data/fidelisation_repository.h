#pragma once

// The loyalty follow-up as the cloud keeps it: the report, the remembered
// relaunch choices, the follow-up files (live) and the two writes, a
// relaunch batch and a gesture on a step. The cloud writes every document;
// this side asks and reports what the user did.

#include "clientbase/models/fidelisation_report.h"
#include "clientbase/models/suivi_abonnement.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"

#include "base/stream.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

inline constexpr int kSuivisAbonnementMax = 2000;
inline constexpr int kLotRelanceDefaut = 300;
inline constexpr int kLotRelanceMax = 500;

// The batch size typed in a relaunch dialog: kLotRelanceDefaut when it is
// no integer, kept within 1..kLotRelanceMax.
int tailleLotRelance(const QString& texte);

// The arguments of a call in the order they are sent.
using FidelisationArgs = QList<std::pair<QString, QVariant>>;

struct RapportFidelisation {
    QMap<QString, models::RelancePrefs> prefs; // by relaunch category
    models::FidelisationReport report;
    int workersExcluded = 0;
};

struct EnvoiFidelisation {
    std::optional<QString> campaignId; // passed back for the next batch
    int failed = 0;
    int noEmail = 0;
    int noIdm = 0;
    int recipients = 0;
    int remaining = 0; // 0: the campaign is complete
    int sent = 0;
};

struct DemandeEnvoi {
    QString channel; // "whatsapp" or "email"
    int batchSize = 0;
    std::optional<QString> campaignId;     // none on the first batch
    std::optional<QString> category;       // none for one client
    std::optional<QString> conversationId; // the one client
    std::optional<QString> templateName;
    std::optional<QString> templateLang;
    std::optional<QString> rawBody;
    bool withButton = true;
    bool remember = false;
    std::optional<QString> subject;
    std::optional<QString> body;
    std::optional<QString> fromEmail;
};

// Empty texts stand for values not given; a gesture with no type, answer,
// note or date removes the trace on that step.
struct MarqueEchelon {
    QString clientName;
    QString conversationId;
    QString echelon;
    QString finAbonnement;
    QString issue;
    QString note;
    QString promisPour;
    QString type;
};

class FidelisationRepository {
public:
    // `user`: the signed-in account, whose right the two writes check.
    // Null documents: the process's cloud connection.
    explicit FidelisationRepository(models::AppUser user, bool modeBrevlo = false,
                                    CallableClient client = CallableClient(),
                                    std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    bool modeBrevlo() const { return m_modeBrevlo; }

    QCoro::Task<RapportFidelisation> report(std::optional<int> exactDays, QString city) const;
    QCoro::Task<QMap<QString, models::RelancePrefs>> prefs() const;
    // At most kSuivisAbonnementMax files, by conversation; each snapshot a new whole map.
    Stream<QMap<QString, models::SuiviAbonnement>> suivis(const QString& tenantId) const;
    QCoro::Task<void> marquerEchelon(MarqueEchelon marque) const;
    QCoro::Task<EnvoiFidelisation> send(DemandeEnvoi demande) const;

    // The arguments as they are sent; tzOffset in minutes east of UTC.
    FidelisationArgs reportArgs(std::optional<int> exactDays, const QString& city, int tzOffset) const;
    FidelisationArgs prefsArgs() const;
    FidelisationArgs sendArgs(const DemandeEnvoi& demande, int tzOffset) const;
    static FidelisationArgs marqueArgs(const MarqueEchelon& marque);
    // Strict readers of the replies: a member of the wrong kind throws models::FormatError.
    static RapportFidelisation lireRapport(const QVariantMap& reply);
    static QMap<QString, models::RelancePrefs> lirePrefs(const QVariantMap& reply);
    static EnvoiFidelisation lireEnvoi(const QVariantMap& reply);

private:
    void exigerDroit() const;

    models::AppUser m_user;
    bool m_modeBrevlo = false;
    CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
