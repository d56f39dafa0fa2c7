/*
 * Drives the WhatsApp and e-mail relaunch dialogs against a fake functions server and checks what
 * the user sees, what is sent and which message ends the exchange. Tests enter either through the
 * RelanceDialogs coroutines, which fetch what a dialog needs before showing it, or by building a
 * dialog directly with those values. rdtPlay lines up the replies, rdtPress clicks the send button
 * and waits for the outcome, and rdtSends reads back the payloads. RdtHost holds the parent
 * window, finds the visible dialog and reads the snack bar. The server is declared before the
 * host, so it outlives the dialogs that talk to it.
 */
#include "clientbase/ui/fidelisation/relance_dialogs.h"

#include "clientbase/ui/fidelisation/relance_email_dialog.h"
#include "clientbase/ui/fidelisation/relance_whatsapp_dialog.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <atomic>
#include <mutex>
#include <thread>

using namespace zerya;
using data::FidelisationRepository;
using test::FakeFunctionsServer;
using ui::RelanceDialogs;
using ui::RelanceEmailDialog;
using ui::RelanceOptions;
using ui::RelanceSources;
using ui::RelanceWhatsappDialog;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The application's look, for what the pictures show.
class RdtTheme : public ::testing::Environment {
public:
    void SetUp() override { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }
};
// Registered while globals are initialised, so that SetUp runs once before the first test.
// GoogleTest takes ownership of the environment, and the variable exists only to make the call.
[[maybe_unused]] ::testing::Environment* const rdtTheme = ::testing::AddGlobalTestEnvironment(new RdtTheme);

// The right to relaunch comes from the canFidelisation flag, so a plain agent can send when it is
// set and is refused when it is not.
models::AppUser rdtUser(bool may = true)
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                         QStringLiteral("t1"), QStringLiteral("agent"));
    user.canFidelisation = may;
    return user;
}

FidelisationRepository rdtRepository(const FakeFunctionsServer& server, bool may = true)
{
    return FidelisationRepository(rdtUser(may), false, data::CallableClient(server.url(), nullptr));
}

// Supplies what the coroutines fetch for themselves: templates from the same fake server, and
// sender addresses from the given list, whoever asks.
RelanceSources rdtSources(const FakeFunctionsServer& server, QStringList addresses = {})
{
    RelanceSources s;
    s.templates = data::TemplateRepository(data::CallableClient(server.url(), nullptr));
    // A QCoro task starts running as soon as it is called, and this body does not suspend before
    // co_return, so the captured list is read while the lambda still exists. A co_await placed
    // before it would make the coroutine depend on how long the lambda is kept.
    s.senderAddresses = [addresses](QString) -> QCoro::Task<QStringList> { co_return addresses; };
    return s;
}

