/*
 * Runs the templates list against a fake functions server and a test cloud, and checks cards,
 * search, menus, deletion, errors and the set-up of the WABA ID. Each fixture test first stores
 * the tenant's documents and the server's answers, then calls open(), which returns once the first
 * load has ended. From there it acts on named widgets and compares card texts, dialogs, the snack
 * bar and the recorded requests. A second fixture repeats two tests for three roles, because the
 * role decides which actions a user is offered.
 */
#include "templates/ui/templates_screen.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/widget_shots.h"
#include "tests/templates/ui/templates_world.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::TemplatesScreen;

namespace {

QVariantMap listedBody(const QString& text)
{
    return {{"type", "BODY"}, {"text", text}};
}

// The lower-case type is intended: the card must still count these as three buttons.
QVariantMap threeButtons()
{
    const QVariantMap reply{{"type", "QUICK_REPLY"}, {"text", "Oui"}};
    return {{"type", "buttons"}, {"buttons", QVariantList{reply, reply, reply}}};
}

// What Meta holds for the workspace, in the server's order.
QVariantList listed()
{
    // Each entry serves its own cases: an id and a body with a blank line; a rejection with
    // neither reason nor id, whose body holds the word FACTURE; a status and a category the screen
    // has no label for; a rejection with its reason.
    return {
        QVariantMap{{"name", "facture_due"}, {"status", "approved"}, {"category", "UTILITY"}, {"language", "fr"},
                    {"id", "101"}, {"components", QVariantList{listedBody("Bonjour {{1}},\n\nvotre échéance approche.")}}},
        QVariantMap{{"name", "promo_noel"}, {"status", "REJECTED"}, {"category", "MARKETING"}, {"language", "fr"},
                    {"components", QVariantList{listedBody("Votre FACTURE de Noël"), threeButtons()}}},
        QVariantMap{{"name", "vieux"}, {"status", "LIMBO"}, {"category", "SERVICE"}, {"language", "en"},
                    {"components", QVariantList{listedBody("Hello")}}},
        QVariantMap{{"name", "refuse_1"}, {"status", "REJECTED"}, {"category", "UTILITY"}, {"language", "fr"},
                    {"rejected_reason", "Contenu trompeur"}, {"id", "104"},
                    {"components", QVariantList{listedBody("Gagnez !")}}},
    };
}

// The base class brings the cloud, server, host window and signed-in user. It needs the role at
// construction, so a test for another role passes it through this constructor and not in SetUp().
class TemplatesScreenTest : public ::testing::Test, protected test::TemplatesWorld {
protected:
    explicit TemplatesScreenTest(const QString& role = QStringLiteral("tenant_admin")) : test::TemplatesWorld(role) {}

    void SetUp() override
    {
        // Without this ID the screen shows its set-up panel and never asks for the list.
        put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", "5550001"}}}}, true);
        // Written as local time and stored in UTC; the card must come back to the local day, "5
        // mars 2026".
        put("tenants/t1/templateMeta/facture_due",
            {{"creeA", QDateTime(QDate(2026, 3, 5), QTime(10, 30)).toUTC()}});
        answer("listTemplates", QVariantMap{{"templates", listed()}});
    }
    // The screen is a child of the host and uses the base's services. This body runs before the
    // base is torn down, so the screen goes first.
    ~TemplatesScreenTest() override { delete screen.data(); }

