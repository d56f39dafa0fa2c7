/*
 * Drives the cache of quick replies and templates with scripted sources and a virtual clock.
 * Calling warm binds a workspace, listens to its replies and loads its templates when they are
 * due; the fake notes each template load in templateCalls, and the fixture counts changed signals
 * in notices. Setting a gate holds template loads open, which lets a test act in the middle of
 * one. Work finishes through the event loop, so tests wait with waitUntil for something to happen
 * and use drainEvents before checking that nothing did.
 */
#include "sync/data/quick_reply_cache.h"

#include "base/clock.h"
#include "base/completion.h"
#include "common/cloud/callable_client.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace zerya;
using data::QuickReplyCache;
using data::SlashTemplate;
using models::AutoMessageContent;
using models::QuickReply;

namespace {

// Shared by the test, the source lambdas and the running coroutines, hence the shared_ptr through
// which it is passed: a load still suspended keeps its data alive.
struct FakeSources {
    std::map<QString, std::shared_ptr<StreamController<QList<QuickReply>>>> replies;
    QStringList templateCalls; // workspace of each load
    QHash<QString, QVariantList> records;
    QHash<QString, QMap<QString, QString>> shortcuts;
    bool failList = false;
    std::shared_ptr<Completion> gate; // set: template loads wait for it

    // Creates the stream on first request, so the test and the cache get the same one whichever
    // asks first. The controllers sit behind pointers, and a returned reference stays valid when
    // other workspaces are added.
    StreamController<QList<QuickReply>>& controller(const QString& tenantId)
    {
        auto& c = replies[tenantId];
        if (!c)
            c = std::make_shared<StreamController<QList<QuickReply>>>();
        return *c;
    }
};

// Parameters are taken by value because the coroutine can suspend: a reference to the caller's
// tenantId could dangle by the time it resumes.
QCoro::Task<QVariantList> fakeList(std::shared_ptr<FakeSources> f, QString tenantId)
{
    // Noted before the gate, so a test can see that a load has started while it is still held.
    f->templateCalls << tenantId;
    // The local copy keeps the Completion alive while waiting, even if the test clears f->gate
    // meanwhile.
    if (auto gate = f->gate)
        co_await Completion::wait(gate);
    // Failure flag and records are read after the gate, so a held load returns what the fake
    // contains at its release, not at its start.
    if (f->failList)
        throw data::CallableException(QStringLiteral("Erreur (500)."), QStringLiteral("unknown"));
    co_return f->records.value(tenantId);
}

QCoro::Task<QMap<QString, QString>> fakeShortcuts(std::shared_ptr<FakeSources> f, QString tenantId)
{
    co_return f->shortcuts.value(tenantId);
}

// The body has one variable, {{1}}, which gives a variableCount of 1 for templates built here.
QVariantMap templateRecord(const QString& name, const QString& status)
{
    return {{"name", name},
            {"language", "fr"},
            {"status", status},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}}}};
}

QStringList namesOf(const QList<SlashTemplate>& templates)
{
    QStringList names;
    for (const auto& t : templates)
        names << t.name;
    return names;
}

class QuickReplyCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache.reset();
        QuickReplyCache::Sources sources;
        // The lambdas capture this copy of the pointer instead of the fixture, so the sources do
        // not depend on the fixture's lifetime.
        auto f = fake;
        sources.watchReplies = [f](const QString& t) { return f->controller(t).stream(); };
        sources.listTemplates = [f](QString t) { return fakeList(f, std::move(t)); };
        sources.templateShortcuts = [f](QString t) { return fakeShortcuts(f, std::move(t)); };
        cache.setSources(std::move(sources));
        // With context as receiver, the connection ends when context is destroyed, which happens
        // before cache goes because context is declared after it.
        QObject::connect(&cache, &QuickReplyCache::changed, &context, [this] { ++notices; });
    }
    void TearDown() override
    {
        // The cache lets go of the workspace first, and the default sources are put back after
        // that.
        cache.reset();
        cache.setSources(QuickReplyCache::defaultSources());
    }

    QuickReplyCache cache;
    std::shared_ptr<FakeSources> fake = std::make_shared<FakeSources>();
    QObject context;
    int notices = 0;
    VirtualClock clock;
    // Must stay declared after clock, on which it is built, so that it is destroyed first.
    ScopedClock scoped{clock};
};

} // namespace