// The shape in which listTemplates returns a template. The same map also goes straight through
// WhatsAppTemplate::fromMap in the tests that build a dialog themselves.
QVariantMap rdtTemplate(const QString& name, const QString& status, const QString& body)
{
    return {{"name", name},
            {"status", status},
            {"category", "UTILITY"},
            {"language", "fr"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

// Replies given in turn, the last one again once they run out.
class RdtReplies {
public:
    explicit RdtReplies(QList<Reply> replies) : m_replies(std::move(replies)) {}
    Reply next()
    {
        // Handlers run on another thread than the test's, so the position is advanced under a
        // lock.
        std::lock_guard lock(m_mutex);
        // The index is held at the last reply: with three replies, calls 1 to 3 get one each and
        // call 4 gets the third again. The list must not be empty, since the index would then be
        // -1.
        const Reply r = m_replies[std::min<qsizetype>(m_index, m_replies.size() - 1)];
        ++m_index;
        return r;
    }

private:
    std::mutex m_mutex;
    QList<Reply> m_replies;
    qsizetype m_index = 0;
};

void rdtPlay(FakeFunctionsServer& server, QList<Reply> replies)
{
    // The handler outlives this function, and a class with a mutex cannot be copied into the
    // lambda, so the queue is shared through a pointer.
    auto queue = std::make_shared<RdtReplies>(std::move(replies));
    server.on("sendFidelisationCampaign", [queue](const FakeFunctionsServer::Request&) { return queue->next(); });
}

Reply rdtBatch(QVariantMap reply)
{
    return Reply::ok(reply);
}

// Payloads in order of arrival. A request counts even when its reply was an error, so a failed
// send followed by a successful one gives two entries.
QList<QVariantMap> rdtSends(const FakeFunctionsServer& server)
{
    QList<QVariantMap> out;
    for (const FakeFunctionsServer::Request& r : server.requests())
        if (r.function == u"sendFidelisationCampaign")
            out << r.data.toMap();
    return out;
}

struct RdtHost {
    RdtHost()
    {
        window.resize(1000, 760);
        window.show();
    }
    // Closes whatever a test left open and lets the event loop finish the consequences while the
    // window still exists; the member is destroyed only after this body.
    ~RdtHost()
    {
        for (auto* d : window.findChildren<QDialog*>())
            d->reject();
        test::drainEvents();
    }
    // A dialog opened through RelanceDialogs appears only after its requests have been answered,
    // hence the wait. Hidden dialogs are passed over, so one closed earlier in the test is not
    // taken for the new one. The result is null when none appears in time.
    template<class D>
    D* dialog()
    {
        D* found = nullptr;
        test::waitUntil([&] {
            for (D* d : window.findChildren<D*>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // An empty text stands for no message at all, which is how a test checks that nothing was
    // announced.
    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&window);
        return bar ? bar->message() : QString();
    }
    QWidget window;
};

// Tells three cases apart: a hidden label gives an empty text, a missing widget gives "<absent>",
// and a button gives its text whether visible or not.
QString rdtText(QWidget* w, const char* name)
{
    if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(name)))
        return l->isVisible() ? l->text() : QString();
    if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name)))
        return b->text();
    return QStringLiteral("<absent>");
}

// A dialog opened through RelanceDialogs is deleted once it closes.
void rdtPress(QWidget* shown, const FakeFunctionsServer& server, int sendsBefore)
{
    // The dialog may be deleted while the wait below runs; the QPointer then turns null, where the
    // plain pointer would dangle.
    const QPointer<QWidget> dialog(shown);
    dialog->findChild<QPushButton*>("relanceEnvoyer")->click();
    ASSERT_TRUE(test::waitUntil([&] {
        // The request must have arrived before the dialog's state means anything: an enabled
        // button could otherwise be the one from before the send. sendsBefore is the number of
        // sends already recorded, so 1 for the second press of a test.
        if (int(rdtSends(server).size()) <= sendsBefore)
            return false;
        // The send is over when the dialog is gone, hidden or ready for another press. The null
        // test has to come first, as the other two use the dialog.
        return !dialog || !dialog->isVisible() || dialog->findChild<QPushButton*>("relanceEnvoyer")->isEnabled();
    }));
    test::drainEvents();
}

} // namespace

