#pragma once

// "Revenu récurrent (MRR)": the money and the clients that the operator's
// Dosra subscriptions bring each month, live from the nightly reading: the
// current month against the previous one, what the client records declare,
// a year of months as bars, a line, an area or sectors, and the conversion
// of new accounts after their free month. Administrators of the operator's
// workspace only; they may ask for a new reading.

#include "base/subscription.h"
#include "clientbase/data/mrr_repository.h"
#include "clientbase/models/rapport_mrr.h"
#include "clientbase/ui/parc/bouton_releve.h"
#include "common/models/app_user.h"
#include "session/section_registry.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ProgressRing;
class ZeryaAppBar;

enum class MrrMesure { argent, clients };
enum class MrrForme { barres, courbe, aire, secteur };

// The twelve months of the shown year for one measure.
struct MrrAnnee {
    std::array<double, 12> valeurs{};
    std::array<bool, 12> aVenir{};
    double maximum = 0.0;

    // s: the last month drawn solid (the one before the first month to
    // come, or December), -1 when January is already to come.
    int finSolide() const;
    bool aDesMoisAVenir() const;
};

// One sector of the ring: a month with a value above 0.
struct MrrSecteur {
    int mois = 0; // 0 for January
    double valeur = 0.0;
    double part = 0.0;
    QString titre; // "Mar\n12%" from 6 % of the total; empty below
};

class MrrScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::optional<models::AppUser> user;     // the signed-in user; none: nobody
        std::optional<QString> operatorTenantId; // none: the process setting
        ScreenArgs args;
        // The repository of the user's workspace; none: the process's cloud.
        std::function<std::shared_ptr<data::MrrRepository>(const models::AppUser&, const QString& operatorTenantId)>
            repository;
    };

    explicit MrrScreen(Deps deps, QWidget* parent = nullptr);
    ~MrrScreen() override;

    // An administrator of the operator's own workspace.
    bool autorise() const;

    void setAnnee(qint64 annee);
    void setMesure(MrrMesure mesure);
    void setForme(MrrForme forme);
    QCoro::Task<void> rafraichir();

    const std::optional<models::MrrReport>& rapport() const { return m_rapport; }
    const QString& erreur() const { return m_erreur; }
    bool occupe() const { return m_occupe; }
    qint64 anneeAffichee() const;
    MrrMesure mesure() const { return m_mesure; }
    MrrForme forme() const { return m_forme; }

    static QString valeurLue(double v, MrrMesure mesure);
    // "+2.0 %", "-12.3 %", "—" without a comparison.
    static QString texteDelta(std::optional<double> pct);
    // The selected year when the series holds it, else the current year
    // when it does, else the most recent.
    static qint64 anneeAffichee(const models::MrrReport& rapport, std::optional<qint64> choisie);
    static MrrAnnee valeurs(const models::MrrReport& rapport, qint64 annee, MrrMesure mesure);
    static QList<MrrSecteur> secteurs(const MrrAnnee& annee);
    static QString moisCourt(qint64 mois); // 1 to 12; "" outside
    static QColor couleurPleine(MrrMesure mesure);
    // "Relevé du 5/3/2025 à 07h05."
    static QString texteReleve(const QDateTime& at);

signals:
    // The body was drawn again.
    void affiche();

private:
    void ecouter();
    void recevoir(const models::MrrReport& rapport);
    void afficher();
    void setOccupe(bool occupe);
    void montrerMessage(const QString& texte, QStringView icone);
    QWidget* corps(QWidget* parent);
    QWidget* indicateur(const models::MrrReport& r, QWidget* parent);
    QWidget* delta(std::optional<double> pct, QWidget* parent, bool petit = false);
    QWidget* etatDeclare(const models::MrrReport& r, QWidget* parent);
    QWidget* courbe(const models::MrrReport& r, QWidget* parent);
    QWidget* legendeMois(const MrrAnnee& annee, QWidget* parent);
    QWidget* conversion(const models::MrrReport& r, QWidget* parent);
    QWidget* note(const models::MrrReport& r, QWidget* parent);
    void fermerPage();

    Deps m_deps;
    QString m_operatorTenantId;
    std::shared_ptr<data::MrrRepository> m_repository;
    Subscription m_abonnement;
    std::optional<models::MrrReport> m_rapport;
    QString m_erreur;
    std::optional<qint64> m_anneeChoisie;
    MrrMesure m_mesure = MrrMesure::argent;
    MrrForme m_forme = MrrForme::barres;
    bool m_occupe = false;

    ZeryaAppBar* m_barre = nullptr;
    BoutonReleve m_releve;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_pageMessage = nullptr;
    QLabel* m_messageIcone = nullptr;
    QLabel* m_messageTexte = nullptr;
    QScrollArea* m_defilement = nullptr;
};

QWidget* creerMrrScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
