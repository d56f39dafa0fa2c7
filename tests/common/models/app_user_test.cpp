/*
 * Checks how AppUser is built by its constructor or from a stored map, how copyWith changes it,
 * and how role, flags and city lists turn into rights. The rights tests share one table,
 * flagRights(), which pairs a right with the flags able to grant it. allRightFlags() flattens that
 * table, and withoutRights() uses the result to build a user with those flags off. From that
 * baseline the tests either give the user an administrator role or switch on one flag at a time.
 * The remaining tests feed small maps to AppUser::fromMap and compare the fields that come out.
 */
#include "common/models/app_user.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

using Flag = bool AppUser::*;
using Right = bool (AppUser::*)() const;

// One row of the rights table. The member pointers let a loop ask for a right with (user.*right)()
// and set a flag with user.*flag, so covering a new right takes a row and no new test body.
struct RightRule {
    // Streamed into failure messages, since a member pointer can't say which right failed.
    const char* name;
    Right right;
    std::vector<Flag> givenBy; // each flag alone grants the right
};

// Every `may` right except mayCash (branches) and mayBilling (not an
// administrator's right), with the stored flags that grant it.
const std::vector<RightRule>& flagRights()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Two rows accept either of two flags: mayManageStock and mayCommercialPay. The wider flag
    // covers the narrower right but not the reverse: canManageStockAll grants both stock rights,
    // while canManageStock has no place in the mayManageStockAnywhere row.
    static const std::vector<RightRule> rules{
        {"mayRegisterSale", &AppUser::mayRegisterSale, {&AppUser::canRegisterSale}},
        {"mayViewOperations", &AppUser::mayViewOperations, {&AppUser::canViewOperations}},
        {"mayManageDebts", &AppUser::mayManageDebts, {&AppUser::canManageDebts}},
        {"mayEditContact", &AppUser::mayEditContact, {&AppUser::canEditContact}},
        {"mayCreateContact", &AppUser::mayCreateContact, {&AppUser::canCreateContact}},
        {"maySetStage", &AppUser::maySetStage, {&AppUser::canSetStage}},
        {"maySubscription", &AppUser::maySubscription, {&AppUser::canSubscription}},
        {"mayFidelisation", &AppUser::mayFidelisation, {&AppUser::canFidelisation}},
        {"mayRecovery", &AppUser::mayRecovery, {&AppUser::canRecovery}},
        {"mayManageStock", &AppUser::mayManageStock, {&AppUser::canManageStock, &AppUser::canManageStockAll}},
        {"mayManageStockAnywhere", &AppUser::mayManageStockAnywhere, {&AppUser::canManageStockAll}},
        {"mayProforma", &AppUser::mayProforma, {&AppUser::canProforma}},
        {"mayPurchaseOrders", &AppUser::mayPurchaseOrders, {&AppUser::canPurchaseOrders}},
        {"mayProductCampaign", &AppUser::mayProductCampaign, {&AppUser::canProductCampaign}},
        {"mayContracts", &AppUser::mayContracts, {&AppUser::canContracts}},
        {"mayAssign", &AppUser::mayAssign, {&AppUser::canAssign}},
        {"mayChangeStatus", &AppUser::mayChangeStatus, {&AppUser::canChangeStatus}},
        {"mayReminders", &AppUser::mayReminders, {&AppUser::canReminders}},
        {"mayEmailClient", &AppUser::mayEmailClient, {&AppUser::canEmailClient}},
        {"mayHandoffs", &AppUser::mayHandoffs, {&AppUser::canHandoffs}},
        {"mayHr", &AppUser::mayHr, {&AppUser::canHr}},
        {"mayComments", &AppUser::mayComments, {&AppUser::canComments}},
        {"mayCommercialPay", &AppUser::mayCommercialPay, {&AppUser::canHr, &AppUser::canCommercialPay}},
        {"mayAiStudio", &AppUser::mayAiStudio, {&AppUser::canAiStudio}},
        {"maySalesTrend", &AppUser::maySalesTrend, {&AppUser::canSalesTrend}},
        {"mayAiSilence", &AppUser::mayAiSilence, {&AppUser::canAiSilence}},
        {"mayDigestNumbers", &AppUser::mayDigestNumbers, {&AppUser::canDigestNumbers}},
        {"mayParcUsage", &AppUser::mayParcUsage, {&AppUser::canParcUsage}},
        {"mayProductFollowup", &AppUser::mayProductFollowup, {&AppUser::canProductFollowup}},
    };
    return rules;
}

