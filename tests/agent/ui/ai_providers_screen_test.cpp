/*
 * Tests the provider registry screen, with its form, catalogue, guide and trial dialog, against a
 * fake functions server that records the requests it gets. A test registers replies, opens the
 * screen, acts on widgets found by object name, and checks both what is displayed and what was
 * sent. Dialogs are started as coroutines that stay suspended while the test works in them, so
 * they are looked up afterwards among the visible top-level windows. The number of
 * `listAiProviders` calls tells a test that a retry, a save or a switch-off has led to a reload.
 * The banner wording is also tested without a screen, by calling its function directly.
 */
#include "agent/ui/ai_providers_screen.h"

#include "agent/ui/ai_provider_form.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AiProvidersScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Describes an inactive provider without a key, with two models of which the first is chosen.
// `more` is applied last and replaces defaults: `{"model", ""}` gives one with no model chosen.
// The name is the id in capitals unless `more` sets it, which is why banners read CLAUDE or LOCAL.
QVariantMap aiScreenProvider(const QString& id, const QString& usage, const QVariantMap& more = {})
{
    QVariantMap p{{"id", id}, {"name", id.toUpper()}, {"family", "openai"}, {"usage", usage},
                  {"models", QVariantList{"m1", "m2"}}, {"model", "m1"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// Every line written to the log or through Qt's messages while it lives.
class AiScreenLogCapture {
public:
    // Qt's message handler is a plain function pointer, so its lambda can capture nothing. That is
    // why the lines and the previous handler are kept in static members.
    AiScreenLogCapture()
    {
        logging::setSink([](const QString& line) { add(line); });
        s_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
            add(message);
        });
    }
    // Qt's former handler is put back, whereas the log sink is simply reset to null. A capture
    // local to a test ends before the fixture destroys the screen.
    ~AiScreenLogCapture()
    {
        logging::setSink(nullptr);
        qInstallMessageHandler(s_previous);
    }
    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Qt may call a message handler from whichever thread logs, so the append has to be locked.
    static void add(const QString& line)
    {
        QMutexLocker lock(&s_mutex);
        s_lines << line;
    }
    // Static and never cleared, so lines add up over successive captures. Keep one capture alive
    // at a time: a nested one would overwrite `s_previous`.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

class AiProvidersScreenTest : public ::testing::Test {
protected:
    AiProvidersScreenTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }

    ~AiProvidersScreenTest() override
    {
        // Dialogs still open are rejected first, so that coroutines waiting on them can end while
        // the screen exists. Hidden dialogs are left alone.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        screen.reset();
        test::drainEvents();
    }

    // Calling it again replaces the reply for later listings, which is how a test changes the
    // registry under an open screen. The list is captured by value because the handler outlives
    // this call.
    void serve(const QVariantList& providers)
    {
        server.on("listAiProviders", [providers](const auto&) { return Reply::ok(QVariantMap{{"providers", providers}}); });
    }

    void open(const QString& role = QStringLiteral("super_admin"), bool embedded = false)
    {
        AiProvidersScreen::Deps deps;
        deps.user = models::AppUser("u1", "Opérateur", "op@zerya.test", "t1", role);
        deps.client = data::CallableClient(server.url(), nullptr);
        deps.embedded = embedded;
        screen = std::make_unique<AiProvidersScreen>(std::move(deps));
        screen->resize(1400, 900);
        screen->show();
        // A refused screen requests no listing, so waiting for one would only time out. For the
        // others, the wait covers the request and the end of loading, so the cards can be read
        // straight away.
        if (screen->allowed()) {
            ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") > 0 && !screen->loading(); }));
        }
    }

    // Null means either that no card has this id or that the card lacks the widget. Tests rely on
    // the second meaning to assert that a chip or button is absent, so pair such a check with one
    // that proves the card exists.
    template<class W = QWidget>
    W* inCard(const QString& id, const QString& name) const
    {
        for (QWidget* c : screen->findChildren<QWidget*>("aiProviderCard"))
            if (c->property("providerId").toString() == id)
                return c->findChild<W*>(name);
        return nullptr;
    }

    // Polls because a dialog started by a coroutine may appear some turns of the event loop later.
    // The name may belong to the window itself or to a widget inside it. Hidden windows are
    // skipped, so a closed dialog awaiting deletion is not picked up, and the screen itself is
    // excluded. Returns null when the wait runs out, so callers assert on the result.
    template<class W = QWidget>
    W* shown(const QString& name) const
    {
        W* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != screen.get())
                    if (W* w = top->objectName() == name ? qobject_cast<W*>(top) : top->findChild<W*>(name))
                        found = w;
            return found != nullptr;
        });
        return found;
    }

    // The menu button is dereferenced without a check, so `id` must belong to a card on display.
    QStringList menuEntries(const QString& id) const
    {
        QStringList texts;
        for (QAction* a : inCard<QToolButton>(id, "aiProviderMenu")->menu()->actions())
            texts << a->text();
        return texts;
    }

    // Keeps the order of the server's request list, so the last element is the latest call to that
    // function.
    QList<QVariantMap> calls(const QString& function) const
    {
        QList<QVariantMap> found;
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == function)
                found << r.data.toMap();
        return found;
    }

    // Declared before the screen that calls it, so it is destroyed after the screen.
    FakeFunctionsServer server;
    std::unique_ptr<AiProvidersScreen> screen;
};

} // namespace

