#pragma once

// The read-only loyalty block: one report turned into counters, the clients
// to relaunch and the relaunch buttons, with the point-of-sale clients first
// in Brevlo mode. It loads nothing: the screen that embeds it fetches the
// report and hands in a new one (setFields) after a relaunch.

#include "clientbase/data/fidelisation_repository.h"
#include "clientbase/models/fidelisation_report.h"
#include "common/models/app_user.h"
#include "session/section_registry.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace zerya::ui {

class ListeBrevlo;

class FidelisationSection : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        models::FidelisationReport report;
        // Handed to the relaunch dialogs; none: each relaunch makes a plain
        // one (point-of-sale mode off) for `user`.
        std::optional<data::FidelisationRepository> repository;
        // The signed-in user; none: no relaunch button.
        std::optional<models::AppUser> user;
        bool modeBrevlo = false;
        // Workers left out of the relaunches; none: the report's own count.
        std::optional<int> workersExcluded;
        bool canRelaunch = false;
        // Reloads the embedding screen's report after a finished relaunch.
        std::function<void()> onRefresh;
    };

    explicit FidelisationSection(Fields fields, QWidget* parent = nullptr);

    // Rebuilds the block for new figures; the point-of-sale list keeps its
    // state while it stays shown.
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }

    // New figures given by name, as the report's map (see creerFidelisationSection).
    Q_INVOKABLE void setFidelisation(const QVariantMap& fidelisation);

    // "42 abonné(s) suivis · 88 % en règle · 5 réabonnement(s) sur la période (600 USD)."
    static QString resume(const models::FidelisationReport& report);
    // The reading guide, with its campaign sentence when one may relaunch.
    static QString guideLecture(bool canRelaunch);
    // "J-5", "aujourd'hui"; "depuis 12 j".
    static QString texteExpireBientot(const models::FidelisationRow& row);
    static QString texteExpire(const models::FidelisationRow& row);
    // The declared-lost counted out of a category's dialog.
    static int perdusPour(const QString& category, const models::FidelisationReport& report);

signals:
    // A relaunch has ended: the embedding screen reloads its figures.
    void rechargementDemande();

private:
    void rebuild();
    QWidget* relanceRow(const QString& category, int count, const QColor& colour, const QString& emailLabel = {},
                        const QString& waLabel = {});
    QWidget* clientRows(const QString& title, const QList<models::FidelisationRow>& rows, const QColor& colour,
                        const std::function<QString(const models::FidelisationRow&)>& texte);
    QWidget* pill(const QString& label, int value, const QColor& colour);
    void relancer(const QString& category, int count, bool email);

    Fields m_fields;
    QVBoxLayout* m_column = nullptr;
    ListeBrevlo* m_brevlo = nullptr; // kept across rebuilds while rows remain
};

// The section by name, for the screens of other subsystems: params
// "fidelisation" (the report's map) and "canRelaunch"; the user from the
// context. After a relaunch it emits rechargementDemande().
QWidget* creerFidelisationSection(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