// Every stored flag that grants some right, billing included.
std::vector<Flag> allRightFlags()
{
    // billing is added by hand because flagRights() has no row for it. Flags that sit in two rows,
    // such as canHr and canManageStockAll, end up here twice, which does no harm as the list is
    // only used to clear them.
    std::vector<Flag> flags{&AppUser::billing};
    for (const RightRule& rule : flagRights())
        flags.insert(flags.end(), rule.givenBy.begin(), rule.givenBy.end());
    return flags;
}

// A user of this role holding no stored right at all.
AppUser withoutRights(const QString& role)
{
    // The constructor turns some rights on, canEditContact among them, so a new user is no blank
    // baseline until the loop has run. Fields outside the flag list keep their constructor values:
    // canSeeCashTotals stays on, and cashCities stays empty, which the mayCash checks depend on.
    AppUser u(u"u1"_qs, u"Awa"_qs, u"awa@example.cd"_qs, u"t1"_qs, role);
    for (Flag f : allRightFlags())
        u.*f = false;
    return u;
}

} // namespace

// The role is commercial because that makes a difference visible: fromMap gives a commercial with
// nothing stored neither canEditContact nor canSetStage, while the constructor gives both.
TEST(AppUser, ConstructorGivesTheRightsOfAFreshSession)
{
    const AppUser u(u"u1"_qs, u"Awa"_qs, u"awa@example.cd"_qs, u"t1"_qs, u"commercial"_qs);
    EXPECT_EQ(u.uid, "u1");
    EXPECT_EQ(u.displayName, "Awa");
    EXPECT_EQ(u.email, "awa@example.cd");
    EXPECT_EQ(u.tenantId, "t1");
    EXPECT_EQ(u.role, "commercial");
    // photoUrl is an optional, so leaving out the sixth argument means no value at all, not an
    // empty text.
    EXPECT_FALSE(u.photoUrl);
    // The contact rights and cash totals default to on, whatever the role.
    EXPECT_TRUE(u.canEditContact);
    EXPECT_TRUE(u.canCreateContact);
    EXPECT_TRUE(u.canSetStage);
    EXPECT_TRUE(u.canSeeCashTotals);
    EXPECT_FALSE(u.canRegisterSale);
    EXPECT_FALSE(u.notifyOperations);
    EXPECT_FALSE(u.billing);
    EXPECT_FALSE(u.inboxMineFirst);
    EXPECT_TRUE(u.idSuc.isEmpty());
    EXPECT_TRUE(u.cityId.isEmpty());
    EXPECT_TRUE(u.tabs.isEmpty());
    EXPECT_TRUE(u.relationCities.isEmpty());
    EXPECT_TRUE(u.cashCities.isEmpty());

    // The empty braces fill the email's place so that the photo lands in sixth position.
    const AppUser withPhoto(u"u1"_qs, u"Awa"_qs, {}, u"t1"_qs, u"agent"_qs, u"https://x/p.png"_qs);
    EXPECT_EQ(withPhoto.photoUrl, u"https://x/p.png"_qs);
}

// The result must equal a default-constructed AppUser with only the uid set. The defaults of the
// type and the fallbacks of fromMap therefore have to change together, including the agent role
// and the contact rights that go with it.
TEST(AppUser, EmptyDocumentGivesAnAgentWithContactRights)
{
    const AppUser u = AppUser::fromMap(u"u9"_qs, {});
    AppUser expected;
    expected.uid = u"u9"_qs;
    EXPECT_EQ(u, expected);
    EXPECT_EQ(u.role, "agent");
    EXPECT_TRUE(u.canEditContact && u.canCreateContact && u.canSetStage);
    EXPECT_TRUE(u.canSeeCashTotals);
    EXPECT_FALSE(u.photoUrl);
}