TEST_F(AiProvidersScreenTest, OnlyThePlatformOperatorSeesTheRegistry)
{
    serve({});
    open(QStringLiteral("tenant_admin"));
    // Gives a request queued while opening the chance to go out, so that the zero count below
    // carries weight.
    test::drainEvents();
    auto* refused = screen->findChild<QLabel*>("aiProvidersRefused");
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->text(), QStringLiteral("Accès refusé : réservé à l'opérateur de la plateforme."));
    EXPECT_EQ(screen->findChild<QWidget*>("aiProvidersList"), nullptr);
    EXPECT_EQ(server.callCount("listAiProviders"), 0);
}

TEST_F(AiProvidersScreenTest, CardsBySectionWithTheBannerOfTheConversationProvider)
{
    // An active image provider alone leaves the conversation without one.
    serve({aiScreenProvider("groq", "texte", {{"hasKey", true}, {"baseUrl", "https://api.groq.com/openai/v1"}}),
           aiScreenProvider("mon-serveur", "texte", {{"model", ""}}),
           aiScreenProvider("deepseek", "texte"),
           aiScreenProvider("openai-images", "image", {{"active", true}, {"hasKey", true}, {"family", "openai-image"}}),
           "not a map"});
    open();
    auto* banner = screen->findChild<QWidget*>("aiProvidersBanner");
    EXPECT_FALSE(banner->property("active").toBool());
    EXPECT_EQ(banner->findChild<QLabel*>("aiProvidersBannerTitle")->text(),
              QStringLiteral("Aucun fournisseur de conversation actif"));
    // Five entries were served; the plain string is not a map and is dropped, which leaves four
    // cards.
    EXPECT_EQ(screen->findChildren<QWidget*>("aiProviderCard").size(), 4);

    EXPECT_NE(inCard("openai-images", "aiProviderActiveChip"), nullptr);
    EXPECT_EQ(inCard("openai-images", "aiProviderActivate"), nullptr);
    // While a provider is active its menu has no delete entry and its card no activation button;
    // the inactive one below can be deleted.
    EXPECT_EQ(menuEntries("openai-images"), (QStringList{"Essayer", "Modifier"}));
    EXPECT_EQ(menuEntries("groq"), (QStringList{"Essayer", "Modifier", "Supprimer"}));
    // Activation takes both a key and a model, and each of the two disabled cards lacks at least
    // one of them.
    EXPECT_TRUE(inCard<QPushButton>("groq", "aiProviderActivate")->isEnabled());
    EXPECT_FALSE(inCard<QPushButton>("deepseek", "aiProviderActivate")->isEnabled()); // no key
    EXPECT_FALSE(inCard<QPushButton>("mon-serveur", "aiProviderActivate")->isEnabled()); // no model
    // The parts are model, key state and address. A missing address drops its part, separator
    // included, as the second card shows with only two parts.
    EXPECT_EQ(inCard<QLabel>("groq", "aiProviderDetails")->text(),
              QStringLiteral("m1 · clé enregistrée · https://api.groq.com/openai/v1"));
    EXPECT_EQ(inCard<QLabel>("mon-serveur", "aiProviderDetails")->text(),
              QStringLiteral("aucun modèle choisi · SANS CLÉ"));
    EXPECT_NE(inCard("groq", "aiProviderGuide"), nullptr);
    EXPECT_EQ(inCard("mon-serveur", "aiProviderGuide"), nullptr);
    QStringList empties;
    // Sections are told apart by their `usage` property. Providers were served for texte and
    // image, so video is the one section left with an empty label.
    for (QWidget* section : screen->findChildren<QWidget*>("aiProvidersSection"))
        if (section->findChild<QLabel*>("aiProvidersSectionEmpty"))
            empties << section->property("usage").toString();
    EXPECT_EQ(empties, QStringList{"video"});
    test::shootWidget(screen.get(), QStringLiteral("ai_providers_list"));
}