TEST(RelanceTexts, AudienceNoteNamesOnlyWhatIsLeftOut)
{
    // The four combinations of zero and non-zero exclusions. A group with nobody in it is not
    // mentioned, and "et" joins the two groups only when both are there.
    const struct {
        int count, lost, workers;
        const char* note;
    } cases[] = {
        {12, 0, 0, "12 destinataire(s)."},
        {12, 0, 2, "12 destinataire(s) — travailleurs (2) exclus."},
        {12, 3, 0, "12 destinataire(s) — perdus (3) exclus."},
        {12, 3, 2, "12 destinataire(s) — perdus (3) et travailleurs (2) exclus."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelanceDialogs::audienceNote(c.count, c.lost, c.workers), QString::fromUtf8(c.note));
}

// "expired" and "longExpired" share one subject. The {date} and {entreprise} marks remain in the
// default texts, and the dialog sends them as they are.
TEST(RelanceTexts, EmailDefaultsFollowTheKey)
{
    EXPECT_EQ(RelanceDialogs::defaultSubject("brevloSansDosra"), "Votre point de vente Brevlo");
    EXPECT_TRUE(RelanceDialogs::defaultBody("brevloAll").contains("Vous utilisez Brevlo"));
    EXPECT_EQ(RelanceDialogs::defaultSubject("lost"), "On aimerait vous retrouver sur Dosra");
    EXPECT_EQ(RelanceDialogs::defaultSubject("expireSoon"), "Votre abonnement Dosra arrive à échéance le {date}");
    EXPECT_EQ(RelanceDialogs::defaultSubject("longExpired"), "Votre abonnement Dosra a expiré — réactivation en un clic");
    EXPECT_TRUE(RelanceDialogs::defaultBody("longExpired").startsWith("Bonjour {entreprise},\n\nVotre abonnement Dosra a expiré le {date}."));
    EXPECT_EQ(RelanceDialogs::defaultSubject("expired"), RelanceDialogs::defaultSubject("longExpired"));
    EXPECT_EQ(RelanceDialogs::label("brevloDosra"), "Clients Brevlo ayant aussi un compte Dosra");
}

TEST(RelanceTexts, ClosingMessages)
{
    // For a single client the message is fixed: neither the 1 nor the 4 shows up in it.
    EXPECT_EQ(RelanceDialogs::finWhatsapp(false, 1, 4), "Modèle de relance envoyé 🟢 — visible dans la conversation.");
    // A count of 0 drops its part of the sentence, here the clients without idm.
    EXPECT_EQ(RelanceDialogs::finWhatsapp(true, 340, 0),
              "Relance terminée : 340 en file 🟢 — envoyés, délivrés et lus se suivent dans Campagnes → Suivi.");
    // U+FE0F is the invisible selector that asks for the emoji form of the envelope. It is
    // appended by code because it could not be seen, or missed, inside the literal. The one
    // failure is not put into words for a single client; the colour of the snack bar tells it.
    EXPECT_EQ(RelanceDialogs::finEmail(false, 1, 0, 1), QString("E-mail de relance envoyé ✉") + QChar(0xFE0F));
    EXPECT_EQ(RelanceDialogs::finEmail(true, 20, 2, 1),
              QString("Relance terminée : 20 envoyé(s) ✉") + QChar(0xFE0F)
                  + " · 2 sans adresse · 1 échec(s) — campagne suivie dans Campagnes → Suivi.");
}

// Opens the dialog twice on the same server data: once for a group whose remembered template no
// longer exists, once for a single client whose template does.
TEST(RelanceWhatsapp, OpeningPicksTheRememberedChoiceOrTheFirstApproved)
{
    FakeFunctionsServer server;
    // Two of the three templates are approved, one of them spelt "approved", so the comparison
    // must ignore case. The pending one comes first, which shows that the default is the first
    // approved template and not the first of the list.
    server.on("listTemplates", [](const auto&) {
        return Reply::ok(QVariantMap{
            {"templates", QVariantList{rdtTemplate("brouillon", "PENDING", "En attente"),
                                       rdtTemplate("rappel_fin", "approved", "Bonjour {{1}}, fin le {{2}}."),
                                       rdtTemplate("relance_b", "APPROVED", "Corps B")}}});
    });
    server.on("fidelisationReport", [](const auto&) {
        return Reply::ok(QVariantMap{
            {"prefs", QVariantMap{{"expired", QVariantMap{{"templateName", "ancien_modele"},
                                                          {"rawBody", "Corps retenu"},
                                                          {"withButton", false}}},
                                  {"expireSoon", QVariantMap{{"templateName", "relance_b"}, {"rawBody", ""}}}}}});
    });
    RdtHost host;

    // The remembered template is gone: the first approved one, the remembered body.
    RelanceOptions options;
    options.category = "expired";
    options.count = 12;
    options.workers = 2;
    bool ended = false;
    // The coroutine ends only after its dialog has closed, so it is started here and followed
    // through ended while the test works on the dialog.
    QCoro::Task<void> run = test::awaitToTheEnd(
        RelanceDialogs::whatsapp(&host.window, rdtRepository(server), "expired", options, rdtSources(server)), &ended);
    auto* d = host.dialog<RelanceWhatsappDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Relancer par WhatsApp — Expiré depuis moins de 90 jours (12)");
    EXPECT_EQ(d->findChild<QComboBox*>("relanceModele")->count(), 2);
    EXPECT_EQ(d->findChild<QComboBox*>("relanceModele")->currentText(), "rappel_fin");
    EXPECT_EQ(d->corps(), "Corps retenu");
    EXPECT_FALSE(d->avecBouton());
    EXPECT_TRUE(d->memoriser());
    EXPECT_EQ(rdtText(d, "relanceAudience"), "12 destinataire(s) — travailleurs (2) exclus.");
    test::shootWidget(d, "relance-whatsapp");

    // Another template replaces the edited body.
    d->findChild<QPlainTextEdit*>("relanceCorps")->setPlainText("modifié");
    // The index counts approved templates only: 0 is "rappel_fin" and 1 is "relance_b".
    d->choisirModele(1);
    EXPECT_EQ(d->corps(), "Corps B");
    d->reject();
    // Waits for the first run to finish before its task variable is reused below.
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));

    // One client, keyed by the banner's category: its remembered template,
    // an empty remembered body gives the template's; no box, no batch field.
    RelanceOptions one;
    // The conversation id alone makes this a relaunch of one client; category and count stay at
    // their defaults.
    one.conversationId = "c7";
    ended = false;
    run = test::awaitToTheEnd(
        RelanceDialogs::whatsapp(&host.window, rdtRepository(server), "expireSoon", one, rdtSources(server)), &ended);
    d = host.dialog<RelanceWhatsappDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Relancer ce client par WhatsApp");
    EXPECT_EQ(d->findChild<QComboBox*>("relanceModele")->currentText(), "relance_b");
    EXPECT_EQ(d->corps(), "Corps B");
    // The remembered choice has no withButton entry, and the button is then on.
    EXPECT_TRUE(d->avecBouton());
    EXPECT_FALSE(d->findChild<QCheckBox*>("relanceMemoriser"));
    EXPECT_FALSE(d->findChild<QLineEdit*>("relanceLot"));
    EXPECT_FALSE(d->findChild<QLabel*>("relanceAudience"));
    d->reject();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
}

