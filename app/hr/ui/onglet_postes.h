#pragma once

// The HR screen's "Postes" tab: the job posts in title order, each opening
// the post sheet, and the button that opens it for a new post.

#include "base/subscription.h"
#include "hr/models/poste.h"
#include "hr/ui/rh_onglet.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

// A row's title: the post's, or "Sans titre".
QString titreLignePoste(const models::Poste& poste);
// A row's subtitle: how far the post has come.
QString sousTitreLignePoste(const models::Poste& poste);

class OngletPostes : public QWidget {
    Q_OBJECT
public:
    explicit OngletPostes(RhOnglet onglet, QWidget* parent = nullptr);
    ~OngletPostes() override;

    // The list shown; none until the first one arrived.
    const std::optional<QList<models::Poste>>& postes() const { return m_postes; }

private:
    void montrer();
    void ouvrir(std::optional<models::Poste> poste);

    RhOnglet m_onglet;
    std::optional<QList<models::Poste>> m_postes;
    Subscription m_flux;
    QStackedWidget* m_pile = nullptr;
    QWidget* m_vide = nullptr;
    QWidget* m_liste = nullptr;
    QVBoxLayout* m_lignes = nullptr;
};

} // namespace zerya::ui
