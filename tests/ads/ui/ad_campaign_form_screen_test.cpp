/*
 * Exercises the campaign form and its spend sheet as real widgets, found by object name and
 * clicked, against a cloud fixture for the documents and a fake functions server for the received
 * ads. The fixture signs an administrator in, prepares the ads' answer and opens the form on
 * demand; a test then types, presses save and compares both the widgets and the stored record.
 * Saving is what brings the spend sheet into being, so the spend test saves a campaign first.
 * Saves, loads and dialogs complete through the event loop, which is why signal spies are set up
 * before the action they observe and lookups are polled. Cloud records live under the workspace
 * t1, which the repository and the default user share.
 */
#include "ads/ui/ad_campaign_form_screen.h"
#include "ads/ui/depenses.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AdCampaignFormScreen;
using ui::Depenses;
using ui::SnackBar;
using ui::SnackKind;

namespace {

using Reply = FakeFunctionsServer::Reply;

// The visible top-level dialog of this name, once shown; null when none is
// shown within `withinMs` (-1: the full patience).
QDialog* adFormDialog(const QString& name, int withinMs = -1)
{
    QDialog* found = nullptr;
    // The top-level widgets are listed afresh at each poll, because the dialog may be created only
    // after the wait has begun. A widget of the right name that is not a QDialog yields null from
    // the cast and the wait goes on.
    test::waitUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        },
        withinMs);
    return found;
}

// Accepts the null that adFormDialog may return and turns it into a test failure. ASSERT_TRUE
// leaves this helper alone, so the calling test carries on to its next line.
void adFormClick(QDialog* dialog, const QString& button)
{
    ASSERT_TRUE(dialog);
    auto* b = dialog->findChild<QPushButton*>(button);
    ASSERT_TRUE(b) << button.toStdString();
    b->click();
}

// Keeps the cloud, the server and the form for one test. The constructor signs in and registers
// the ads' answer before a form can ask for it; the destructor takes the widgets down while the
// cloud and the server they talk to still exist.
class AdCampaignFormTest : public ::testing::Test {
protected:
    AdCampaignFormTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // Three ways to label an ad: a name, a headline without a name, and neither. The list of
        // cities stays empty, so that "Kolwezi" is a branch the form does not know beforehand.
        const QVariantList sources{
            QVariantMap{{"sourceId", "120"}, {"name", "Soldes d'été"}, {"city", "Kolwezi"}, {"count", 12}},
            QVariantMap{{"sourceId", "121"}, {"headline", "Rentrée scolaire"}, {"count", 3}},
            QVariantMap{{"sourceId", "122"}, {"count", 1}}};
        const QVariantMap reply{{"sources", sources}, {"cities", QVariantList()}};
        // The handler outlives the constructor, so it captures the reply by value.
        server.on(QStringLiteral("adSources"), [reply](const auto&) { return Reply::ok(reply); });
    }

    ~AdCampaignFormTest() override
    {
        // Dialogs left open by a test that stopped early are rejected before the form goes, then
        // the queue is drained so that the work this leaves behind runs within the test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        screen.reset();
        test::drainEvents();
    }

    // The role is set on this model alone. The account signed in to the cloud stays the
    // administrator, so a refusal seen with "agent" comes from the form's reading of the model.
    models::AppUser user(const QString& role, const QString& tenantId = QStringLiteral("t1")) const
    {
        return models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, tenantId, role);
    }

    // An empty `asked` means that no workspace was requested; the form is then expected to take
    // the user's own.
    AdCampaignFormScreen::Deps deps(std::optional<models::AppUser> who, const QString& asked = {}) const
    {
        AdCampaignFormScreen::Deps d;
        d.user = std::move(who);
        d.tenantId = asked;
        d.documents = cloud.documents();
        d.client = data::CallableClient(server.url(), cloud.auth());
        return d;
    }

    void open()
    {
        screen = std::make_unique<AdCampaignFormScreen>(deps(user(QStringLiteral("tenant_admin"))));
        // The spy has to exist before the event loop runs, or the signal could pass unseen and the
        // wait would last until its patience ran out.
        QSignalSpy loaded(screen.get(), &AdCampaignFormScreen::loaded);
        screen->resize(900, 1000);
        screen->show();
        ASSERT_TRUE(loaded.wait(test::patienceMs()));
    }

    void seed(const QString& id, const QString& name, const QString& city)
    {
        models::AdCampaign c;
        c.sourceId = id;
        c.name = name;
        c.city = city;
        test::await(repo.save(c));
    }

    // Reads with Source::Server, so the comparison rests on the stored record and not on what the
    // form displays or a local copy holds.
    QString storedName(const QString& id) const
    {
        return test::await(cloud.documents()->doc("tenants/t1/adCampaigns/" + id).get(cloud::Source::Server))
            .data.value("name")
            .toString();
    }

    // Leaves the branch alone. The form must be open, since both lookups are dereferenced without
    // a check.
    void type(const QString& id, const QString& name)
    {
        screen->findChild<QLineEdit*>("adFormSourceId")->setText(id);
        screen->findChild<QLineEdit*>("adFormName")->setText(name);
    }

    // Returns before the save is over. A caller that needs the outcome sets its spy first,
    // presses, then waits.
    void press() { screen->findChild<QPushButton*>("adFormSave")->click(); }

    // Presses "Enregistrer" and waits for the save, which must not ask.
    void saveWithoutQuestion()
    {
        QSignalSpy saved(screen.get(), &AdCampaignFormScreen::saved);
        press();
        ASSERT_TRUE(saved.wait(test::patienceMs()));
        // A wait of 0 suffices here: the save has already ended, so a question would have had to
        // appear before it.
        EXPECT_FALSE(adFormDialog("adFormDuplicateDialog", 0));
    }

    // The order of these members matters. The cloud comes before admin and repo, which are
    // initialised from it, and the form comes last, so it would be destroyed first.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser admin;
    data::AdCampaignRepository repo{QStringLiteral("t1"), cloud.documents()};
    std::unique_ptr<AdCampaignFormScreen> screen;
};

} // namespace