// Both runs end without a dialog, so they can simply be awaited to their end.
TEST(RelanceWhatsapp, NoDialogWithoutApprovedTemplatesOrWhenTheyCannotBeRead)
{
    FakeFunctionsServer server;
    server.on("fidelisationReport", [](const auto&) { return Reply::ok(QVariantMap{{"prefs", QVariantMap{}}}); });
    server.on("listTemplates", [](const auto&) {
        return Reply::ok(QVariantMap{{"templates", QVariantList{rdtTemplate("a", "REJECTED", "x")}}});
    });
    RdtHost host;
    test::await(RelanceDialogs::whatsapp(&host.window, rdtRepository(server), "expired", {}, rdtSources(server)));
    EXPECT_FALSE(host.window.findChild<RelanceWhatsappDialog*>());
    EXPECT_EQ(host.snack(), "Aucun modèle approuvé. Créez le modèle de relance dans l'onglet Modèles (catégorie "
                            "Utilitaire).");

    // Replaces the first handler for this function. listTemplates still answers, so a failed
    // report is enough to stop the opening, and its text follows the fixed start of the message.
    server.on("fidelisationReport",
              [](const auto&) { return Reply::error("INTERNAL", "Rapport en panne.", 500); });
    test::await(RelanceDialogs::whatsapp(&host.window, rdtRepository(server), "expired", {}, rdtSources(server)));
    EXPECT_FALSE(host.window.findChild<RelanceWhatsappDialog*>());
    EXPECT_EQ(host.snack(), "Modèles indisponibles : Rapport en panne.");
    EXPECT_EQ(ui::SnackBar::current(&host.window)->kind(), ui::SnackKind::Failure);
}

