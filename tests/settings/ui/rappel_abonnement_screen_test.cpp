/*
 * Checks the subscriber reminder settings at two levels. The rules for toggling a day and wording
 * a dry run are static functions, run over tables of cases with no window or server. The screen
 * itself then runs on a second device of a test cloud where a read can be refused, and the stored
 * document is read back to see what a save did. That test depends on its order: store, refuse,
 * open, try to save, lift the refusal, retry, edit, save.
 */
#include "settings/ui/rappel_abonnement_screen.h"

#include "tests/settings/settings_world.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <vector>

#include <QLabel>
#include <QPushButton>

using namespace zerya;
using ui::RappelAbonnementScreen;

namespace {

TEST(SubscriberReminderRules, ChoosingDays)
{
    // The results stay sorted and hold at most four days. Tapping 3 on {1, 8, 15, 22} would make
    // five, so the smallest, 1, gives way. Tapping a day already chosen takes it out, even when
    // that leaves the list empty.
    const struct {
        QList<int> before;
        int tapped;
        QList<int> after;
    } cases[] = {
        {{1, 8, 15, 22}, 3, {3, 8, 15, 22}},
        {{1, 8, 15, 22}, 28, {8, 15, 22, 28}},
        {{1, 8, 15, 22}, 8, {1, 15, 22}},
        {{22}, 5, {5, 22}},
        {{5}, 5, {}},
    };
    for (const auto& c : cases) {
        const QList<int> got = RappelAbonnementScreen::toggled(c.before, c.tapped);
        // As vectors: Qt 6.4 compares two empty lists by a memcmp of a null pointer.
        EXPECT_EQ(std::vector<int>(got.begin(), got.end()), std::vector<int>(c.after.begin(), c.after.end()))
            << c.tapped;
    }
}

TEST(SubscriberReminderRules, DryRunSentence)
{
    // Zero messages settles the sentence: the partial flag and the 3 cards without an id add
    // nothing to it. In the last case parFamille is absent, so both family counts read 0 although
    // 1 message would leave.
    const struct {
        QVariantMap result;
        QString text;
    } cases[] = {
        {{{"envoyes", 0}, {"sansIdm", 3}, {"partiel", true}}, QStringLiteral("Personne ne serait relancé aujourd'hui.")},
        {{{"envoyes", 5}, {"parFamille", QVariantMap{{"echeance", 3}, {"expire", 2}}}},
         QStringLiteral("5 message(s) partiraient : 3 à échéance, 2 expiré(s).")},
        {{{"envoyes", 1}, {"partiel", true}, {"sansIdm", 2}},
         QStringLiteral("1 message(s) partiraient : 0 à échéance, 0 expiré(s). (liste tronquée)\n\n2 fiche(s) "
                        "écartée(s) faute d'identifiant client : sans lui, le bouton Renouveler ne peut pas être "
                        "rempli.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RappelAbonnementScreen::dryRunText(c.result), c.text);
}

class SubscriberRemindersTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    static inline const QString kPath = QStringLiteral("tenants/t1/automations/rappelAbonnement");

    RappelAbonnementScreen* openScreen()
    {
        // The screen gets the second device's documents, so a refusal set on device->faults
        // reaches its reads.
        screen = new RappelAbonnementScreen(user(), device->documents, {}, &host);
        screen->show();
        return screen;
    }
    template<class W>
    W* child(const QString& name) const
    {
        return screen->findChild<W*>(name);
    }
    cloud::DocumentSnapshot stored()
    {
        return test::await(cloud.documents()->doc(kPath).get(cloud::Source::Server));
    }

    static QList<int> days(const cloud::DocumentSnapshot& doc)
    {
        QList<int> out;
        for (const QVariant& v : doc.get("jours").toList())
            out << v.toInt();
        return out;
    }

    // A second computer of the same user, whose cache has never seen the
    // settings: a refused read cannot fall back on it.
    std::unique_ptr<test::CloudDevice> device = [this] {
        // Runs after the SettingsWorld base is built, which is why cloud and signedIn can be used
        // here.
        auto d = cloud.addDevice();
        d->signIn(signedIn);
        return d;
    }();
    // Null until openScreen() runs; child() follows it without a check.
    RappelAbonnementScreen* screen = nullptr;
};

// Saving what a failed read left on screen would switch live reminders off
// and put the default days back.
TEST_F(SubscriberRemindersTest, FailedReadBlocksSavingUntilARetrySucceeds)
{
    test::await(cloud.documents()->doc(kPath).set(
        {{"actif", true}, {"jours", QVariantList{2, 9}}, {"modeleEcheance", "fin"}, {"modeleExpire", "exp"}}));
    device->faults->refuse("permission-denied", kPath);
    openScreen();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading(); }));
    EXPECT_TRUE(screen->readFailed());
    EXPECT_TRUE(child<QWidget>("rappelReadFailure")->isVisible());
    EXPECT_FALSE(child<QLabel>("rappelReadMessage")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>("rappelSave")->isEnabled());
    test::shootWidget(screen, QStringLiteral("subscriber_reminders_screen"));
    // Calls save() directly because the button is disabled; the stored days and flag must come
    // through unchanged.
    test::await(screen->save());
    device->faults->clear();
    EXPECT_EQ(days(stored()), (QList<int>{2, 9}));
    EXPECT_TRUE(stored().get("actif").toBool());

    child<QPushButton>("rappelRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading() && !screen->readFailed(); }));
    EXPECT_FALSE(child<QWidget>("rappelReadFailure")->isVisible());
    EXPECT_TRUE(screen->actif());
    EXPECT_EQ(screen->jours(), (QList<int>{2, 9}));
    ASSERT_TRUE(child<QPushButton>("rappelSave")->isEnabled());

    // 16 joins {2, 9} to make three days, fewer than four, so none gives way.
    screen->toggleDay(16);
    test::await(screen->save());
    const auto doc = stored();
    EXPECT_EQ(days(doc), (QList<int>{2, 9, 16}));
    EXPECT_TRUE(doc.get("actif").toBool());
    EXPECT_EQ(doc.get("modeleEcheance").toString(), QStringLiteral("fin"));
}

} // namespace
