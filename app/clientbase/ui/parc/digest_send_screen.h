#pragma once

// "Envoyer le résumé": the clients who have an evening digest to receive
// today, each with the exact text that would go out, filtered by kind and
// searched, selected, and sent by hand by WhatsApp, e-mail or both. The
// cloud composes the list and sends; this screen shows, filters, selects.

#include "clientbase/models/digest_candidat.h"
#include "clientbase/ui/parc/digest_deps.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;
struct ScreenArgs;

class DigestSendScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = DigestDeps;

    explicit DigestSendScreen(Deps deps, QWidget* parent = nullptr);
    ~DigestSendScreen() override;

    const QList<models::DigestCandidat>& candidats() const { return m_candidats; }
    const QStringList& selection() const { return m_selection; }
    bool chargement() const { return m_chargement; }
    bool envoi() const { return m_envoi; }
    const QString& erreur() const { return m_erreur; }
    const QString& genre() const { return m_genre; }

    QCoro::Task<void> charger(bool frais = false);
    QList<models::DigestCandidat> filtres() const;
    void choisirGenre(const QString& genre);
    void chercher(const QString& texte);
    void basculerCandidat(const QString& id, bool coche);
    // "Tout" / "Aucun" on the shown candidates.
    void toutOuAucun();
    // Asks first; nothing for an empty list.
    QCoro::Task<void> envoyer(QStringList ids, QString canal);

signals:
    // The body was drawn again.
    void affiche();

private:
    QWidget* construireContenu();
    void afficher();
    void afficherListe();
    QWidget* ligne(const models::DigestCandidat& c, QWidget* parent);
    void lancer(QCoro::Task<void> task);

    Deps m_deps;
    std::optional<data::DigestRepository> m_repo;
    QList<models::DigestCandidat> m_candidats;
    QStringList m_selection; // in the order of selection
    bool m_chargement = true;
    bool m_envoi = false;
    QString m_erreur;
    QString m_genre;
    QString m_requete;
    std::optional<qint64> m_age;

    QToolButton* m_recomposer = nullptr;
    QToolButton* m_interroger = nullptr;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_pageChargement = nullptr;
    QWidget* m_pageErreur = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_pageContenu = nullptr;
    QLabel* m_intro = nullptr;
    QWidget* m_horloge = nullptr;
    QLabel* m_texteHorloge = nullptr;
    QList<QPushButton*> m_puces; // in the order of kDigestGenres
    ZeryaSearchField* m_recherche = nullptr;
    QPushButton* m_tout = nullptr;
    QWidget* m_lignes = nullptr;
    QVBoxLayout* m_layoutLignes = nullptr;
    QLabel* m_vide = nullptr;
    QWidget* m_barre = nullptr;
    QLabel* m_compteSelection = nullptr;
    QList<QPushButton*> m_boutonsBarre;
};

// The registered page; no parameter.
QWidget* creerDigestSendScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