// Batches go one per press while recipients remain, with the campaign of
// the first; the total adds up and the last reply's counts close it.
TEST(RelanceWhatsapp, BatchLoopRunsUntilNothingRemains)
{
    FakeFunctionsServer server;
    // The batches add up to 300 + 40 = 340, with a failure between them that must add nothing.
    // noIdm goes from 5 to 3, and the closing message shows 3: it is taken from the last reply and
    // not summed.
    rdtPlay(server, {rdtBatch({{"campaignId", "camp1"}, {"recipients", 300}, {"remaining", 40}, {"noIdm", 5}}),
                     Reply::error("UNAVAILABLE", "Service saturé, réessayez.", 503),
                     rdtBatch({{"campaignId", "camp1"}, {"recipients", 40}, {"remaining", 0}, {"noIdm", 3}})});
    RdtHost host;
    int done = 0;
    RelanceOptions options;
    options.category = "expireSoon";
    options.count = 340;
    options.onDone = [&done] { ++done; };
    const std::optional<models::RelancePrefs> memo;
    // Built directly, the dialog is not deleted when it closes, so d can still be asked whether it
    // is visible after the last batch.
    auto* d = new RelanceWhatsappDialog(&host.window, rdtRepository(server), options,
                                        {models::WhatsAppTemplate::fromMap(rdtTemplate("rappel", "APPROVED", " Corps "))},
                                        memo, &host.window);
    d->show();
    EXPECT_EQ(rdtText(d, "relanceEnvoyer"), "Envoyer");
    EXPECT_EQ(rdtText(d, "relanceProgression"), "");

    // The batch size is trimmed and sent as 120, but the progress text goes by the reply, which
    // says 300 were queued.
    d->findChild<QLineEdit*>("relanceLot")->setText(" 120 ");
    rdtPress(d, server, 0);
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(rdtText(d, "relanceProgression"), "✅ 300 en file — 40 restant(s).");
    EXPECT_EQ(rdtText(d, "relanceEnvoyer"), "Envoyer les suivants (40 restants)");
    test::shootWidget(d, "relance-whatsapp-lot");

    // A failed batch keeps everything; the next press sends it again.
    d->findChild<QLineEdit*>("relanceLot")->setText("abc");
    rdtPress(d, server, 1);
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(rdtText(d, "relanceErreur"), "Service saturé, réessayez.");
    // The total from before the failure is kept, so the next success adds to 300 and not to 0.
    EXPECT_EQ(d->total(), 300);

    d->findChild<QLineEdit*>("relanceLot")->setText("1000");
    rdtPress(d, server, 2);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(host.snack(), "Relance terminée : 340 en file 🟢 · 3 sans idm — envoyés, délivrés et lus se suivent "
                            "dans Campagnes → Suivi.");
    // onDone runs once for the whole relaunch, not once per batch.
    EXPECT_EQ(done, 1);

    const QList<QVariantMap> sends = rdtSends(server);
    ASSERT_EQ(sends.size(), 3);
    EXPECT_EQ(sends[0].value("batchSize"), 120);
    // The first send has no campaign to name yet. The two later ones carry the id from the first
    // reply, the one after the failure included.
    EXPECT_FALSE(sends[0].contains("campaignId"));
    EXPECT_EQ(sends[0].value("templateName"), "rappel");
    EXPECT_EQ(sends[0].value("templateLang"), "fr");
    // The template's body was " Corps " and goes out trimmed.
    EXPECT_EQ(sends[0].value("rawBody"), "Corps");
    EXPECT_EQ(sends[0].value("remember"), true);
    EXPECT_EQ(sends[0].value("category"), "expireSoon");
    for (int i : {1, 2})
        EXPECT_EQ(sends[i].value("campaignId"), "camp1") << i;
    // "abc" is no number and falls back to 300, and below 1000 is brought down to 500.
    EXPECT_EQ(sends[1].value("batchSize"), 300);
    EXPECT_EQ(sends[2].value("batchSize"), 500);
}

// The error label must lie outside the scrolled fields; otherwise a low dialog such as 260 pixels
// would hide it below the fold just when the user looks at the button.
TEST(RelanceWhatsapp, AFailureShowsInSightOfTheButtonWhateverTheHeight)
{
    FakeFunctionsServer server;
    rdtPlay(server, {Reply::error("UNAVAILABLE", "Service saturé, réessayez.", 503)});
    RdtHost host;
    RelanceOptions options;
    options.category = "expireSoon";
    options.count = 340;
    auto* d = new RelanceWhatsappDialog(&host.window, rdtRepository(server), options,
                                        {models::WhatsAppTemplate::fromMap(rdtTemplate("rappel", "APPROVED", "Corps"))},
                                        std::nullopt, &host.window);
    d->show();
    for (const int height : {260, 700}) {
        SCOPED_TRACE(height);
        d->resize(520, height);
        // The number of sends is read afresh on each turn, since the first press has already added
        // one. The single queued reply serves both presses.
        rdtPress(d, server, int(rdtSends(server).size()));
        test::drainEvents();
        auto* error = d->findChild<QLabel*>("relanceErreur");
        ASSERT_EQ(error->text(), "Service saturé, réessayez.");
        ASSERT_TRUE(error->isVisible());
        // visibleRegion is clipped by the parent widgets, so it equals the label's size only when
        // no part is cut off.
        EXPECT_EQ(error->visibleRegion().boundingRect().size(), error->size()); // not cut by the scrolled fields
    }
    test::shootWidget(d, "relance-whatsapp-erreur");
}

