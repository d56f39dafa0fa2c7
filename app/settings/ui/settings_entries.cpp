/*
 * Holds the settings hub's rows as one table and picks those a given user may see.
 * SettingsCtx::of() condenses the user, workspace, sector and operator setting into plain flags;
 * each entry's visible function tests those flags, and settingEntries(ctx) returns the matching
 * entries. The table is built once and shared by whoever is signed in, so nothing about a user may
 * be stored in it: subtitles, marks and tap actions that depend on the session are functions that
 * receive the AppContext when called. Table order counts, as the first visible row with a given
 * title wins.
 */
#include "settings/ui/settings_entries.h"

#include "common/theme/zerya_theme.h"
#include "common/models/app_tabs.h"
#include "common/theme/theme_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "settings/ui/account_actions.h"
#include "settings/ui/brand_color_sheet.h"
#include "settings/ui/sector_picker.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/sheets/help_sheet.h"

namespace zerya::ui::settings {

// Workspace and sector are copied before the user is looked at, so without a user the result still
// says which modules are on, while the user's rights keep their defaults. Each pointer may be
// null. Rights read from a plain field are joined with isAdmin here, whereas the answers of the
// may… methods are taken as they come; a new right has to follow one of the two, or administrators
// may lose its row.
SettingsCtx SettingsCtx::of(const models::AppUser* user, const models::Tenant* tenant,
                            const models::BusinessSector* sector, const QString& operatorTenantId)
{
    SettingsCtx c;
    if (tenant) {
        c.whatsapp = tenant->modules.whatsapp;
        c.email = tenant->modules.email;
    }
    if (sector)
        c.sectorModules = sector->modules;
    if (!user)
        return c;
    const models::AppUser& u = *user;
    const QString& role = u.role;
    c.presence = role == QLatin1String("presence");
    // presence is a special case of terrain: whoever has the first also has the second. So a row
    // that asks for !terrain already shuts out presence accounts, while !presence still lets
    // technicians and sales staff in.
    c.terrain = role == QLatin1String("technicien") || role == QLatin1String("commercial") || c.presence;
    c.isAdmin = u.isAdmin();
    c.isSuperAdmin = role == QLatin1String("super_admin");
    c.tenantId = u.tenantId;
    c.fidelisation = u.mayFidelisation();
    c.viewOperations = u.mayViewOperations();
    c.registerSale = c.isAdmin || u.canRegisterSale;
    c.manageDebts = u.mayManageDebts();
    c.handoffs = u.mayHandoffs();
    c.comments = c.isAdmin || u.canComments;
    c.hr = u.mayHr();
    c.commercialPay = u.mayCommercialPay();
    c.aiStudio = u.mayAiStudio();
    c.salesTrend = c.isAdmin || u.canSalesTrend;
    c.aiSilence = u.mayAiSilence();
    c.parcUsage = u.mayParcUsage();
    c.productFollowup = u.mayProductFollowup();
    c.recovery = u.mayRecovery();
    c.billing = u.mayBilling();
    c.manageStock = u.mayManageStock();
    c.proforma = c.isAdmin || u.canProforma;
    c.purchaseOrders = u.mayPurchaseOrders();
    c.productCampaign = u.mayProductCampaign();
    c.contracts = c.isAdmin || u.canContracts;
    // True for an administrator without any city listed, and for anyone else as soon as one city
    // is. Which cities they are is not kept in the context.
    c.cash = c.isAdmin || !u.cashCities.isEmpty();
    c.editContact = u.mayEditContact();
    // An empty setting names no workspace, not the one of a user without any.
    c.operatorWorkspace = !operatorTenantId.isEmpty() && u.tenantId == operatorTenantId;
    return c;
}

// Gathers the same inputs from the running session. Each controller may be absent, and each may
// hold nothing yet; both cases become a null pointer.
SettingsCtx SettingsCtx::of(const state::AppContext& app)
{
    // A local copy, so that the pointer passed below stays valid for the whole call whatever the
    // controller does with its own user.
    std::optional<models::AppUser> user = app.auth ? app.auth->user() : std::nullopt;
    const models::Tenant* tenant = app.tenant && app.tenant->tenant() ? &*app.tenant->tenant() : nullptr;
    const models::BusinessSector* sector = app.tenant && app.tenant->secteur() ? &*app.tenant->secteur() : nullptr;
    // The cloud settings are asked for only when there is a cloud app. Otherwise the operator id
    // stays empty, which turns operatorWorkspace off and hides the rows that need it.
    const QString operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    return of(user ? &*user : nullptr, tenant, sector, operatorTenantId);
}

namespace {

using Ctx = SettingsCtx;
using state::AppContext;

// Used in two ways: stored in iconColor, it is evaluated once when the table is built; inside an
// iconColorOf or trailing function, it is evaluated on each call.
QColor accent()
{
    return theme::brandRed();
}

// Splits on a comma followed by one space, so "point de vente, pos" gives two keywords and a
// phrase keeps its inner spaces. Where a list runs over several literals, each piece but the last
// must end in ", ", or the words on both sides of the break merge into one. New keywords should
// keep to the unaccented lower case of the lists below.
QStringList words(const char* list)
{
    return QString::fromUtf8(list).split(QStringLiteral(", "));
}

// Turns a constant text into the same kind of function as a live subtitle, so that the reader of
// an entry handles both alike. The text is converted once, when the entry is built, and the
// context is ignored.
SettingEntry::Live fixed(const char* text)
{
    const std::optional<QString> value = QString::fromUtf8(text);
    return [value](const AppContext&) { return value; };
}

TrailingMark chevron(const AppContext&)
{
    return {TrailingMark::Chevron, {}};
}

// Reads the user at the moment of the call and hands out a copy. The entries use it inside their
// functions and don't capture a user, since the table outlives a session.
std::optional<models::AppUser> userOf(const AppContext& app)
{
    return app.auth ? app.auth->user() : std::nullopt;
}

// Points at the workspace held by the controller, or is null without a controller or a loaded
// workspace. The pointer is for immediate use within the calling function and shouldn't be stored
// in an entry.
const models::Tenant* tenantOf(const AppContext& app)
{
    return app.tenant && app.tenant->tenant() ? &*app.tenant->tenant() : nullptr;
}

// Opens `screen` over the hub; `live` adds arguments read at the tap.
SettingEntry::Action push(const QString& screen, const QString& title, const QString& icon, QVariantMap params,
                          std::function<QVariantMap(const AppContext&)> live = {})
{
    // Everything is captured by value, because the action sits in a table that lasts as long as
    // the process while the arguments belong to the building call.
    return [=](QWidget* hub, const AppContext& app) {
        ScreenArgs args;
        args.showBack = true;
        args.params = params;
        if (live) {
            // Live values are merged in at the tap, over a fresh copy of the fixed ones. On a
            // shared key insert() replaces, so the live value wins, and nothing from one tap
            // remains for the next.
            const QVariantMap more = live(app);
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                args.params.insert(it.key(), it.value());
        }
        args.title = title;
        args.icon = icon;
        args.context = app;
        openPage(screen, args, hub);
    };
}

// A row that opens a screen, ended by a chevron.
SettingEntry opens(const char* section, const char* title, const char* icon, const char* subtitle,
                   SettingEntry::Visible visible, const char* screen, const char* keywords, QVariantMap params = {},
                   bool accented = false)
{
    // The entry records the screen name and its parameters, and the tap action gets its own copies
    // of them. Changing title, icon or params on the returned entry therefore doesn't alter what
    // the tap opens; a row that needs other arguments has to replace onTap as well.
    SettingEntry e;
    e.section = QString::fromUtf8(section);
    e.title = QString::fromUtf8(title);
    // A null subtitle leaves the function empty, for a row without one or one that sets a live
    // subtitle afterwards. fixed() must not receive the null.
    e.subtitle = subtitle ? fixed(subtitle) : SettingEntry::Live();
    e.icon = QString::fromUtf8(icon);
    if (accented)
        e.iconColor = accent();
    e.trailing = chevron;
    e.visible = std::move(visible);
    e.keywords = words(keywords);
    e.screen = QString::fromUtf8(screen);
    e.params = params;
    // params is moved only here, after the copy into e.params; the other way round the entry would
    // record an empty map.
    e.onTap = push(e.screen, e.title, e.icon, std::move(params));
    return e;
}

// One row per theme mode. The entry knows only its own mode and compares it with the controller's
// on each call, so the check mark moves from row to row without the table being rebuilt: in dark
// mode "Sombre" gets the check and the accent colour, and the other two get the empty circle.
// Without a theme controller no row is marked and a tap does nothing.
SettingEntry themeEntry(theme::ThemeMode mode, const char* label, const char* icon, const char* keywords)
{
    SettingEntry e;
    e.section = QStringLiteral("Apparence");
    e.title = QString::fromUtf8(label);
    e.icon = QString::fromUtf8(icon);
    e.iconColorOf = [mode](const AppContext& app) -> std::optional<QColor> {
        if (app.theme && app.theme->mode() == mode)
            return accent();
        return std::nullopt;
    };
    e.trailing = [mode](const AppContext& app) {
        if (app.theme && app.theme->mode() == mode)
            return TrailingMark{TrailingMark::Check, accent()};
        return TrailingMark{TrailingMark::EmptyCircle, QColor(Qt::gray)};
    };
    e.visible = SettingEntry::always;
    e.onTap = [mode](QWidget*, const AppContext& app) {
        if (app.theme)
            app.theme->setMode(mode);
    };
    e.keywords = words(keywords);
    return e;
}

// A row whose tap runs one of the hub's own actions.
SettingEntry own(const char* section, const char* title, const char* icon, SettingEntry::Live subtitle,
                 SettingEntry::Visible visible, QCoro::Task<void> (*action)(QWidget*, AppContext), const char* keywords)
{
    // The action is a plain function pointer to a coroutine that takes the context by value, so it
    // keeps its own copy after the tap handler has returned. The handler doesn't wait:
    // QCoro::connect ties completion to the hub with an empty callback, since nothing has to
    // follow.
    SettingEntry e;
    e.section = QString::fromUtf8(section);
    e.title = QString::fromUtf8(title);
    e.subtitle = std::move(subtitle);
    e.icon = QString::fromUtf8(icon);
    e.trailing = chevron;
    e.visible = std::move(visible);
    e.onTap = [action](QWidget* hub, const AppContext& app) { QCoro::connect(action(hub, app), hub, [] {}); };
    e.keywords = words(keywords);
    return e;
}

// Narrower than c.isAdmin: an administrator whose role is a field role is refused. Rows for
// management work use this test, while rows that test c.isAdmin directly admit that person too, so
// the two aren't interchangeable.
bool admin(const Ctx& c)
{
    return c.isAdmin && !c.terrain;
}

// Shows the workspace's own choice of tabs, joined by dots, or the default sentence when there is
// no workspace or no choice. A stored key that matches no known tab is shown as it stands, so it
// remains visible in the row instead of vanishing from the list.
QString bottomBarSubtitle(const AppContext& app)
{
    const models::Tenant* tenant = tenantOf(app);
    if (!tenant || tenant->defaultTabs.isEmpty())
        return QStringLiteral("Par défaut selon le rôle de chacun");
    QStringList labels;
    for (const QString& key : tenant->defaultTabs) {
        const state::OngletApp* tab = state::ongletParCle(key);
        labels << (tab ? tab->libelleDeChoix() : key);
    }
    return labels.join(QStringLiteral(" · "));
}

// Lays the rows down in table order. A section's rows aren't all next to each other: "Profil" and
// "Messagerie" take further rows after later sections have begun, so a reader has to group by the
// section text and not by neighbourhood. The section names are held in constants because one
// differing letter would make a new section.
QList<SettingEntry> buildEntries()
{
    using theme::ThemeMode;
    const char* const apparence = "Apparence";
    const char* const profil = "Profil";
    const char* const messagerie = "Messagerie";
    const char* const terrainSec = "Terrain & facturation";
    const char* const adminSec = "Administration";
    const char* const superSec = "Super administration";
    const QString empty;

    QList<SettingEntry> t;
    // Only spares reallocations while the list grows; it is no limit, and rows may be added
    // without touching it.
    t.reserve(109);

    // Apparence
    t << themeEntry(ThemeMode::System, "Système", "brightness_auto", "theme, apparence, automatique, auto, appareil");
    t << themeEntry(ThemeMode::Light, "Clair", "light_mode", "theme, apparence, jour, blanc, lumineux, light");
    t << themeEntry(ThemeMode::Dark, "Sombre", "dark_mode", "theme, apparence, nuit, noir, dark");
    {
        SettingEntry e;
        e.section = QString::fromUtf8(apparence);
        e.title = QStringLiteral("Couleur de l'entreprise");
        e.subtitle = fixed("Teinte l'application, les e-mails et les factures");
        e.icon = QStringLiteral("palette");
        // The icon, the dot and the sheet opened by a tap share this function, so they can't show
        // different colours. Without a workspace it falls back to the accent.
        const auto brand = [](const AppContext& app) {
            const models::Tenant* tenant = tenantOf(app);
            return tenant ? tenant->brandColor : accent();
        };
        e.iconColorOf = [brand](const AppContext& app) -> std::optional<QColor> { return brand(app); };
        e.trailing = [brand](const AppContext& app) { return TrailingMark{TrailingMark::Dot, brand(app)}; };
        // Tests isAdmin itself and not admin(), so a field role doesn't hide the row from an
        // administrator.
        e.visible = [](const Ctx& c) { return c.isAdmin; };
        e.keywords = words("marque, charte, teinte, personnalisation, brand, logo, "
                           "rouge, identite");
        // User and colour are read at the tap. Without a user the sheet gets an empty workspace id
        // and false for the administrator flag.
        e.onTap = [brand](QWidget* hub, const AppContext& app) {
            const auto user = userOf(app);
            QCoro::connect(BrandColorSheet::showSheet(hub, brand(app), user ? user->tenantId : QString(),
                                                      user && user->isAdmin()),
                           hub, [] {});
        };
        t << e;
    }
    {
        SettingEntry e = opens(apparence, "Diagnostic", "speed", "Vitesse du serveur et temps de démarrage",
                               SettingEntry::always, "DiagnosticScreen",
                               "lent, lenteur, vitesse, reseau, connexion, debug, "
                               "probleme, performance, serveur, "
                               "demarrage");
        // An empty function stands for no mark at the end of the row, so whoever draws the row has
        // to test trailing before calling it. The tap action set by opens() stays.
        e.trailing = nullptr;
        t << e;
    }

    // Profil
    {
        // The name is read on each call, so the row follows a change without a rebuilt table. With
        // nobody signed in it shows a dash.
        SettingEntry e = own(
            profil, "Nom", "person",
            [](const AppContext& app) -> std::optional<QString> {
                const auto user = userOf(app);
                return user ? user->displayName : QStringLiteral("—");
            },
            SettingEntry::always, editName, "profil, identite, affichage, pseudo, prenom, renommer");
        // Replaces the chevron set by own(), as this row edits a value in place of leading to a
        // screen.
        e.trailing = [](const AppContext&) { return TrailingMark{TrailingMark::Pencil, {}}; };
        t << e;
    }
    t << own(profil, "Mot de passe", "lock", fixed("Modifier le mot de passe"), SettingEntry::always, changePassword,
             "securite, connexion, changer, password, identifiants, oublie");
    {
        // Display only: neither onTap nor trailing is set, so code that handles taps must expect
        // an empty action.
        SettingEntry e;
        e.section = QString::fromUtf8(profil);
        e.title = QStringLiteral("Email");
        e.subtitle = [](const AppContext& app) -> std::optional<QString> {
            const auto user = userOf(app);
            return user ? user->email : QStringLiteral("—");
        };
        e.icon = QStringLiteral("email");
        e.visible = SettingEntry::always;
        e.keywords = words("adresse, compte, identifiant, mail, courriel");
        t << e;
    }
    // Makes the same row for two sections, each with its own audience. The one under "Profil" asks
    // for terrain and the one under "Messagerie" for neither terrain nor administrator, so no user
    // matches both.
    const auto myPerformance = [](const char* section, SettingEntry::Visible visible, const char* keywords) {
        SettingEntry e = opens(section, "Activités", "flag", "Vos objectifs et votre progression", std::move(visible),
                               "MyPerformanceScreen", keywords, {}, true);
        // Replaces the action from opens() because the screen needs the id and name of whoever is
        // signed in at the tap. Passed as fixed params, they would be those of the user present
        // when the table was built, and would stay so after a change of account.
        e.onTap = push(e.screen, e.title, e.icon, {}, [](const AppContext& app) {
            const auto user = userOf(app);
            return QVariantMap{{QStringLiteral("uid"), user ? user->uid : QString()},
                               {QStringLiteral("name"), user ? user->displayName : QString()}};
        });
        return e;
    };
    t << myPerformance(
        profil, [](const Ctx& c) { return c.terrain; },
        "performance, resultats, cibles, progression, jauge, quota, chiffres, "
        "objectifs, activite");
    // This row is for field roles; its twin under "Messagerie" is for those who are neither field
    // staff nor administrators. An administrator outside the field roles gets neither, and finds
    // "Stock et inventaire" instead.
    t << opens(
        profil, "Mon stock", "inventory_2", "Confirmer les réceptions, et voir ce qui vous est confié",
        [](const Ctx& c) { return c.terrain; }, "MyStockScreen",
        "stock, inventaire, marchandise, part, affectation, quantite, releve, "
        "confirmer, reception, decharge",
        {}, true);
    // Shares its screen with another row further down; only the flag in params differs, false here
    // and true there. Both need the operator's workspace as well as the right, so the right alone
    // shows nothing elsewhere.
    t << opens(profil, "Fidélisation des abonnés", "workspace_premium",
               "Qui est à jour, qui expire — et relancer par e-mail ou WhatsApp",
               [](const Ctx& c) { return c.operatorWorkspace && c.fidelisation; }, "FidelisationScreen",
               "abonnes, expiration, renouvellement, relance, dosra, echeance, "
               "retention",
               {{QStringLiteral("brevlo"), false}});
    t << opens(
        profil, "Revenu récurrent (MRR)", "autorenew", "Les abonnements mois par mois — argent, clients, et conversion",
        [](const Ctx& c) { return c.operatorWorkspace && c.isAdmin; }, "MrrScreen",
        "mrr, revenu, recurrent, abonnement, croissance, conversion, mois "
        "offert, gratuit, tendance");
    // The test on presence comes on top of the right: a presence account doesn't see the row even
    // if the right is set on it. The same pair recurs in many rows below, and a new row based on a
    // right needs both halves if attendance accounts should not get it.
    t << opens(
        profil, "Tendance des ventes", "pie_chart", "Le chiffre mois par mois, par catégorie ou sur un seul produit",
        [](const Ctx& c) { return !c.presence && c.salesTrend; }, "SalesTrendScreen",
        "tendance, ventes, courbe, graphique, chiffre, affaires, produit, "
        "categorie, mois, annee, evolution");
    // Depends on isAdmin alone, with neither a module nor a right that could open it to others.
    t << opens(
        profil, "Profit", "savings", "Marge brute, charges et bénéfice net — jour par jour, par devise",
        [](const Ctx& c) { return c.isAdmin; }, "ProfitScreen",
        "profit, benefice, marge, brute, nette, charges, depenses, "
        "investissement, rentabilite, gain, perte");
    t << opens(
        profil, "Rapport de TVA", "receipt_long", "Ligne par ligne, avec les totaux HT, TVA et TTC par devise",
        [](const Ctx& c) { return c.isAdmin; }, "TvaReportScreen",
        "tva, taxe, declaration, fisc, impot, ht, ttc, rapport, hors taxes");
    t << opens(
        profil, "Suivi produit", "fact_check", "Après la vente : qui a démarré, qui n'a pas encore ouvert la boîte",
        [](const Ctx& c) { return !c.presence && c.productFollowup; }, "ProductFollowupScreen",
        "suivi, produit, adoption, apres-vente, apres vente, demarrage, "
        "installation, relance, j+3, j+7, j+15, "
        "brevlo, utilise, a revoir, rappeler");
    t << opens(
        profil, "Utilisation du parc Dosra", "query_stats", "Qui se sert du logiciel, qui décroche, qui a abandonné",
        [](const Ctx& c) { return c.operatorWorkspace && c.parcUsage; }, "ParcUsageScreen",
        "usage, utilisation, parc, actif, decrochage, abandonne, dosra, "
        "retention, churn, visite, appel");
    t << opens(
        profil, "Résumé du soir aux clients", "nightlight",
        "Message quotidien, alertes utiles, et main tendue aux silencieux",
        [](const Ctx& c) { return c.operatorWorkspace && c.isAdmin; }, "DigestScreen",
        "resume, soir, quotidien, digest, recapitulatif, whatsapp, automatique, "
        "alerte, stock, creance, silence");
    t << opens(profil, "Clients Brevlo", "point_of_sale",
               "Le parc installé : qui est à jour, qui expire — et la campagne à tous",
               [](const Ctx& c) { return c.operatorWorkspace && c.fidelisation; }, "FidelisationScreen",
               "brevlo, pos, caisse, point de vente, parc, installe, logiciel, campagne",
               {{QStringLiteral("brevlo"), true}});
    t << opens(
        profil, "Demandes de récupération", "lock_reset",
        "Mots de passe perdus déposés sur le site — rappeler et clore",
        [](const Ctx& c) { return c.operatorWorkspace && c.recovery; }, "RecoveryScreen",
        "mot de passe, oublie, recuperation, reinitialiser, acces, compte, "
        "client, assistance");

    // Messagerie
    t << opens(
        messagerie, "Réponses rapides", "bolt", "Raccourcis « / » (texte, fichier, audio)",
        [](const Ctx& c) { return !c.terrain && c.whatsapp; }, "QuickRepliesScreen",
        "raccourcis, slash, modeles, phrases, texte, audio, canned");
    t << opens(
        messagerie, "Messages programmés", "schedule", "Envois différés et récurrents",
        [](const Ctx& c) { return !c.terrain && c.whatsapp; }, "ScheduledMessagesScreen",
        "differe, planifie, recurrent, envoi, calendrier, heure");
    // The e-mail row follows the workspace's e-mail module just as the two rows above follow its
    // WhatsApp module. Module flags come from the workspace and not from the user, so switching
    // one off hides its rows for everybody there.
    t << opens(
        messagerie, "Boîte e-mail", "inbox", "Recevoir, lire et répondre aux e-mails des clients",
        [](const Ctx& c) { return !c.terrain && c.email; }, "EmailInboxScreen",
        "mail, courriel, inbox, reception, repondre, messagerie");
    // Based on the right to handle comments and not on a messaging module, so it can show with
    // WhatsApp and e-mail both off. Field staff with the right see it, as only presence accounts
    // are shut out.
    t << opens(
        messagerie, "Boîte sociale", "forum", "Messages et commentaires de vos pages — répondre sans quitter Zerya",
        [](const Ctx& c) { return !c.presence && c.comments; }, "SocialInboxScreen",
        "commentaire, message, messenger, facebook, instagram, publicite, "
        "reponse, public, prive, boite");
    t << opens(messagerie, "Réseaux sociaux", "forum",
               "Facebook, Instagram — recevez et traitez les commentaires de vos "
               "publicités dans Zerya",
               admin, "SocialNetworksScreen",
               "facebook, instagram, tiktok, commentaire, reseaux sociaux, page, "
               "publicite, meta, jeton, token");
    t << opens(
        messagerie, "Relances", "alarm", "Programmer un rappel, par e-mail ou à faire soi-même",
        [](const Ctx& c) { return !c.terrain; }, "RemindersScreen", "rappel, suivi, tache, agenda, reveil, follow up");
    // Has a namesake under "Terrain & facturation" that opens the same screen. This one requires
    // not being an administrator and the other requires being one, so the filter on equal titles
    // never has to choose between them.
    t << opens(
        messagerie, "Encaissements", "receipt_long", "Frais de démonstration et ventes du terrain",
        [](const Ctx& c) { return !c.presence && c.viewOperations && !c.isAdmin; }, "OperationsScreen",
        "paiement, caisse, recette, vente, argent, operations, demo", {}, true);
    t << opens(
        messagerie, "Dettes clients", "account_balance_wallet", "Qui doit quoi, encaisser en cascade, relancer",
        [](const Ctx& c) { return !c.presence && c.manageDebts; }, "DebtsScreen",
        "dette, impaye, creance, relance, solde, tranche, recouvrement, facture "
        "impayee, doit, reste a payer",
        {}, true);
    t << opens(
        messagerie, "Clients à rappeler", "support_agent", "Commandes et reprises signalées par l'agent IA",
        [](const Ctx& c) { return !c.presence && c.handoffs; }, "HandoffsScreen",
        "ia, agent, rappeler, commande, attente, reprise, intervention humaine, "
        "urgence, resume du soir, handover",
        {}, true);
    t << opens(
        messagerie, "Agent en silence", "voice_over_off", "Les conversations où l'IA a été mise en sourdine",
        [](const Ctx& c) { return !c.presence && c.aiSilence; }, "AiMutedScreen",
        "ia, silence, sourdine, muet, couper la parole, desactiver ia, rendre la "
        "parole, reprendre",
        {}, true);
    // Second use of the shared row. Its condition is the complement of the field roles, less the
    // administrators.
    t << myPerformance(
        messagerie, [](const Ctx& c) { return !c.terrain && !c.isAdmin; },
        "performance, resultats, cibles, progression, jauge, quota, chiffres");

    // Terrain & facturation
    const auto adminOrCash = [](const Ctx& c) { return admin(c) || c.cash; };
    // Shared by the cash and budget rows so that both pass the city under the same key. Each entry
    // takes its own copy of the map.
    const QVariantMap noCity{{QStringLiteral("city"), empty}};
    // registerSale already includes administrators, so this one test covers them and the staff who
    // were given the right. Technicians and sales staff with the right see the row; presence
    // accounts don't.
    t << opens(
        terrainSec, "Vente au comptoir", "storefront", "Vendre ou facturer SANS choisir de client, quantité saisie",
        [](const Ctx& c) { return !c.presence && c.registerSale; }, "SaleScreen",
        "vente, caisse, comptoir, facture, facturer, client de passage, sans "
        "client, quantite, encaisser, "
        "point de vente, pos",
        {}, true);
    t << opens(terrainSec, "Encaissements", "receipt_long", "Frais de démonstration, ventes, échéances, exports", admin,
               "OperationsScreen", "paiement, caisse, recette, vente, argent, operations, export, echeance", {}, true);
    // Open to anyone with a cash city as well as to administrators. Since cash is true for every
    // administrator, one with a field role gets the cash rows too, although admin() alone would
    // refuse.
    t << opens(terrainSec, "Caisse", "point_of_sale", "Solde, dépenses, entrées, change, rapport", adminOrCash,
               "CashScreen",
               "caisse, depense, depenses, solde, change, especes, cash, sortie, "
               "entree, tiroir",
               noCity, true);
    // Builds the parameters for the rows that share the ledger screen, where "kind" is what tells
    // them apart. Capturing by reference is fine because the function is used only while the table
    // is being built; the entries keep the maps it returns, not the function itself.
    const auto ledger = [&](const char* kind) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromUtf8(kind)}, {QStringLiteral("city"), empty}};
    };
    // One of three rows on the same screen, with the kinds "depense", "entree" and "change". The
    // words are passed on as they stand, so changing one here means changing whatever reads it.
    t << opens(terrainSec, "Dépenses", "arrow_upward", "Toutes les sorties de caisse, par période et succursale",
               adminOrCash, "CashLedgerScreen",
               "depense, depenses, sortie, sorties, charge, frais, beneficiaire, motif", ledger("depense"));
    t << opens(terrainSec, "Entrées hors vente", "arrow_downward", "Apports, remboursements et recettes diverses",
               adminOrCash, "CashLedgerScreen", "entree, entrees, apport, remboursement, recette, divers, hors vente",
               ledger("entree"));
    t << opens(terrainSec, "Budget des dépenses", "pie_chart", "Ce que chaque poste a coûté, devise par devise",
               adminOrCash, "ExpenseBudgetScreen",
               "budget, poste, postes, categorie, categories, depense, "
               "repartition, analyse",
               noCity);
    t << opens(terrainSec, "Opérations de change", "swap_horiz", "Les conversions entre devises, avec leur taux",
               adminOrCash, "CashLedgerScreen", "change, devise, taux, conversion, dollar, franc, usd, cdf",
               ledger("change"));
    t << opens(terrainSec, "Catégories de dépenses", "sell", "Les postes que la caisse peut imputer", admin,
               "ExpenseCategoriesScreen", "depense, depenses, categorie, poste, caisse, sortie, charge");
    t << opens(terrainSec, "Produits & services", "inventory_2", "Ce que les techniciens vendent, et à quel prix",
               admin, "CatalogScreen", "catalogue, prix, tarif, article, offre, stock");
    t << opens(terrainSec, "Catégories", "sell", "Les familles du catalogue, et la répartition des ventes", admin,
               "CategoriesScreen", "categorie, famille, classement, catalogue, ventes");
    t << opens(terrainSec, "Devises", "paid", "Les monnaies proposées partout où l'on saisit un montant", admin,
               "CurrenciesScreen", "devise, monnaie, dollar, usd, cdf, franc, euro, change");
    // Needs both conditions: an administrator of another workspace doesn't see it, nor does a
    // member of the operator's workspace who isn't an administrator.
    t << opens(
        terrainSec, "Reprise des ventes Dosra", "download",
        "Rapatrier l'historique d'un point de vente, succursale par succursale",
        [](const Ctx& c) { return admin(c) && c.operatorWorkspace; }, "DosraImportScreen",
        "import, reprise, historique, ventes, dosra, migration, ancien");
    t << opens(terrainSec, "Moyens de paiement", "account_balance_wallet",
               "La liste proposée partout où l'on encaisse — l'espèce en tête", admin, "PaymentModesScreen",
               "paiement, moyen, cash, especes, mpesa, orange, airtel, carte, "
               "mobile money, afrimoney");
    // The presence test stands only beside the right. admin() needs no such test, as it already
    // refuses field roles and a presence account is one of them.
    t << opens(
        terrainSec, "Stock et inventaire", "warehouse",
        "Entrées, sorties, inventaires, affectations — succursale par succursale",
        [](const Ctx& c) { return admin(c) || (!c.presence && c.manageStock); }, "StockScreen",
        "stock, inventaire, entrepot, magasin, entree, sortie, quantite, "
        "rapport, affectation, succursale",
        {}, true);
    {
        SettingEntry e = opens(
            terrainSec, "Notification d'intervention", "notifications",
            "Prévenir ou non le client par WhatsApp après une assistance",
            [](const Ctx& c) { return admin(c) && c.operatorWorkspace; }, "InterventionSettingsSheet",
            "intervention, assistance, notification, whatsapp, technicien, "
            "confirmation");
        const SettingEntry::Action open = e.onTap;
        e.onTap = [open](QWidget* hub, const AppContext& app) {
            // The sheet needs the id of the workspace to act on, read at the tap. With no user or
            // no workspace the tap ends here, without opening an empty page.
            const auto user = userOf(app);
            if (!user || user->tenantId.isEmpty())
                return;
            ScreenArgs args;
            args.showBack = true;
            args.params = {{QStringLiteral("tenantId"), user->tenantId}};
            // This action fills in its own ScreenArgs, so title and icon are written out a second
            // time and have to be kept in step with those of the row.
            args.title = QStringLiteral("Notification d'intervention");
            args.icon = QStringLiteral("notifications");
            args.context = app;
            openPage(QStringLiteral("InterventionSettingsSheet"), args, hub);
        };
        t << e;
    }

    // Messagerie
    t << opens(
        messagerie, "Mon stock", "inventory_2", "Confirmer les réceptions, et voir ce qui vous est confié",
        [](const Ctx& c) { return !c.terrain && !c.isAdmin; }, "MyStockScreen",
        "stock, inventaire, marchandise, part, affectation, quantite, confirmer, "
        "reception, decharge",
        {}, true);

    // Terrain & facturation
    const QString kindKey = QStringLiteral("kind");
    // Documents of two sorts share one screen, told apart by "kind": "proforma" here and
    // "purchase_order" in the row for purchase orders. Each row has its own right, so a user may
    // have one and not the other.
    t << opens(terrainSec, "Factures proforma", "description",
               "Historique et renvoi — la création se fait depuis une conversation",
               [](const Ctx& c) { return admin(c) || (!c.presence && c.proforma); }, "TradeDocsScreen",
               "proforma, devis, offre, facture, pdf", {{kindKey, QStringLiteral("proforma")}});
    // Uses the same right as the purchase orders below, so whoever can see the orders can also
    // reach the suppliers they go to. Changing one condition calls for changing the other.
    t << opens(
        terrainSec, "Fournisseurs", "local_shipping", "Ceux à qui partent vos bons de commande",
        [](const Ctx& c) { return admin(c) || (!c.presence && c.purchaseOrders); }, "SuppliersScreen",
        "fournisseur, achat, approvisionnement, grossiste");
    t << opens(terrainSec, "Bons de commande", "receipt",
               "Créer, historiser, envoyer par WhatsApp ou e-mail (PDF joint)",
               [](const Ctx& c) { return admin(c) || (!c.presence && c.purchaseOrders); }, "TradeDocsScreen",
               "bon, commande, achat, fournisseur, bc, pdf", {{kindKey, QStringLiteral("purchase_order")}});
    t << opens(terrainSec, "Modèles de contrat", "history_edu",
               "Rédiger vos contrats façon Word, variables et cachet compris", admin, "ContractTemplatesScreen",
               "contrat, modele, redaction, signature, cachet, variables, word");
    t << opens(
        terrainSec, "Contrats", "task_alt", "Signés et à signer — relancer un client avec son lien de signature",
        [](const Ctx& c) { return admin(c) || (!c.presence && c.contracts); }, "ContractsScreen",
        "contrat, signature, signe, lien, relance, electronique");
    t << opens(
        terrainSec, "Campagne par produit acheté", "campaign",
        "Écrire aux clients qui ont acheté un produit il y a N jours",
        [](const Ctx& c) { return admin(c) || (!c.presence && c.productCampaign); }, "ProductCampaignScreen",
        "campagne, relance, produit, acheteurs, clients, jours, apres-vente");
    t << opens(terrainSec, "Secteurs d'activité", "storefront", "La liste proposée dans la fiche de chaque contact",
               admin, "SectorsScreen", "metier, categorie, domaine, activite, branche");
    t << opens(terrainSec, "Objectifs de l'équipe", "flag",
               "Vos indicateurs, les cibles par agent, l'étape du porte-à-porte", admin, "TargetsScreen",
               "cibles, indicateurs, performance, quota, agents, kpi, commerciaux");
    t << opens(terrainSec, "Facturation", "business", "Raison sociale, mentions légales, identifiant Dosra", admin,
               "InvoiceSettingsScreen",
               "facture, entreprise, raison sociale, mentions legales, dosra, "
               "tva, rccm");

    // Administration
    const auto adminOrHr = [](const Ctx& c) { return !c.presence && (admin(c) || c.hr); };
    // For rows that make sense only with the WhatsApp module on. It builds on admin(), so field
    // roles are refused even where the module is active.
    const auto adminWhatsapp = [](const Ctx& c) { return admin(c) && c.whatsapp; };
    // Asks for admin alone and not for the module: this is where WhatsApp and e-mail are switched
    // on, and a condition on the module would hide the switch exactly while it is off.
    t << opens(adminSec, "Canaux & envoi par e-mail", "swap_horiz",
               "Activer WhatsApp, l'e-mail, et déclarer votre adresse d'expédition", admin, "EmailScreen",
               "smtp, adresse, expediteur, whatsapp, module, activer, mail, canal", {}, true);
    t << opens(adminSec, "Campagnes", "campaign", "Un même message à une catégorie de clients — par étape de vente",
               admin, "CampaignScreen", "diffusion, masse, marketing, groupe, message, publipostage");
    t << opens(adminSec, "Tableau de bord", "insights", "Indicateurs, performance des agents, campagnes, exports",
               admin, "DashboardScreen",
               "statistiques, stats, indicateurs, performance, exports, "
               "dashboard, kpi, commerciaux",
               {}, true);
    t << opens(adminSec, "Assignation en masse", "group_add",
               "Confier d'un coup les conversations d'une succursale à un agent", admin, "BulkAssignScreen",
               "assigner, attribuer, masse, lot, succursale, agent, repartir, "
               "transferer, portefeuille");
    t << opens(adminSec, "Attribution automatique", "schedule_send", "Répartir les nouveaux contacts par plage horaire",
               admin, "AutoAssignScreen", "repartition, assignation, agents, plage horaire, rotation, garde");
    t << opens(adminSec, "Publicités reçues", "campaign", "Voir les pubs qui amènent des contacts et les router", admin,
               "AdSourcesScreen",
               "pub, publicite, annonce, meta, facebook, ctwa, source, id, "
               "routage, campagne, succursale");
    // Goes by the right alone, without a separate test for administrators; whether they see it
    // rests on what mayAiStudio() answered. The video row below uses the same condition.
    t << opens(
        adminSec, "Studio image avec IA", "palette", "Un visuel publicitaire autour de votre article",
        [](const Ctx& c) { return !c.presence && c.aiStudio; }, "ImageStudioScreen",
        "image, visuel, photo, dessiner, story, statut, pub, publicite, ia, "
        "studio, campagne");
    t << opens(
        adminSec, "Studio vidéo avec IA", "movie_creation", "Une vidéo publicitaire, du script au fichier",
        [](const Ctx& c) { return !c.presence && c.aiStudio; }, "VideoStudioScreen",
        "video, film, clip, story, veo, tournage, script, pub, publicite, ia, "
        "studio");
    t << opens(adminSec, "Écrire une annonce", "auto_awesome",
               "Accroche, message WhatsApp et courriel, à partir d'un article", admin, "AdCopyScreen",
               "annonce, pub, publicite, texte, redaction, ia, campagne, "
               "accroche, slogan, marketing, generer, ecrire");
    t << opens(adminSec, "Rentabilité des publicités", "query_stats",
               "Ce que chaque annonce coûte, et ce qu'elle rapporte", admin, "AdsAnalysisScreen",
               "pub, publicite, rentabilite, roas, budget, retour, campagne, "
               "annonce, cout, conversion, profit, "
               "depense, meta, facebook, analyse");
    t << opens(adminSec, "Succursales", "location_city", "Routage des pubs par succursale et agents de garde", admin,
               "CitiesScreen", "succursale, garde, pub, publicite, routage, lead, geographie, kinshasa");
    // The presence test stands outside the brackets here, which comes to the same as the form used
    // elsewhere because admin() already excludes presence accounts.
    t << opens(
        adminSec, "Clients sans succursale", "wrong_location", "Les rattacher d'un coup, ou par lots",
        [](const Ctx& c) { return !c.presence && (admin(c) || c.editContact); }, "VillesSansAffectationScreen",
        "ville, succursale, affecter, masse, sans, orphelin, rattacher, lot");
    // Opens the contact sheet in a given starting mode, handed over as a parameter, so the value
    // has to match the one the sheet reads.
    t << opens(adminSec, "Abonnés Dosra", "cloud_sync", "Importer le parc et actualiser les infos entreprise",
               [](const Ctx& c) { return admin(c) && c.operatorWorkspace; }, "AddContactsSheet",
               "import, parc, abonnement, synchronisation, crm, dosra",
               {{QStringLiteral("initialMode"), QStringLiteral("abonnes")}});
    {
        // Passes no subtitle because the next statement sets a live one, and the tap is replaced
        // too: it starts the sector sheet directly and doesn't go through openPage().
        SettingEntry e = opens(adminSec, "Métier de l’entreprise", "category", nullptr, admin, "BusinessSectorSheet",
                               "metier, secteur, activite, domaine, formation, "
                               "centre, ecole, specialite, modules");
        e.subtitle = [](const AppContext& app) -> std::optional<QString> {
            // The conditional yields a temporary optional, copied from the controller's; binding
            // it to a const reference keeps it alive until the function returns. No controller, no
            // sector and a sector without a name all lead to the invitation to choose.
            const auto& sector = app.tenant ? app.tenant->secteur() : std::nullopt;
            if (sector && !sector->name.isEmpty())
                return sector->name;
            return QStringLiteral("Choisir votre activité pour débloquer les écrans qui vont avec");
        };
        e.onTap = [](QWidget* hub, const AppContext& app) {
            const models::Tenant* tenant = tenantOf(app);
            const auto user = userOf(app);
            // The current sector comes from the workspace and the id to write to from the user.
            // Either may be absent, in which case an empty string goes out; choisirSecteur() then
            // turns away a missing user itself.
            QCoro::connect(choisirSecteur(hub, user, tenant ? tenant->sectorId : QString(),
                                          user ? user->tenantId : QString()),
                           hub, [] {});
        };
        t << e;
    }
    // Appears when the workspace's sector carries the "formation" module, so choosing or removing
    // a trade in the sector sheet decides whether it shows. Any user outside the field roles gets
    // it, with no right of its own.
    t << opens(
        adminSec, "Promotions et inscriptions", "school",
        "Sessions, élèves, présences, et la marge de chaque promotion",
        [](const Ctx& c) { return !c.terrain && c.aModule(QStringLiteral("formation")); }, "SessionsScreen",
        "formation, centre, session, promotion, cours, eleve, etudiant, "
        "inscription, presence, appel, seance, "
        "horaire, classe, marge, depense, ecole");

    // Profil
    t << opens(
        profil, "Pointer mon arrivée", "how_to_reg", "Scanner le code du poste — marche aussi sans réseau",
        [](const Ctx& c) { return !c.terrain; }, "PointerScreen",
        "pointer, pointage, arrivee, sortie, presence, scanner, qr, retard");

    // Administration
    t << opens(adminSec, "Présence de l'équipe", "how_to_reg",
               "Qui est arrivé, qui est en retard, et le mois de chacun", adminOrHr, "PresenceDashboardScreen",
               "presence, pointage, retard, absence, arrivee, sortie, horaire, "
               "pointer, qr");
    // Shares its condition with the attendance and payroll rows: administrators, or anyone with
    // the staff right, but never a presence account.
    t << opens(adminSec, "Horaires et règles de présence", "schedule",
               "Horaire de service, minutes de grâce, fériés, ce qui se déduit", adminOrHr, "PresenceReglagesScreen",
               "horaire, grace, ferie, retard, heures supplementaires, "
               "deduction, service, samedi, dimanche");
    // The screen checks again for itself that the user is an administrator with a workspace and
    // shows a message if not, so this condition decides on the row and not on access.
    t << opens(adminSec, "Rappels d'abonnement", "event_repeat",
               "Quatre dates par mois : échéance proche et abonnement expiré", admin, "RappelAbonnementScreen",
               "rappel, abonnement, echeance, expire, relance, automatique, "
               "fidelisation");
    t << opens(
        adminSec, "Décompte des commerciaux", "trending_up",
        "Transport au jour, fixe au mois, commission à l'unité vendue",
        [](const Ctx& c) { return !c.presence && (admin(c) || c.commercialPay); }, "CommercialDecompteScreen",
        "commercial, commerciaux, transport, commission, objectif, visite, demo, "
        "prime, fixe, terrain");
    // The same screen can be given an agent's id and name through these two keys, which this row
    // sends without naming anyone.
    t << opens(adminSec, "Traitement des commerciaux", "rule",
               "La règle de la maison : montants, conditions et objectifs", admin, "CommercialReglagesScreen",
               "commercial, traitement, transport, commission, objectif, regle, "
               "produit phare",
               {{QStringLiteral("agentUid"), empty}, {QStringLiteral("agentName"), empty}});
    t << opens(adminSec, "État de paie du mois", "table_chart", "Tous les travailleurs, les totaux, et le PDF paysage",
               adminOrHr, "EtatPaieScreen", "etat de paie, paie, salaires, masse salariale, net a payer, bulletin");
    t << opens(adminSec, "Rubriques de paie", "receipt_long", "CNSS, impôt, primes — et ce qu'elles valent par fiche",
               adminOrHr, "RubriquesScreen",
               "paie, salaire, cnss, impot, ipr, prime, retenue, bulletin, fiche "
               "de paie, cotisation");
    t << opens(adminSec, "Afficher le code de pointage", "qr_code_2", "Transforme cet appareil en poste de pointage",
               adminOrHr, "PresenceStationScreen", "qr, code, poste, pointage, borne, tablette");
    t << opens(adminSec, "Ressources humaines", "badge",
               "Personnel, postes, manuel des procédures et extrait quotidien", adminOrHr, "RhScreen",
               "rh, ressources humaines, personnel, travailleur, agent, poste, "
               "fiche de poste, manuel, procedure, "
               "reglement, discipline, sanction, equipe, extrait");
    t << opens(
        adminSec, "Abonnements et abonnés", "card_membership",
        "Formules, échéances, encaissements et relances de vos abonnés", [](const Ctx& c) { return !c.terrain; },
        "AbonnementsScreen",
        "abonnement, abonne, adherent, membre, cotisation, mensuel, "
        "hebdomadaire, trimestriel, forfait, "
        "prestation, echeance, expire, renouvellement, relance, facture");
    {
        // Keeps to admin without the module test of the neighbouring WhatsApp rows, so the account
        // page can be reached while the module is off.
        SettingEntry e = opens(adminSec, "Mon WhatsApp", "verified",
                               "Fiche de l'entreprise, logo, état du compte — sans passer par "
                               "Facebook",
                               admin, "WhatsappAdminScreen",
                               "whatsapp, profil, logo, photo, description, nom, affiche, "
                               "qualite, verification, delier, "
                               "deconnecter, compte, meta, business, fiche, apercu");
        // Set after opens(), which offers only the accent colour or none.
        e.iconColor = theme::whatsappGreen();
        t << e;
    }
    t << opens(adminSec, "Routage par campagne", "campaign", "Router les contacts venant des pubs Click to WhatsApp",
               adminWhatsapp, "CampaignRoutingScreen",
               "pub, publicite, whatsapp, succursale, lead, ctwa, click to "
               "whatsapp, meta, facebook");
    t << opens(adminSec, "Accueil pub automatique", "waving_hand", "Message + média envoyés au 1er contact d'une pub",
               adminWhatsapp, "AdWelcomeScreen", "bienvenue, accueil, media, pub, publicite, premier contact, ctwa");
    t << opens(adminSec, "Réponse après appel manqué", "phone_missed",
               "Rattraper un appelant que personne n'a pu prendre", adminWhatsapp, "MissedCallScreen",
               "appel, telephone, rappel, manque, whatsapp, absent");
    t << opens(adminSec, "Étapes de vente", "linear_scale", "Pipeline, étapes gagnantes et motifs de perte", admin,
               "StagesScreen",
               "pipeline, statut, entonnoir, gagne, perdu, funnel, etape, "
               "classification");
    t << opens(adminSec, "Relance automatique", "replay", "Séquence J+1 / J+3 / J+7 envoyée sans intervention",
               adminWhatsapp, "AutoFollowUpScreen", "sequence, automatisation, suivi, j+1, j+3, j+7, relancer");
    t << opens(adminSec, "Alerte de réactivité", "timer", "Prévenir quand un client attend trop longtemps",
               adminWhatsapp, "SlaScreen", "sla, delai, attente, temps de reponse, alerte, retard");
    t << opens(adminSec, "Son de notification", "notifications_active", "Choisir un son joué à chaque message reçu",
               admin, "NotificationSoundScreen", "sonnerie, alerte, bip, audio, notification, silencieux");
    t << opens(adminSec, "Modèles WhatsApp", "description", "Créer, soumettre à Meta et suivre les modèles approuvés",
               adminWhatsapp, "TemplatesScreen",
               "template, modele, meta, approuve, whatsapp, hsm, bibliotheque, "
               "relance, 24h");
    t << opens(adminSec, "Modèles hors Zerya", "outbound",
               "Étape et contexte pour les modèles envoyés par un autre système", adminWhatsapp,
               "ExternalTemplatesScreen", "template, externe, api, integration, whatsapp, systeme");
    t << opens(adminSec, "Réponses automatiques", "smart_toy", "Accueil, absence hors horaires, règles par mot-clé",
               adminWhatsapp, "AutomationScreen",
               "bot, chatbot, accueil, absence, horaires, mot-cle, "
               "automatisation, robot");
    t << opens(adminSec, "Agent IA", "psychology",
               "Répond à vos clients avec votre ton, vos connaissances et votre "
               "catalogue",
               adminWhatsapp, "AiAgentScreen",
               "ia, ai, agent, intelligence, artificielle, bot, chatbot, gpt, "
               "claude, assistant");
    t << opens(adminSec, "Ce que l'agent apprend", "school", "Ses erreurs, corrigées par vous, retenues sur validation",
               adminWhatsapp, "AiLessonsScreen",
               "ia, apprentissage, apprendre, correction, erreur, lecon, "
               "connaissance, entrainement, ameliorer, agent");
    // With the module off, the row that controls the call button goes away together with the other
    // WhatsApp rows.
    t << opens(adminSec, "Appels WhatsApp", "phone", "Activer/désactiver le bouton d'appel", adminWhatsapp,
               "CallingScreen", "telephone, appel, voix, bouton, call");
    t << opens(adminSec, "Gérer les utilisateurs", "group",
               "Créer / modifier des comptes, ouvrir un agent sur « À moi »", admin, "UsersScreen",
               "comptes, agents, roles, droits, equipe, permissions, "
               "utilisateur, mot de passe");
    // The subtitle is computed on each call from the workspace's current tabs, so it changes as
    // soon as the controller holds a new choice.
    t << own(
        adminSec, "Écrans de la barre du bas", "dashboard_customize",
        [](const AppContext& app) -> std::optional<QString> { return bottomBarSubtitle(app); }, admin, reglerOnglets,
        "onglets, barre, accueil, ecran de depart, navigation, disposition");
    {
        SettingEntry e = opens(adminSec, "Signalements", "flag",
                               "Contacts signalés par vos agents (contenu, harcèlement)", admin, "ReportsScreen",
                               "signalement, signaler, abus, harcelement, plainte, moderation, "
                               "contenu",
                               {}, true);
        // The workspace id is read at the tap for the same reason as the uid of "Activités": the
        // table is shared between sessions. Screen, title and icon come from the entry, so they
        // can't drift from the row.
        e.onTap = push(e.screen, e.title, e.icon, {}, [](const AppContext& app) {
            const auto user = userOf(app);
            return QVariantMap{{QStringLiteral("tenantId"), user ? user->tenantId : QString()}};
        });
        t << e;
    }
    t << opens(adminSec, "Supprimer mes données", "delete_forever", "Effacer le compte et les données personnelles",
               admin, "DeleteAccountScreen", "rgpd, effacer, compte, suppression, desinscription, confidentialite", {},
               true);

    // Super administration
    const auto superAdmin = [](const Ctx& c) { return c.isSuperAdmin; };
    // Super administration goes by the role text alone. A user has one role string, so super_admin
    // can't at the same time be a field role, and no further test is needed.
    t << opens(superSec, "Demandes d'ouverture d'espace", "markunread_mailbox",
               "Entreprises candidates, avec leurs coordonnées et dates", superAdmin, "WorkspaceRequestsScreen",
               "inscription, candidature, prospects, tenant, nouvelle "
               "entreprise, demande");
    t << opens(superSec, "Consommation de l'IA", "insights",
               "Tokens, appels et coût réel par fournisseur, sur la période", superAdmin, "AiConsumptionScreen",
               "consommation, cout, tokens, appels, depense, ia, facture, "
               "deepseek, anthropic, openai, statistiques, "
               "aujourd hui, semaine, mois");
    t << opens(superSec, "Fournisseurs d'IA", "hub", "Anthropic, OpenAI, DeepSeek… un seul actif, pour tout le parc",
               superAdmin, "AiProvidersScreen",
               "ia, fournisseur, anthropic, openai, chatgpt, deepseek, grok, "
               "gemini, mistral, groq, modele, cle api, "
               "moteur, llm");
    t << opens(superSec, "Secteurs d'activité des succursales", "domain",
               "Le référentiel commun à toutes les entreprises de la plateforme", superAdmin, "BusinessSectorsScreen",
               "secteur, activite, metier, succursale, referentiel, module, branche");
    // The one row of this section that a right can open: someone with billing sees it without
    // being super administrator, and then sees the section with this row only.
    t << opens(
        superSec, "Entreprises et connexion CRM", "domain", "Les entreprises de la plateforme et leur lien avec le CRM",
        [](const Ctx& c) { return c.isSuperAdmin || c.billing; }, "TenantsScreen",
        "tenants, parc, crm, clients, integration");
    t << opens(superSec, "Agent IA — parc", "smart_toy", "La consommation de l'agent IA, entreprise par entreprise",
               superAdmin, "AiConsoleScreen", "ia, agent, tokens, consommation, anthropic, claude");
    t << opens(superSec, "Ajouter une entreprise", "business", "Provisionner un nouveau tenant", superAdmin,
               "OnboardingScreen", "tenant, provisionner, onboarding, nouveau client, creer, espace");

    // The closing group
    {
        // Has no section, and the sign-out row passes an empty one; the two compare equal, so they
        // form one group without a heading text of its own at the end of the table.
        SettingEntry e;
        e.title = QStringLiteral("Aide et guide d'utilisation");
        e.subtitle = fixed("Mode d'emploi, mentions légales, version");
        e.icon = QStringLiteral("help");
        e.trailing = chevron;
        e.visible = [](const Ctx& c) { return !c.terrain; };
        // Hands the theme controller over from the context of the tap; it may be null there, like
        // the other members of the context.
        e.onTap = [](QWidget* hub, const AppContext& app) { HelpSheet::show(hub, app.theme); };
        e.keywords = words("guide, mode d'emploi, documentation, support, version, "
                           "mentions legales, a propos, tutoriel");
        t << e;
    }
    {
        // Visible to all, even without a loaded user, so that there is a way out of a session in
        // any state. The braces give an empty subtitle function, hence no second line.
        SettingEntry e = own("", "Se déconnecter", "logout", {}, SettingEntry::always, signOut,
                             "quitter, sortir, logout, session, deconnexion, changer de compte");
        e.iconColor = accent();
        e.titleColor = accent();
        // Removes the chevron from own(), since the tap leads to no further page.
        e.trailing = nullptr;
        t << e;
    }
    return t;
}

} // namespace

// Built on the first call and kept until the process ends; C++ guarantees that the initialisation
// runs once even with several threads. Nothing changes the list afterwards, which is what allows
// the filtered version to hand out pointers into it.
const QList<SettingEntry>& settingEntries()
{
    static const QList<SettingEntry> entries = buildEntries();
    return entries;
}

// Returns pointers into the shared table, in table order. The caller doesn't own them, and they
// stay valid for the life of the process, but the selection itself fits only the context given:
// after a change of user, role, module or sector it has to be asked for again.
QList<const SettingEntry*> settingEntries(const SettingsCtx& ctx)
{
    QList<const SettingEntry*> kept;
    QSet<QString> titles;
    for (const SettingEntry& e : settingEntries()) {
        // Each entry must have its visible function set, as calling an empty std::function throws.
        // The title is recorded only after the visibility test: for an administrator the hidden
        // "Encaissements" of "Messagerie" comes first and must not reserve the title, or the
        // visible one under "Terrain & facturation" would be dropped. Two different rows that one
        // user may see therefore need different titles.
        if (!e.visible(ctx) || titles.contains(e.title))
            continue;
        titles.insert(e.title);
        kept << &e;
    }
    return kept;
}

} // namespace zerya::ui::settings