    // Pass a user to open the screen for someone other than the signed-in one, as the test on
    // another tenant does.
    TemplatesScreen* open(std::optional<models::AppUser> who = std::nullopt)
    {
        TemplatesScreen::Deps deps;
        deps.user = who ? who : user();
        screen = new TemplatesScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    QWidget* card(const QString& name) const { return screen->findChild<QWidget*>("templateCard_" + name); }
    // "(none)" stands for a missing card or label, which keeps it apart from a label that is there
    // but empty.
    QString cardText(const QString& name, const QString& part) const
    {
        auto* label = card(name) ? card(name)->findChild<QLabel*>(part) : nullptr;
        return label ? label->text() : QStringLiteral("(none)");
    }
    // Expects the card to exist. The tests compare the list as a whole, so order counts as much as
    // content.
    QStringList puces(const QString& name) const
    {
        QStringList out;
        for (QLabel* l : card(name)->findChildren<QLabel*>("templatePuce"))
            out << l->text();
        return out;
    }
    // Compares the data behind the entries, not their wording. An action without data, such as a
    // separator, would appear as an empty string.
    static QStringList values(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->data().toString();
        return out;
    }
    QMenu* cardMenu(const QString& name) const { return card(name)->findChild<QToolButton*>("templateActions")->menu(); }
    QMenu* options() const { return screen->findChild<QToolButton*>("templatesOptions")->menu(); }
    // Null when the menu does not offer the value, so callers ask for actions they know to be
    // there.
    static QAction* action(QMenu* menu, const QString& value)
    {
        for (QAction* a : menu->actions())
            if (a->data().toString() == value)
                return a;
        return nullptr;
    }
    // Types key by key, as a user would. The field is looked up without a name, so the search box
    // has to be the first line edit found in the screen.
    void search(const QString& text)
    {
        auto* field = screen->findChild<QLineEdit*>();
        field->clear();
        QTest::keyClicks(field, text);
        test::drainEvents();
    }
    // Follows the order of filtered() and leaves out any template whose card is missing or hidden,
    // so both the filter and the drawing are checked.
    QStringList shownCards() const
    {
        QStringList out;
        for (const auto& t : screen->filtered())
            if (card(t.name()) && card(t.name())->isVisible())
                out << t.name();
        return out;
    }
    // Dialogs are windows of their own, hence the search among top-level widgets. One already
    // dismissed is hidden and does not match; after a timeout the result is null.
    QDialog* openedDialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }
    // The bar is looked up on the host window, not on the screen inside it.
    QString snack() const
    {
        auto* s = ui::SnackBar::current(&host);
        return s ? s->message() : QString();
    }

    // Becomes null when the screen is deleted, so a test may delete it midway and the destructor
    // will not do so twice.
    QPointer<TemplatesScreen> screen;
};

} // namespace

// Status names are matched whatever their case. An unknown one, "In_Appeal", falls back to grey
// and keeps its own spelling as label.
TEST(TemplatesScreenRules, StatusLooks)
{
    const struct {
        const char* status;
        QRgb colour;
        const char* label;
    } cases[] = {
        {"APPROVED", 0xFF2E7D32, "Approuvé"},     {"approved", 0xFF2E7D32, "Approuvé"},
        {"PENDING", 0xFFEF6C00, "En attente"},    {"PENDING_DELETION", 0xFFEF6C00, "En attente"},
        {"REJECTED", 0xFFE4322B, "Refusé"},       {"PAUSED", 0xFF8E6E00, "En pause"},
        {"DISABLED", 0xFF9E9E9E, "Désactivé"},    {"In_Appeal", 0xFF9E9E9E, "In_Appeal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto look = TemplatesScreen::statusLook(c.status);
        // rgb() gives an opaque value, which is why the colours in the table start with 0xFF.
        EXPECT_EQ(look.colour.rgb(), c.colour);
        EXPECT_EQ(look.label, QString::fromUtf8(c.label));
    }
    // The day has no leading zero, and the months are the French short forms.
    EXPECT_EQ(TemplatesScreen::shortDate(QDate(2026, 2, 9)), QStringLiteral("9 févr. 2026"));
    EXPECT_EQ(TemplatesScreen::shortDate(QDate(2025, 12, 31)), QStringLiteral("31 déc. 2025"));
}

TEST_F(TemplatesScreenTest, CardsShowStatusLabelsAndRejection)
{
    open();
    ASSERT_NE(card("facture_due"), nullptr);
    EXPECT_EQ(cardText("facture_due", "templateBadge"), QStringLiteral("Approuvé"));
    EXPECT_TRUE(card("facture_due")->findChild<QWidget*>("templateStripe")->styleSheet().contains("#2e7d32"));
    // The line break and the blank line in the body are folded into one space.
    EXPECT_EQ(cardText("facture_due", "templateBody"), QStringLiteral("Bonjour {{1}}, votre échéance approche."));
    // The order is category, language, variables or buttons, then date, and a chip with nothing to
    // tell is left out: promo_noel has no variable and no stored date. An unknown category such as
    // SERVICE is shown as it came.
    EXPECT_EQ(puces("facture_due"), (QStringList{"Utilité", "FR", "1 variable", "5 mars 2026"}));
    EXPECT_EQ(puces("promo_noel"), (QStringList{"Marketing", "FR", "3 boutons"}));
    EXPECT_EQ(puces("vieux"), (QStringList{"SERVICE", "EN"}));

    EXPECT_EQ(cardText("vieux", "templateBadge"), QStringLiteral("LIMBO"));
    EXPECT_TRUE(card("vieux")->findChild<QWidget*>("templateStripe")->styleSheet().contains("#9e9e9e"));
    // Rejected without a reason: the label does not exist at all, rather than being there empty.
    EXPECT_EQ(cardText("promo_noel", "templateRejection"), QStringLiteral("(none)"));
    EXPECT_EQ(cardText("refuse_1", "templateRejection"), QStringLiteral("Refusé : Contenu trompeur"));

    // A template Meta has not numbered yet has no details to open.
    QTest::mouseClick(card("promo_noel"), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Ce modèle n'a pas encore d'identifiant chez Meta : ses détails arriveront à la "
                                      "prochaine synchronisation."));
}

