/*
 * Covers the AI providers from the reply of the server to the calls that manage them: reading a
 * provider, building the map that saves one, reading a trial, the built-in catalogue of presets,
 * and AiProviderRepository. Most tests are tables of inputs and expected results with no network.
 * The repository tests register handlers on a fake functions server, make the calls, then inspect
 * the requests that the server recorded. A handler has to be registered before the call that needs
 * it.
 */
#include "agent/data/ai_provider_repository.h"
#include "agent/models/ai_provider.h"
#include "agent/models/ai_provider_presets.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QUrl>

using namespace zerya;
using models::AiProvider;
using models::AiProviderDraft;
using models::AiProviderTrial;
using test::FakeFunctionsServer;

namespace {

// One row: the map given to AiProvider::fromMap, then the value expected in each field, in the
// order the rows list them.
struct FromMapCase {
    const char* what;
    QVariantMap map;
    QString id, name, family, usage, baseUrl;
    QStringList models;
    QString model;
    bool active, hasKey;
};

} // namespace

// Reading is lenient: a value that is missing or of the wrong kind gives a default, never an
// error.
TEST(AiProvider, ReadsAMapOfTheListCall)
{
    // The defaults are the family "anthropic" and the usage "texte"; the other texts stay empty.
    // Text fields accept numbers, so 42 becomes "42", but the two flags do not convert: the text
    // "true" and the number 1 both count as false.
    const FromMapCase cases[] = {
        {"empty: the defaults", {}, "", "", "anthropic", "texte", "", {}, "", false, false},
        {"all given",
         {{"id", "deepseek"}, {"name", "DeepSeek"}, {"family", "openai"}, {"usage", "texte"},
          {"baseUrl", "https://api.deepseek.com"}, {"models", QVariantList{"a", "b"}}, {"model", "a"},
          {"active", true}, {"hasKey", true}},
         "deepseek", "DeepSeek", "openai", "texte", "https://api.deepseek.com", {"a", "b"}, "a", true, true},
        {"numbers become their digits, in text fields and models",
         {{"id", 42}, {"name", 7}, {"models", QVariantList{"x", 3, true}}, {"model", 3}},
         "42", "7", "anthropic", "texte", "", {"x", "3", "true"}, "3", false, false},
        {"flags count only when exactly true",
         {{"active", "true"}, {"hasKey", 1}, {"usage", "image"}, {"family", "openai-image"}},
         "", "", "openai-image", "image", "", {}, "", false, false},
        {"a null family or usage reads as missing", {{"family", QVariant()}, {"usage", QVariant()}},
         "", "", "anthropic", "texte", "", {}, "", false, false},
        {"models that are not a list are none", {{"models", "gpt-4o"}}, "", "", "anthropic", "texte", "", {}, "",
         false, false},
    };
    for (const FromMapCase& c : cases) {
        SCOPED_TRACE(c.what);
        const AiProvider p = AiProvider::fromMap(c.map);
        EXPECT_EQ(p.id, c.id);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.family, c.family);
        EXPECT_EQ(p.usage, c.usage);
        EXPECT_EQ(p.baseUrl, c.baseUrl);
        EXPECT_EQ(p.models, c.models);
        EXPECT_EQ(p.model, c.model);
        EXPECT_EQ(p.active, c.active);
        EXPECT_EQ(p.hasKey, c.hasKey);
    }
}

