/*
 * Checks how the tab bar of the app is built for a user. A fixed catalogue gives each tab a key,
 * its labels and a visibility test; a first step picks a list of keys from the user's own choice
 * or the workspace's, and a second one filters that list, limits it and puts the settings tab
 * last. When nothing usable remains, the default of the role takes over. The last test chains both
 * steps as a caller would.
 */
#include "common/models/app_tabs.h"

#include "common/models/app_user.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace zerya::state;
using zerya::models::AppUser;

namespace {

// A user of this role with no stored right (the contact defaults aside).
AppUser user(const QString& role)
{
    return AppUser(u"u1"_qs, u"Awa"_qs, {}, u"t1"_qs, role);
}

// The role stays a plain agent; having a cash branch is what opens the till and subscription tabs.
AppUser cashier()
{
    AppUser u = user(u"agent"_qs);
    u.cashCities = QStringList{u"gombe"_qs};
    return u;
}

// Also a plain agent by role: the relation branches change the default bar, not the tabs this user
// may see.
AppUser relationAgent()
{
    AppUser u = user(u"agent"_qs);
    u.relationCities = QStringList{u"gombe"_qs};
    return u;
}

} // namespace

TEST(AppTabs, Catalogue)
{
    struct Row {
        const char* cle;
        const char* libelle;
        // Empty when the short label is enough; the choice label then falls back to the short one,
        // as checked after the loop.
        const char* libelleLong;
        const char* icone;
    };
    const Row rows[] = {
        {"chat", "Discussions", "", "chat_bubble_outline"},
        {"clients", "Clients", "", "badge"},
        {"vente", "Vente", "Vente (caisse)", "storefront"},
        {"caisse", "Caisse", "Caisse (solde, dépenses, rapport)", "point_of_sale"},
        {"abonnements", "Abonnés", "Abonnements (échéances, encaissements)", "card_membership"},
        {"emails", "E-mails", "Boîte e-mail", "inbox"},
        {"social", "Social", "Boîte réseaux sociaux", "forum"},
        {"pointage", "Pointer", "Pointer son arrivée et sa sortie", "how_to_reg"},
        {"tendance", "Tendance", "Tendance des ventes", "pie_chart"},
        {"activite", "Activité", "", "insights"},
        {"relances", "Relances", "", "alarm"},
        {"campagnes", "Campagnes", "", "campaign"},
        {"poste", "Poste", "Poste de pointage (affiche le code)", "qr_code_2"},
        {"reglages", "Réglages", "", "settings"},
    };
    const QList<OngletApp>& onglets = kOngletsApp();
    // Must stop the test on a mismatch, because the loop below indexes the catalogue by row. The
    // order of the catalogue is checked as well.
    ASSERT_EQ(onglets.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const OngletApp& o = onglets[qsizetype(i)];
        EXPECT_EQ(o.cle, QString::fromUtf8(rows[i].cle)) << i;
        EXPECT_EQ(o.libelle, QString::fromUtf8(rows[i].libelle)) << rows[i].cle;
        EXPECT_EQ(o.libelleLong, QString::fromUtf8(rows[i].libelleLong)) << rows[i].cle;
        EXPECT_EQ(o.icone, QString::fromUtf8(rows[i].icone)) << rows[i].cle;
        EXPECT_FALSE(o.description.isEmpty()) << rows[i].cle;
        // Later tests call this function for every tab, so a null one must stop the test here.
        ASSERT_NE(o.visible, nullptr) << rows[i].cle;
        // Compares addresses: the lookup must return the catalogue's own entry, not a copy.
        EXPECT_EQ(ongletParCle(o.cle), &o);
    }
    EXPECT_EQ(ongletParCle(u"caisse"_qs)->libelleDeChoix(), "Caisse (solde, dépenses, rapport)");
    EXPECT_EQ(ongletParCle(u"chat"_qs)->libelleDeChoix(), "Discussions");
    EXPECT_EQ(ongletParCle(u"tendance"_qs)->description,
              "Le chiffre mois par mois et la part de chaque catégorie. Demande le droit « tendance des ventes ».");
    EXPECT_EQ(ongletParCle(u"reglages"_qs)->description, "Tout le reste — et la recherche qui l'y retrouve.");
}

// Case, accents and spaces all matter, and an unknown or empty key gives a null pointer. Callers
// must test the result before using it.
TEST(AppTabs, KeysAreComparedExactly)
{
    EXPECT_EQ(ongletParCle(u"Chat"_qs), nullptr);
    EXPECT_EQ(ongletParCle(u"activité"_qs), nullptr);
    EXPECT_EQ(ongletParCle(u" chat"_qs), nullptr);
    EXPECT_EQ(ongletParCle({}), nullptr);
}

