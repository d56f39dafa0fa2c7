#pragma once

// The activity screen's documents: the activity report of a period (what
// the screen shows, with the period's reads), the job description linked
// to the user and the workspace's manual, each as a file to read.

#include "activity/models/activity_identity.h"
#include "activity/services/activity_report_pdf.h"
#include "ads/data/city_ad_repository.h"
#include "attendance/data/presence_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/reglages_presence.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

// Today's attendance line of the worker linked to the account (by the
// worker record's id, never by a name another worker may bear); none when
// no line is his.
std::optional<activity::LignePresenceRapport> lignePresenceDe(const data::JourneeEquipe& jour,
                                                              const QString& travailleurId);

// A composed document to read, or why there is none.
struct DocumentSorti {
    QByteArray bytes;
    QString name;
    QString notice;
};

// The activity report asked for.
struct RapportDemande {
    QDate start;
    QDate end;
    // What the screen shows now: targets, indicators, results, performances,
    // the stock left and the followed branch's name and counts.
    activity::ActivityReportInput shown;
    QStringList villes; // the branches the user follows
    std::optional<data::CityAdRequest> adRequest; // the followed branch's ads over the period
    std::optional<models::ReglagesPresence> reglages;
};

// The report's file, written for the reader.
struct RapportEcrit {
    QString path;
    QString name;
};

class ActivityReportsController : public QObject {
    Q_OBJECT
public:
    ActivityReportsController(models::ActivityIdentity identity, std::shared_ptr<cloud::DocumentStore> documents,
                              data::CallableClient client, QObject* parent = nullptr);
    ~ActivityReportsController() override;

    // The period's first day at 00:00 and its last at 23:59:59.
    static std::pair<QDateTime, QDateTime> bornes(QDate start, QDate end);

    // The job description and the manual need the user's workspace.
    bool peutSortir() const { return !m_identity.tenantId.isEmpty(); }

    // The report built and written; throws what stopped it. Operations,
    // interventions, contracts and the invoice settings are needed; the
    // other parts are left out when their read fails.
    QCoro::Task<RapportEcrit> rapport(RapportDemande demande);
    // The job description linked to the user, or why there is none.
    QCoro::Task<DocumentSorti> ficheDePoste();
    // The workspace's manual, or why there is none.
    QCoro::Task<DocumentSorti> manuel();
    // The document written where the reader finds it: its path.
    QCoro::Task<QString> ecrire(QByteArray bytes, QString name);

private:
    models::ActivityIdentity m_identity;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    data::CallableClient m_client;
};

} // namespace zerya::state