// Covers the banner from nothing declared to an active provider. `embedded` changes the idle
// sentence, the label of the off button and who counts as answering: claude, of family anthropic,
// answers when it is false and does not when it is true.
TEST(AiProvidersBannerText, FollowsTheDeclaredAndActiveProvidersAndTheBackend)
{
    const auto provider = [](const QString& id, const QString& usage, const QVariantMap& more) {
        return models::AiProvider::fromMap(aiScreenProvider(id, usage, more));
    };
    const models::AiProvider image = provider("openai-images", "image", {{"active", true}, {"family", "openai-image"}});
    const models::AiProvider idle = provider("groq", "texte", {});
    // No `hasKey` is given here, yet the table expects this provider to be answering: the banner
    // does not judge the key.
    const models::AiProvider groq =
        provider("groq", "texte", {{"active", true}, {"name", "Groq"}, {"baseUrl", "https://api.groq.com/openai/v1"}});
    const models::AiProvider claude = provider("claude", "texte", {{"active", true}, {"family", "anthropic"}});
    // A path without a host. In embedded mode it is reported as a missing address, and the
    // provider does not count as answering.
    const models::AiProvider bare = provider("local", "texte", {{"active", true}, {"baseUrl", "/v1"}});
    const QString historic = QStringLiteral("Tant qu'aucun fournisseur n'est actif, Zerya continue sur la "
                                            "configuration Anthropic historique. Rien n'est interrompu.");
    const QString waiting = QStringLiteral("Tant qu'aucun fournisseur « Compatible OpenAI » n'est actif, l'agent ne "
                                           "répond pas aux clients : leurs messages restent à l'équipe.");
    const QString through = QStringLiteral("Toutes les entreprises du parc passent par ce fournisseur. Le document de "
                                           "connaissance de chaque entreprise reste le sien : c'est le moteur qui "
                                           "change, pas ce qu'il sait.");
    const QString historicOff = QStringLiteral("Revenir à la configuration historique");
    const QString embeddedOff = QStringLiteral("Désactiver ce fournisseur");
    // An image provider does not count for conversation even when active: alone it reads as none
    // declared, and adding the idle groq turns that into none active.
    const struct {
        QList<models::AiProvider> providers;
        bool embedded;
        QString title;
        QString line;
        bool answering;
        QString off;
    } cases[] = {
        {{}, false, "Aucun fournisseur déclaré", historic, false, {}},
        {{}, true, "Aucun fournisseur déclaré", waiting, false, {}},
        {{image}, false, "Aucun fournisseur de conversation déclaré", historic, false, {}},
        {{image, idle}, true, "Aucun fournisseur de conversation actif", waiting, false, {}},
        {{idle, groq}, true, "Actif : Groq · m1", through, true, embeddedOff},
        {{claude}, false, "Actif : CLAUDE · m1", through, true, historicOff},
        {{claude}, true, "Actif : CLAUDE · m1",
         "Depuis ce poste, seuls les fournisseurs « Compatible OpenAI » peuvent être appelés : l'agent ne répond pas "
         "aux clients.",
         false, embeddedOff},
        {{bare}, true, "Actif : LOCAL · m1",
         "L'adresse de l'API de ce fournisseur manque : l'agent ne répond pas aux clients.", false, embeddedOff},
    };
    for (const auto& c : cases) {
        const ui::AiProvidersBanner b = ui::aiProvidersBanner(c.providers, c.embedded);
        // Some titles occur in both modes, so the mode is added to tell a failing case apart.
        SCOPED_TRACE(c.title.toStdString() + (c.embedded ? " (embarqué)" : ""));
        EXPECT_EQ(b.title, c.title);
        EXPECT_EQ(b.line, c.line);
        EXPECT_EQ(b.answering, c.answering);
        // An empty `off` in the table stands for an inactive banner, so that column yields two
        // expectations. Active and answering are separate: the last two cases are active without
        // answering.
        EXPECT_EQ(b.active, !c.off.isEmpty());
        EXPECT_EQ(b.offButton, c.off);
    }
}