// A review's answer shows on the open screen: the platform's record of the
// templates changes, and the list is read again without a spinner.
TEST_F(TemplatesScreenTest, AnApprovalShowsOnTheOpenScreen)
{
    open();
    ASSERT_EQ(cardText("vieux", "templateBadge"), QStringLiteral("LIMBO"));
    QVariantList now = listed();
    // toMap() returns a copy, so the changed map has to be written back into the list.
    QVariantMap vieux = now[2].toMap();
    vieux.insert("status", "APPROVED");
    now[2] = vieux;
    // The new answer is in place before the document changes, because that change sets off the
    // second read, which could otherwise still receive the old list.
    answer("listTemplates", QVariantMap{{"templates", now}});
    put("tenants/t1/templates/w3", {{"name", "vieux"}, {"status", "APPROVED"}});
    EXPECT_TRUE(waitUntil([&] { return cardText("vieux", "templateBadge") == QStringLiteral("Approuvé"); }));
}

TEST_F(TemplatesScreenTest, AThemeChangeReachesTheOpenScreen)
{
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If the two themes shared these colours, the checks below would pass without any restyling.
    ASSERT_NE(light.divider, dark.divider);
    ASSERT_NE(light.hint, dark.hint);
    theme::ZeryaTheme::apply(light, false);
    open();
    ASSERT_NE(card("facture_due"), nullptr);
    test::drainEvents();
    // Looks the card up afresh each time, so it holds whether the change restyles the card or
    // builds a new one. Divider and chip colours are read from style sheets, the body's from its
    // palette.
    const auto looks = [&](const theme::ThemeData& t) {
        EXPECT_TRUE(card("facture_due")->styleSheet().contains(theme::css(t.divider)))
            << card("facture_due")->styleSheet().toStdString();
        EXPECT_EQ(card("facture_due")->findChild<QLabel*>("templateBody")->palette().color(QPalette::WindowText),
                  t.hint);
        EXPECT_TRUE(card("facture_due")->findChild<QLabel*>("templatePuce")->styleSheet().contains(theme::css(t.hint)));
        // The status keeps its colour in both looks.
        EXPECT_TRUE(card("facture_due")->findChild<QWidget*>("templateStripe")->styleSheet().contains("#2e7d32"));
    };
    looks(light);
    test::shootWidget(screen.data(), QStringLiteral("templates_screen_light"));

    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen.data(), QStringLiteral("templates_screen_dark"));
    // The theme is applied for the whole application, so light is put back for the tests that
    // follow.
    theme::ZeryaTheme::apply(light, false);
}

TEST_F(TemplatesScreenTest, SearchIsTrimmedAndIgnoresCase)
{
    open();
    // The blanks are dropped and the case ignored: "facture" is in the name of facture_due and in
    // the body of promo_noel.
    search(QStringLiteral("  FACTURE "));
    EXPECT_EQ(shownCards(), (QStringList{"facture_due", "promo_noel"}));
    EXPECT_FALSE(screen->findChild<QLabel*>("templatesNoMatch")->isVisible());

    search(QStringLiteral("introuvable"));
    EXPECT_TRUE(screen->filtered().isEmpty());
    // A card that does not match is gone from the screen, not just hidden.
    EXPECT_EQ(card("facture_due"), nullptr);
    EXPECT_TRUE(screen->findChild<QLabel*>("templatesNoMatch")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("templatesNoMatch")->text(), QStringLiteral("Aucun résultat."));

    // The search survives a reload.
    test::await(screen->reload());
    EXPECT_TRUE(screen->filtered().isEmpty());
}