TEST_F(AdCampaignFormTest, TheFormIsAnAdministratorsOnItsOwnWorkspace)
{
    // An administrator gets its own workspace, whether named or left empty, and is refused another
    // one; a super administrator may open t2. An agent or an absent user is refused even without
    // asking for a workspace.
    const struct {
        std::optional<models::AppUser> who;
        QString asked;
        bool refused;
    } cases[] = {
        {user("tenant_admin"), "", false},
        {user("tenant_admin"), "t1", false},
        {user("tenant_admin"), "t2", true},
        {user("super_admin"), "t2", false},
        {user("agent"), "", true},
        {std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        // The form is not shown here: the refusal is settled by the time the constructor returns,
        // and it replaces the save button instead of disabling it.
        AdCampaignFormScreen form(deps(c.who, c.asked));
        EXPECT_EQ(form.refused(), c.refused) << c.asked.toStdString();
        auto* refusal = form.findChild<QLabel*>("adFormRefused");
        EXPECT_EQ(refusal != nullptr, c.refused);
        if (refusal) {
            EXPECT_EQ(refusal->text(), QStringLiteral("Accès refusé : réservé à l'administrateur."));
        }
        EXPECT_EQ(form.findChild<QPushButton*>("adFormSave") == nullptr, c.refused);
        if (!c.refused) {
            EXPECT_EQ(form.tenantId(), c.asked.isEmpty() ? QStringLiteral("t1") : c.asked);
        }
    }
}

TEST_F(AdCampaignFormTest, AReceivedAdFillsTheFormWithoutOverwritingWhatWasTyped)
{
    open();
    // The chips follow the order of the reply: index 0 is ad 120, labelled by its name, and index
    // 2 is ad 122, which has neither name nor headline and falls back on its identifier.
    const QList<QPushButton*> chips = screen->findChildren<QPushButton*>("adSourceChip");
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->accessibleName(), QStringLiteral("Soldes d'été  ·  12 contact(s)"));
    EXPECT_EQ(chips[2]->accessibleName(), QStringLiteral("122  ·  1 contact(s)"));
    test::shootWidget(screen.get(), "ad-campaign-form-new");

    // Typed before the chip is clicked. The identifier is still empty and gets filled, while the
    // name already has text and must keep it.
    screen->findChild<QLineEdit*>("adFormName")->setText("Mon nom");
    chips[0]->click();
    EXPECT_EQ(screen->findChild<QLineEdit*>("adFormSourceId")->text(), QStringLiteral("120"));
    EXPECT_EQ(screen->findChild<QLineEdit*>("adFormName")->text(), QStringLiteral("Mon nom"));
    EXPECT_EQ(screen->findChild<QComboBox*>("adFormBranch")->currentText(), QStringLiteral("Kolwezi"))
        << "an ad's branch the list lacks is still shown";
    EXPECT_TRUE(chips[0]->isChecked());
    EXPECT_FALSE(chips[1]->isChecked());
}