TEST_F(AiProvidersScreenTest, AnActiveConversationProviderFillsTheBannerAndCanBeSwitchedOff)
{
    const struct {
        bool embedded;
        QString button;
        QString done;
    } cases[] = {
        {false, "Revenir à la configuration historique", "Retour à la configuration Anthropic historique."},
        {true, "Désactiver ce fournisseur",
         "Plus aucun fournisseur de conversation actif : l'agent ne répond plus aux clients."},
    };
    server.on("deactivateAiProviders", [](const auto&) { return Reply::ok(QVariantMap()); });
    for (const auto& c : cases) {
        serve({aiScreenProvider("groq", "texte", {{"active", true}, {"hasKey", true}, {"name", "Groq"},
                                                  {"baseUrl", "https://api.groq.com/openai/v1"}})});
        // The server is shared by both cases and its counts add up, so the baseline is taken
        // before opening. The first case goes from 0 to 2, the second from 2 to 4: one listing on
        // opening and one reload after the switch-off.
        const int loads = server.callCount("listAiProviders");
        open(QStringLiteral("super_admin"), c.embedded);
        auto* banner = screen->findChild<QWidget*>("aiProvidersBanner");
        EXPECT_EQ(banner->findChild<QLabel*>("aiProvidersBannerTitle")->text(), QStringLiteral("Actif : Groq · m1"));
        if (c.embedded)
            test::shootWidget(screen.get(), QStringLiteral("ai_providers_active_embedded"));
        auto* off = banner->findChild<QPushButton*>("aiProvidersAllOff");
        EXPECT_EQ(off->text(), c.button);
        // Swapped in before the click, because the reload follows the switch-off and must already
        // find the registry empty.
        serve({});
        off->click();
        ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") == loads + 2 && !screen->loading(); }));
        // The last call is taken because the first case's call is still recorded when the second
        // runs. The payload names the texte usage, which keeps the request to conversation
        // providers.
        EXPECT_EQ(calls("deactivateAiProviders").constLast(), (QVariantMap{{"usage", "texte"}}));
        ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(screen.get()) != nullptr; }));
        EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), c.done);
        EXPECT_EQ(screen->findChild<QLabel*>("aiProvidersBannerTitle")->text(), QStringLiteral("Aucun fournisseur déclaré"));
    }
}

// The catalogue's longer advice (DeepSeek's, Ollama's) shows whole and each name on one line, at both
// widths and on every tab.
TEST_F(AiProvidersScreenTest, TheCatalogueShowsEachAdviceWhole)
{
    serve({});
    open();
    // Starts the coroutine without awaiting it. It stays suspended while the catalogue is open,
    // and awaiting it here would block the test with nobody left to close the dialog.
    QCoro::connect(screen->choisirDansCatalogue(), screen.get(), [] {});
    auto* catalogue = shown<QWidget>("aiCatalogue");
    ASSERT_NE(catalogue, nullptr);
    auto* tabs = catalogue->findChild<QTabWidget*>("aiCatalogueTabs");
    ASSERT_NE(tabs, nullptr);
    for (const int width : {1400, 700}) {
        catalogue->window()->resize(width, 900);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            // The resize and the tab change reach the layout through events, so sizes are measured
            // only after these have run.
            test::drainEvents();
            int seen = 0;
            for (QWidget* item : tabs->currentWidget()->findChildren<QWidget*>("aiCatalogueItem")) {
                auto* advice = item->findChild<QLabel*>("aiCatalogueAdvice");
                SCOPED_TRACE(item->property("presetId").toString().toStdString() + " " + std::to_string(width));
                // `heightForWidth` is the height the wrapped text needs at its present width, so a
                // smaller label would cut off lines. The next check catches a label that is tall
                // enough but runs past the bottom of its item.
                EXPECT_GE(advice->height(), advice->heightForWidth(advice->width()));
                EXPECT_LE(advice->geometry().bottom(), item->contentsRect().bottom());
                auto* name = item->findChild<QLabel*>("aiCatalogueName");
                EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text())); // on one line
                ++seen;
            }
            // Without this count, a tab in which no item was found would pass with nothing
            // measured.
            EXPECT_GT(seen, 0);
        }
    }
    tabs->setCurrentIndex(0);
    // The page is cast to its scroll area so that one of the long advices can be brought into view
    // for the picture.
    auto* scroll = qobject_cast<QScrollArea*>(tabs->currentWidget());
    for (QWidget* item : scroll->findChildren<QWidget*>("aiCatalogueItem"))
        if (item->property("presetId") == "ollama")
            scroll->ensureWidgetVisible(item);
    test::shootWidget(catalogue->window(), QStringLiteral("ai_providers_catalogue_whole"));
}

