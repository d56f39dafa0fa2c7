#pragma once

// "État de paie": the payroll statement of one month for the whole
// workspace, from month to month: the totals per currency, one row per
// active worker with what remains to be paid, and the statement as a
// landscape PDF. Confidential pay: shown to administrators and to those
// holding the human-resources right only.

#include "common/models/app_user.h"
#include "session/app_context.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::data {
class PresenceRepository;
}

namespace zerya::ui {

class ProgressRing;
class ZeryaAppBar;
struct ScreenArgs;

class EtatPaieScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;
        bool avecRetour = true; // the "Retour" arrow
        std::function<void()> onBack;
    };

    explicit EtatPaieScreen(Deps deps, QWidget* parent = nullptr);
    ~EtatPaieScreen() override;

    // "Mars 2025".
    static QString titreDuMois(const QDate& mois);
    // The screen's form of an amount: absent or null as 0, and 0 written 0.
    static QString n(const QVariant& valeur);

    // The first day of the month shown.
    QDate mois() const { return m_mois; }
    bool chargement() const { return m_chargement; }
    const QString& erreur() const { return m_erreur; }
    bool pdfEnCours() const { return m_pdfEnCours; }
    bool aUnResultat() const { return m_resultat.has_value(); }

    // The month before or after (never past the current one), then a load.
    void moisPrecedent();
    void moisSuivant();

private:
    void lire();
    QCoro::Task<void> lireNumero(quint64 numero, int annee, int mois);
    QCoro::Task<void> pdf();
    void montrer();
    // The statement's widgets into `contenu`; throws on a malformed statement.
    void remplir(QWidget* contenu, const QVariantMap& resultat);
    QWidget* barre(QWidget* parent);
    QWidget* totalDevise(const QString& devise, const QVariantMap& totaux, QWidget* parent);
    QWidget* ligne(const QVariantMap& ligne, QWidget* parent);
    QLabel* message(const QString& texte, const char* nom, QWidget* parent);

    Deps m_deps;
    QString m_tenant;
    std::shared_ptr<data::PresenceRepository> m_repository; // none: refused, or no workspace
    QDate m_mois;
    std::optional<QVariantMap> m_resultat;
    bool m_chargement = true;
    bool m_pdfEnCours = false;
    QString m_erreur;
    quint64 m_lectures = 0;
    bool m_ferme = false;

    ZeryaAppBar* m_barre = nullptr;
    QStackedWidget* m_corps = nullptr;
    QWidget* m_anneau = nullptr;
    QLabel* m_echec = nullptr;
    QLabel* m_refus = nullptr;
    QWidget* m_defilement = nullptr;
    QVBoxLayout* m_contenu = nullptr;
    QWidget* m_bas = nullptr;
    QPushButton* m_bouton = nullptr;
    QLabel* m_boutonIcone = nullptr;
    ProgressRing* m_boutonAnneau = nullptr;
};

// The factory the screen registry opens "EtatPaieScreen" with: no parameter,
// the signed-in user's workspace.
QWidget* creerEtatPaieScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
