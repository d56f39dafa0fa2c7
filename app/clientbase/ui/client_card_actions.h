#pragma once

// The contact buttons every client card carries, taken on by the screens
// that show such cards: a screen derives from ClientCardActions beside
// QWidget and says which widget it is, its context, its workspace and the
// subject of its e-mails. The screen decides which buttons a card shows;
// this decides how a button looks and what each action does.

#include "clientbase/data/contact_client_repository.h"
#include "clientbase/models/client_cible.h"
#include "session/app_context.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QToolButton;
class QUrl;
class QWidget;

namespace zerya::ui {

// WhatsApp's click-to-chat address; the digits are its path.
inline constexpr char kWhatsappChatHost[] = "https://wa.me/";
// The click-to-chat link for these digits.
QUrl clickToChatLink(const QString& chiffres);

class ClientCardActions {
public:
    virtual ~ClientCardActions() = default;

    // The circle of `couleur` at 13 % holding the icon (a Material Icons
    // name) in `couleur`, which runs `action` when clicked. Without an
    // action: greyed, its tooltip ends with " — non renseigné", and a click
    // does nothing.
    QToolButton* rondAction(const QString& icone, const QString& tooltip, const QColor& couleur,
                            std::function<void()> action, QWidget* parent = nullptr);

    // Selects the conversation in the inbox and closes this page; without
    // an inbox at hand, hands it to the home shell through the pending
    // conversation and goes back to the first page. Nothing without one.
    void ouvrirDiscussion(const models::ClientCible& cible);
    // Click-to-chat with the phone's digits from the user's own WhatsApp;
    // the conversation when the phone has none.
    void whatsappExterne(const models::ClientCible& cible);
    // "tel:+" and the number's digits.
    void appelerNumero(const QString& numero);
    // In an outside application; a refusal or a failure shows in a red
    // snack bar.
    void ouvrirLien(const QUrl& lien);
    // The shared e-mail writer, with the screen's subject.
    QCoro::Task<void> ecrireAuClient(models::ClientCible cible);
    // The sheet of every number that receives the evening digest.
    QCoro::Task<void> tousLesNumeros(models::ClientCible cible);
    // The sheet of the last four WhatsApp exchanges.
    QCoro::Task<void> derniersEchanges(models::ClientCible cible);
    // Runs one of the above from a click, owned by the screen.
    void lancer(QCoro::Task<void> task);

    QDateTime maintenant() const { return QDateTime::currentDateTime(); }

protected:
    // The screen itself: its window takes the sheets and snack bars.
    virtual QWidget* ecranActions() = 0;
    virtual state::AppContext contexteActions() const = 0;
    virtual QString tenantId() const = 0;
    virtual QString sujetEmail() const = 0;
    // One step back in the screen's navigation (its "Retour"); nothing by default.
    virtual void fermerPage() {}
    // Back to the first page; one step back by default.
    virtual void revenirPremierePage() { fermerPage(); }
    // Where the sheets read from; the process's cloud by default.
    virtual data::ContactClientRepository depotContacts() const;
};

} // namespace zerya::ui
