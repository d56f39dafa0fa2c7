#pragma once

// The HR screen's "Personnel" tab: the payroll of the workers in post, one
// row per worker (each opening the worker sheet) and the button that opens
// it for a new worker.

#include "base/subscription.h"
#include "common/models/travailleur.h"
#include "hr/ui/rh_onglet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace zerya::ui {

class OngletPersonnel : public QWidget {
    Q_OBJECT
public:
    explicit OngletPersonnel(RhOnglet onglet, QWidget* parent = nullptr);
    ~OngletPersonnel() override;

    // The payroll card's two lines.
    struct Masse {
        QString titre;
        QString ligne;
    };
    // Over the workers in post: their number, then the salaries summed per
    // currency in the order the currencies are first met.
    static Masse masseSalariale(const QList<models::Travailleur>& gens);
    // A row's grey line: post, number, "inactif" or "sans extraits", joined by " · ".
    static QString sousTitre(const models::Travailleur& t);

    const QList<models::Travailleur>& gens() const { return m_gens; }

signals:
    // After each list drawn.
    void redessine();

private:
    void dessiner();
    QWidget* carteMasse(QWidget* parent) const;
    QWidget* ligneGens(const models::Travailleur& t, QWidget* parent);
    void ouvrir(std::optional<models::Travailleur> t);

    RhOnglet m_onglet;
    QList<models::Travailleur> m_gens;
    Subscription m_flux;
    QStackedWidget* m_pile = nullptr;
};

} // namespace zerya::ui
