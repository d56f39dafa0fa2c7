/*
 * Checks which settings rows a person gets, in what order and under which headings. A test builds
 * a user, a workspace and sometimes a sector, turns them into a SettingsCtx, and asks
 * settingEntries() for the rows that this context lets through. Small helpers flatten the answer
 * into titles or a layout with headings, so that whole lists can be compared. No window or server
 * takes part. The expected lists follow the table's order, so moving or renaming a row there means
 * changing them here.
 */
#include "settings/ui/settings_entries.h"

#include "settings/ui/settings_screen.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace zerya;
using ui::settings::settingEntries;
using ui::settings::SettingEntry;
using ui::settings::SettingsCtx;

namespace {

// Tenant id given to each context as the operator's; the default user, in "t1", is therefore
// outside it.
const QString kOperator = QStringLiteral("op");

// The three rights are cleared by hand, so that a test which needs one has to switch it on and the
// row it brings can be traced to it.
models::AppUser person(const QString& role, const QString& tenantId = QStringLiteral("t1"))
{
    models::AppUser u(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@t1.test"), tenantId, role);
    u.canEditContact = false;
    u.canCreateContact = false;
    u.canSetStage = false;
    return u;
}

models::Tenant workspace(bool whatsapp = true, bool email = false)
{
    models::Tenant t;
    t.id = QStringLiteral("t1");
    t.modules.whatsapp = whatsapp;
    t.modules.email = email;
    return t;
}

// An absent optional becomes a null pointer. Leaving out the tenant means the default workspace
// with WhatsApp on and e-mail off; a context without a workspace needs an explicit nullopt.
SettingsCtx ctxOf(const std::optional<models::AppUser>& user, const std::optional<models::Tenant>& tenant = workspace(),
                  const std::optional<models::BusinessSector>& sector = std::nullopt)
{
    return SettingsCtx::of(user ? &*user : nullptr, tenant ? &*tenant : nullptr, sector ? &*sector : nullptr,
                           kOperator);
}

// The hub's layout: "[section]" each time the section changes, then titles.
QStringList layoutOf(const SettingsCtx& ctx)
{
    // The optional starts without a value, which differs from an empty string, so a first section
    // with an empty name would still print "[]". A section that comes back after another one is
    // printed again.
    QStringList out;
    std::optional<QString> section;
    for (const SettingEntry* e : settingEntries(ctx)) {
        if (section != e->section)
            out << QStringLiteral("[%1]").arg(e->section);
        section = e->section;
        out << e->title;
    }
    return out;
}

QStringList titlesOf(const SettingsCtx& ctx)
{
    QStringList out;
    for (const SettingEntry* e : settingEntries(ctx))
        out << e->title;
    return out;
}

// Returns the section of the first row with this title, or null when the context has no such row.
// The pointer leads into the entry, not into the temporary list, so it can be read after the loop.
const QString* sectionOf(const SettingsCtx& ctx, const QString& title)
{
    for (const SettingEntry* e : settingEntries(ctx)) {
        if (e->title == title)
            return &e->section;
    }
    return nullptr;
}

} // namespace

TEST(SettingEntries, TableHoldsEveryRowWithSearchWordsAlreadyFolded)
{
    const auto& table = settingEntries();
    // An ASSERT, because first() and last() below need a table that is not empty. Adding or
    // removing a row means changing this number.
    ASSERT_EQ(table.size(), 109);
    EXPECT_EQ(table.first().title, QStringLiteral("Système"));
    EXPECT_EQ(table.last().title, QStringLiteral("Se déconnecter"));
    for (const SettingEntry& e : table) {
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_TRUE(bool(e.visible));
        // A keyword must already equal its folded form: "dépenses" would fold to "depenses" and
        // fail here.
        EXPECT_FALSE(e.keywords.isEmpty());
        for (const QString& k : e.keywords)
            EXPECT_EQ(ui::settings::fold(k), k);
        // Every row may be tapped but the e-mail address.
        EXPECT_EQ(bool(e.onTap), e.title != QStringLiteral("Email"));
    }
}

TEST(SettingEntries, RowsAndHeadingsPerRole)
{
    auto agentEditing = person(QStringLiteral("agent"));
    agentEditing.canEditContact = true;
    // Start of the layout shared by both agents: 12 rows under three headings. The tail adds 4,
    // which gives the 16 rows of an agent without rights.
    const QStringList agentHead = {
        "[Apparence]", "Système",      "Clair",    "Sombre",       "Diagnostic",       "[Profil]",
        "Nom",         "Mot de passe", "Email",    "[Messagerie]", "Réponses rapides", "Messages programmés",
        "Relances",    "Activités",    "Mon stock"};
    const QStringList tail = {"[Profil]", "Pointer mon arrivée",         "[Administration]", "Abonnements et abonnés",
                              "[]",       "Aide et guide d'utilisation", "Se déconnecter"};
    // Field roles have no Messagerie section, so Activités and Mon stock come under Profil here,
    // while an agent finds them under Messagerie.
    const QStringList field = {"[Apparence]", "Système", "Clair",         "Sombre", "Diagnostic",
                               "[Profil]",    "Nom",     "Mot de passe",  "Email",  "Activités",
                               "Mon stock",   "[]",      "Se déconnecter"};
    // Administration appears twice in this layout because the Profil row for clocking in sits
    // between its two rows.
    const QStringList agentEditingLayout =
        agentHead + QStringList{"[Administration]", "Clients sans succursale"} + tail;
    struct Case {
        const char* name;
        std::optional<models::AppUser> user;
        QStringList layout;
        int rows;
    };
    const QList<Case> cases = {
        {"agent without rights", person(QStringLiteral("agent")), agentHead + tail, 16},
        {"agent editing contacts", agentEditing, agentEditingLayout, 17},
        {"technicien", person(QStringLiteral("technicien")), field, 10},
        {"commercial", person(QStringLiteral("commercial")), field, 10},
        {"presence", person(QStringLiteral("presence")), field, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsCtx ctx = ctxOf(c.user);
        EXPECT_EQ(layoutOf(ctx), c.layout);
        // Counts the rows without the headings, so it also catches a mistake made in the layout
        // strings.
        EXPECT_EQ(settingEntries(ctx).size(), c.rows);
    }
}

TEST(SettingEntries, NobodySignedInStillSeesTheOpenRows)
{
    // With no workspace WhatsApp counts as on and e-mail as off, so the messaging rows stay. The
    // layout below is the same as that of an agent without rights.
    const SettingsCtx noWorkspace = ctxOf(std::nullopt, std::nullopt);
    EXPECT_TRUE(noWorkspace.whatsapp);
    EXPECT_FALSE(noWorkspace.email);
    EXPECT_TRUE(noWorkspace.tenantId.isEmpty());
    const QStringList expected = {"[Apparence]",
                                  "Système",
                                  "Clair",
                                  "Sombre",
                                  "Diagnostic",
                                  "[Profil]",
                                  "Nom",
                                  "Mot de passe",
                                  "Email",
                                  "[Messagerie]",
                                  "Réponses rapides",
                                  "Messages programmés",
                                  "Relances",
                                  "Activités",
                                  "Mon stock",
                                  "[Profil]",
                                  "Pointer mon arrivée",
                                  "[Administration]",
                                  "Abonnements et abonnés",
                                  "[]",
                                  "Aide et guide d'utilisation",
                                  "Se déconnecter"};
    EXPECT_EQ(layoutOf(noWorkspace), expected);
    // With a workspace that has e-mail, its inbox joins.
    EXPECT_TRUE(titlesOf(ctxOf(std::nullopt, workspace(true, true))).contains(QStringLiteral("Boîte e-mail")));
    // An empty operator setting never makes a user-less session the operator's.
    EXPECT_FALSE(SettingsCtx::of(nullptr, nullptr, nullptr, QString()).operatorWorkspace);
}

TEST(SettingEntries, WhatsappOffTakesItsRowsFromAnAdministrator)
{
    const auto admin = person(QStringLiteral("tenant_admin"));
    const QStringList on = titlesOf(ctxOf(admin, workspace(true)));
    const QStringList off = titlesOf(ctxOf(admin, workspace(false)));
    // Collects what disappears when WhatsApp goes off, in the order of the full list. Rows that
    // appeared only with WhatsApp off would not be noticed here.
    QStringList lost;
    for (const QString& t : on) {
        if (!off.contains(t))
            lost << t;
    }
    const QStringList expected = {"Réponses rapides",
                                  "Messages programmés",
                                  "Routage par campagne",
                                  "Accueil pub automatique",
                                  "Réponse après appel manqué",
                                  "Relance automatique",
                                  "Alerte de réactivité",
                                  "Modèles WhatsApp",
                                  "Modèles hors Zerya",
                                  "Réponses automatiques",
                                  "Agent IA",
                                  "Ce que l'agent apprend",
                                  "Appels WhatsApp"};
    EXPECT_EQ(lost, expected);
    // These rows stay although they sit close to messaging; Mon WhatsApp even carries the name.
    for (const char* kept : {"Étapes de vente", "Son de notification", "Mon WhatsApp"})
        EXPECT_TRUE(off.contains(QString::fromUtf8(kept))) << kept;
}

TEST(SettingEntries, TrainingModuleOpensPromotionsOutsideFieldRoles)
{
    models::BusinessSector school;
    school.name = QStringLiteral("École");
    school.modules = {QStringLiteral("formation")};
    models::BusinessSector shop;
    shop.modules = {QStringLiteral("stock")};
    struct Case {
        const char* role;
        std::optional<models::BusinessSector> sector;
        bool shown;
    };
    // The row needs both a sector with the formation module and a role outside the field. A sector
    // with another module, or no sector, hides it from an agent; the right sector does not open it
    // to a technicien.
    const QList<Case> cases = {
        {"agent", school, true},        {"tenant_admin", school, true}, {"agent", shop, false},
        {"agent", std::nullopt, false}, {"technicien", school, false},  {"presence", school, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.sector ? " with sector" : ""));
        const auto titles = titlesOf(ctxOf(person(QString::fromUtf8(c.role)), workspace(), c.sector));
        EXPECT_EQ(titles.contains(QStringLiteral("Promotions et inscriptions")), c.shown);
    }
}

TEST(SettingEntries, TwinTitlesShowOnceInTheirRolesSection)
{
    // Several table rows can share a title, each meant for other roles. An administrator must see
    // Encaissements once, under billing, and an agent with the operations right sees it under
    // Messagerie.
    const auto admin = ctxOf(person(QStringLiteral("tenant_admin")));
    EXPECT_EQ(titlesOf(admin).count(QStringLiteral("Encaissements")), 1);
    EXPECT_EQ(*sectionOf(admin, QStringLiteral("Encaissements")), QStringLiteral("Terrain & facturation"));
    EXPECT_EQ(sectionOf(admin, QStringLiteral("Activités")), nullptr);
    EXPECT_EQ(sectionOf(admin, QStringLiteral("Mon stock")), nullptr);

    auto cashier = person(QStringLiteral("agent"));
    cashier.canViewOperations = true;
    EXPECT_EQ(*sectionOf(ctxOf(cashier), QStringLiteral("Encaissements")), QStringLiteral("Messagerie"));
    // The same right gives a presence account nothing: here the role decides.
    auto station = person(QStringLiteral("presence"));
    station.canViewOperations = true;
    EXPECT_EQ(sectionOf(ctxOf(station), QStringLiteral("Encaissements")), nullptr);
}

TEST(SettingEntries, BillingAloneReachesOnlyTheWorkspacesList)
{
    // The billing flag on a plain agent opens one row of the super administration section and no
    // more.
    auto billing = person(QStringLiteral("agent"));
    billing.billing = true;
    QStringList superRows;
    for (const SettingEntry* e : settingEntries(ctxOf(billing))) {
        if (e->section == QStringLiteral("Super administration"))
            superRows << e->title;
    }
    EXPECT_EQ(superRows, QStringList{QStringLiteral("Entreprises et connexion CRM")});
    // Both users are in "t1", so the difference of 7 leaves out the rows kept for the operator's
    // workspace.
    EXPECT_EQ(settingEntries(ctxOf(person(QStringLiteral("super_admin")))).size() -
                  settingEntries(ctxOf(person(QStringLiteral("tenant_admin")))).size(),
              7);
}

TEST(SettingEntries, OperatorRowsStayInTheOperatorsWorkspace)
{
    const QStringList operatorRows = {"Fidélisation des abonnés",
                                      "Revenu récurrent (MRR)",
                                      "Utilisation du parc Dosra",
                                      "Résumé du soir aux clients",
                                      "Clients Brevlo",
                                      "Demandes de récupération",
                                      "Reprise des ventes Dosra",
                                      "Notification d'intervention",
                                      "Abonnés Dosra"};
    // The role is the same in both lists and the workspace passed is still "t1"; the user's own
    // tenant id is what changes, and it alone brings the nine rows in.
    const auto elsewhere = titlesOf(ctxOf(person(QStringLiteral("super_admin"))));
    const auto home = titlesOf(ctxOf(person(QStringLiteral("super_admin"), kOperator)));
    for (const QString& title : operatorRows) {
        EXPECT_FALSE(elsewhere.contains(title)) << title.toStdString();
        EXPECT_TRUE(home.contains(title)) << title.toStdString();
    }
}