TEST_F(TemplatesScreenTest, DeletesOnlyAfterConfirmation)
{
    answer("deleteTemplate", QVariantMap{});
    open();
    // Triggers the entry directly, without popping up the menu, which would need a user to close
    // it.
    action(cardMenu("facture_due"), "delete")->trigger();
    QDialog* dialog = openedDialog("templateDeleteDialog");
    ASSERT_NE(dialog, nullptr);
    bool asked = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        asked |= l->text() == QStringLiteral("Supprimer « facture_due » ? Action définitive côté Meta.");
    EXPECT_TRUE(asked);
    dialog->reject(); // dismissed
    test::drainEvents();
    // Checked after the events are drained, so a request sent in spite of the dismissal would have
    // had time to start.
    EXPECT_EQ(server.callCount("deleteTemplate"), 0);

    action(cardMenu("facture_due"), "delete")->trigger();
    dialog = openedDialog("templateDeleteDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("templateDeleteConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Modèle supprimé."); }));
    // Kept in a local so that the search, the end marker and the found entry all belong to one
    // list.
    const auto sent = server.requests();
    const auto del = std::find_if(sent.begin(), sent.end(), [](const auto& r) { return r.function == "deleteTemplate"; });
    ASSERT_NE(del, sent.end());
    EXPECT_EQ(del->data.toMap(), (QVariantMap{{"name", "facture_due"}, {"id", "101"}}));
    // One read on opening and one after the deletion.
    EXPECT_EQ(server.callCount("listTemplates"), 2);

    // On a refusal the server's own message is shown and the list is not read again, so the count
    // stays at 2.
    refuse("deleteTemplate", QStringLiteral("Modèle introuvable chez Meta."));
    action(cardMenu("vieux"), "delete")->trigger();
    openedDialog("templateDeleteDialog")->findChild<QPushButton*>("templateDeleteConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Modèle introuvable chez Meta."); }));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(server.callCount("listTemplates"), 2);
}

TEST_F(TemplatesScreenTest, ReadFailuresShowTheErrorPanel)
{
    refuse("listTemplates", QStringLiteral("Compte Meta suspendu."));
    open();
    auto* error = screen->findChild<QWidget*>("templatesError");
    ASSERT_TRUE(error->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("templatesErrorText")->text(), QStringLiteral("Compte Meta suspendu."));

    answer("listTemplates", QVariantMap{{"templates", listed()}});
    screen->findChild<QPushButton*>("templatesRetry")->click();
    // Both conditions are needed: right after the click, loading may not have begun, and the count
    // of 4 shows that the new answer has come in.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->templates().size() == 4; }));
    EXPECT_FALSE(error->isVisible());

    // Without the WABA ID the set-up panel would ask to configure what is
    // perhaps configured: the failure shows instead.
    // (A workspace this device never read: no cached copy to fall back on.)
    delete screen.data();
    // The document is written from a second device, so that the first one has not seen it before
    // the refusal.
    auto other = cloud.addDevice();
    other->signIn(signedIn);
    test::await(other->documents->doc("tenants/t2").set({{"whatsapp", QVariantMap{{"wabaId", "5550002"}}}}));
    // Set after the write above, which falls under the same path and could otherwise be refused as
    // well.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t2"));
    models::AppUser elsewhere = user();
    elsewhere.tenantId = QStringLiteral("t2");
    open(elsewhere);
    EXPECT_TRUE(screen->findChild<QWidget*>("templatesError")->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget*>("templatesWabaSetup")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>("templatesErrorText")->text(), QStringLiteral("Chargement impossible."));
    EXPECT_TRUE(screen->findChild<QPushButton*>("templatesRetry")->isVisible());
}

namespace {

// GetParam() is static in GoogleTest, so the role can be read while the base classes are still
// being built. Tests of the base fixture are not repeated here.
class TemplatesScreenRoleTest : public TemplatesScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    TemplatesScreenRoleTest() : TemplatesScreenTest(QString::fromLatin1(GetParam())) {}
};

} // namespace