// The same reply, nothing queued and 25 remaining, is given to two dialogs: the group one stays
// open as if untouched, the one for a single client closes with its usual message.
TEST(RelanceWhatsapp, NothingQueuedYetKeepsThePlainButtonAndOneClientAlwaysCloses)
{
    FakeFunctionsServer server;
    rdtPlay(server, {rdtBatch({{"recipients", 0}, {"remaining", 25}})});
    RdtHost host;
    RelanceOptions options;
    options.category = "lost";
    const QList<models::WhatsAppTemplate> approved{
        models::WhatsAppTemplate::fromMap(rdtTemplate("rappel", "APPROVED", "Corps"))};
    auto* d = new RelanceWhatsappDialog(&host.window, rdtRepository(server), options, approved, std::nullopt,
                                        &host.window);
    d->show();
    rdtPress(d, server, 0);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(rdtText(d, "relanceProgression"), "");
    // The wording for the following batches needs something already queued; clients remaining are
    // not enough.
    EXPECT_EQ(rdtText(d, "relanceEnvoyer"), "Envoyer");
    d->reject();

    int done = 0;
    RelanceOptions one;
    one.conversationId = "c1";
    one.onDone = [&done] { ++done; };
    auto* single = new RelanceWhatsappDialog(&host.window, rdtRepository(server), one, approved, std::nullopt,
                                             &host.window);
    single->show();
    // The first dialog has already sent once, hence 1.
    rdtPress(single, server, 1);
    EXPECT_FALSE(single->isVisible());
    EXPECT_EQ(host.snack(), "Modèle de relance envoyé 🟢 — visible dans la conversation.");
    EXPECT_EQ(done, 1);
    const QVariantMap sent = rdtSends(server).last();
    // Without a batch field the payload still carries the default size of 300. Without its box
    // remember is false, and an empty category is left out altogether.
    EXPECT_EQ(sent.value("batchSize"), 300);
    EXPECT_EQ(sent.value("conversationId"), "c1");
    EXPECT_EQ(sent.value("remember"), false);
    EXPECT_FALSE(sent.contains("category"));
}

TEST(RelanceWhatsapp, UserWithoutTheRightSendsNothing)
{
    FakeFunctionsServer server;
    rdtPlay(server, {rdtBatch({{"recipients", 1}})});
    RdtHost host;
    RelanceOptions one;
    one.conversationId = "c1";
    auto* d = new RelanceWhatsappDialog(&host.window, rdtRepository(server, false), one,
                                        {models::WhatsAppTemplate::fromMap(rdtTemplate("r", "APPROVED", "x"))},
                                        std::nullopt, &host.window);
    d->show();
    // Calls envoyer directly because rdtPress waits for a request to arrive, and here none may.
    // The refusal comes before anything reaches the server.
    test::await(d->envoyer());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(rdtText(d, "relanceErreur"), "Vous n'avez pas le droit de relancer les clients.");
    EXPECT_EQ(server.callCount("sendFidelisationCampaign"), 0);
}

// With one address there is nothing to choose: no list is shown and the payload names no sender.
// With two, the list appears and starts on the first.
TEST(RelanceEmail, SenderListOnlyWithSeveralAddresses)
{
    FakeFunctionsServer server;
    rdtPlay(server, {rdtBatch({{"sent", 8}, {"remaining", 0}, {"failed", 0}})});
    RdtHost host;
    RelanceOptions options;
    options.category = "brevloSansDosra";
    options.count = 8;
    options.user = rdtUser();

    bool ended = false;
    QCoro::Task<void> run = test::awaitToTheEnd(
        RelanceDialogs::email(&host.window, rdtRepository(server), "brevloSansDosra", options,
                              rdtSources(server, {"seule@zerya.cd"})),
        &ended);
    auto* d = host.dialog<RelanceEmailDialog>();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->findChild<QComboBox*>("relanceDepuis"));
    EXPECT_EQ(d->objet(), "Votre point de vente Brevlo");
    rdtPress(d, server, 0);
    // The dialog deletes itself on this path, so d is dead once the run has ended and is assigned
    // again for the second opening.
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_FALSE(rdtSends(server).last().contains("fromEmail"));
    EXPECT_EQ(host.snack(), QString("Relance terminée : 8 envoyé(s) ✉") + QChar(0xFE0F)
                                + " — campagne suivie dans Campagnes → Suivi.");

    ended = false;
    run = test::awaitToTheEnd(RelanceDialogs::email(&host.window, rdtRepository(server), "expired", options,
                                                    rdtSources(server, {"a@zerya.cd", "b@zerya.cd"})),
                              &ended);
    d = host.dialog<RelanceEmailDialog>();
    ASSERT_TRUE(d);
    auto* from = d->findChild<QComboBox*>("relanceDepuis");
    ASSERT_TRUE(from);
    EXPECT_EQ(d->expediteur(), "a@zerya.cd");
    from->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // test emits it in the user's place.
    emit from->activated(1);
    EXPECT_EQ(d->expediteur(), "b@zerya.cd");
    test::shootWidget(d, "relance-email");
    d->reject();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
}

