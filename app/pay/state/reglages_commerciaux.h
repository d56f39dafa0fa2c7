#pragma once

// The flows of the sales agents' pay scheme screen: the scheme read (the
// agent's derogation, else the house scheme) with the team targets, the
// targets read again alone, and the save. The scheme being edited lives
// here; the screen's fields and switches write into it.

#include "base/stream.h"
#include "catalogue/data/catalog_repository.h"
#include "pay/data/commercial_repository.h"
#include "pay/models/schema_commercial.h"
#include "targets/targets_model.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::pay {

// A target typed: empty is none, else a whole number from 0; the reason otherwise.
QString refusEntier(const QString& texte);
// "par jour", "par semaine", "par mois".
QString parPeriode(models::TargetPeriod periode);
// What the switch "au-delà de l'objectif" means, with `nom` the indicator counted.
QString sousTitreDeborde(bool deborde, const QString& nom);

class ReglagesCommerciaux : public QObject {
    Q_OBJECT
public:
    // `uid`: the agent whose derogation is edited, empty for the house
    // scheme. Without a workspace or for another than an administrator,
    // nothing is read nor written.
    ReglagesCommerciaux(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents, QString uid, bool admin,
                        QObject* parent = nullptr);

    bool actif() const { return m_actif; }
    bool chargement() const { return m_chargement; }
    // The scheme could be read: saving is allowed only then.
    bool lu() const { return m_lu; }
    bool enregistrementEnCours() const { return m_enregistrement; }
    // Over a scheme that was read, nothing else running.
    bool enregistrable() const { return m_actif && m_lu && !m_chargement && !m_enregistrement; }
    // Why the last read failed, as shown.
    const QString& echecLecture() const { return m_echecLecture; }
    const models::SchemaCommercial& schema() const { return m_schema; }
    models::SchemaCommercial& schema() { return m_schema; }
    const std::optional<models::TargetsBundle>& bundle() const { return m_bundle; }
    // The workspace's catalogue, for choosing a commissioned product.
    Stream<QList<models::CatalogItem>> catalogue() const;

    QCoro::Task<void> charger();
    // The targets alone: the scheme being edited stays.
    QCoro::Task<void> lireObjectifs();
    // `aEcrire`: the scheme as the form gives it; none when the form refused
    // what was typed, and nothing is written.
    QCoro::Task<void> enregistrer(std::optional<models::SchemaCommercial> aEcrire);

signals:
    // Loading or saving moved.
    void changed();
    // The scheme was read: the fields take it, before changed().
    void charge();
    void objectifsLus();
    void enregistre();
    void echecEnregistrement(const QString& texte);

private:
    QString m_tid;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    QString m_uid;
    bool m_actif = false;
    // Only when active: without a workspace there may be no cloud connection either.
    std::optional<data::CommercialRepository> m_repo;
    models::SchemaCommercial m_schema;
    std::optional<models::TargetsBundle> m_bundle;
    QString m_echecLecture;
    bool m_chargement = true;
    bool m_lu = false;
    bool m_enregistrement = false;
};

} // namespace zerya::pay
