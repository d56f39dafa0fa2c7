#pragma once

// The sheet "Envoyer une position": no map picker; the user pastes a link
// copied from the map application, or types "latitude, longitude", and the
// position goes to the open conversation as a WhatsApp location message.

#include "conversation/ui/position_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

// What the sheet sends; the name is shown on the client's location card.
struct PositionChoisie {
    QString address;
    double latitude = 0;
    double longitude = 0;
    QString name;
    bool operator==(const PositionChoisie&) const = default;
};

class EnvoyerPositionSheet : public QWidget {
    Q_OBJECT
public:
    explicit EnvoyerPositionSheet(state::ChatController& chat, QWidget* parent = nullptr);
    ~EnvoyerPositionSheet() override;

    // Opens the sheet over the parent's window; completes when it closes,
    // with the position sent (none when it was dismissed).
    static QCoro::Task<std::optional<PositionChoisie>> show(QWidget* parent, state::ChatController& chat);

    const std::optional<position::Coordonnees>& coordonnees() const { return m_coordonnees; }
    const QString& erreur() const { return m_erreur; }
    // The position the send button would send; none without coordinates.
    std::optional<PositionChoisie> choix() const;
    QCoro::Task<void> send();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void relire();
    void setSending(bool sending);

    QPointer<state::ChatController> m_chat;
    std::optional<position::Coordonnees> m_coordonnees;
    QString m_erreur;
    bool m_sending = false;
    bool m_focused = false;

    QLineEdit* m_lien = nullptr;
    QLabel* m_erreurLabel = nullptr;
    QWidget* m_trouve = nullptr;
    QLabel* m_trouveTexte = nullptr;
    QLineEdit* m_nom = nullptr;
    QLineEdit* m_adresse = nullptr;
    QPushButton* m_envoyer = nullptr;
};

} // namespace zerya::ui
