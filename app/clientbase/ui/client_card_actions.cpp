/*
 * Builds the round buttons of a client card and carries out what they start: opening a
 * conversation, handing a link to an outside application, or showing a sheet. The sheet actions
 * read their data first, then open even when the read failed, with the error text in place of the
 * data. The class is no QObject, so a guarded pointer to the screen stands in for its lifetime
 * wherever work continues later. Coroutine actions take the client by value, because their frame
 * may outlive the caller's copy; lancer() starts them from a click.
 */
#include "clientbase/ui/client_card_actions.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/ui/echanges_sheet.h"
#include "clientbase/ui/numeros_sheet.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QPointer>
#include <QToolButton>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <exception>

namespace zerya::ui {

namespace {

// 17 points of icon with 7 of space on every side.
constexpr int kRondIcone = 17;
constexpr int kRondMarge = 7;
// 17 + 2 * 7 gives a button 31 pixels wide and high.
constexpr int kRondTaille = kRondIcone + 2 * kRondMarge;

// Built anew for each sheet, so the background is the surface colour of the theme in force when
// the sheet opens.
SheetOptions cardActionsSheetOptions()
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 18;
    options.backgroundColor = theme::ZeryaTheme::current().surface;
    return options;
}

} // namespace

// The digits are appended as they are, without a check; whatsappExterne() turns an empty number
// away before it gets here.
QUrl clickToChatLink(const QString& chiffres)
{
    return QUrl(QString::fromLatin1(kWhatsappChatHost) + chiffres);
}

QToolButton* ClientCardActions::rondAction(const QString& icone, const QString& tooltip, const QColor& couleur,
                                           std::function<void()> action, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(QStringLiteral("rondAction"));
    bouton->setFixedSize(kRondTaille, kRondTaille);
    bouton->setIconSize(QSize(kRondIcone, kRondIcone));
    bouton->setAutoRaise(true);
    // Read before `action` is moved into the click handler below; the styling lambda keeps this
    // copy, not the function.
    const bool actif = bool(action);
    bouton->setProperty("actif", actif);
    bouton->setToolTip(actif ? tooltip : tooltip + QStringLiteral(" — non renseigné"));
    bouton->setAccessibleName(bouton->toolTip());
    bouton->setCursor(actif ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Captures by value, since the styling may run again after the arguments are gone. The theme
    // is read inside the lambda, so each run uses the current colours.
    theme::ZeryaTheme::follow(bouton, [bouton, icone, couleur, actif] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QColor fond = actif ? couleur : t.divider;
        fond.setAlphaF(actif ? 0.13F : 0.28F);
        QColor appui = fond;
        // The pressed fill doubles the opacity, capped at 1: an active button goes from 0.13 to
        // 0.26. An inactive one keeps its 0.28 fill when pressed, so it gives no sign of reacting.
        appui.setAlphaF(std::min(1.0F, fond.alphaF() * 2));
        // Integer division: 31 / 2 gives a radius of 15, which rounds the square into a circle.
        const QString rayon = QString::number(kRondTaille / 2);
        bouton->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:%2px;padding:0;}"
                                             "QToolButton:pressed{background:%3;}")
                                  .arg(theme::css(fond), rayon, theme::css(actif ? appui : fond)));
        bouton->setIcon(icons::icon(icone, actif ? couleur : t.hint, kRondIcone));
    });
    // Without an action nothing is connected, because calling an empty std::function would throw.
    if (actif)
        QObject::connect(bouton, &QToolButton::clicked, bouton, [action = std::move(action)] { action(); });
    return bouton;
}

void ClientCardActions::ouvrirDiscussion(const models::ClientCible& cible)
{
    const QString id = cible.conversationId;
    if (id.isEmpty())
        return;
    const state::AppContext contexte = contexteActions();
    bool ouverte = false;
    if (contexte.chat) {
        // An exception from select() leaves `ouverte` false, so a conversation the inbox cannot
        // select takes the same path as a missing inbox.
        try {
            contexte.chat->select(id);
            ouverte = true;
        } catch (...) {
        }
    }
    if (ouverte) {
        fermerPage();
        return;
    }
    // Out of the inbox's reach: the home shell opens it once it shows again.
    services::NotificationService::instance().setPendingConversationId(id);
    // Comes after the pending id is stored, so the id is already in place when the first page
    // shows.
    revenirPremierePage();
}

void ClientCardActions::whatsappExterne(const models::ClientCible& cible)
{
    const QString chiffres = models::chiffresTel(cible.phone);
    // A client with neither phone digits nor a conversation gets no reaction at all, as
    // ouvrirDiscussion() returns on an empty id.
    if (chiffres.isEmpty()) {
        ouvrirDiscussion(cible);
        return;
    }
    ouvrirLien(clickToChatLink(chiffres));
}

void ClientCardActions::appelerNumero(const QString& numero)
{
    // The plus sign is put before whatever digits remain, so the number is expected to carry its
    // country code.
    ouvrirLien(QUrl(QStringLiteral("tel:+") + models::chiffresTel(numero)));
}