TEST_F(QuickReplyCacheTest, TemplatesReloadAtMostEvery15Minutes)
{
    fake->records["t1"] = {templateRecord("relance", "APPROVED")};
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return cache.templates().size() == 1; }));
    EXPECT_EQ(notices, 1);

    // Stops one second short of the limit, so this warm must not load; the further 1000 ms below
    // land exactly on the limit, which already counts as due.
    clock.advance(QuickReplyCache::kTemplateReloadMs - 1000);
    cache.warm(QStringLiteral("t1"));
    test::drainEvents();
    EXPECT_EQ(fake->templateCalls, QStringList{"t1"});

    clock.advance(1000);
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return fake->templateCalls.size() == 2; }));

    // No earlier load means due. The quarter hour is 900 s with the limit included: 899 s is too
    // soon, 900 s is due.
    EXPECT_TRUE(QuickReplyCache::templatesDue(std::nullopt, clock.now()));
    EXPECT_FALSE(QuickReplyCache::templatesDue(clock.now().addSecs(-899), clock.now()));
    EXPECT_TRUE(QuickReplyCache::templatesDue(clock.now().addSecs(-900), clock.now()));
}

// A template approved meanwhile is offered at once: each change of the
// templates loads the list again, even within the quarter hour, and one
// that comes during a load is not lost.
TEST_F(QuickReplyCacheTest, AChangeOfTheTemplatesLoadsTheListAgainAtOnce)
{
    // This test never advances the clock, so reloads after the first come from this stream and not
    // from the elapsed quarter hour.
    StreamController<int> changes;
    QuickReplyCache::Sources sources;
    auto f = fake;
    sources.watchReplies = [f](const QString& t) { return f->controller(t).stream(); };
    sources.listTemplates = [f](QString t) { return fakeList(f, std::move(t)); };
    sources.templateShortcuts = [f](QString t) { return fakeShortcuts(f, std::move(t)); };
    sources.watchTemplates = [&changes](const QString&) { return changes.stream(); };
    cache.setSources(std::move(sources));

    // A pending template is loaded but not offered. The wait below therefore checks the call count
    // and the end of the load, since the list stays empty either way.
    fake->records["t1"] = {templateRecord("relance", "PENDING")};
    cache.warm(QStringLiteral("t1"));
    changes.add(1); // the state the first load reads
    ASSERT_TRUE(test::waitUntil([&] { return fake->templateCalls.size() == 1 && !cache.isLoading(); }));
    EXPECT_TRUE(cache.templates().isEmpty());

    fake->records["t1"] = {templateRecord("relance", "APPROVED")};
    changes.add(1);
    ASSERT_TRUE(test::waitUntil([&] { return namesOf(cache.templates()) == QStringList{"relance"}; }));

    fake->gate = std::make_shared<Completion>();
    changes.add(2);
    // The third load has started and is held at the gate, so the next change is certain to fall
    // within it.
    ASSERT_TRUE(test::waitUntil([&] { return fake->templateCalls.size() == 3; }));
    fake->records["t1"] << templateRecord("promo", "APPROVED");
    changes.add(2); // during the load
    fake->gate->finish();
    fake->gate.reset();
    // The held load reads the records after its release and so may already return promo. The
    // fourth call, not the size of the list, proves that the change was remembered.
    ASSERT_TRUE(test::waitUntil([&] { return fake->templateCalls.size() == 4 && !cache.isLoading(); }))
        << "the change during the load is read once it ends";
    EXPECT_EQ(cache.templates().size(), 2);
}