TEST_F(AiProvidersScreenTest, AFailedReadShowsItsTextAndRetries)
{
    server.on("listAiProviders", [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403); });
    open();
    EXPECT_EQ(screen->error(), QStringLiteral("Réservé à l'opérateur."));
    auto* text = screen->findChild<QLabel*>("aiProvidersErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Réservé à l'opérateur."));
    test::shootWidget(screen.get(), QStringLiteral("ai_providers_error"));
    // Replaces the failing handler, so the retry succeeds. The count of 2 below is the failed
    // listing on opening plus this retry.
    serve({});
    screen->findChild<QPushButton*>("aiProvidersErrorRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") == 2 && !screen->loading(); }));
    EXPECT_TRUE(screen->error().isEmpty());
    // Once the error is cleared, an empty registry has a widget of its own, so the two states
    // cannot be confused.
    EXPECT_NE(screen->findChild<QWidget*>("aiProvidersEmpty"), nullptr);
}

TEST_F(AiProvidersScreenTest, TheKeyIsSentOnceThenClearedAndNeverLogged)
{
    const QString key = QStringLiteral("gsk-tres-secret-8841");
    serve({});
    std::atomic<int> saves{0};
    // The first save is refused and later ones are accepted, so a single form goes through both
    // outcomes.
    server.on("saveAiProvider", [&saves](const auto&) {
        if (++saves == 1)
            return Reply::error("INVALID_ARGUMENT", "Clé refusée par le coffre.", 400);
        return Reply::ok(QVariantMap{{"id", "groq"}});
    });
    open();
    // Started before the form opens, so that it covers the typing, the refused save and the
    // accepted one.
    AiScreenLogCapture log;
    QCoro::connect(screen->formulaire(models::presetPour("groq")), screen.get(), [] {});
    auto* form = shown<ui::AiProviderForm>("aiProviderForm");
    ASSERT_NE(form, nullptr);
    auto* field = form->findChild<QLineEdit*>("aiFormKey");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_NE(field->findChild<QAction*>("toggleMask"), nullptr);
    EXPECT_EQ(form->findChild<QLineEdit*>("aiFormName")->text(), QStringLiteral("Groq"));
    // Typed with spaces around it; the requests are compared with the bare key further down, so
    // the form has to trim it.
    QTest::keyClicks(field, "  " + key + " ");
    test::shootWidget(form->window(), QStringLiteral("ai_providers_form"));

    // Refused: the form stays with the server's words, the key is gone from it.
    form->findChild<QPushButton*>("aiFormSave")->click();
    // Checked before the event loop runs, so the click itself must empty the field without waiting
    // for the reply.
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !form->saving(); }));
    EXPECT_EQ(form->findChild<QLabel*>("aiFormError")->text(), QStringLiteral("Clé refusée par le coffre."));
    EXPECT_TRUE(field->text().isEmpty());
    // An empty field is not enough if undo could bring the key back, so its history has to be
    // empty too.
    EXPECT_FALSE(field->isUndoAvailable());

    // The refusal emptied the field, so the key is typed again; that is why both recorded requests
    // are expected to carry it.
    QTest::keyClicks(field, key);
    form->findChild<QPushButton*>("aiFormSave")->click();
    // One listing comes from opening the screen and one follows the accepted save.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") == 2 && !screen->loading(); }));
    const QList<QVariantMap> sent = calls("saveAiProvider");
    ASSERT_EQ(sent.size(), 2);
    for (const QVariantMap& s : sent) {
        EXPECT_EQ(s.value("apiKey").toString(), key);
        EXPECT_EQ(s.value("id").toString(), QStringLiteral("groq"));
        EXPECT_EQ(s.value("models").toStringList(), (QStringList{"llama-3.3-70b-versatile", "openai/gpt-oss-120b"}));
        EXPECT_EQ(s.value("model").toString(), QStringLiteral("llama-3.3-70b-versatile"));
    }
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
}