TEST_F(AdCampaignFormTest, ADeclaredIdentifierAsksFirstUnlessItIsTheOneThisFormSaved)
{
    // Both records are written before the form opens. One has a branch and the other none; the
    // question about 111 quotes the stored name and branch, not the name just typed.
    seed("111", "Soldes", "Kolwezi");
    seed("222", "Rentrée", "");
    open();

    // An existing campaign: the question; "Annuler" writes nothing.
    type("111", "Nouvelle");
    press();
    QDialog* dialog = adFormDialog("adFormDuplicateDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->findChild<QLabel*>("adFormDuplicateText")
                    ->text()
                    .startsWith(QStringLiteral("L'identifiant 111 appartient déjà à « Soldes » (Kolwezi).")));
    adFormClick(dialog, "adFormDuplicateCancel");
    // Drained before reading the store, so that what the cancelled dialog queued has run and an
    // unwanted write would have had its chance to start.
    test::drainEvents();
    EXPECT_EQ(storedName("111"), QStringLiteral("Soldes"));
    EXPECT_TRUE(screen->savedId().isEmpty());
    EXPECT_FALSE(screen->spends());

    // "Modifier cette campagne" saves over it and shows the spends.
    QSignalSpy saved(screen.get(), &AdCampaignFormScreen::saved);
    // The same entry is pressed a second time and asks again: cancelling is not remembered as an
    // answer.
    press();
    adFormClick(adFormDialog("adFormDuplicateDialog"), "adFormDuplicateConfirm");
    ASSERT_TRUE(saved.wait(test::patienceMs()));
    EXPECT_EQ(storedName("111"), QStringLiteral("Nouvelle"));
    EXPECT_EQ(screen->savedId(), QStringLiteral("111"));
    ASSERT_TRUE(screen->spends());
    EXPECT_EQ(screen->spends()->sourceId(), QStringLiteral("111"));
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), SnackKind::Success);
    EXPECT_EQ(bar->message(), QStringLiteral("Campagne enregistrée. Saisissez maintenant sa dépense."));

    // Saved again under its own identifier: no question.
    type("111", "Nouvelle bis");
    // savedId() is now 111, the identifier typed, and that match is what spares the question.
    saveWithoutQuestion();
    EXPECT_EQ(storedName("111"), QStringLiteral("Nouvelle bis"));

    // Another declared identifier is checked again: cancelled, nothing moves.
    type("222", "Écrasée ?");
    // Having saved 111 gives no right over 222: the comparison is with the last identifier saved,
    // which stays 111 after the cancel.
    press();
    adFormClick(adFormDialog("adFormDuplicateDialog"), "adFormDuplicateCancel");
    test::drainEvents();
    EXPECT_EQ(storedName("222"), QStringLiteral("Rentrée"));
    EXPECT_EQ(screen->savedId(), QStringLiteral("111"));

    // A name-only record and a new identifier save at once; the spends follow.
    test::await(repo.rename("333", "Nommée"));
    type("333", "Déclarée");
    saveWithoutQuestion();
    EXPECT_EQ(storedName("333"), QStringLiteral("Déclarée"));
    EXPECT_FALSE(test::await(repo.estNomSeul("333")));
    type("444", "Neuve");
    saveWithoutQuestion();
    // The sheet is asked for again after the save, as it has to follow the new identifier; here it
    // moves from 333 to 444.
    EXPECT_EQ(screen->spends()->sourceId(), QStringLiteral("444"));
}

