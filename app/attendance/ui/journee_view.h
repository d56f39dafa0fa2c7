#pragma once

// "Ce matin": every worker followed for attendance on one day, with the
// arrival, lateness, exit and outings the server returns, the erasing of a
// wrong clock-in and the decision on each outing. It counts, it never
// computes a figure of its own.
//
// Also the small pieces the month view draws the same way: the three
// colours, the label-and-value details, the expandable row and an outing's
// times.

#include "attendance/data/presence_repository.h"
#include "common/models/app_user.h"
#include "common/models/journee_presence.h"

#include <QColor>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class TapFrame;

// The attendance screens' green 388E3C, orange EF6C00 and red E4322B.
QColor presenceVert();
QColor presenceOrange();
QColor presenceRouge();

// A plain-text label at a pixel size and weight, in `couleur`, else in the
// hint colour (`discret`) or the text colour, following the theme.
QLabel* presenceTexte(const QString& texte, const QString& objectName, QWidget* parent, int taille,
                      int graisse = 400, const QColor& couleur = {}, bool discret = false, bool italique = false);
// A flat arrow button of the date and month bars.
QToolButton* presenceFleche(const QString& icone, const QString& bulle, const QString& nom, QWidget* parent);
// A detail: its label on the left in the hint colour, its value on the right
// in semi-bold (object names `objectName` + "Libelle" / "Valeur").
QWidget* presenceDetail(const QString& libelle, const QString& valeur, const QString& objectName, QWidget* parent);
// A round badge carrying an icon in `couleur` on a 15 % tint of it.
QLabel* presenceBadge(const QString& icone, const QColor& couleur, int taille, QWidget* parent);
// An outing's times: "parti à 10:00" + `ouverteSuite` while it is open,
// else "10:00 → 10:45 (45 min)".
QString presenceCourseHoraire(const models::Deplacement& course, const QString& ouverteSuite);

// A row that opens on a click on its head to show what it holds; without
// anything to show (`setDepliable(false)`) it stays a plain row.
class PresenceDepliable : public QFrame {
public:
    PresenceDepliable(QWidget* tete, QWidget* parent = nullptr);

    // What the open row shows under its head; empty until filled.
    QVBoxLayout* corps() const { return m_corpsLayout; }
    QWidget* corpsWidget() const { return m_corps; }
    bool deplie() const { return m_deplie; }
    void setDeplie(bool deplie);
    void basculer() { setDeplie(!m_deplie); }
    bool depliable() const { return m_depliable; }
    void setDepliable(bool depliable);

private:
    TapFrame* m_tete = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_corps = nullptr;
    QVBoxLayout* m_corpsLayout = nullptr;
    bool m_deplie = false;
    bool m_depliable = true;
};

class JourneeView : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<const data::PresenceRepository> repo;
        std::optional<models::AppUser> user; // none: nobody signed in
    };

    explicit JourneeView(Deps deps, QWidget* parent = nullptr);
    ~JourneeView() override;

    // "vendredi 7 mars".
    static QString dateEnMots(const QDate& jour);

    QDate jourAffiche() const { return m_jour; }
    // Shows that day and reads it.
    void setJourAffiche(const QDate& jour);
    // One calendar day back or forward (never a count of seconds, which a
    // change of summer time would turn into two days or none).
    void decaler(int jours);
    void recharger();

    bool chargement() const { return m_chargement; }
    QString erreur() const { return m_erreur; }
    const QList<models::LigneJournee>& lignes() const { return m_lignes; }
    bool ouvre() const { return m_ouvre; }
    bool ferie() const { return m_ferie; }
    // Erasing a clock-in: an administrator or a holder of the HR right.
    bool peutCorriger() const;
    // Deciding whether an outing is paid changes pay: the same right.
    bool peutDecider() const { return peutCorriger(); }

signals:
    // After every load, whether it worked or not.
    void lu();

private:
    QCoro::Task<void> lire();
    QCoro::Task<void> effacer(models::LigneJournee ligne, QString quoi);
    QCoro::Task<void> decider(models::LigneJournee ligne, models::Deplacement course, bool paye);
    QCoro::Task<void> confirmerPointage(models::LigneJournee ligne, models::PointageAConfirmer pointage);

    void montrer(QWidget* contenu);
    void afficher();
    QWidget* barreDate(QWidget* parent);
    QWidget* bandeau(QWidget* parent) const;
    QWidget* pastille(int nombre, const QString& libelle, const QColor& couleur, const QString& nom,
                      QWidget* parent) const;
    QWidget* ligne(const models::LigneJournee& l, QWidget* parent);
    QWidget* deplacement(const models::LigneJournee& l, const models::Deplacement& course, QWidget* parent);
    QWidget* aConfirmer(const models::LigneJournee& l, const models::PointageAConfirmer& p, QWidget* parent);
    QString cleAffichee() const;

    Deps m_deps;
    QVBoxLayout* m_racine = nullptr;
    QWidget* m_contenu = nullptr;
    QDate m_jour;
    bool m_chargement = true;
    QString m_erreur;
    QList<models::LigneJournee> m_lignes;
    bool m_ouvre = true;
    bool m_ferie = false;
    int m_lecture = 0; // the latest load; an older one's answer is dropped
};

} // namespace zerya::ui
