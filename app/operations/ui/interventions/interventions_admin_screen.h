#pragma once

// The workspace administrator's list of interventions: a period and a
// technician to filter on, a summary line, and one row per intervention
// with its deletion. Reloaded quietly every 45 s while shown.

#include "common/models/app_user.h"
#include "operations/data/intervention_repository.h"
#include "widgets/basics/formatters.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class RafraichissementSilencieux;

enum class InterventionPeriode { jour, semaine, mois, annee, personnalise };

struct InterventionBornes {
    QDateTime start; // local, 00:00:00
    QDateTime end;   // local, 23:59:59
};

// "Aujourd'hui", "Cette semaine", "Ce mois", "Cette année", "Deux dates".
QString interventionPeriodeLabel(InterventionPeriode periode);
// From `now` (local): presets end today at 23:59:59; `personnalise` runs
// over the range's days (none: as `mois`).
InterventionBornes interventionBornes(InterventionPeriode periode, const std::optional<DateRange>& range,
                                      const QDateTime& now);

class InterventionsAdminScreen : public QWidget {
    Q_OBJECT
public:
    using RangePicker =
        std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, std::optional<DateRange> initial)>;

    struct Deps {
        std::optional<models::AppUser> user;
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        RangePicker pickRange; // none: the platform's range picker
        bool showBack = false;
        std::function<void()> onBack;
    };

    explicit InterventionsAdminScreen(Deps deps, QWidget* parent = nullptr);
    ~InterventionsAdminScreen() override;

    QCoro::Task<void> charger(bool silencieux = false);
    void rafraichirEnSilence();
    void choisirPeriode(InterventionPeriode periode);
    // The range picker; cancelling changes nothing.
    QCoro::Task<void> choisirPersonnalise();
    // None: every technician.
    void choisirTechnicien(std::optional<QString> uid);
    // Asks first; deletes on "Effacer".
    QCoro::Task<void> effacer(models::Intervention intervention);

    InterventionPeriode periode() const { return m_periode; }
    const std::optional<DateRange>& range() const { return m_range; }
    const std::optional<QString>& technicien() const { return m_technicien; }
    const QList<models::Intervention>& interventions() const { return m_items; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isTruncated() const { return m_truncated; }
    const std::optional<QString>& errorText() const { return m_error; }
    RafraichissementSilencieux* rafraichissement() const { return m_refresh; }

private:
    QCoro::Task<void> demarrer();
    QCoro::Task<void> chargerAgents();
    void redessiner();
    void redessinerFiltres();
    QWidget* ligne(const models::Intervention& intervention, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Deps m_deps;
    std::optional<data::InterventionRepository> m_repository;
    QString m_tenantId;
    InterventionPeriode m_periode = InterventionPeriode::mois;
    std::optional<DateRange> m_range;
    std::optional<QString> m_technicien;
    QList<QPair<QString, QString>> m_agents; // (name, uid)
    QList<models::Intervention> m_items;
    bool m_loading = true;
    bool m_busy = false;
    bool m_truncated = false;
    std::optional<QString> m_error;
    int m_pullTravel = 0;

    RafraichissementSilencieux* m_refresh = nullptr;
    QList<QPushButton*> m_chips;
    QComboBox* m_technicianBox = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_warning = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace zerya::ui
