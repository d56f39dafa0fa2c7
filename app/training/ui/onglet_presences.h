#pragma once

// The classes of one session from four weeks back to one week ahead,
// derived from its dates and weekly slots, whether each roll was called and
// how many were present; a class's roll call ticks the trainees present.

#include "base/subscription.h"
#include "training/models/presence_formation.h"
#include "training/models/seance.h"
#include "training/ui/detail_session.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class OngletPresences : public QWidget {
    Q_OBJECT
public:
    // The classes are counted from 28 calendar days back to 7 ahead.
    static constexpr int kJoursAvant = 28;
    static constexpr int kJoursApres = 7;

    explicit OngletPresences(DetailSession deps, QWidget* parent = nullptr);
    ~OngletPresences() override;

    // The session's classes around `maintenant` (local time), latest first.
    static QList<models::Seance> fenetre(const models::SessionFormation& session, const QDateTime& maintenant);

    // Computed once, at the first session received.
    const QList<models::Seance>& seances() const { return m_seances; }
    // The sheets received, by document identifier.
    const QHash<QString, models::Presence>& feuilles() const { return m_feuilles; }
    bool feuillesRecues() const { return m_feuillesRecues; }
    // The enrolments still following the training.
    QList<models::Inscription> actifs() const;

    // The roll call of one class; writes the ticked set on "Enregistrer".
    QCoro::Task<void> pointer(models::Seance seance);

signals:
    // The session, the enrolments or the sheets changed what is shown.
    void redessine();

private:
    void recevoirSession(const std::optional<models::SessionFormation>& session);
    void dessiner();
    QWidget* ligne(const models::Seance& seance, const QString& aujourdhui, int nbActifs, QWidget* parent);

    DetailSession m_deps;
    std::optional<models::SessionFormation> m_session;
    bool m_seancesCalculees = false;
    QList<models::Seance> m_seances;
    QList<models::Inscription> m_inscriptions;
    QHash<QString, models::Presence> m_feuilles;
    bool m_feuillesRecues = false;
    QString m_aujourdhui;

    Subscription m_abonnementSession;
    Subscription m_abonnementInscriptions;
    Subscription m_abonnementFeuilles;

    QStackedWidget* m_pages = nullptr;
    QVBoxLayout* m_lignes = nullptr;
};

} // namespace zerya::ui
