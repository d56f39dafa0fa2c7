/*
 * Tests the controller behind a contact's sheet: loading its lists, saving its fields and moving a
 * conversation to a new number. A fake set of conversations notes every write and can hold it back
 * or make it fail, which lets a test destroy the controller while writes are under way. Two
 * lifetimes are compared: enregistrer still reports its failures after the controller is gone,
 * while the caller awaiting ecrireEtape gets OwnerGone.
 */
#include "contacts/state/contact_sheet_controller.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "session/contact_conversations.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using state::ContactSheetController;
using test::await;

namespace {

// The workspace's conversations as the sheet sees them: each write is noted,
// waits for `porte` when it is set, and fails with `refus` when it is set.
class Conversations : public session::ContactConversations {
public:
    QCoro::Task<QList<models::Conversation>> listContacts(QString, int) override { co_return {}; }
    QCoro::Task<state::ContactsPage> listContactsPage(std::optional<QString>) override { co_return {}; }
    // Selections are kept apart from the writes, so a test can check which conversation was opened
    // after a move.
    void select(const QString& conversationId, const std::optional<models::Conversation>&) override
    {
        selections << conversationId;
    }
    QCoro::Task<void> setStage(QString id, std::optional<QString> stage, bool, std::optional<QString>,
                               std::optional<QString>) override
    {
        // A missing stage is noted as "-", as is a missing city below, so that clearing a value
        // differs from not writing it. The other arguments aren't noted.
        co_await ecrire(QStringLiteral("stage %1 %2").arg(id, stage.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<void> setWorker(QString id, bool worker) override
    {
        co_await ecrire(QStringLiteral("worker %1 %2").arg(id).arg(worker));
    }
    QCoro::Task<void> updateCity(QString id, std::optional<QString> city) override
    {
        co_await ecrire(QStringLiteral("city %1 %2").arg(id, city.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<void> updateContact(QString id, models::ClientDetails details, QString name) override
    {
        co_await ecrire(QStringLiteral("contact %1 %2 %3").arg(id, name, details.entreprise));
    }
    QCoro::Task<std::optional<QString>> migratePhone(QString id, models::ClientDetails details, QString) override
    {
        co_await ecrire(QStringLiteral("migrate %1").arg(id));
        // Hands back the new number as the id of the moved conversation; this is the id the
        // controller then selects.
        co_return details.telWhatsapp;
    }
    // An object that lives exactly as long as this fake, and so longer than a controller that a
    // test resets.
    QObject* lifetime() override { return &vie; }

    QCoro::Task<void> ecrire(QString quoi)
    {
        // Noted before any wait or failure, so `ecrits` lists the writes that were begun, whether
        // or not they succeeded.
        ecrits << quoi;
        if (porte) {
            // Its own share of the gate keeps it alive while this coroutine is suspended, even if
            // a test sets another one in `porte`.
            const std::shared_ptr<Completion> attendue = porte;
            Completion::Awaiter attente = Completion::wait(attendue);
            co_await attente;
        }
        // Read only after the gate opens, so a refusal set while a write is waiting applies to it
        // as well.
        if (refus)
            throw std::runtime_error(refus->toStdString());
    }

    QObject vie;
    QStringList ecrits;
    QStringList selections;
    std::shared_ptr<Completion> porte;
    std::optional<QString> refus;
};

class ContactSheetControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cities/c1")).set({{"name", "Kolwezi"}}));
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cities/c2")).set({{"name", "Likasi"}}));
    }
    // Accepts null, which stands for a workspace whose conversations aren't available.
    std::unique_ptr<ContactSheetController> creer(session::ContactConversations* c)
    {
        return std::make_unique<ContactSheetController>(QStringLiteral("t1"), cloud.documents(), c);
    }
    ContactSheetController::Messages noter()
    {
        // The callbacks capture the fixture and not the controller, so they can still be called
        // after a test has reset the controller.
        return {[this](QString t) { echecs << t; }, [this](QString t) { infos << t; }};
    }

    test::CloudFixture cloud;
    Conversations conversations;
    QStringList echecs;
    QStringList infos;
};

TEST_F(ContactSheetControllerTest, TheListsComeInAndTheSectorsAreSeededFirst)
{
    const auto c = creer(&conversations);
    int signaux = 0;
    QObject::connect(c.get(), &ContactSheetController::listesChanged, [&] { ++signaux; });
    await(c->chargerSuccursales());
    EXPECT_EQ(c->succursales(), (QStringList{"Kolwezi", "Likasi"}));
    await(c->chargerSecteurs());
    EXPECT_FALSE(c->secteurs().isEmpty()); // the defaults, written by the seeding
    // One signal for each of the two lists.
    EXPECT_EQ(signaux, 2);
}

TEST_F(ContactSheetControllerTest, ASaveWritesOnlyWhatChangedAndTellsItsFailuresOnceTheSheetIsGone)
{
    auto c = creer(&conversations);
    ContactSheetController::Fiche fiche;
    fiche.conversationId = QStringLiteral("243900000001");
    fiche.name = QStringLiteral("Ben");
    fiche.details.entreprise = QStringLiteral("Mukendi SARL");
    c->enregistrer(fiche, noter());
    ASSERT_TRUE(test::waitUntil([&] { return !conversations.ecrits.isEmpty(); }));
    // Leaves time for writes that shouldn't happen: city, stage and worker were not changed, so
    // only the contact may be written.
    test::drainEvents();
    EXPECT_EQ(conversations.ecrits, QStringList{"contact 243900000001 Ben Mukendi SARL"});

    // Every change, its own write; each failure under its own words, told
    // after the sheet (and its controller) went.
    conversations.ecrits.clear();
    conversations.porte = std::make_shared<Completion>();
    conversations.refus = QStringLiteral("hors service");
    // An empty value that is itself set: the branch was changed to none, which writes "city … -".
    // Left unset, as in the first save, it writes nothing.
    fiche.city = std::optional<QString>();
    fiche.stageChanged = true;
    fiche.stage = QStringLiteral("Gagné");
    fiche.worker = true;
    c->enregistrer(fiche, noter());
    // The four writes are held at the gate here, so the controller goes before any of them has
    // failed.
    c.reset();
    conversations.porte->finish();
    ASSERT_TRUE(test::waitUntil([&] { return echecs.size() == 4; }));
    // Sorted because the order in which the four writes start isn't part of what is tested; the
    // failures are sorted for the same reason.
    conversations.ecrits.sort();
    EXPECT_EQ(conversations.ecrits, (QStringList{"city 243900000001 -", "contact 243900000001 Ben Mukendi SARL",
                                                 "stage 243900000001 Gagné", "worker 243900000001 1"}));
    // Built with the same function on an equal exception, so the test doesn't depend on how
    // failureText words it.
    const QString raison = failureText(std::make_exception_ptr(std::runtime_error("hors service")));
    echecs.sort();
    // "Étape" comes last because strings are compared by character code, and É comes after the
    // plain letters.
    EXPECT_EQ(echecs, (QStringList{"Fiche non synchronisée : " + raison, "Marquage équipe non synchronisé : " + raison,
                                   "Succursale non synchronisée : " + raison, "Étape non enregistrée : " + raison}));
}

TEST_F(ContactSheetControllerTest, ANewNumberMovesTheConversationAndOpensIt)
{
    const auto c = creer(&conversations);
    ContactSheetController::Fiche fiche;
    fiche.conversationId = QStringLiteral("243900000001");
    fiche.details.telWhatsapp = QStringLiteral("243900000002");
    fiche.migrate = true;
    c->enregistrer(fiche, noter());
    ASSERT_TRUE(test::waitUntil([&] { return !infos.isEmpty(); }));
    EXPECT_EQ(conversations.selections, QStringList{"243900000002"});
    EXPECT_EQ(infos, QStringList{"Conversation ouverte avec le nouveau numéro 📱"});
    EXPECT_TRUE(echecs.isEmpty());

    // Without the workspace's conversations, nothing is written.
    const auto sans = creer(nullptr);
    EXPECT_FALSE(sans->peutEcrire());
    // The same sheet as before, so a controller that did write would add entries to the list
    // checked at the end.
    sans->enregistrer(fiche, noter());
    // An empty result means there is no failure to show; it is also what a successful write
    // returns.
    EXPECT_FALSE(await(sans->ecrireEtape(fiche.conversationId, QStringLiteral("Gagné"), true, {}, {})));
    test::drainEvents();
    // Not sorted here: the contact is written under the old id first, then the conversation is
    // moved. The two spaces at the end come from the empty name and company.
    EXPECT_EQ(conversations.ecrits, (QStringList{"contact 243900000001  ", "migrate 243900000001"}));
}

TEST_F(ContactSheetControllerTest, TheStageWrittenAtOnceSaysItsFailureAndEndsWhenTheSheetGoes)
{
    auto c = creer(&conversations);
    EXPECT_EQ(await(c->ecrireEtape(QStringLiteral("243900000001"), QStringLiteral("Gagné"), true, {}, {})),
              std::nullopt);
    conversations.refus = QStringLiteral("refusé");
    EXPECT_EQ(await(c->ecrireEtape(QStringLiteral("243900000001"), std::nullopt, false, {}, {})),
              std::optional<QString>(QStringLiteral("Étape non enregistrée : ") +
                                     failureText(std::make_exception_ptr(std::runtime_error("refusé")))));

    conversations.porte = std::make_shared<Completion>();
    // The task starts running when it is called, so the write is noted and waiting at the gate
    // before the controller is destroyed.
    QCoro::Task<std::optional<QString>> ecriture =
        c->ecrireEtape(QStringLiteral("243900000001"), QStringLiteral("Gagné"), true, {}, {});
    c.reset();
    conversations.porte->finish();
    // `refus` is still set, so the write itself fails too, but the caller gets OwnerGone and not
    // the failure text, since the sheet that would show it is gone.
    EXPECT_THROW(await(std::move(ecriture)), OwnerGone);
    EXPECT_EQ(conversations.ecrits.size(), 3); // the write itself went on
}

} // namespace