TEST_F(QuickReplyCacheTest, AnotherWorkspaceEmptiesBothListsAtOnceAndLoadsItsOwn)
{
    fake->records["t1"] = {templateRecord("a1", "APPROVED")};
    fake->records["t2"] = {templateRecord("b1", "APPROVED")};
    cache.warm(QStringLiteral("t1"));
    fake->controller("t1").add({QuickReply{"q1", "merci", AutoMessageContent{}, false}});
    ASSERT_TRUE(test::waitUntil([&] { return cache.replies().size() == 1 && cache.templates().size() == 1; }));
    const int before = notices;

    // Holds the load of t2, so that the lists seen right after warm are the emptied ones and not
    // already the new workspace's.
    fake->gate = std::make_shared<Completion>();
    cache.warm(QStringLiteral("t2"));
    EXPECT_TRUE(cache.replies().isEmpty());
    EXPECT_TRUE(cache.templates().isEmpty());
    EXPECT_EQ(notices, before); // the reset is silent
    // Switching also drops the subscription to the old workspace's replies.
    EXPECT_FALSE(fake->controller("t1").hasListener());
    fake->gate->finish();
    ASSERT_TRUE(test::waitUntil([&] { return namesOf(cache.templates()) == QStringList{"b1"}; }));

    // A list still arriving for the old workspace is not taken.
    fake->controller("t1").add({QuickReply{"q2", "old", AutoMessageContent{}, false}});
    fake->controller("t2").add({});
    test::drainEvents();
    EXPECT_TRUE(cache.replies().isEmpty());

    // Neither a missing nor an empty workspace unbinds the cache: t2 stays bound and no load is
    // added to the two made so far.
    cache.warm(std::nullopt);
    cache.warm(QString());
    EXPECT_EQ(cache.boundTenant(), QStringLiteral("t2"));
    EXPECT_EQ(fake->templateCalls, (QStringList{"t1", "t2"}));
}

// Template loads do not overlap. A warm for t2 during the load of t1 rebinds at once but waits its
// turn; when the old load ends, its result is thrown away and the load of t2 follows.
TEST_F(QuickReplyCacheTest, ALoadEndingAfterTheWorkspaceChangedIsDroppedAndTheNewOneLoads)
{
    fake->records["t1"] = {templateRecord("a1", "APPROVED")};
    fake->records["t2"] = {templateRecord("b1", "APPROVED")};
    // Collects the names at each changed signal, because looking at the final list alone would
    // miss a1 being shown for a moment.
    QStringList shown;
    QObject::connect(&cache, &QuickReplyCache::changed, &context,
                     [&] { shown << namesOf(cache.templates()).join(','); });
    fake->gate = std::make_shared<Completion>();
    cache.warm(QStringLiteral("t1"));
    cache.warm(QStringLiteral("t2")); // a load runs: no second one yet
    EXPECT_EQ(fake->templateCalls, QStringList{"t1"});
    EXPECT_TRUE(cache.isLoading());

    // The gate is taken out of the fake before it is finished, so the load of t2 finds none,
    // however soon it starts.
    const auto gate = std::exchange(fake->gate, nullptr);
    gate->finish();
    ASSERT_TRUE(test::waitUntil([&] { return namesOf(cache.templates()) == QStringList{"b1"}; }));
    EXPECT_EQ(fake->templateCalls, (QStringList{"t1", "t2"}));
    EXPECT_FALSE(shown.contains("a1"));
    EXPECT_FALSE(cache.isLoading());
}