TEST(AppTabs, Visibility)
{
    AppUser seller = user(u"agent"_qs);
    seller.canRegisterSale = true;
    AppUser mailer = user(u"agent"_qs);
    mailer.canEmailClient = true;
    AppUser commenter = user(u"agent"_qs);
    commenter.canComments = true;
    AppUser trend = user(u"agent"_qs);
    trend.canSalesTrend = true;
    const AppUser agent = user(u"agent"_qs);
    const AppUser admin = user(u"tenant_admin"_qs);
    const AppUser station = user(u"presence"_qs);
    const AppUser till = cashier();

    const QStringList always{"chat", "clients", "pointage", "activite", "relances", "reglages"};
    struct Case {
        const char* name;
        // Null stands for no user at all, a case the visibility functions must accept; such a user
        // sees the same tabs as an agent without rights.
        const AppUser* who;
        QStringList extra; // visible beyond the always-visible tabs
    };
    const Case cases[] = {
        {"nobody", nullptr, {}},
        {"agent", &agent, {}},
        {"administrator", &admin,
         {"vente", "caisse", "abonnements", "emails", "social", "tendance", "campagnes", "poste"}},
        {"cashier", &till, {"caisse", "abonnements"}},
        {"seller", &seller, {"vente"}},
        {"mailer", &mailer, {"emails"}},
        {"commenter", &commenter, {"social"}},
        {"trend", &trend, {"tendance"}},
        {"station", &station, {"poste"}},
    };
    for (const Case& c : cases) {
        QStringList visible;
        for (const OngletApp& o : kOngletsApp()) {
            if (o.visible(c.who))
                visible.append(o.cle);
        }
        // Sets are compared because this test is about which tabs are visible, not about their
        // order.
        QSet<QString> expected(always.begin(), always.end());
        expected.unite(QSet<QString>(c.extra.begin(), c.extra.end()));
        EXPECT_EQ(QSet<QString>(visible.begin(), visible.end()), expected) << c.name;
    }
}

