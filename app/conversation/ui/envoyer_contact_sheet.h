#pragma once

// The sheet "Envoyer une carte de visite": colleagues ticked from the
// workspace's staff and one free card typed by hand. It only composes the
// cards; the composer sends them.

#include "common/models/fiche_contact.h"
#include "common/models/travailleur.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zerya::ui {

namespace cartes {

// The active workers with a telephone, narrowed by the trimmed, lower-cased
// search (name or job title containing it, or the telephone as typed).
QList<models::Travailleur> vus(const QList<models::Travailleur>& staff, const QString& search);
// The selected workers in staff order, then the free card when its trimmed
// name is not blank (numbers split at "," and ";").
QList<models::FicheContact> fiches(const QList<models::Travailleur>& staff, const QSet<QString>& selected,
                                   const QString& nom, const QString& numeros, const QString& entreprise);

} // namespace cartes

class EnvoyerContactSheet : public QWidget {
    Q_OBJECT
public:
    explicit EnvoyerContactSheet(QList<models::Travailleur> staff, QWidget* parent = nullptr);
    ~EnvoyerContactSheet() override;

    // Opens the sheet over the parent's window; the cards of its button, or
    // none when it was dismissed.
    static QCoro::Task<std::optional<QList<models::FicheContact>>> show(QWidget* parent,
                                                                      QList<models::Travailleur> staff);

    QList<models::Travailleur> vus() const;
    QList<models::FicheContact> fiches() const;
    const QSet<QString>& selected() const { return m_selected; }

    // Run by the button with the cards.
    std::function<void(QList<models::FicheContact>)> onSend;

private:
    void refresh();
    void refreshList();

    QList<models::Travailleur> m_staff;
    QSet<QString> m_selected;

    QWidget* m_staffSection = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_nobody = nullptr;
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_numeros = nullptr;
    QLineEdit* m_entreprise = nullptr;
    QPushButton* m_envoyer = nullptr;
};

} // namespace zerya::ui