TEST_F(AdCampaignFormTest, ASpendIsDeletedOnlyOnceConfirmedAndAFailureIsShown)
{
    test::await(cloud.documents()->collection("tenants/t1/expenseCategories").add(
        {{"name", "Publicité"}, {"nature", "investissement"}}));
    open();
    type("555", "Promo");
    saveWithoutQuestion();
    Depenses* spends = screen->spends();
    ASSERT_TRUE(spends);
    QSignalSpy categories(spends, &Depenses::categoriesLoaded);
    ASSERT_TRUE(categories.wait(test::patienceMs()));

    // A lambda rather than a stored list, because rows appear and vanish with the spends and
    // earlier pointers may no longer stand for what is displayed.
    const auto rows = [&] { return spends->findChildren<QFrame*>("adSpendRow"); };
    auto* amount = spends->findChild<QLineEdit*>("adSpendAmount");
    auto* add = spends->findChild<QPushButton*>("adSpendAdd");
    // The comma is the decimal mark: 12,5 and 300 add up to 312,50. The field empties when an add
    // has gone through; typing the next amount sooner would let that clearing wipe it.
    for (const char* typed : {"12,5", "300"}) {
        amount->setText(typed);
        add->click();
        ASSERT_TRUE(test::waitUntil([&] { return amount->text().isEmpty(); }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return rows().size() == 2; }));
    EXPECT_EQ(spends->findChild<QLabel*>("adSpendsTotal")->text(), QStringLiteral("Total dépensé : 312,50 USD"));
    if (SnackBar* bar = SnackBar::current(screen.get()))
        bar->dismiss();
    // The picture shows the spends, at the bottom, whatever the width.
    QScrollBar* down = screen->findChild<QScrollArea*>("adFormScroll")->verticalScrollBar();
    // Taking the picture can change the layout and with it the scroll range, so each new maximum
    // is followed. The connection is cut right afterwards, so later layout changes no longer move
    // the view.
    const QMetaObject::Connection follow =
        QObject::connect(down, &QScrollBar::rangeChanged, down, [down](int, int max) { down->setValue(max); });
    test::shootWidget(screen.get(), "ad-campaign-form-saved");
    QObject::disconnect(follow);

    QFrame* row = rows().first();
    // Remembered so that the end of the test can prove which of the two spends went, not merely
    // that one row is left.
    const QString spendId = row->property("spendId").toString();
    const auto del = [&] { rows().first()->findChild<QToolButton*>("adSpendDelete")->click(); };

    // Cancelled: nothing deleted.
    del();
    QDialog* confirm = adFormDialog("adSpendDeleteDialog");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QPushButton*>("adSpendDeleteConfirm")->text(), QStringLiteral("Supprimer"));
    adFormClick(confirm, "adSpendDeleteCancel");
    test::drainEvents();
    EXPECT_EQ(rows().size(), 2);

    // Refused by the server: the red bar says why, the spend stays.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/adCampaigns/555/spends"));
    del();
    adFormClick(adFormDialog("adSpendDeleteDialog"), "adSpendDeleteConfirm");
    // Waits for a failure in particular, since a bar of another kind may be on display when the
    // deletion is refused.
    ASSERT_TRUE(test::waitUntil([&] {
        SnackBar* bar = SnackBar::current(spends);
        return bar && bar->kind() == SnackKind::Failure;
    }));
    EXPECT_TRUE(SnackBar::current(spends)->message().contains(QStringLiteral("Accès refusé par le serveur")))
        << SnackBar::current(spends)->message().toStdString();
    // Lifted before the last deletion, which would otherwise be refused like this one.
    cloud.faults()->clear();
    test::drainEvents();
    ASSERT_TRUE(test::waitUntil([&] { return rows().size() == 2; }));

    // Confirmed: gone.
    del();
    adFormClick(adFormDialog("adSpendDeleteDialog"), "adSpendDeleteConfirm");
    ASSERT_TRUE(test::waitUntil([&] { return rows().size() == 1; }));
    EXPECT_NE(rows().first()->property("spendId").toString(), spendId);
}