TEST_P(TemplatesScreenRoleTest, MenusFollowTheRole)
{
    const QString role = QString::fromLatin1(GetParam());
    // Marks facture_due as already shared, while promo_noel is not; the two wordings of the
    // sharing entry depend on it.
    put("modelesPartages/facture_due", {{"titre", "Échéance"}, {"famille", "relance"}, {"ordre", 1}});
    open();
    // One row per role, and a role added to the suite needs a row too, or the loop skips its menu
    // checks. promo_noel, rejected and without an id, offers neither "use" nor "stats"; for an
    // agent its menu is empty. "appid" and "partager" are kept for super_admin.
    const struct {
        const char* role;
        QStringList options;
        QStringList approved;
        QStringList rejectedUnknown;
    } expected[] = {
        {"tenant_admin", {"refresh", "predefinis", "vitaux", "waba", "diag"},
         {"use", "stats", "edit", "copier", "delete"}, {"edit", "copier", "delete"}},
        {"super_admin", {"refresh", "predefinis", "vitaux", "waba", "appid", "diag"},
         {"use", "stats", "edit", "copier", "partager", "delete"}, {"edit", "copier", "partager", "delete"}},
        {"agent", {"refresh", "predefinis"}, {"use", "stats"}, {}},
    };
    for (const auto& e : expected) {
        if (role != QLatin1String(e.role))
            continue;
        EXPECT_EQ(values(options()), e.options);
        EXPECT_EQ(values(cardMenu("facture_due")), e.approved);
        EXPECT_EQ(values(cardMenu("promo_noel")), e.rejectedUnknown);
    }
    EXPECT_TRUE(screen->findChild<QPushButton*>("templatesNew")->isVisible());
    if (role == u"super_admin") {
        // The list of shared templates can arrive after the cards, so the wording of the entry is
        // waited for.
        ASSERT_TRUE(waitUntil([&] {
            return action(cardMenu("facture_due"), "partager")->text() == QStringLiteral("Modèle proposé — modifier");
        }));
        EXPECT_EQ(action(cardMenu("promo_noel"), "partager")->text(), QStringLiteral("Proposer aux entreprises"));
    }
}

TEST_P(TemplatesScreenRoleTest, WithoutWabaIdOnlyAdministratorsConfigureIt)
{
    const bool admin = QLatin1String(GetParam()) != QLatin1String("agent");
    // Replaces the ID stored by SetUp(), and must come before open() for the first load to find it
    // empty.
    put("tenants/t1", {{"whatsapp", QVariantMap{{"wabaId", ""}}}}, true);
    answer("setTenantWaba", QVariantMap{{"ok", true}});
    open();
    EXPECT_TRUE(screen->findChild<QWidget*>("templatesWabaSetup")->isVisible());
    EXPECT_EQ(server.callCount("listTemplates"), 0);
    EXPECT_FALSE(screen->findChild<QToolButton*>("templatesOptions")->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton*>("templatesNew")->isVisible());
    auto* contact = screen->findChild<QLabel*>("templatesContactAdmin");
    auto* configure = screen->findChild<QPushButton*>("templatesConfigureWaba");
    // The panel builds the widget for the user's role and not the other, so the test looks for
    // existence and not for visibility.
    EXPECT_EQ(contact != nullptr, !admin);
    EXPECT_EQ(configure != nullptr, admin);
    if (!admin) {
        EXPECT_EQ(contact->text(), QStringLiteral("Contactez votre administrateur."));
        return;
    }

    configure->click();
    QDialog* dialog = openedDialog("wabaDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("wabaField");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("ex. 1029384756…"));
    EXPECT_TRUE(field->text().isEmpty());
    // Blanks count as empty, so saving them must send nothing.
    field->setText(QStringLiteral("   "));
    dialog->findChild<QPushButton*>("wabaSave")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount("setTenantWaba"), 0);

    configure->click();
    dialog = openedDialog("wabaDialog");
    // The blanks around the number are trimmed before it is sent.
    dialog->findChild<QLineEdit*>("wabaField")->setText(QStringLiteral(" 1029384756 "));
    dialog->findChild<QPushButton*>("wabaSave")->click();
    ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("WABA ID enregistré ✅"); }));
    // If the last request were some other function, the empty map would make the comparison fail,
    // instead of checking the wrong arguments.
    EXPECT_EQ(server.requests().constLast().function == "setTenantWaba" ? server.requests().constLast().data.toMap()
                                                                        : QVariantMap{},
              (QVariantMap{{"wabaId", "1029384756"}}));
}

// Two tests for three roles make six runs.
INSTANTIATE_TEST_SUITE_P(Roles, TemplatesScreenRoleTest, ::testing::Values("tenant_admin", "super_admin", "agent"));