// A model is needed in every case; a key is needed too, except for the anthropic family.
TEST(AiProvider, IsReadyWithAModelAndAKeyOrTheAnthropicProtocol)
{
    struct Case {
        QVariantMap map;
        bool ready;
    };
    // The third row has a key but no model, the fourth a model but no key: each shows that one
    // half is not enough for its family.
    const Case cases[] = {
        {{{"model", "claude-haiku-4-5"}}, true}, // no family: Anthropic, no key needed
        {{{"model", ""}, {"hasKey", true}}, false},
        {{{"family", "anthropic"}, {"hasKey", true}}, false},
        {{{"family", "openai"}, {"model", "gpt-4o"}}, false},
        {{{"family", "openai"}, {"model", "gpt-4o"}, {"hasKey", true}}, true},
        {{{"family", "veo"}, {"model", "veo-3"}, {"hasKey", true}}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(AiProvider::fromMap(cases[i].map).pretAActiver(), cases[i].ready) << "case " << i;
}

// The identifier and the key are sent only when filled in; the six other keys are present even
// when their value is empty.
TEST(AiProvider, TheSaveMapLeavesOutAnEmptyIdentifierAndKey)
{
    AiProviderDraft draft;
    draft.name = QString(); // an empty name is sent as it is
    draft.family = "openai";
    draft.usage = "texte";
    draft.baseUrl = "";
    draft.models = {"m1", "m2"};
    draft.model = "m2";
    const QVariantMap bare = draft.toMap();
    // Comparing the exact set of keys proves that id and apiKey are absent, not merely empty.
    EXPECT_EQ(QSet<QString>(bare.keyBegin(), bare.keyEnd()),
              (QSet<QString>{"name", "family", "usage", "baseUrl", "models", "model"}));
    EXPECT_EQ(bare.value("models").toStringList(), (QStringList{"m1", "m2"}));

    draft.id = "groq";
    draft.apiKey = "gsk-1";
    const QVariantMap full = draft.toMap();
    EXPECT_EQ(full.value("id"), QVariant("groq"));
    EXPECT_EQ(full.value("apiKey"), QVariant("gsk-1"));
    // The six keys of the bare map plus id and apiKey.
    EXPECT_EQ(full.size(), 8);
}

// `texte` holds the answer when the trial worked and the error when it did not, with "échec" when
// no error was given.
TEST(AiProvider, ReadsATrialReply)
{
    struct Case {
        QVariantMap reply;
        int ms;
        bool ok;
        QString texte;
    };
    // In the third row the stray error is ignored since ok is true, and 812.6 ms is cut to 812. In
    // the last one ok is a text, so the trial counts as failed, and a duration given as text reads
    // as 0.
    const Case cases[] = {
        {{}, 0, false, "échec"},
        {{{"ok", true}}, 0, true, ""},
        {{{"ok", true}, {"ms", 812.6}, {"reponse", "Bonjour"}, {"erreur", "x"}}, 812, true, "Bonjour"},
        {{{"ok", "true"}, {"ms", "12"}, {"reponse", "Bonjour"}, {"erreur", "401 invalid key"}}, 0, false,
         "401 invalid key"},
    };
    for (const Case& c : cases) {
        const AiProviderTrial t = AiProviderTrial::fromMap(c.reply);
        EXPECT_EQ(t.ms, c.ms);
        EXPECT_EQ(t.ok, c.ok);
        EXPECT_EQ(t.texte, c.texte);
    }
}

// A usage decides which families can be chosen and which is proposed by default. A family without
// a label shows its own code.
TEST(AiProvider, FamiliesByUsage)
{
    EXPECT_EQ(models::aiFamiliesOf("texte"), (QStringList{"openai", "anthropic"}));
    EXPECT_EQ(models::aiDefaultFamily("image"), QString("openai-image"));
    EXPECT_EQ(models::aiDefaultFamily("video"), QString("veo"));
    EXPECT_EQ(models::aiFamiliesOf("video").size(), 6);
    EXPECT_EQ(models::aiFamilyLabel("minimax"), QString("MiniMax (Hailuo)"));
    EXPECT_EQ(models::aiFamilyLabel("mystery"), QString("mystery"));
}

// Holds the rules that each preset must keep, so adding or changing one means meeting them and
// updating the counts here.
TEST(AiProviderPresets, TheCatalogueHoldsItsTwentyEightProviders)
{
    const QList<models::AiProviderPreset>& presets = models::aiProviderPresets();
    ASSERT_EQ(presets.size(), 28);
    EXPECT_EQ(presets.first().id, QString("anthropic"));
    EXPECT_EQ(presets.last().id, QString("minimax"));
    QSet<QString> ids;
    QHash<QString, int> perUsage;
    // The last three steps are common to the whole catalogue; those of the first preset serve as
    // the reference for the others.
    const QStringList last{presets.first().steps.mid(presets.first().steps.size() - 3)};
    ASSERT_TRUE(last.first().startsWith("Copiez la clé IMMÉDIATEMENT"));
    for (const models::AiProviderPreset& p : presets) {
        SCOPED_TRACE(p.id.toStdString());
        ids.insert(p.id);
        ++perUsage[p.usage];
        // A preset whose family is not offered for its usage could not be matched with the list of
        // families.
        EXPECT_TRUE(models::aiFamiliesOf(p.usage).contains(p.family));
        EXPECT_FALSE(p.models.isEmpty());
        EXPECT_FALSE(p.payment.isEmpty());
        const QUrl console(p.consoleUrl);
        EXPECT_EQ(console.scheme(), QString("https"));
        EXPECT_FALSE(console.host().isEmpty());
        // Asserted rather than expected: with three steps or fewer the comparison below would be
        // pointless. It also demands at least one step of the provider's own before the common
        // ones.
        ASSERT_GT(p.steps.size(), 3);
        EXPECT_EQ(p.steps.mid(p.steps.size() - 3), last);
        const QUrl api(p.baseUrl);
        // Three cases: Anthropic has no address of its own here, the two local servers use plain
        // http on localhost, and the others must use https. host() leaves the port out, which is
        // why the full Ollama address is checked further down.
        if (p.id == "anthropic")
            EXPECT_TRUE(p.baseUrl.isEmpty());
        else if (p.id == "ollama" || p.id == "lmstudio")
            EXPECT_EQ(api.scheme() + "://" + api.host(), QString("http://localhost"));
        else
            EXPECT_EQ(api.scheme(), QString("https"));
    }
    // A set drops duplicates, so 28 entries for 28 presets means that no identifier is used twice.
    EXPECT_EQ(ids.size(), 28);
    // 20 + 2 + 6 makes the 28 presets, so no preset has a fourth usage.
    EXPECT_EQ(perUsage.value("texte"), 20);
    EXPECT_EQ(perUsage.value("image"), 2);
    EXPECT_EQ(perUsage.value("video"), 6);
    EXPECT_EQ(models::presetPour("ollama")->baseUrl, QString("http://localhost:11434/v1"));
    // Cuts the address at each slash and keeps everything from the fourth piece on: after
    // "https:", an empty piece and the host comes the path "openai/v1".
    EXPECT_EQ(models::presetPour("groq")->baseUrl.section('/', 3), QString("openai/v1"));
    EXPECT_TRUE(models::presetPour("xai")->advice.isEmpty());
}

// The match is on the whole identifier and respects case: "openai" and "openai-images" are two
// presets, and "OpenAI" finds none.
TEST(AiProviderPresets, PresetPourFindsTheExactIdentifier)
{
    struct Case {
        QString id;
        const char* usage; // null: none found
    };
    const Case cases[] = {{"openai-images", "image"}, {"openai", "texte"}, {"sora", "video"},
                          {"", nullptr},              {"OpenAI", nullptr}, {"mon-serveur", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const models::AiProviderPreset* p = models::presetPour(c.id);
        if (!c.usage) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        // Stops the test here when nothing was found, before the pointer is used.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->id, c.id);
        EXPECT_EQ(p->usage, QString(c.usage));
    }
}

// Makes one call of each kind, then checks which function each reached and with what arguments.
TEST(AiProviderRepository, CallsTheSixFunctions)
{
    using Reply = FakeFunctionsServer::Reply;
    FakeFunctionsServer server;
    // Two entries of the list are not maps, a text and a number. They are skipped, which leaves
    // two providers out of four entries.
    server.on("listAiProviders", [](const auto&) {
        return Reply::ok(QVariantMap{{"providers", QVariantList{QVariantMap{{"id", "a"}}, "skip", 3,
                                                                QVariantMap{{"id", "b"}, {"usage", "image"}}}}});
    });
    server.on("saveAiProvider", [](const auto&) { return Reply::ok(QVariantMap{{"id", "groq"}}); });
    server.on("testAiProvider", [](const auto&) {
        return Reply::ok(QVariantMap{{"ok", true}, {"ms", 120}, {"reponse", "Bonjour"}});
    });
    for (const char* name : {"activateAiProvider", "deleteAiProvider", "deactivateAiProviders"})
        server.on(name, [](const auto&) { return Reply::ok(QVariantMap()); });
    // The null stands where the fixture of the handoff tests passes its auth object: these calls
    // have no signed-in user.
    const data::AiProviderRepository repository(data::CallableClient(server.url(), nullptr));

    const QList<AiProvider> list = test::await(repository.list());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, QString("b"));
    EXPECT_EQ(list[1].usage, QString("image"));

    AiProviderDraft draft;
    draft.name = "Groq";
    // The identifier comes from the server's reply; the draft had none.
    EXPECT_EQ(test::await(repository.save(draft)), QString("groq"));
    const AiProviderTrial trial = test::await(repository.test("groq"));
    EXPECT_TRUE(trial.ok);
    EXPECT_EQ(trial.ms, 120);
    test::await(repository.activate("groq"));
    test::await(repository.remove("old"));
    test::await(repository.deactivateAll());

    QStringList names;
    QList<QVariantMap> args;
    // The server keeps the requests in the order they came, so the expected names and the indexes
    // into args follow the order of the calls above.
    for (const FakeFunctionsServer::Request& r : server.requests()) {
        names << r.function;
        args << r.data.toMap();
    }
    EXPECT_EQ(names, (QStringList{"listAiProviders", "saveAiProvider", "testAiProvider", "activateAiProvider",
                                  "deleteAiProvider", "deactivateAiProviders"}));
    EXPECT_TRUE(args[0].isEmpty());
    // Checks on the wire what the save map promises: a draft without identifier or key sends
    // neither.
    EXPECT_FALSE(args[1].contains("id"));
    EXPECT_FALSE(args[1].contains("apiKey"));
    EXPECT_EQ(args[2], (QVariantMap{{"id", "groq"}}));
    EXPECT_EQ(args[3], (QVariantMap{{"id", "groq"}}));
    EXPECT_EQ(args[4], (QVariantMap{{"id", "old"}}));
    // deactivateAll takes no argument here, yet the request names the usage "texte".
    EXPECT_EQ(args[5], (QVariantMap{{"usage", "texte"}}));
}

// What the server says in its refusal must reach the caller word for word, ready to be shown.
TEST(AiProviderRepository, ARefusalArrivesWithTheServersMessage)
{
    using Reply = FakeFunctionsServer::Reply;
    FakeFunctionsServer server;
    server.on("activateAiProvider", [](const auto&) {
        return Reply::error("FAILED_PRECONDITION", "Choisissez d'abord un modèle.", 400);
    });
    const data::AiProviderRepository repository(data::CallableClient(server.url(), nullptr));
    // A try block rather than EXPECT_THROW, because the message has to be read from the exception.
    // FAIL covers the case where the call goes through.
    try {
        test::await(repository.activate("x"));
        FAIL() << "no refusal";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), QString("Choisissez d'abord un modèle."));
    }
}
