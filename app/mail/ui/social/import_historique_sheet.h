#pragma once

// The content of the sheet that brings in what a connected account held
// before it was connected: batch after batch until the cloud says nothing
// is left, with the running totals; a stop takes effect after the batch in
// flight. Also the name recovery and the diagnosis of an empty inbox.

#include "common/cloud/callable_client.h"
#include "mail/models/bilan_import_social.h"
#include "session/section_registry.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class ProgressRing;

class ImportHistoriqueSheet : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString reseau;
        QString compteId;
        QString nom;
        data::CallableClient client;
    };

    explicit ImportHistoriqueSheet(Deps deps, QWidget* parent = nullptr);

    const models::BilanImportSocial& total() const { return m_total; }
    int lots() const { return m_lots; }
    bool enCours() const { return m_enCours; }
    bool fini() const { return m_fini; }
    bool arretDemande() const { return m_arretDemande; }
    const std::optional<QString>& erreur() const { return m_erreur; }

    QCoro::Task<void> lancer();
    QCoro::Task<void> recommencer();
    QCoro::Task<void> retrouverLesNoms();
    QCoro::Task<void> diagnostiquer();
    void arreter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The enclosing sheet was closed (the widget may outlive it briefly).
    bool ferme() const { return m_ferme; }
    void redessiner();
    void iconeDesNoms();

    Deps m_deps;
    models::BilanImportSocial m_total;
    int m_lots = 0;
    bool m_enCours = false;
    bool m_fini = false;
    bool m_arretDemande = false;
    bool m_nomsEnCours = false;
    bool m_remiseEnCours = false;
    bool m_ferme = false;
    bool m_suiviDeLaFeuille = false;
    std::optional<QString> m_erreur;

    QPushButton* m_noms = nullptr;
    ProgressRing* m_nomsAnneau = nullptr;
    ProgressRing* m_anneau = nullptr;
    QLabel* m_compteur = nullptr;
    QLabel* m_publications = nullptr;
    QLabel* m_commentaires = nullptr;
    QLabel* m_fils = nullptr;
    QLabel* m_messages = nullptr;
    QWidget* m_boiteErreur = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_succes = nullptr;
    QPushButton* m_arreter = nullptr;
    QWidget* m_repos = nullptr;
    QPushButton* m_redescendre = nullptr;
    QPushButton* m_lancer = nullptr;
};

QWidget* creerImportHistoriqueSheet(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