TEST(AppTabs, RoleDefaults)
{
    // Has both the commercial role and relation branches, to fix which one wins: the role does, so
    // the list has the follow-up tab and not the trend.
    AppUser relationCommercial = relationAgent();
    relationCommercial.role = u"commercial"_qs;
    const AppUser technician = user(u"technicien"_qs);
    const AppUser station = user(u"presence"_qs);
    const AppUser admin = user(u"super_admin"_qs);
    const AppUser relation = relationAgent();
    const AppUser agent = user(u"agent"_qs);
    const AppUser till = cashier();

    struct Case {
        const char* name;
        const AppUser* who;
        // These are the raw defaults, before any visibility filter. They can name a tab the user
        // may not open, such as the trend for a relation agent, and ongletsEffectifs has to remove
        // it.
        QStringList expected;
    };
    const Case cases[] = {
        {"technician", &technician, {"chat", "activite", "reglages"}},
        {"station", &station, {"poste", "reglages"}},
        {"commercial with branches", &relationCommercial, {"chat", "relances", "activite", "reglages"}},
        {"administrator", &admin, {"chat", "clients", "tendance", "activite", "reglages"}},
        {"relation agent", &relation, {"chat", "clients", "tendance", "activite", "reglages"}},
        {"cashier", &till, {"chat", "clients", "relances", "activite", "reglages"}},
        {"agent", &agent, {"chat", "clients", "relances", "activite", "reglages"}},
        {"nobody", nullptr, {"chat", "clients", "relances", "activite", "reglages"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ongletsParDefaut(c.who), c.expected) << c.name;
}

TEST(AppTabs, ChoiceOfKeys)
{
    // The user's own list wins, then the workspace's, then an empty list. A station skips the
    // workspace step, and its empty result makes the next step use the default of its role.
    const AppUser agent = user(u"agent"_qs);
    const AppUser station = user(u"presence"_qs);
    // An unknown key and a wrong case come back untouched, because filtering belongs to
    // ongletsEffectifs.
    const QStringList own{"Chat", "zz", "chat"}; // not cleaned here
    const QStringList workspace{"vente", "chat"};

    EXPECT_EQ(choixDesOnglets(&agent, own, workspace), own);
    EXPECT_EQ(choixDesOnglets(&agent, {}, workspace), workspace);
    EXPECT_EQ(choixDesOnglets(nullptr, {}, workspace), workspace);
    EXPECT_EQ(choixDesOnglets(&station, {}, workspace), QStringList{});
    EXPECT_EQ(choixDesOnglets(&station, own, workspace), own);
    EXPECT_EQ(choixDesOnglets(&agent, {}, {}), QStringList{});
}

// Keys are taken in order, skipping unknown, forbidden and repeated ones, up to four; the settings
// tab is then added at the end wherever it was asked for. For the duplicates row, chat, clients,
// relances and activite fill the four places, so pointage is cut.
TEST(AppTabs, EffectiveBar)
{
    const AppUser agent = user(u"agent"_qs);
    const AppUser admin = user(u"tenant_admin"_qs);
    const AppUser station = user(u"presence"_qs);
    const AppUser technician = user(u"technicien"_qs);
    const AppUser till = cashier();

    struct Case {
        const char* name;
        const AppUser* who;
        QStringList keys;
        // The role default applies when no key is usable, not when few are. Settings counts as
        // usable, so a list where it alone survives gives a bar with just that tab, while a list
        // of unknown keys gives the full default.
        QStringList expected;
    };
    const Case cases[] = {
        {"kept in order, settings appended", &agent, {"relances", "chat"}, {"relances", "chat", "reglages"}},
        {"first four of seven", &admin,
         {"vente", "caisse", "chat", "clients", "emails", "social", "tendance"},
         {"vente", "caisse", "chat", "clients", "reglages"}},
        {"settings first still last", &admin,
         {"reglages", "vente", "caisse", "chat", "clients", "emails"},
         {"vente", "caisse", "chat", "clients", "reglages"}},
        {"settings in the middle", &agent, {"chat", "reglages", "clients"}, {"chat", "clients", "reglages"}},
        {"duplicates count once", &agent,
         {"chat", "chat", "clients", "chat", "relances", "activite", "pointage"},
         {"chat", "clients", "relances", "activite", "reglages"}},
        {"only settings usable", &agent, {"reglages", "zz", "caisse"}, {"reglages"}},
        {"unknown keys give the role default", &agent, {"zz", "Chat"},
         {"chat", "clients", "relances", "activite", "reglages"}},
        {"forbidden keys give the role default", &technician, {"caisse", "campagnes"},
         {"chat", "activite", "reglages"}},
        {"empty list gives the role default", &admin, {},
         {"chat", "clients", "tendance", "activite", "reglages"}},
        {"plain agent refused the till", &agent, {"caisse", "chat"}, {"chat", "reglages"}},
        {"cashier gets the till", &till, {"caisse", "abonnements"}, {"caisse", "abonnements", "reglages"}},
        {"station with its own list", &station, {"pointage", "poste", "vente"}, {"pointage", "poste", "reglages"}},
        {"station default", &station, {}, {"poste", "reglages"}},
        {"nobody keeps the always-visible", nullptr, {"vente", "clients", "campagnes"}, {"clients", "reglages"}},
        {"nobody with nothing usable", nullptr, {"vente", "caisse"},
         {"chat", "clients", "relances", "activite", "reglages"}},
        {"nobody without list", nullptr, {}, {"chat", "clients", "relances", "activite", "reglages"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ongletsEffectifs(c.who, c.keys), c.expected) << c.name;
}

TEST(AppTabs, RoleDefaultKeepsOnlyVisibleTabs)
{
    // A relation agent's default names "tendance", which needs its own right.
    const AppUser relation = relationAgent();
    // The default goes through the same filter as a chosen list, so without the right the trend
    // disappears and no other tab fills its place.
    EXPECT_EQ(ongletsEffectifs(&relation, {}), (QStringList{"chat", "clients", "activite", "reglages"}));
    AppUser withTrend = relation;
    withTrend.canSalesTrend = true;
    EXPECT_EQ(ongletsEffectifs(&withTrend, {}),
              (QStringList{"chat", "clients", "tendance", "activite", "reglages"}));
}

TEST(AppTabs, ShellPipelineForAStationIgnoresTheWorkspaceBar)
{
    const AppUser station = user(u"presence"_qs);
    // These three tabs are visible to everyone, so the filter alone would let them onto the bar of
    // a station. It is the choice step that keeps them out, and the two functions must therefore
    // be called in this order.
    const QStringList workspace{"chat", "clients", "relances"};
    EXPECT_EQ(ongletsEffectifs(&station, choixDesOnglets(&station, station.tabs, workspace)),
              (QStringList{"poste", "reglages"}));
    // The same workspace list reaches an agent with no list of their own, in its order and with
    // settings added.
    const AppUser agent = user(u"agent"_qs);
    EXPECT_EQ(ongletsEffectifs(&agent, choixDesOnglets(&agent, agent.tabs, workspace)),
              (QStringList{"chat", "clients", "relances", "reglages"}));
}