TEST_F(QuickReplyCacheTest, OnlyApprovedTemplatesAreOfferedWithTheirShortcut)
{
    // Status and component types come in mixed case on purpose; they must be recognised whatever
    // their case.
    QVariantMap full{{"name", "facture"},
                     {"language", "fr"},
                     {"status", "approved"},
                     {"components",
                      QVariantList{
                          QVariantMap{{"type", "header"}, {"format", "TEXT"}, {"text", "Facture"}},
                          QVariantMap{{"type", "Body"}, {"text", "{{1}}, {{ 1 }}, {{2}} et {{1}} : {{a}}"}},
                          QVariantMap{{"type", "FOOTER"}, {"text", "Merci"}},
                          QVariantMap{{"type", "BUTTONS"},
                                      {"buttons", QVariantList{
                                                      QVariantMap{{"type", "PHONE_NUMBER"}, {"phone_number", "+243"}},
                                                      QVariantMap{{"type", "URL"}, {"text", ""}, {"url", "https://x"}},
                                                      QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Oui"}}}}}}}};
    // Six records, of which two are offered. Pending, rejected, not a map and without a status are
    // all left out, and the order of the rest is kept.
    fake->records["t1"] = {templateRecord("attente", "PENDING"), full, "pas un modèle",
                           templateRecord("refus", "REJECTED"), templateRecord("sans_raccourci", "APPROVED"),
                           QVariantMap{{"name", "sans_statut"}}};
    fake->shortcuts["t1"] = {{"facture", "fac"}};

    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return !cache.templates().isEmpty(); }));

    const auto& list = cache.templates();
    ASSERT_EQ(namesOf(list), (QStringList{"facture", "sans_raccourci"}));
    const SlashTemplate& t = list[0];
    EXPECT_EQ(t.language, "fr");
    EXPECT_EQ(t.shortcut, QStringLiteral("fac"));
    EXPECT_EQ(t.body, "{{1}}, {{ 1 }}, {{2}} et {{1}} : {{a}}");
    // {{1}}, {{ 1 }} and {{2}} make three: a repeated {{1}} counts once, the spaced form counts
    // apart, and {{a}} is not a variable.
    EXPECT_EQ(t.variableCount, 3); // spellings, not numbers
    EXPECT_EQ(t.header, QStringLiteral("Facture"));
    EXPECT_EQ(t.footer, QStringLiteral("Merci"));
    // The phone button has no text, so its number serves as label. The URL button has an empty
    // text and is dropped; its address does not replace it.
    EXPECT_EQ(t.buttons, (QStringList{"+243", "Oui"}));
    // Without an entry in the shortcuts map the value is absent, not an empty string.
    EXPECT_EQ(list[1].shortcut, std::nullopt);
    EXPECT_EQ(list[1].header, std::nullopt);
    EXPECT_EQ(list[1].variableCount, 1);
}

TEST_F(QuickReplyCacheTest, AFailedLoadKeepsTheListAndTheNextWarmRetries)
{
    fake->failList = true;
    cache.warm(QStringLiteral("t1"));
    test::drainEvents();
    cache.warm(QStringLiteral("t1"));
    test::drainEvents();
    // The clock has not moved, yet the second warm loaded again: a failed load does not start the
    // quarter hour.
    EXPECT_EQ(fake->templateCalls.size(), 2);
    EXPECT_FALSE(cache.isLoading());

    fake->failList = false;
    fake->records["t1"] = {templateRecord("a1", "APPROVED")};
    cache.warm(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return cache.templates().size() == 1; }));

    // Makes the good list due again, so the failing load really runs. The old list must survive
    // it, and with nothing changed no signal is sent.
    clock.advance(QuickReplyCache::kTemplateReloadMs);
    fake->failList = true;
    const int before = notices;
    cache.warm(QStringLiteral("t1"));
    test::drainEvents();
    EXPECT_EQ(namesOf(cache.templates()), QStringList{"a1"});
    EXPECT_EQ(notices, before);
}

TEST(QuickReply, ReadsItsDocumentAndTellsPlainText)
{
    // The string "true" does not switch expand on, a missing shortcut reads as empty, and a
    // document with just a text is plain text.
    const QuickReply bare = QuickReply::fromMap("q1", {{"text", "Merci !"}, {"expand", "true"}});
    EXPECT_EQ(bare.id, "q1");
    EXPECT_EQ(bare.shortcut, "");
    EXPECT_FALSE(bare.expand);
    EXPECT_TRUE(bare.isPlainText());
    EXPECT_EQ(bare.preview(), bare.content.preview());
    EXPECT_EQ(bare.content.text, "Merci !");

    EXPECT_TRUE(QuickReply::fromMap("q", {{"shortcut", "mer"}, {"expand", true}}).expand);
    // Buttons, a list or a media file each suffice to make a reply more than plain text.
    EXPECT_FALSE(QuickReply::fromMap("q", {{"kind", "buttons"}, {"buttons", QVariantList{"Oui"}}}).isPlainText());
    EXPECT_FALSE(QuickReply::fromMap("q", {{"kind", "list"}, {"listItems", QVariantList{"A"}}}).isPlainText());
    EXPECT_FALSE(
        QuickReply::fromMap("q", {{"mediaType", "image"}, {"mediaUrl", "https://x/y.jpg"}}).isPlainText());
}