TEST(AppUser, ReadsEveryField)
{
    // canEditContact is stored as true against a commercial default of false, so a pass shows the
    // stored value winning. canCreateContact has no entry and must come from the role. The city
    // lists are given once as a QVariantList and once as a QStringList, and both forms have to be
    // read.
    QVariantMap data{
        {"displayName", "Awa Mbuyi"},
        {"email", "awa@example.cd"},
        {"photoUrl", "https://x/awa.png"},
        {"tenantId", "t1"},
        {"role", "commercial"},
        {"canEditContact", true},
        {"canSetStage", false},
        {"idSuc", "SUC-4"},
        {"cityId", "gombe"},
        {"tabs", QVariantList{"chat", "vente"}},
        {"canSeeCashTotals", false},
        {"relationCities", QVariantList{"gombe"}},
        {"cashCities", QStringList{"limete", "ngaliema"}},
    };
    // The map is filled from this table before reading, and the same table is walked again for the
    // checks, so one new row covers both.
    const std::vector<std::pair<const char*, Flag>> plainFlags{
        {"canRegisterSale", &AppUser::canRegisterSale},     {"canViewOperations", &AppUser::canViewOperations},
        {"canManageDebts", &AppUser::canManageDebts},       {"notifyOperations", &AppUser::notifyOperations},
        {"canSubscription", &AppUser::canSubscription},     {"canFidelisation", &AppUser::canFidelisation},
        {"canRecovery", &AppUser::canRecovery},             {"billing", &AppUser::billing},
        {"canManageStock", &AppUser::canManageStock},       {"canManageStockAll", &AppUser::canManageStockAll},
        {"canProforma", &AppUser::canProforma},             {"canPurchaseOrders", &AppUser::canPurchaseOrders},
        {"canProductCampaign", &AppUser::canProductCampaign}, {"canContracts", &AppUser::canContracts},
        {"canAssign", &AppUser::canAssign},                 {"canChangeStatus", &AppUser::canChangeStatus},
        {"canReminders", &AppUser::canReminders},           {"canEmailClient", &AppUser::canEmailClient},
        {"canHandoffs", &AppUser::canHandoffs},             {"canHr", &AppUser::canHr},
        {"canComments", &AppUser::canComments},             {"canCommercialPay", &AppUser::canCommercialPay},
        {"canAiStudio", &AppUser::canAiStudio},             {"canSalesTrend", &AppUser::canSalesTrend},
        {"canAiSilence", &AppUser::canAiSilence},           {"canDigestNumbers", &AppUser::canDigestNumbers},
        {"canParcUsage", &AppUser::canParcUsage},           {"canProductFollowup", &AppUser::canProductFollowup},
        {"inboxMineFirst", &AppUser::inboxMineFirst},
    };
    for (const auto& [key, flag] : plainFlags)
        data.insert(QString::fromLatin1(key), true);

    const AppUser u = AppUser::fromMap(u"u1"_qs, data);
    EXPECT_EQ(u.uid, "u1");
    EXPECT_EQ(u.displayName, "Awa Mbuyi");
    EXPECT_EQ(u.email, "awa@example.cd");
    EXPECT_EQ(u.photoUrl, u"https://x/awa.png"_qs);
    EXPECT_EQ(u.tenantId, "t1");
    EXPECT_EQ(u.role, "commercial");
    EXPECT_TRUE(u.canEditContact);
    EXPECT_TRUE(u.canCreateContact); // commercial default
    EXPECT_FALSE(u.canSetStage);
    EXPECT_EQ(u.idSuc, "SUC-4");
    EXPECT_EQ(u.cityId, "gombe");
    EXPECT_EQ(u.tabs, (QStringList{"chat", "vente"}));
    EXPECT_FALSE(u.canSeeCashTotals);
    EXPECT_EQ(u.relationCities, QStringList{"gombe"});
    EXPECT_EQ(u.cashCities, (QStringList{"limete", "ngaliema"}));
    for (const auto& [key, flag] : plainFlags)
        EXPECT_TRUE(u.*flag) << key;
}