TEST_F(AdCampaignFormTest, APeriodIsStoredFromItsFirstMidnightToItsLastSecond)
{
    test::await(cloud.documents()->collection("tenants/t1/expenseCategories").add(
        {{"name", "Publicité"}, {"nature", "investissement"}}));
    test::await(cloud.documents()->collection("tenants/t1/expenseCategories").add(
        {{"name", "Boost"}, {"nature", "charge"}}));
    // Written through the repository before the sheet exists, in another currency and under the
    // investment category, to check that it is loaded and then totalled apart from the 300 USD
    // added below.
    models::AdSpend invest;
    invest.at = QDateTime(QDate(2026, 6, 12), QTime(0, 0));
    invest.montant = 900;
    invest.devise = "CDF";
    invest.categorie = "Publicité";
    test::await(repo.addSpend("666", invest));

    Depenses::Deps d;
    d.tenantId = "t1";
    d.documents = cloud.documents();
    // Stands in for the calendar and answers at once. The title tells the two requests apart: the
    // end of the period gets 30 June, another title gets 1 June.
    d.pickDate = [](QWidget*, const QString& title, QDate, QDate, QDate) -> std::optional<QDate> {
        return title == QStringLiteral("Fin de la période") ? QDate(2026, 6, 30) : QDate(2026, 6, 1);
    };
    Depenses sheet(repo, "666", std::move(d));
    QSignalSpy categories(&sheet, &Depenses::categoriesLoaded);
    sheet.show();
    ASSERT_TRUE(categories.wait(test::patienceMs()));
    ASSERT_TRUE(test::waitUntil([&] { return sheet.findChildren<QFrame*>("adSpendRow").size() == 1; }));

    // A refused amount writes nothing.
    auto* amount = sheet.findChild<QLineEdit*>("adSpendAmount");
    // Zero is turned down before a write. The text stays in the field, which tells this case from
    // a successful add, where the field is emptied.
    amount->setText("0");
    sheet.findChild<QPushButton*>("adSpendAdd")->click();
    ASSERT_TRUE(SnackBar::current(&sheet));
    EXPECT_EQ(SnackBar::current(&sheet)->message(), QStringLiteral("Saisissez un montant."));
    EXPECT_EQ(amount->text(), QStringLiteral("0"));

    // The period is switched on before its two bounds are picked. Both ends count: from 1 to 30
    // June makes 30 − 1 + 1 = 30 days.
    sheet.findChild<QPushButton*>("adSpendPeriod")->click();
    sheet.findChild<QPushButton*>("adSpendStart")->click();
    sheet.findChild<QPushButton*>("adSpendEnd")->click();
    EXPECT_TRUE(sheet.findChild<QLabel*>("adSpendPeriodNotice")->text().startsWith(
        QStringLiteral("Réparti à parts égales sur 30 jour(s).")));
    // The entry shows the name followed by the nature, but the spend stores the name alone,
    // "Boost", as checked below.
    sheet.findChild<QComboBox*>("adSpendCategory")->setCurrentText("Boost — charge");
    amount->setText("300");
    QSignalSpy added(&sheet, &Depenses::added);
    sheet.findChild<QPushButton*>("adSpendAdd")->click();
    ASSERT_TRUE(added.wait(test::patienceMs()));
    // spends() can be null while the list is being read, hence the test on the pointer before its
    // size.
    ASSERT_TRUE(test::waitUntil([&] { return sheet.spends() && sheet.spends()->size() == 2; }));
    // The added spend is last although it starts on 1 June, before the 12 June of the one already
    // there: the list does not run from the earliest start to the latest.
    const models::AdSpend stored = sheet.spends()->last();
    EXPECT_EQ(stored.at, QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    ASSERT_TRUE(stored.endAt);
    EXPECT_EQ(*stored.endAt, QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59)));
    EXPECT_EQ(stored.categorie, QStringLiteral("Boost"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet.findChildren<QFrame*>("adSpendRow").size() == 2; }));
    EXPECT_EQ(sheet.findChild<QLabel*>("adSpendsTotal")->text(), QStringLiteral("Total dépensé : 300 USD"));
    EXPECT_EQ(sheet.findChild<QLabel*>("adSpendsInvestments")->text(),
              QStringLiteral("Dont investissements, hors profit : 900 CDF"));

    // Choosing an investment category is enough to show the notice, without adding a spend.
    // isVisibleTo() asks about the label relative to the sheet, so the state of the window does
    // not weigh in.
    sheet.findChild<QComboBox*>("adSpendCategory")->setCurrentText("Publicité — investissement");
    EXPECT_TRUE(sheet.findChild<QLabel*>("adSpendInvestNotice")->isVisibleTo(&sheet));
    if (SnackBar* bar = SnackBar::current(&sheet))
        bar->dismiss();
    test::shootWidget(&sheet, "ad-spends");
}
