#pragma once

// The flows of the "Manuel" tab: the manual and the daily extract's settings
// followed live, the imports (a file, a pasted text), the Word and PDF
// exports, the original document, the sending and the queue's moves, one
// at a time under the busy flag. The tab asks the user through its
// questions (Demandes) and shows what this tells.

#include "base/subscription.h"
#include "catalogue/data/catalog_repository.h"
#include "hr/data/rh_repository.h"
#include "hr/models/article_procedure.h"
#include "hr/models/file_envoi.h"
#include "hr/models/reglages_extrait.h"
#include "hr/models/resultats_manuel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {
class TenantController;
}

namespace zerya::hr {

// "1 article", "0 article", "2 articles": French counts from two on in the plural.
QString nombreDArticles(qint64 n);
QString nombreDeJoursDEnvoi(qint64 n);

class GestionManuel : public QObject {
    Q_OBJECT
public:
    // What the flows ask the user, or have the tab do, on their way.
    struct Demandes {
        // The manual there is (`avant` articles) replaced by the file named: yes or no.
        std::function<QCoro::Task<bool>(qsizetype avant, QString fichier)> confirmerRemplacement;
        // The text to import, none when the user let it go.
        std::function<QCoro::Task<std::optional<QString>>()> texteAColler;
        // The dry run's outcome shown; the tab stays busy until it is closed.
        std::function<QCoro::Task<void>(models::ResultatEnvoi apercu)> montrerApercu;
        // The original document handed to the system; false when it refused.
        std::function<bool(const QUrl& lien)> ouvrirAuDehors;
    };

    // `espace` names the business on the PDF; null: the settings' own name.
    // The PDF is shown from the parent.
    GestionManuel(data::RhRepository repo, data::CatalogRepository catalogue, const state::TenantController* espace,
                  QObject* parent = nullptr);
    ~GestionManuel() override;

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }
    // The manual and the settings followed from now on; without a store to
    // read from, they stay empty and at their defaults.
    void suivre();

    bool occupe() const { return m_occupe; }
    // For a flow that runs elsewhere (the cover page) and holds the tab.
    void marquerOccupe(bool occupe);
    const QList<models::ArticleProcedure>& articles() const { return m_articles; }
    const models::ReglagesRh& reglages() const { return m_reglages; }

    // The file at `chemin` (empty: none chosen) replaces the manual.
    QCoro::Task<void> importer(QString chemin);
    QCoro::Task<void> collerTexte();
    QCoro::Task<void> exporterWord();
    QCoro::Task<void> ouvrirLOriginal();
    QCoro::Task<void> envoyer(bool dry);
    QCoro::Task<void> replacer(models::ActionEnvoi action);
    QCoro::Task<void> exporterPdf();

signals:
    void occupeChange(bool occupe);
    void articlesRecus();
    void reglagesRecus();
    // The PDF is being composed (compositionCommencee) until compositionFinie.
    void compositionCommencee();
    void compositionFinie();
    // What to tell the user: an outcome or a failure.
    void message(const QString& texte);

private:
    void finirComposition();

    data::RhRepository m_repo;
    data::CatalogRepository m_catalogue;
    const state::TenantController* m_espace = nullptr;
    Demandes m_demandes;
    QList<models::ArticleProcedure> m_articles;
    models::ReglagesRh m_reglages;
    bool m_reglagesRecus = false;
    bool m_occupe = false;
    bool m_composition = false;
    Subscription m_fluxManuel;
    Subscription m_fluxReglages;
};

} // namespace zerya::hr
