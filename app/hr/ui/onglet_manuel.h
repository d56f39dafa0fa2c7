#pragma once

// The HR screen's "Manuel" tab: the daily extract's send card, the manual's
// articles with their search, the imports and the Word export, and the
// options menu's actions on the manual and its sending queue. Their flows
// run in its GestionManuel; the tab asks the user and shows.

#include "hr/models/article_procedure.h"
#include "hr/models/file_envoi.h"
#include "hr/ui/rh_onglet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QListView;
class QPushButton;

namespace zerya::hr {
class GestionManuel;
}

namespace zerya::ui {

class ArticlesManuelModel;
class CarteEnvoi;
class ZeryaSearchField;

class OngletManuel : public QWidget {
    Q_OBJECT
public:
    // From this many articles on, the tab offers a search field.
    static constexpr int kRechercheDes = 7;

    explicit OngletManuel(RhOnglet onglet, QWidget* parent = nullptr);
    ~OngletManuel() override;

    // The options menu's values: "article", "pdf", "garde", "word",
    // "origine", "file", "oublier", "reculer", "debut"; any other does nothing.
    void actionMenu(const QString& valeur);

    // The file to import: its path, empty when none was chosen. The system
    // dialog unless replaced (tests).
    using ChoixDuFichier = std::function<QString(QWidget* context)>;
    void setChoixDuFichier(ChoixDuFichier choix) { m_choixDuFichier = std::move(choix); }

    bool occupe() const;
    const QString& recherche() const { return m_recherche; }
    const QList<models::ArticleProcedure>& articles() const;
    // The cards shown: the manual's articles the search keeps.
    ArticlesManuelModel* modele() const { return m_modele; }

    // "<n> articles · <j> jours d'envoi" ("1 article", "1 jour d'envoi"),
    // over the whole manual.
    static QString ligneCompte(const QList<models::ArticleProcedure>& articles);

    // The tab's long actions, one at a time under the busy flag.
    QCoro::Task<void> importer();
    QCoro::Task<void> collerTexte();
    QCoro::Task<void> exporterWord();
    QCoro::Task<void> ouvrirLOriginal();
    QCoro::Task<void> envoyer(bool dry);
    QCoro::Task<void> replacer(models::ActionEnvoi action);
    QCoro::Task<void> exporterPdf();
    QCoro::Task<void> pageDeGarde();

private:
    void setOccupe(bool occupe);
    void fermerLeVoile();
    void montrer();
    void ajusterListe();
    void ouvrirArticle(std::optional<models::ArticleProcedure> article);
    void message(const QString& texte);
    QWidget* premierImport(QWidget* parent);
    // Starts a task the tab owns.
    void lancer(QCoro::Task<void> tache);

    RhOnglet m_onglet;
    ChoixDuFichier m_choixDuFichier;
    hr::GestionManuel* m_gestion = nullptr;
    QString m_recherche;
    // The veil over the window while the manual's PDF is composed.
    QPointer<QDialog> m_voile;

    CarteEnvoi* m_carte = nullptr;
    QWidget* m_vide = nullptr;
    QPushButton* m_importer = nullptr;
    QPushButton* m_coller = nullptr;
    QWidget* m_ligneCompte = nullptr;
    QLabel* m_compte = nullptr;
    QPushButton* m_remplacer = nullptr;
    ZeryaSearchField* m_champ = nullptr;
    ArticlesManuelModel* m_modele = nullptr;
    QListView* m_liste = nullptr;
};

} // namespace zerya::ui
