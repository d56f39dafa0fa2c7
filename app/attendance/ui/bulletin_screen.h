#pragma once

// One worker's pay slip for one month, as the cloud computed it: the
// earnings and deductions, the net to pay, how the percentages were taken,
// the slip as a PDF, and a salary advance deposited for the worker (by a
// user holding the human-resources right).

#include "attendance/data/presence_repository.h"
#include "common/models/app_user.h"
#include "common/models/travailleur.h"
#include "session/app_context.h"
#include "session/section_registry.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::models {
struct Bulletin;
struct LigneBulletin;
} // namespace zerya::models

namespace zerya::ui {

class ZeryaAppBar;

class BulletinScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        data::PresenceRepository repository{QString()};
        models::Travailleur travailleur;
        int annee = 0;
        int mois = 1; // 1 to 12
        std::optional<models::AppUser> user; // the signed-in user
        state::AppContext context;
        bool avecRetour = true;
        std::function<void()> onBack;
    };

    explicit BulletinScreen(Deps deps, QWidget* parent = nullptr);
    ~BulletinScreen() override;

    // "Mars 2025".
    static QString periodeEcran(int annee, int mois);
    // "2025-03": the month an advance is taken from.
    static QString moisDePaie(int annee, int mois);
    // What "Déposer" reads from the amount typed: 0 when it cannot be read.
    static double montantDeposer(const QString& texte);
    // The explanation under the net, its sentences joined by spaces.
    static QString commentCaSeCalcule(const models::Bulletin& bulletin);

    bool chargement() const { return m_chargement; }
    const QString& erreur() const { return m_erreur; }
    const std::optional<QVariantMap>& resultat() const { return m_resultat; }
    bool pdfEnCours() const { return m_pdfEnCours; }
    int avancesEnCours() const { return m_avancesEnCours; }

private:
    QCoro::Task<void> lire();
    QCoro::Task<void> pdf();
    QCoro::Task<void> avance();
    // The amount asked for, in the worker's currency; none when cancelled.
    QCoro::Task<std::optional<double>> demanderAvance(QString devise);

    void montrer();
    void montrerBoutonPdf();
    void montrerAction();
    QWidget* corps(const models::Bulletin& bulletin);
    QWidget* tableau(const QString& titre, const QList<models::LigneBulletin>& lignes, const QString& devise,
                     const QString& libelleTotal, double total, const QColor& accent, const QString& nom);
    QWidget* ligne(const models::LigneBulletin& ligne, QWidget* parent);
    void message(const QString& texte);
    bool ouvert() const { return !m_ferme; }

    Deps m_deps;
    bool m_mayHr = false;
    std::optional<QVariantMap> m_resultat;
    bool m_chargement = true;
    bool m_pdfEnCours = false;
    int m_avancesEnCours = 0;
    QString m_erreur;
    bool m_ferme = false;

    ZeryaAppBar* m_barre = nullptr;
    QToolButton* m_avance = nullptr;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_anneau = nullptr;
    QLabel* m_panne = nullptr;
    QScrollArea* m_defilement = nullptr;
    QWidget* m_bas = nullptr;
    QPushButton* m_pdf = nullptr;
};

// The screen by name: params "travailleurId" (text), "travailleur" (the
// worker's stored map), "annee" and "mois" (numbers); the repository of the
// signed-in user's workspace.
QWidget* creerBulletinScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