TEST_F(AiProvidersScreenTest, AnEditLeavesAnEmptyKeyOutAndMergesThePresetsModels)
{
    serve({aiScreenProvider("deepseek", "texte", {{"hasKey", true}, {"models", QVariantList{"deepseek-chat", "mine"}},
                                                  {"model", "mine"}})});
    server.on("saveAiProvider", [](const auto&) { return Reply::ok(QVariantMap{{"id", "deepseek"}}); });
    open();
    // Passing the stored provider along with the preset makes this an edit: the form starts from
    // its values and adds to them from the preset.
    QCoro::connect(screen->formulaire(models::presetPour("deepseek"), screen->providers().first()), screen.get(), [] {});
    auto* form = shown<ui::AiProviderForm>("aiProviderForm");
    ASSERT_NE(form, nullptr);
    // The provider's own models come first, in their stored order, followed by those the preset
    // adds: two stored and three added make five lines.
    EXPECT_EQ(form->findChild<QPlainTextEdit*>("aiFormModels")->toPlainText(),
              QStringLiteral("deepseek-chat\nmine\ndeepseek-v4-flash\ndeepseek-v4-pro\ndeepseek-reasoner"));
    EXPECT_EQ(form->findChild<QComboBox*>("aiFormModel")->currentText(), QStringLiteral("mine"));
    EXPECT_EQ(form->findChild<QLabel*>("aiFormKeyHelp")->text(),
              QStringLiteral("Une clé est déjà enregistrée. Laissez vide pour la garder."));
    // Saved with the key field untouched. The payload must then have no `apiKey` entry at all, not
    // an empty one, in keeping with the help text that says an empty field keeps the stored key.
    form->findChild<QPushButton*>("aiFormSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("listAiProviders") == 2; }));
    // `value(0)` yields an empty map when no call was recorded, so the model check would fail
    // cleanly instead of reading past the end.
    const QVariantMap sent = calls("saveAiProvider").value(0);
    EXPECT_FALSE(sent.contains("apiKey"));
    EXPECT_EQ(sent.value("model").toString(), QStringLiteral("mine"));
}

TEST_F(AiProvidersScreenTest, TheUsageDrivesTheProtocolAndBlankModelsBlockTheSave)
{
    serve({});
    open();
    // Without a preset the form opens with no model, so saving is blocked from the start.
    QCoro::connect(screen->formulaire(nullptr), screen.get(), [] {});
    auto* form = shown<ui::AiProviderForm>("aiProviderForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->family(), QStringLiteral("openai"));
    EXPECT_FALSE(form->findChild<QPushButton*>("aiFormSave")->isEnabled());
    // `isHidden` reads the label's own flag, so the answer does not depend on whether its parents
    // are on screen.
    EXPECT_FALSE(form->findChild<QLabel*>("aiFormNoModel")->isHidden());
    auto* usage = form->findChild<QComboBox*>("aiFormUsage");
    // The entry is found by its data and not by its displayed text. Choosing it must move the
    // protocol along, here from openai to veo.
    usage->setCurrentIndex(usage->findData("video"));
    EXPECT_EQ(form->family(), QStringLiteral("veo"));
    EXPECT_EQ(form->findChild<QComboBox*>("aiFormFamily")->currentText(), QStringLiteral("Google Veo"));
    EXPECT_FALSE(form->findChild<QLabel*>("aiFormVideoWarning")->isHidden());
    auto* models = form->findChild<QPlainTextEdit*>("aiFormModels");
    // Three lines holding nothing but blanks count as no model. Below, " veo-3 " and a trailing
    // newline give exactly one entry, trimmed, with the empty last line dropped.
    models->setPlainText("  \n\n ");
    EXPECT_FALSE(form->findChild<QPushButton*>("aiFormSave")->isEnabled());
    models->setPlainText(" veo-3 \n");
    EXPECT_TRUE(form->findChild<QPushButton*>("aiFormSave")->isEnabled());
    EXPECT_EQ(form->listeModeles(), QStringList{"veo-3"});
    test::shootWidget(form->window(), QStringLiteral("ai_providers_form_video"));
}

TEST_F(AiProvidersScreenTest, AFailedTrialShowsRed)
{
    serve({aiScreenProvider("groq", "texte", {{"hasKey", true}, {"name", "Groq"}})});
    // The call succeeds and carries `ok` false: a provider that fails its trial is a result, shown
    // in the dialog. A call that fails by itself takes the other path, tested further down.
    server.on("testAiProvider", [](const auto&) { return Reply::ok(QVariantMap{{"ok", false}, {"erreur", "401 clé invalide"}}); });
    open();
    QCoro::connect(screen->essayer(screen->providers().first()), screen.get(), [] {});
    auto* dialog = shown<QDialog>("aiTrialDialog");
    ASSERT_NE(dialog, nullptr);
    auto* text = dialog->findChild<QLabel*>("aiTrialText");
    EXPECT_EQ(text->text(), QStringLiteral("401 clé invalide"));
    // Colours set through the style reach the palette when the widget is polished, so this has to
    // come before the colour is read.
    text->ensurePolished();
    EXPECT_EQ(text->palette().color(QPalette::WindowText), theme::brandRed());
    EXPECT_FALSE(dialog->property("ok").toBool());
    bool titled = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        titled = titled || l->text() == QStringLiteral("❌ Groq ne répond pas");
    EXPECT_TRUE(titled);
    dialog->findChild<QPushButton*>("aiTrialClose")->click();

    // A failure of the call itself: a red snack bar.
    server.on("testAiProvider", [](const auto&) { return Reply::error("INTERNAL", "Le service ne répond pas.", 500); });
    QCoro::connect(screen->essayer(screen->providers().first()), screen.get(), [] {});
    // Waits for a bar of the failure kind, not just for any bar, so an unrelated message would not
    // end the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        ui::SnackBar* bar = ui::SnackBar::current(screen.get());
        return bar && bar->kind() == ui::SnackKind::Failure;
    }));
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), QStringLiteral("Le service ne répond pas."));
}

