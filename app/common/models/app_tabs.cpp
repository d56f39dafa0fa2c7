/*
 * Holds the tab catalogue and works out which tabs a user's bar shows. The catalogue is built
 * once, and each entry carries its own visibility test. A caller first picks a key list with
 * choixDesOnglets, then passes it to ongletsEffectifs, which looks each key up in the catalogue,
 * drops what the user may not have and falls back to the role's default bar. The user pointer may
 * be null throughout, meaning nobody is signed in.
 */
#include "common/models/app_tabs.h"

#include "common/models/app_user.h"

namespace zerya::state {

using models::AppUser;

namespace {

constexpr qsizetype kMaxChoisis = 4; // chosen tabs before "reglages"

// Shared by the catalogue, the default bars and the cleaning step, which must agree on this exact
// spelling for the settings tab to be found and moved last.
QString reglages()
{
    return QStringLiteral("reglages");
}

bool toujours(const AppUser*)
{
    return true;
}

// The tests are stored as plain function pointers, so a lambda here cannot capture anything. Those
// that read the user check for null first, which leaves only the `toujours` tabs when nobody is
// signed in.
QList<OngletApp> construireOnglets()
{
    return {
        {u"chat"_qs, u"Discussions"_qs, {}, u"chat_bubble_outline"_qs, toujours,
         u"La boîte de réception WhatsApp et e-mail."_qs},
        {u"clients"_qs, u"Clients"_qs, {}, u"badge"_qs, toujours,
         u"Les fiches : étape de vente, abonnement, agent assigné, historique."_qs},
        {u"vente"_qs, u"Vente"_qs, u"Vente (caisse)"_qs, u"storefront"_qs,
         [](const AppUser* u) { return u && u->mayRegisterSale(); },
         u"La caisse : vendre à quelqu'un qui est au comptoir, avec ou sans fiche client. "
         u"Demande le droit d'encaisser."_qs},
        {u"caisse"_qs, u"Caisse"_qs, u"Caisse (solde, dépenses, rapport)"_qs, u"point_of_sale"_qs,
         [](const AppUser* u) { return u && (u->isAdmin() || u->mayCash()); },
         u"Le solde du tiroir, les dépenses, les entrées hors vente et le rapport de caisse. "
         u"Demande le droit d'accès à la caisse."_qs},
        {u"abonnements"_qs, u"Abonnés"_qs, u"Abonnements (échéances, encaissements)"_qs, u"card_membership"_qs,
         [](const AppUser* u) { return u && (u->isAdmin() || u->mayCash()); },
         u"Les abonnés, leurs échéances et ce qu'ils doivent, avec les relances par WhatsApp ou e-mail. "
         u"Demande le droit d'accès à la caisse."_qs},
        {u"emails"_qs, u"E-mails"_qs, u"Boîte e-mail"_qs, u"inbox"_qs,
         [](const AppUser* u) { return u && u->mayEmailClient(); },
         u"Les e-mails reçus et envoyés, avec la réponse sans quitter Zerya. "
         u"Demande le droit d'écrire aux clients par e-mail."_qs},
        {u"social"_qs, u"Social"_qs, u"Boîte réseaux sociaux"_qs, u"forum"_qs,
         [](const AppUser* u) { return u && u->mayComments(); },
         u"Les messages privés et les commentaires de vos pages Facebook et Instagram. "
         u"Demande le droit d'accès aux commentaires."_qs},
        {u"pointage"_qs, u"Pointer"_qs, u"Pointer son arrivée et sa sortie"_qs, u"how_to_reg"_qs, toujours,
         u"Scanner le code du poste pour marquer son arrivée ou sa sortie. Fonctionne sans réseau."_qs},
        {u"tendance"_qs, u"Tendance"_qs, u"Tendance des ventes"_qs, u"pie_chart"_qs,
         [](const AppUser* u) { return u && u->maySalesTrend(); },
         u"Le chiffre mois par mois et la part de chaque catégorie. "
         u"Demande le droit « tendance des ventes »."_qs},
        {u"activite"_qs, u"Activité"_qs, {}, u"insights"_qs, toujours,
         u"Le tableau de bord de l'entreprise pour l'administrateur, "
         u"ses propres objectifs pour quiconque vend."_qs},
        {u"relances"_qs, u"Relances"_qs, {}, u"alarm"_qs, toujours,
         u"Ce qu'il faut faire aujourd'hui, avec son compte à rebours. Ne dépend d'aucun canal."_qs},
        {u"campagnes"_qs, u"Campagnes"_qs, {}, u"campaign"_qs,
         [](const AppUser* u) { return u && u->isAdmin(); },
         u"Les campagnes publicitaires et leur rentabilité."_qs},
        {u"poste"_qs, u"Poste"_qs, u"Poste de pointage (affiche le code)"_qs, u"qr_code_2"_qs,
         [](const AppUser* u) { return u && (u->isPresence() || u->isAdmin()); },
         u"Affiche le code qui change toutes les 30 secondes, "
         u"et permet d'enregistrer une présence à la main."_qs},
        {reglages(), u"Réglages"_qs, {}, u"settings"_qs, toujours,
         u"Tout le reste — et la recherche qui l'y retrouve."_qs},
    };
}

// An entry that has no test is hidden from everyone, rather than shown.
bool visiblePour(const OngletApp& onglet, const AppUser* user)
{
    return onglet.visible && onglet.visible(user);
}

} // namespace

// Built on the first call and never changed afterwards, so the pointers handed out by ongletParCle
// stay valid.
const QList<OngletApp>& kOngletsApp()
{
    static const QList<OngletApp> onglets = construireOnglets();
    return onglets;
}

const OngletApp* ongletParCle(const QString& cle)
{
    for (const OngletApp& onglet : kOngletsApp()) {
        if (onglet.cle == cle)
            return &onglet;
    }
    return nullptr;
}

// The first matching role wins, so the order of the tests matters if a user answers to several.
// These lists are not filtered by rights: "tendance" is listed for a relation agent who may lack
// that right, and ongletsEffectifs removes it.
QStringList ongletsParDefaut(const AppUser* user)
{
    if (user && user->isTechnician())
        return {u"chat"_qs, u"activite"_qs, reglages()};
    if (user && user->isPresence())
        return {u"poste"_qs, reglages()};
    if (user && user->isCommercial())
        return {u"chat"_qs, u"relances"_qs, u"activite"_qs, reglages()};
    if (user && (user->isAdmin() || user->isRelationAgent()))
        return {u"chat"_qs, u"clients"_qs, u"tendance"_qs, u"activite"_qs, reglages()};
    return {u"chat"_qs, u"clients"_qs, u"relances"_qs, u"activite"_qs, reglages()};
}

QStringList choixDesOnglets(const AppUser* user, const QStringList& clesPropres, const QStringList& clesEspace)
{
    // A non-empty personal list wins even if none of its keys survives the cleaning; the bar then
    // falls back to the role default, not to the workspace's list.
    if (!clesPropres.isEmpty())
        return clesPropres;
    // A clock-in station never takes the workspace's bar.
    if (user && user->isPresence())
        return {};
    return clesEspace;
}

QStringList ongletsEffectifs(const AppUser* user, const QStringList& cles)
{
    QStringList barre;
    for (const QString& cle : cles) {
        if (barre.contains(cle))
            continue;
        const OngletApp* onglet = ongletParCle(cle);
        // Stored lists may name an unknown tab or one the user may not have; such keys are skipped
        // and take up no place.
        if (!onglet || !visiblePour(*onglet, user))
            continue;
        barre.append(cle);
        // Five kept keys are enough: at most four of them stay beside "reglages".
        if (barre.size() == kMaxChoisis + 1)
            break;
    }
    // A list holding just "reglages" is not empty here, so it yields a bar with that single tab
    // instead of the default.
    if (barre.isEmpty()) {
        QStringList parDefaut;
        for (const QString& cle : ongletsParDefaut(user)) {
            const OngletApp* onglet = ongletParCle(cle);
            if (onglet && visiblePour(*onglet, user))
                parDefaut.append(cle);
        }
        return parDefaut;
    }
    // Removed before the count, so that its position in the list costs no chosen tab: chat,
    // reglages, clients, relances, activite keeps all four others. With five keys and no
    // "reglages", the fifth is dropped below.
    barre.removeAll(reglages());
    if (barre.size() > kMaxChoisis)
        barre.removeLast();
    barre.append(reglages());
    return barre;
}

} // namespace zerya::state