// A single client closes the dialog even with 3 remaining, and the text is the same as for a
// success; only the kind of the snack bar shows that one send failed.
TEST(RelanceEmail, FailuresTurnTheClosingMessageRedForOneClientToo)
{
    FakeFunctionsServer server;
    rdtPlay(server, {rdtBatch({{"sent", 0}, {"remaining", 3}, {"failed", 1}})});
    RdtHost host;
    RelanceOptions one;
    one.conversationId = "c1";
    auto* d = new RelanceEmailDialog(&host.window, rdtRepository(server), one, "expireSoon", {}, &host.window);
    // A subject of spaces counts as empty and is left out of the payload, while the body keeps the
    // default text for the "expireSoon" key.
    d->findChild<QLineEdit*>("relanceObjet")->setText("   ");
    d->show();
    rdtPress(d, server, 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(host.snack(), QString("E-mail de relance envoyé ✉") + QChar(0xFE0F));
    EXPECT_EQ(ui::SnackBar::current(&host.window)->kind(), ui::SnackKind::Failure);
    const QVariantMap sent = rdtSends(server).last();
    EXPECT_EQ(sent.value("channel"), "email");
    EXPECT_FALSE(sent.contains("subject"));
    EXPECT_TRUE(sent.value("body").toString().startsWith("Bonjour {entreprise},\n\nVotre abonnement Dosra prend fin"));
}

TEST(RelanceWhatsapp, AReplyAfterTheDialogClosedIsDropped)
{
    FakeFunctionsServer server;
    // Shared with the handler, which runs on the server's thread and holds its reply back until
    // the test sets the flag. This keeps the send in progress for as long as the checks need.
    auto release = std::make_shared<std::atomic<bool>>(false);
    server.on("sendFidelisationCampaign", [release](const FakeFunctionsServer::Request&) {
        while (!release->load())
            std::this_thread::yield();
        return Reply::ok(QVariantMap{{"recipients", 12}, {"remaining", 0}});
    });
    RdtHost host;
    int done = 0;
    RelanceOptions options;
    options.category = "expired";
    options.onDone = [&done] { ++done; };
    auto* d = new RelanceWhatsappDialog(&host.window, rdtRepository(server), options,
                                        {models::WhatsAppTemplate::fromMap(rdtTemplate("r", "APPROVED", "x"))},
                                        std::nullopt, &host.window);
    d->show();
    bool ended = false;
    // envoyer runs up to its request and stops there; the wait that follows makes sure the server
    // has it before the dialog's busy state is read.
    QCoro::Task<void> run = test::awaitToTheEnd(d->envoyer(), &ended);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("sendFidelisationCampaign") == 1; }));
    EXPECT_FALSE(d->findChild<QPushButton*>("relanceAnnuler")->isEnabled());
    EXPECT_EQ(rdtText(d, "relanceEnvoyer"), "Envoi…");
    // close() works although the cancel button is disabled. It has to come before the release,
    // since the point is a reply that finds the dialog already closed.
    d->close();
    release->store(true);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // The reply reports 12 queued and none remaining, which would normally announce the end and
    // call onDone. The coroutine still finishes, but does neither.
    EXPECT_EQ(host.snack(), "");
    EXPECT_EQ(done, 0);
}