TEST_F(AiProvidersScreenTest, TheCatalogueMarksDeclaredPresetsAndLeadsToTheGuide)
{
    serve({aiScreenProvider("deepseek", "texte")});
    open();
    QCoro::connect(screen->choisirDansCatalogue(), screen.get(), [] {});
    auto* catalogue = shown<QWidget>("aiCatalogue");
    ASSERT_NE(catalogue, nullptr);
    QStringList declared;
    // The mark follows the provider's id: deepseek is the one provider served, so a single item
    // may carry it.
    for (QWidget* item : catalogue->findChildren<QWidget*>("aiCatalogueItem"))
        if (item->findChild<QLabel*>("aiCatalogueDeclared"))
            declared << item->property("presetId").toString();
    EXPECT_EQ(declared, QStringList{"deepseek"});
    // A set ignores the order of the tabs, but two tabs with the same text would merge into one
    // entry.
    QSet<QString> counts;
    for (QLabel* l : catalogue->findChildren<QLabel*>("aiCatalogueCount"))
        counts << l->text();
    EXPECT_EQ(counts, (QSet<QString>{"20 fournisseurs", "2 fournisseurs", "6 fournisseurs, du plus abouti au moins cher"}));
    test::shootWidget(catalogue->window(), QStringLiteral("ai_providers_catalogue"));
    // A click on the item itself leads on to the guide for that preset, which `shown` then waits
    // for.
    for (QWidget* item : catalogue->findChildren<QWidget*>("aiCatalogueItem"))
        if (item->property("presetId") == "mistral")
            QTest::mouseClick(item, Qt::LeftButton);
    auto* guide = shown<QWidget>("aiGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->findChild<QLabel*>("aiGuideName")->text(), QStringLiteral("Mistral AI"));
    EXPECT_NE(guide->findChild<QPushButton*>("aiGuideContinue"), nullptr);
    test::shootWidget(guide->window(), QStringLiteral("ai_providers_guide"));
    QList<QUrl> opened;
    // Installed for a single click, so the link is recorded and no browser opens. The lambda
    // refers to the local list, so it must be removed before the test ends.
    ui::InAppBrowser::setOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    guide->findChild<QToolButton*>("aiGuideConsoleOpen")->click();
    ui::InAppBrowser::setOpener(nullptr);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://console.mistral.ai/api-keys")});
    guide->findChild<QPushButton*>("aiGuideContinue")->click();
    auto* form = shown<ui::AiProviderForm>("aiProviderForm");
    ASSERT_NE(form, nullptr);
    // Nothing was typed, so the address in the form comes from the preset chosen in the catalogue
    // and carried through the guide.
    EXPECT_EQ(form->findChild<QLineEdit*>("aiFormBaseUrl")->text(), QStringLiteral("https://api.mistral.ai/v1"));
}