// The two flags have opposite defaults, canRegisterSale off and canSeeCashTotals on. A stored
// value that isn't a boolean leaves each at its own default: the text "true" and the number 0 both
// give false and true, just like a missing key. Only a real false takes the cash totals away.
TEST(AppUser, OnlyTheBooleanTrueGrantsAFlag)
{
    struct Case {
        const char* name;
        QVariant stored; // invalid: key missing
        bool registerSale;
        bool seeCashTotals;
    };
    // QVariant turns a quoted "true" into a QString, but a bare true into a bool and 1 into an
    // int, so these rows differ in stored type and not just in spelling.
    const Case cases[] = {
        {"missing", QVariant(), false, true},
        {"true", true, true, true},
        {"false", false, false, false},
        {"text true", "true", false, true},
        {"text false", "false", false, true},
        {"one", 1, false, true},
        {"zero", 0, false, true},
        {"null", QVariant::fromValue(nullptr), false, true},
    };
    for (const Case& c : cases) {
        QVariantMap data;
        // An invalid QVariant means the key is left out. The null row is different: a QVariant
        // holding nullptr is valid, so that key does reach the map.
        if (c.stored.isValid()) {
            data.insert("canRegisterSale", c.stored);
            data.insert("canSeeCashTotals", c.stored);
        }
        const AppUser u = AppUser::fromMap(u"u1"_qs, data);
        EXPECT_EQ(u.canRegisterSale, c.registerSale) << c.name;
        EXPECT_EQ(u.canSeeCashTotals, c.seeCashTotals) << c.name;
    }
}

// With nothing stored the role decides: a commercial may create but not edit or set the stage, a
// technicien gets none of the three, and the other roles listed get all. A stored value replaces
// the role's answer. In the last row the text "true" gives an agent false, whereas
// canSeeCashTotals would fall back to its default for the same text.
TEST(AppUser, ContactRightsFollowTheRoleUnlessStored)
{
    struct Case {
        const char* role; // nullptr: no role stored
        QVariant stored;  // invalid: key missing
        bool edit, create, stage;
    };
    const Case cases[] = {
        {nullptr, QVariant(), true, true, true},
        {"agent", QVariant(), true, true, true},
        {"tenant_admin", QVariant(), true, true, true},
        {"presence", QVariant(), true, true, true},
        {"commercial", QVariant(), false, true, false},
        {"technicien", QVariant(), false, false, false},
        {"agent", false, false, false, false},
        {"technicien", true, true, true, true},
        {"agent", "true", false, false, false},
    };
    for (const Case& c : cases) {
        QVariantMap data;
        if (c.role)
            data.insert("role", c.role);
        if (c.stored.isValid()) {
            for (const char* key : {"canEditContact", "canCreateContact", "canSetStage"})
                data.insert(key, c.stored);
        }
        const AppUser u = AppUser::fromMap(u"u1"_qs, data);
        // Names the row by role and stored value. A null role pointer is shown as (none), and a
        // missing stored value as an empty text.
        const QString label = QStringLiteral("%1 / %2").arg(QString::fromLatin1(c.role ? c.role : "(none)"), c.stored.toString());
        EXPECT_EQ(u.canEditContact, c.edit) << label.toStdString();
        EXPECT_EQ(u.canCreateContact, c.create) << label.toStdString();
        EXPECT_EQ(u.canSetStage, c.stage) << label.toStdString();
    }
}