void ClientCardActions::ouvrirLien(const QUrl& lien)
{
    // The messenger is taken first: what opens may take the screen away.
    const QPointer<QWidget> messager = ecranActions();
    QString echec;
    try {
        // Two kinds of failure end in the same snack bar: a false return gets the fixed text, an
        // exception its own. If the screen has gone meanwhile, neither is shown.
        if (!InAppBrowser::openExternally(lien))
            echec = QStringLiteral("aucune application pour ouvrir ce lien");
    } catch (...) {
        echec = errorText(std::current_exception());
    }
    if (!echec.isEmpty() && messager)
        SnackBar::failure(messager, echec);
}

QCoro::Task<void> ClientCardActions::ecrireAuClient(models::ClientCible cible)
{
    // The shared writer of e-mails, by name: it belongs to another subsystem.
    ScreenArgs args;
    args.context = contexteActions();
    args.params = {{QStringLiteral("address"), cible.email},
                   {QStringLiteral("clientName"), cible.name},
                   {QStringLiteral("conversationId"), cible.conversationId},
                   {QStringLiteral("sujet"), sujetEmail()}};
    const QPointer<QWidget> ecran = ecranActions();
    co_await openSheet(QStringLiteral("EcrireEmail"), std::move(args), ecran);
}

QCoro::Task<void> ClientCardActions::tousLesNumeros(models::ClientCible cible)
{
    // The main number comes from the phone, or from the digits of the conversation's id when the
    // phone yields none.
    QString principal = models::chiffresTel(cible.phone);
    if (principal.isEmpty())
        principal = models::chiffresTel(cible.conversationId);
    const QPointer<QWidget> ecran = ecranActions();
    // Kept as a local of the coroutine so that the repository lasts as long as the read started
    // from it.
    const data::ContactClientRepository depot = depotContacts();
    QCoro::Task<QList<models::LigneNumero>> lecture = depot.numerosSupplementaires(cible.conversationId);
    const auto lus = co_await attempt(ecran, std::move(lecture));
    const bool visible = ecran->isVisible();
    if (!visible)
        co_return;
    // A failed read gives an empty list together with an error text, so the sheet still opens and
    // shows the main number.
    const QList<models::LigneNumero> supplementaires = lus ? *lus : QList<models::LigneNumero>();
    const QString erreur = lus ? QString() : errorText(lus.error());
    // The screen may close while the sheet is open: its buttons check it.
    NumerosSheet::Actions actions;
    // `this` is used only once `ecran` proves still alive, the screen and these actions being one
    // object.
    actions.whatsapp = [this, ecran](const QString& chiffres) {
        if (ecran)
            ouvrirLien(clickToChatLink(chiffres));
    };
    actions.appeler = [this, ecran](const QString& chiffres) {
        if (ecran)
            appelerNumero(chiffres);
    };
    SheetBuilder builder = [cible, principal, supplementaires, erreur, actions](ZeryaSheet& sheet) -> QWidget* {
        return new NumerosSheet(cible.name, principal, supplementaires, erreur, actions, &sheet);
    };
    const SheetOptions options = cardActionsSheetOptions();
    co_await showZeryaSheet(ecran, std::move(builder), options);
}

QCoro::Task<void> ClientCardActions::derniersEchanges(models::ClientCible cible)
{
    const QPointer<QWidget> ecran = ecranActions();
    const data::ContactClientRepository depot = depotContacts();
    QCoro::Task<QList<models::Echange>> lecture = depot.derniersEchanges(cible.conversationId);
    const auto lus = co_await attempt(ecran, std::move(lecture));
    const bool visible = ecran->isVisible();
    if (!visible)
        co_return;
    const QList<models::Echange> echanges = lus ? *lus : QList<models::Echange>();
    const QString erreur = lus ? QString() : errorText(lus.error());
    // Taken once, after the read, so that every bubble's age is counted from the same moment.
    const QDateTime instant = maintenant();
    const bool avecDiscussion = !cible.conversationId.isEmpty();
    const QString titre = cible.titre();
    SheetBuilder builder = [titre, echanges, erreur, instant, avecDiscussion](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new EchangesSheet(titre, echanges, erreur, instant, avecDiscussion, &sheet);
        // The button closes the sheet with the value "discussion"; the conversation is opened
        // further down, once the sheet is gone.
        QObject::connect(contenu, &EchangesSheet::ouvrirDiscussion, &sheet,
                         [&sheet] { sheet.pop(QStringLiteral("discussion")); });
        return contenu;
    };
    const SheetOptions options = cardActionsSheetOptions();
    const QVariant ferme = co_await showZeryaSheet(ecran, std::move(builder), options);
    // Closing the sheet in another way yields a different value, and nothing more happens. The
    // screen is checked again because it may have closed while the sheet was open.
    if (ecran && ferme.toString() == QLatin1String("discussion"))
        ouvrirDiscussion(cible);
}

void ClientCardActions::lancer(QCoro::Task<void> task)
{
    // The callback is empty because nothing follows the task; the screen serves as its context.
    QCoro::connect(std::move(task), ecranActions(), [] {});
}

data::ContactClientRepository ClientCardActions::depotContacts() const
{
    return data::ContactClientRepository(tenantId());
}

} // namespace zerya::ui
