#pragma once

// "Le mois": one worker's month as the server counts it, each day with its
// clock-in recomputed on this device, the decision on each day's overtime,
// a proposal to note lateness or absences in the conduct file, and the ways
// to the pay slip and to that file.

#include "attendance/data/presence_repository.h"
#include "common/models/app_user.h"
#include "common/models/travailleur.h"
#include "session/app_context.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zerya::data {
class RhRepository;
}

namespace zerya::ui {

class MoisView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<const data::PresenceRepository> repo;
        std::shared_ptr<const data::RhRepository> rh;
        std::optional<models::AppUser> user; // none: nobody signed in
        state::AppContext context;           // handed to the pay slip and the conduct file
    };

    explicit MoisView(Deps deps, QWidget* parent = nullptr);
    ~MoisView() override;

    // The proposal's summary; empty when there is nothing to look at
    // (under 2 h of lateness and under 3 absences).
    static QString resume(int retardMin, int joursAbsents);
    // The overtime dialog: the day's overtime and the minutes already
    // decided; the minutes to pay, none when cancelled.
    static QCoro::Task<std::optional<int>> validerSup(QWidget* from, int heuresSupMin, int decideesMin);
    // The conduct note dialog: "observation" or "blame"; the typed text,
    // none when cancelled.
    static QCoro::Task<std::optional<QString>> noterConduite(QWidget* from, QString type, QString nom);

    const QList<models::Travailleur>& gens() const { return m_gens; }
    const std::optional<models::Travailleur>& choisi() const { return m_choisi; }
    QDate moisAffiche() const { return m_mois; }
    const std::optional<QVariantMap>& reponse() const { return m_reponse; }
    bool chargement() const { return m_chargement; }
    // The workers could not be read: what went wrong; empty otherwise.
    QString echecGens() const { return m_echecGens; }

    void choisir(const QString& travailleurId);
    // One calendar month back or forward, then the month is read.
    void decaler(int mois);
    // Deciding how much overtime is paid changes pay: the HR right.
    bool peutDecider() const { return m_deps.user && m_deps.user->mayHr(); }

signals:
    // After each read of the workers or of the month, whether it worked or not.
    void lu();

private:
    QCoro::Task<void> lireGens();
    QCoro::Task<void> lire();
    QCoro::Task<void> decider(QString cle, int heuresSupMin, int decideesMin);
    QCoro::Task<void> noter(QString type);
    void ouvrirBulletin();
    void ouvrirDossier();

    void afficher();
    QWidget* barre(QWidget* parent);
    QWidget* blocs(const QVariantMap& situation, QWidget* parent) const;
    QWidget* proposerBlame(int retardMin, int joursAbsents, QWidget* parent);
    QWidget* jour(const QVariantMap& jour, QWidget* parent);

    Deps m_deps;
    QVBoxLayout* m_racine = nullptr;
    QWidget* m_contenu = nullptr;
    QList<models::Travailleur> m_gens;
    std::optional<models::Travailleur> m_choisi;
    QDate m_mois;
    std::optional<QVariantMap> m_reponse;
    bool m_chargement = true;
    QString m_echecGens;
    int m_lecture = 0; // the latest month read; an older answer is dropped
};

} // namespace zerya::ui
