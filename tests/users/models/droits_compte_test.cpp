/*
 * Checks the account form's rules without any server: the catalogue of rights, the reading of
 * stored documents, the form state and its conversion into repository records. A UserRow is what
 * was stored, an EtatCompte is what the form currently holds, and the edit path compares the two.
 * The last two tests turn form state into AccountChanges and NewAccount, using the static argument
 * builder to see which members would leave.
 */
#include "users/data/users_repository.h"
#include "users/models/droits_compte.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::EtatCompte;
using models::UserRow;

namespace {

// Returns the keys whose flag is on. A key that is off and a key that is absent look the same
// here, so the number of entries is checked separately.
QStringList onKeys(const models::Droits& set)
{
    const QMap<QString, bool> droits = set.toMap();
    QStringList keys;
    for (auto it = droits.cbegin(); it != droits.cend(); ++it)
        if (it.value())
            keys << it.key();
    keys.sort();
    return keys;
}

// Takes a copy, so the constant lists in the case tables can be written in any order and still
// compare with onKeys.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

TEST(DroitsCompte, TheCatalogueHoldsThirtyThreeFlagsInPanelOrder)
{
    const QStringList keys = models::clesDroits();
    // Stops the test on a wrong size, before the fixed positions below are read.
    ASSERT_EQ(keys.size(), 33);
    EXPECT_EQ(keys.first(), "canManageStock");
    EXPECT_EQ(keys.at(17), "notifyOperations");
    EXPECT_EQ(keys.at(18), "canEditContact");
    EXPECT_EQ(keys.last(), "billing");
    QStringList unique = keys;
    // removeDuplicates returns how many entries it removed, so zero means that each key occurs
    // once.
    EXPECT_EQ(unique.removeDuplicates(), 0);
    // The lookup result is dereferenced directly, which requires the key to be in the catalogue.
    EXPECT_EQ(models::droitParCle("isCashier")->titre, "Caissier");
    EXPECT_EQ(models::droitParCle("billing")->description, QString());
    EXPECT_EQ(models::droitParCle("canEmailClient")->groupe, models::GroupeDroit::autorisations);
    EXPECT_EQ(models::droitParCle("canDigestNumbers")->groupe, models::GroupeDroit::terrain);
}

TEST(DroitsCompte, RolesLabelsChipsAndHints)
{
    // The argument set to true removes "presence" from the choices and leaves the order of the
    // others alone.
    EXPECT_EQ(models::rolesDuFormulaire(false),
              (QStringList{"agent", "commercial", "technicien", "presence", "tenant_admin"}));
    EXPECT_EQ(models::rolesDuFormulaire(true), (QStringList{"agent", "commercial", "technicien", "tenant_admin"}));
    // An unknown or empty role falls back to the "Agent" chip.
    const struct {
        const char* role;
        const char* chip;
    } chips[] = {{"agent", "Agent"},          {"commercial", "Commercial"}, {"technicien", "Technicien"},
                 {"presence", "Pointage"},    {"tenant_admin", "Admin"},    {"super_admin", "Super admin"},
                 {"inconnu", "Agent"},        {"", "Agent"}};
    for (const auto& c : chips)
        EXPECT_EQ(models::puceRole(c.role), QString::fromUtf8(c.chip)) << c.role;
    EXPECT_TRUE(models::indiceRole("agent").isEmpty());
    EXPECT_TRUE(models::indiceRole("technicien").startsWith("Il ne verra que les discussions"));
    EXPECT_TRUE(models::indiceRole("commercial").startsWith("Il ne voit QUE ses propres contacts"));
    // The name is trimmed and follows the civility's prefix: "mme" with "  Awa " gives "Mme Awa".
    // A blank name becomes the placeholder "Nom", and an unknown civility adds no prefix.
    EXPECT_EQ(models::apercuMessagesAuto("mme", "  Awa "), "Messages automatiques : « Mme Awa »");
    EXPECT_EQ(models::apercuMessagesAuto("", " "), "Messages automatiques : « Nom »");
    EXPECT_EQ(models::prefixeCivilite("m"), "M. ");
    EXPECT_EQ(models::prefixeCivilite("x"), "");
}

TEST(DroitsCompte, ARowReadsItsDocumentWithTheFixedDefaults)
{
    // Three kinds of default are at work. canSeeCashTotals is on unless the document holds a real
    // false, so the text "non" leaves it on. Contact rights follow the role unless stored. Flags
    // such as canHr need a real true: the text "true" or the number 1 leaves them off. An
    // administrator also gets notifyOperations, unless it is stored as false.
    const struct {
        const char* cas;
        QVariantMap doc;
        QStringList on; // flags on, sorted
    } cas[] = {
        {"technicien only", {{"role", "technicien"}}, {"canSeeCashTotals"}},
        {"admin only", {{"role", "tenant_admin"}},
         {"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage", "notifyOperations"}},
        {"admin, alert off", {{"role", "tenant_admin"}, {"notifyOperations", false}},
         {"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage"}},
        {"commercial", {{"role", "commercial"}}, {"canCreateContact", "canSeeCashTotals"}},
        {"totals as text", {{"role", "technicien"}, {"canSeeCashTotals", "non"}}, {"canSeeCashTotals"}},
        {"totals false", {{"role", "technicien"}, {"canSeeCashTotals", false}}, {}},
        {"flag as text", {{"role", "technicien"}, {"canHr", "true"}, {"canAssign", 1}}, {"canSeeCashTotals"}},
        {"stored contact right", {{"role", "technicien"}, {"canSetStage", true}}, {"canSeeCashTotals", "canSetStage"}},
        {"no role", {}, {"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage"}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(onKeys(UserRow::fromDoc("u", c.doc).droits), sorted(c.on)) << c.cas;

    // Tabs stored as text instead of a list are read as no tabs. A missing name shows as a dash
    // and a missing role as "agent".
    const UserRow bare = UserRow::fromDoc("u9", {{"tabs", "chat"}});
    EXPECT_EQ(bare.uid, "u9");
    EXPECT_EQ(bare.displayName, "—");
    EXPECT_EQ(bare.role, "agent");
    EXPECT_TRUE(bare.email.isEmpty() && bare.idSuc.isEmpty() && bare.cityId.isEmpty() && bare.tabs.isEmpty());
    // The row holds an entry for all 33 flags, even those that are off.
    EXPECT_EQ(bare.droits.size(), 33);

    // Entries are trimmed, then empty and non-text ones are dropped: four stored values leave
    // "chat" and "caisse".
    const UserRow tabs = UserRow::fromDoc("u", {{"tabs", QVariantList{" chat ", "", 3, "caisse"}},
                                                {"inboxMineFirst", true}, {"cityId", "c1"}});
    EXPECT_EQ(tabs.tabs, (QStringList{"chat", "caisse"}));
    EXPECT_TRUE(tabs.mineFirst);
    EXPECT_EQ(tabs.cityId, "c1");
}

TEST(DroitsCompte, TheRowWithoutDocumentHasTotalsAndContactRightsOnly)
{
    // Without a document even "super_admin" gets no notifyOperations, unlike a "tenant_admin" read
    // from one.
    const UserRow row = UserRow::sansDocument("u1", "Awa", "awa@t.test", "super_admin");
    EXPECT_EQ(row.role, "super_admin");
    EXPECT_EQ(onKeys(row.droits), (QStringList{"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage"}));
    EXPECT_FALSE(row.mineFirst);
    EXPECT_TRUE(row.tabs.isEmpty());
}

TEST(DroitsCompte, CreateRoleRulesApplyInOrder)
{
    // The same state goes through every role in turn, so each step also shows what the previous
    // role left behind.
    EtatCompte e = EtatCompte::nouveau();
    EXPECT_EQ(onKeys(e.droits), (QStringList{"canCreateContact", "canEditContact", "canSeeCashTotals", "canSetStage"}));
    models::choisirRoleCreation(e, "technicien");
    EXPECT_TRUE(e.droits.value("canRegisterSale"));
    EXPECT_FALSE(e.droits.value("canEditContact") || e.droits.value("canCreateContact") || e.droits.value("canSetStage"));
    models::choisirRoleCreation(e, "agent");
    // Choosing "technicien" switched this on; going back to "agent" restores the three contact
    // rights but leaves the sale right as it is.
    EXPECT_TRUE(e.droits.value("canRegisterSale")); // not taken back
    EXPECT_TRUE(e.droits.value("canEditContact") && e.droits.value("canCreateContact") && e.droits.value("canSetStage"));
    // Of the three contact rights, "commercial" keeps only the creation of contacts.
    models::choisirRoleCreation(e, "commercial");
    EXPECT_EQ(e.droits.value("canEditContact"), false);
    EXPECT_EQ(e.droits.value("canCreateContact"), true);
    EXPECT_EQ(e.droits.value("canSetStage"), false);
    // An empty choice is stored as "agent", so the role is never left blank.
    models::choisirRoleCreation(e, "");
    EXPECT_EQ(e.role, "agent");
}

TEST(DroitsCompte, TheCashierSwitchFollowsRegisterSale)
{
    // isCashier depends on canRegisterSale: it can be changed only while the sale right is on, and
    // switching that right off clears it.
    models::Droits d = EtatCompte::nouveau().droits;
    EXPECT_FALSE(models::droitModifiable(d, "isCashier"));
    models::poserDroit(d, "isCashier", true); // refused while encaisser is off
    EXPECT_FALSE(d.value("isCashier"));
    models::poserDroit(d, "canRegisterSale", true);
    models::poserDroit(d, "isCashier", true);
    EXPECT_TRUE(d.value("isCashier"));
    models::poserDroit(d, "canRegisterSale", false);
    EXPECT_FALSE(d.value("isCashier"));
    EXPECT_FALSE(models::droitModifiable(d, "isCashier"));
    // Granting the sale right again does not bring the cashier flag back; it must be set anew.
    models::poserDroit(d, "canRegisterSale", true);
    EXPECT_FALSE(d.value("isCashier"));
}

TEST(DroitsCompte, OperatorSwitchesShowOnlyInTheOperatorsWorkspace)
{
    // The second argument of droitVisible tells whether this is the operator's workspace, the
    // third whether an account is being edited. Billing needs both, in line with creation
    // arguments that have no billing member.
    const struct {
        const char* key;
        bool elsewhere, operatorCreate, operatorEdit;
    } cas[] = {
        {"canParcUsage", false, true, true},
        {"canDigestNumbers", false, true, true},
        {"billing", false, false, true},
        {"canHr", true, true, true},
        {"isCashier", true, true, true},
    };
    for (const auto& c : cas) {
        // Outside the operator's workspace, creating or editing makes no difference, so both calls
        // expect the same column.
        EXPECT_EQ(models::droitVisible(c.key, false, true), c.elsewhere) << c.key;
        EXPECT_EQ(models::droitVisible(c.key, false, false), c.elsewhere) << c.key;
        EXPECT_EQ(models::droitVisible(c.key, true, false), c.operatorCreate) << c.key;
        EXPECT_EQ(models::droitVisible(c.key, true, true), c.operatorEdit) << c.key;
    }
}

TEST(DroitsCompte, ThePreviewAccountForTheTabSheet)
{
    // Values are written straight into the map, bypassing poserDroit and the role rules, to show
    // which of them the preview takes over.
    EtatCompte e = EtatCompte::nouveau();
    e.role = "technicien";
    e.droits["canEditContact"] = false;
    e.droits["notifyOperations"] = true;
    e.droits["canRegisterSale"] = true;
    e.droits["isCashier"] = true;
    e.droits["billing"] = true;
    e.idSuc = "P1";
    const models::AppUser create = models::comptePourOnglets(e, false);
    EXPECT_EQ(create.role, "technicien");
    // The preview does not copy everything: contact editing is on although cleared above, and the
    // alert is off although set. The point of sale is left empty too.
    EXPECT_TRUE(create.canEditContact);
    EXPECT_FALSE(create.notifyOperations);
    EXPECT_TRUE(create.canRegisterSale);
    // The cashier flag becomes the single entry "*"; with the flag off, the list is empty.
    EXPECT_EQ(create.cashCities, QStringList{"*"});
    EXPECT_FALSE(create.billing);
    EXPECT_TRUE(create.idSuc.isEmpty() && create.uid.isEmpty() && create.tenantId.isEmpty());
    // Billing is carried over only when the second argument is true, which stands for editing.
    EXPECT_TRUE(models::comptePourOnglets(e, true).billing);
    e.droits["isCashier"] = false;
    EXPECT_TRUE(models::comptePourOnglets(e, true).cashCities.isEmpty());
}

TEST(DroitsCompte, TabsLineSummary)
{
    // An empty selection means the role's default tabs, not an account without tabs.
    EXPECT_EQ(models::resumeOnglets({}), "Par défaut selon son rôle");
    // A known key is replaced by its label, while an unknown one is shown as it stands, after the
    // " · " separator.
    const QString line = models::resumeOnglets({"chat", "inconnu"});
    EXPECT_TRUE(line.endsWith(" · inconnu")) << line.toStdString();
    EXPECT_FALSE(line.startsWith("chat")) << line.toStdString();
}

TEST(DroitsCompte, TheEditDiffAndItsSummary)
{
    const UserRow row = UserRow::fromDoc("u1", {{"displayName", "Awa"}, {"role", "agent"}, {"idSuc", " P1 "}});
    const struct {
        const char* cas;
        // A plain function pointer, so the lambdas in the table can't capture; each works only on
        // the state it is given.
        void (*change)(EtatCompte&);
        bool equal;
        // Built from tabs, number of changed rights, role and password, in that order. A changed
        // name or branch makes the states differ but isn't named, so the general sentence is
        // shown.
        const char* summary;
    } cas[] = {
        {"nothing", [](EtatCompte&) {}, true, "Compte mis à jour ✅"},
        {"trailing spaces", [](EtatCompte& e) { e.displayName = " Awa  "; e.idSuc = "P1"; }, true, "Compte mis à jour ✅"},
        {"name", [](EtatCompte& e) { e.displayName = "Awa D."; }, false, "Compte mis à jour ✅"},
        {"cash then cashier",
         [](EtatCompte& e) {
             // The sale right has to come first, otherwise poserDroit refuses the cashier flag and
             // the summary would count one right instead of two.
             models::poserDroit(e.droits, "canRegisterSale", true);
             models::poserDroit(e.droits, "isCashier", true);
         },
         false, "Mis à jour ✅  2 autorisation(s)"},
        {"role and password", [](EtatCompte& e) { e.role = "technicien"; e.motDePasse = true; }, false,
         "Mis à jour ✅  rôle · mot de passe"},
        {"tabs, flag, role, password",
         [](EtatCompte& e) {
             e.tabs = {"chat"};
             e.droits["canHr"] = true;
             e.role = "tenant_admin";
             e.motDePasse = true;
         },
         false, "Mis à jour ✅  écrans du bas · 1 autorisation(s) · rôle · mot de passe"},
        {"branch", [](EtatCompte& e) { e.cityId = "c1"; }, false, "Compte mis à jour ✅"},
    };
    for (const auto& c : cas) {
        // Each case starts from a fresh copy of the row, so changes don't add up between cases.
        EtatCompte e = EtatCompte::depuis(row);
        c.change(e);
        // Both sides are compared after trimming: the stored " P1 " equals a typed "P1".
        EXPECT_EQ(models::carteEtat(e) == models::carteEtatInitial(row), c.equal) << c.cas;
        EXPECT_EQ(models::resumeMiseAJour(e, row), QString::fromUtf8(c.summary)) << c.cas;
    }
}

TEST(DroitsCompte, TheEditFormSendsOnlyWhatChangedPlusTheContactRights)
{
    const UserRow row = UserRow::fromDoc("u1", {{"displayName", "Awa"}, {"role", "commercial"}, {"idSuc", "P1"}});
    EtatCompte e = EtatCompte::depuis(row);
    // With nothing changed and no password, uid and the three contact rights still leave. They
    // carry the form's values, not nulls: a "commercial" may create contacts but not edit them.
    data::AccountChanges none = data::changementsDepuis(row, e, {});
    EXPECT_EQ(data::AdminRepository::updateArguments(none).keys(),
              (QStringList{"uid", "canEditContact", "canCreateContact", "canSetStage"}));
    EXPECT_EQ(none.canCreateContact, true);
    EXPECT_EQ(none.canEditContact, false);

    // Trimmed before comparison, so this equals the stored name and displayName stays out of the
    // update. The new point of sale does differ and is sent trimmed, as "P2".
    e.displayName = " Awa ";
    e.idSuc = " P2 ";
    e.role = "agent";
    e.cityId = "c3";
    e.droits["billing"] = true;
    const data::AccountChanges c = data::changementsDepuis(row, e, "secret1");
    EXPECT_EQ(data::AdminRepository::updateArguments(c).keys(),
              (QStringList{"uid", "password", "idSuc", "canEditContact", "canCreateContact", "canSetStage", "billing",
                           "cityId", "role"}));
    EXPECT_EQ(c.idSuc, "P2");
}

TEST(DroitsCompte, TheCreateRecordTrimsNameAndEmailButNotThePointOfSale)
{
    // Creation trims differently from editing: name and email lose their outer spaces, but the
    // point of sale and the password keep theirs. " P1 " stays " P1 " here, while the edit path
    // would send "P1".
    EtatCompte e = EtatCompte::nouveau();
    e.displayName = " Awa ";
    e.idSuc = " P1 ";
    // The role's effects on the rights must reach the record: sales on, contact editing off, and
    // the default cash totals untouched.
    models::choisirRoleCreation(e, "technicien");
    const data::NewAccount a = data::nouveauCompteDepuis(e, " awa@t.test ", " pass ");
    EXPECT_EQ(a.displayName, "Awa");
    EXPECT_EQ(a.email, "awa@t.test");
    EXPECT_EQ(a.password, " pass ");
    EXPECT_EQ(a.idSuc, " P1 ");
    EXPECT_EQ(a.role, "technicien");
    EXPECT_TRUE(a.canRegisterSale);
    EXPECT_FALSE(a.canEditContact);
    EXPECT_TRUE(a.canSeeCashTotals);
}