// The role passed as an argument differs from the one in the map, and the argument decides. An
// agent would get canEditContact, but with technicien passed the answer is false. The last check
// turns this round: technicien is stored, agent is passed, and the right is given.
TEST(AppUser, ContactRightTakesTheGivenRoleOverTheStoredOne)
{
    const QVariantMap data{{"role", "agent"}};
    EXPECT_FALSE(AppUser::contactRight(data, u"canEditContact"_qs, u"technicien"_qs));
    EXPECT_TRUE(AppUser::contactRight(data, u"canCreateContact"_qs, u"commercial"_qs));
    EXPECT_FALSE(AppUser::contactRight(data, u"canSetStage"_qs, u"commercial"_qs));
    EXPECT_TRUE(AppUser::contactRight({{"role", "technicien"}}, u"canSetStage"_qs, u"agent"_qs));
}

TEST(AppUser, ListsAreReadTolerantly)
{
    // A text where a list belongs gives an empty list; it isn't split at the comma or wrapped as a
    // single entry.
    const AppUser fromText = AppUser::fromMap(u"u1"_qs, {{"tabs", "chat,clients"}, {"cashCities", "gombe"}});
    EXPECT_TRUE(fromText.tabs.isEmpty());
    EXPECT_TRUE(fromText.cashCities.isEmpty());

    // The two lists follow different rules for numbers. In tabs the 3 is dropped together with the
    // blanks, the invalid value and the map, and " chat " is trimmed. In relationCities 12 and 4.5
    // are kept as text, and only the null goes.
    const AppUser u = AppUser::fromMap(
        u"u1"_qs, {{"tabs", QVariantList{" chat ", "", "   ", 3, QVariant(), QVariantMap{}, "vente", "chat"}},
                   {"relationCities", QVariantList{"gombe", 12, 4.5, QVariant::fromValue(nullptr)}}});
    // Duplicates are left to the tab bar's own cleaning.
    EXPECT_EQ(u.tabs, (QStringList{"chat", "vente", "chat"}));
    EXPECT_EQ(u.relationCities, (QStringList{"gombe", "12", "4.5"}));
    EXPECT_TRUE(u.isRelationAgent());
    EXPECT_FALSE(u.isCityCashier());
}

TEST(AppUser, CopyWithReplacesOnlyWhatIsGiven)
{
    AppUser u = AppUser::fromMap(u"u1"_qs, {{"displayName", "Awa"},
                                            {"email", "awa@example.cd"},
                                            {"photoUrl", "https://x/a.png"},
                                            {"role", "tenant_admin"},
                                            {"canHr", true},
                                            {"cashCities", QVariantList{"gombe"}}});

    const AppUser renamed = u.copyWith(u"Awa M."_qs);
    // Starting from a copy of u and changing one field makes the comparison cover what copyWith
    // has no argument for, such as role, canHr and cashCities.
    AppUser expected = u;
    expected.displayName = u"Awa M."_qs;
    EXPECT_EQ(renamed, expected);

    const AppUser all = u.copyWith(u"B"_qs, u"b@example.cd"_qs, u"https://x/b.png"_qs, true);
    expected.displayName = u"B"_qs;
    expected.email = u"b@example.cd"_qs;
    expected.photoUrl = u"https://x/b.png"_qs;
    expected.notifyOperations = true;
    EXPECT_EQ(all, expected);
    // A given false must be told apart from an argument left out: all has notifyOperations on, and
    // passing false has to switch it off instead of keeping it.
    EXPECT_EQ(all.copyWith(u"B"_qs, std::nullopt, std::nullopt, false).notifyOperations, false);
}

