#include "pay/state/reglages_commerciaux.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/message_echec.h"
#include "targets/target_repository.h"

namespace zerya::pay {

namespace {

// A read of the team targets that never fails: without them the card says
// that no target is set and the rest of the screen goes on.
QCoro::Task<models::TargetsBundle> reglagesLireBundle(QString tid, std::shared_ptr<cloud::DocumentStore> documents)
{
    try {
        const data::TargetRepository repository(tid, std::move(documents));
        co_return co_await repository.fetchBundle();
    } catch (...) {
        zlog("[COMMERCIAL]", QStringLiteral("objectifs illisibles : ") + errorText(std::current_exception()));
    }
    models::TargetsBundle vide;
    vide.indicators.clear();
    co_return vide;
}

// The agent's derogation, else the house scheme.
QCoro::Task<models::SchemaCommercial> reglagesLireSchema(data::CommercialRepository repo, QString uid)
{
    std::optional<models::SchemaCommercial> lu;
    if (!uid.isEmpty())
        lu = co_await repo.derogation(uid);
    if (!lu)
        lu = co_await repo.schema();
    co_return std::move(*lu);
}

QCoro::Task<void> reglagesEcrire(data::CommercialRepository repo, QString uid, models::SchemaCommercial schema)
{
    // The openers offer the screen to administrators alone.
    if (!uid.isEmpty())
        co_await repo.enregistrerDerogation(uid, std::move(schema), true);
    else
        co_await repo.enregistrer(std::move(schema), true);
}

} // namespace

// A target typed: empty is none, else a whole number from 0; the reason otherwise.
QString refusEntier(const QString& texte)
{
    const QString t = texte.trimmed();
    bool ok = false;
    const int valeur = t.toInt(&ok);
    if (t.isEmpty() || (ok && valeur >= 0))
        return {};
    return QStringLiteral("écrivez un nombre entier, 0 ou plus.");
}

QString parPeriode(models::TargetPeriod periode)
{
    switch (periode) {
    case models::TargetPeriod::Jour: return QStringLiteral("par jour");
    case models::TargetPeriod::Semaine: return QStringLiteral("par semaine");
    case models::TargetPeriod::Mois: return QStringLiteral("par mois");
    }
    return {};
}

QString sousTitreDeborde(bool deborde, const QString& nom)
{
    const QString debut = QStringLiteral("Objectif 13 ") + nom;
    if (deborde)
        return debut +
               QStringLiteral(", l'agent en fait 15 : il touche 15/13, soit PLUS que le montant du jour. Il est sorti "
                              "davantage, il a payé plus de taxi.") +
               QStringLiteral("\n\n") +
               QStringLiteral("Revers : un compteur aberrant se paie. Deux cents contacts en une journée — un import, "
                              "une faute de saisie — donneraient quinze fois le montant.");
    return debut + QStringLiteral(", l'agent en fait 15 : il touche le montant entier, pas davantage. L'objectif est "
                                  "une barre à atteindre, pas un compteur.");
}

ReglagesCommerciaux::ReglagesCommerciaux(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                         QString uid, bool admin, QObject* parent)
    : QObject(parent),
      m_tid(std::move(tenantId)),
      m_documents(std::move(documents)),
      m_uid(std::move(uid)),
      m_actif(!m_tid.isEmpty() && admin)
{
    if (m_actif)
        m_repo.emplace(m_tid, m_documents);
}

Stream<QList<models::CatalogItem>> ReglagesCommerciaux::catalogue() const
{
    const data::CatalogRepository catalogue(m_tid, m_documents);
    return catalogue.watch();
}

QCoro::Task<void> ReglagesCommerciaux::charger()
{
    if (!m_actif)
        co_return;
    m_chargement = true;
    emit changed();
    QCoro::Task<models::SchemaCommercial> lecture = reglagesLireSchema(*m_repo, m_uid);
    Attempt<models::SchemaCommercial> lu = co_await attempt(this, std::move(lecture));
    if (!lu) {
        // Nothing shown to edit: saving the defaults would overwrite the
        // stored scheme.
        m_echecLecture = QStringLiteral("Lecture impossible : ") + models::messageEchec(errorText(lu.error()));
        m_chargement = false;
        emit changed();
        co_return;
    }
    QCoro::Task<models::TargetsBundle> objectifs = reglagesLireBundle(m_tid, m_documents);
    models::TargetsBundle bundle = co_await guarded(this, std::move(objectifs));
    m_schema = std::move(*lu);
    m_bundle = std::move(bundle);
    m_lu = true;
    m_chargement = false;
    emit charge();
    emit changed();
}

QCoro::Task<void> ReglagesCommerciaux::lireObjectifs()
{
    if (!m_actif)
        co_return;
    QCoro::Task<models::TargetsBundle> objectifs = reglagesLireBundle(m_tid, m_documents);
    models::TargetsBundle bundle = co_await guarded(this, std::move(objectifs));
    m_bundle = std::move(bundle);
    emit objectifsLus();
}

QCoro::Task<void> ReglagesCommerciaux::enregistrer(std::optional<models::SchemaCommercial> aEcrire)
{
    // Only over a scheme that was read: the defaults of a failed read would
    // replace what is stored.
    if (!aEcrire || !enregistrable())
        co_return;
    m_enregistrement = true;
    emit changed();
    QCoro::Task<void> ecriture = reglagesEcrire(*m_repo, m_uid, std::move(*aEcrire));
    const Attempt<void> fait = co_await attempt(this, std::move(ecriture));
    m_enregistrement = false;
    emit changed();
    if (!fait) {
        emit echecEnregistrement(QStringLiteral("Échec : ") + errorText(fait.error()));
        co_return;
    }
    // Last: the page may close on it, and this with it.
    emit enregistre();
}

} // namespace zerya::pay