// A super_admin counts as an administrator too, while a tenant_admin is no super administrator.
// Roles are matched exactly, so "Tenant_Admin" and the empty role answer no to all five questions.
TEST(AppUser, RoleTests)
{
    struct Case {
        const char* role;
        bool admin, superAdmin, commercial, technician, presence;
    };
    const Case cases[] = {
        {"agent", false, false, false, false, false},
        {"tenant_admin", true, false, false, false, false},
        {"super_admin", true, true, false, false, false},
        {"commercial", false, false, true, false, false},
        {"technicien", false, false, false, true, false},
        {"presence", false, false, false, false, true},
        {"Tenant_Admin", false, false, false, false, false},
        {"", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const AppUser u = withoutRights(QString::fromLatin1(c.role));
        EXPECT_EQ(u.isAdmin(), c.admin) << c.role;
        EXPECT_EQ(u.isSuperAdmin(), c.superAdmin) << c.role;
        EXPECT_EQ(u.isCommercial(), c.commercial) << c.role;
        EXPECT_EQ(u.isTechnician(), c.technician) << c.role;
        EXPECT_EQ(u.isPresence(), c.presence) << c.role;
    }
}

TEST(AppUser, AdministratorHasEveryRightExceptBilling)
{
    for (const char* role : {"tenant_admin", "super_admin"}) {
        const AppUser admin = withoutRights(QString::fromLatin1(role));
        // The baseline has these flags off, so a right seen here can only come from the role. The
        // parentheses around admin.*rule.right are needed because a call binds tighter than the
        // member pointer operator.
        for (const RightRule& rule : flagRights())
            EXPECT_TRUE((admin.*rule.right)()) << role << ' ' << rule.name;
        EXPECT_TRUE(admin.mayCash()) << role;
    }
    // The two administrator roles part here: super_admin has billing by role, tenant_admin needs
    // the stored flag.
    EXPECT_FALSE(withoutRights(u"tenant_admin"_qs).mayBilling());
    EXPECT_TRUE(withoutRights(u"super_admin"_qs).mayBilling());

    AppUser billed = withoutRights(u"tenant_admin"_qs);
    billed.billing = true;
    EXPECT_TRUE(billed.mayBilling());
}

TEST(AppUser, OtherRolesHaveARightOnlyThroughItsFlags)
{
    for (const char* role : {"agent", "commercial", "technicien", "presence"}) {
        const AppUser none = withoutRights(QString::fromLatin1(role));
        for (const RightRule& rule : flagRights())
            EXPECT_FALSE((none.*rule.right)()) << role << ' ' << rule.name;
        // mayCash is false because cashCities is empty, not because of a cleared flag.
        EXPECT_FALSE(none.mayCash()) << role;
        EXPECT_FALSE(none.mayBilling()) << role;

        // Each flag is tried alone on a fresh copy. mayCommercialPay, for example, must be given
        // by canHr alone and then by canCommercialPay alone. With a shared user, a flag left on
        // from the turn before could hide one that grants nothing.
        for (const RightRule& rule : flagRights()) {
            for (Flag flag : rule.givenBy) {
                AppUser one = none;
                one.*flag = true;
                EXPECT_TRUE((one.*rule.right)()) << role << ' ' << rule.name;
            }
        }
        AppUser billed = none;
        billed.billing = true;
        EXPECT_TRUE(billed.mayBilling()) << role;
    }
}

TEST(AppUser, ACashierMayCashButNotSell)
{
    // One city in cashCities is enough to make an agent a cashier with mayCash. It gives no right
    // to sell and doesn't make a relation agent, which depends on the separate relationCities
    // list.
    AppUser cashier = withoutRights(u"agent"_qs);
    cashier.cashCities = QStringList{u"gombe"_qs};
    EXPECT_TRUE(cashier.isCityCashier());
    EXPECT_TRUE(cashier.mayCash());
    EXPECT_FALSE(cashier.mayRegisterSale());
    EXPECT_FALSE(cashier.isRelationAgent());

    // Flags that grant one right grant no neighbouring one.
    AppUser stockHere = withoutRights(u"agent"_qs);
    stockHere.canManageStock = true;
    EXPECT_TRUE(stockHere.mayManageStock());
    EXPECT_FALSE(stockHere.mayManageStockAnywhere());
    AppUser pay = withoutRights(u"agent"_qs);
    pay.canCommercialPay = true;
    EXPECT_TRUE(pay.mayCommercialPay());
    EXPECT_FALSE(pay.mayHr());
}
