/*
 * Exercises the campaign composer at two levels. Static functions such as `viewFor`, `batchSize`
 * and `days` are checked from tables, with no widget. The other tests open the real screen in a
 * `ComposerWorld`, click and type through helpers that find widgets by object name, then compare
 * the labels, the recorded server calls and the stored draft. Much of it follows a campaign's
 * life: a batch that leaves recipients keeps an id and a draft, a changed audience asks before
 * dropping them, and a finished campaign closes the composer. Counting and sending are
 * asynchronous, so a test has to settle the screen before reading results.
 */
#include "campaigns/ui/campaign_composer_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "campaigns/data/campaign_draft_store.h"
#include "tests/campaigns/composer_world.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>

using namespace zerya;
using test::ComposerWorld;
using ui::CampaignComposerScreen;

namespace {

// ASSERT macros need a void function, so this lookup uses EXPECT: a missing button is recorded
// with its name and null is still returned.
QPushButton* composerButton(QWidget* screen, const QString& name)
{
    auto* b = screen->findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name.toStdString();
    return b;
}

// All chips share one object name, so the stage is read from the `stageName` property rather than
// from the displayed text.
QPushButton* composerStageChip(QWidget* screen, const QString& stage)
{
    for (QPushButton* chip : screen->findChildren<QPushButton*>(QStringLiteral("stageChip")))
        if (chip->property("stageName").toString() == stage)
            return chip;
    ADD_FAILURE() << "no chip " << stage.toStdString();
    return nullptr;
}

QLineEdit* composerField(QWidget* screen, const QString& name)
{
    auto* f = screen->findChild<QLineEdit*>(name);
    EXPECT_NE(f, nullptr) << name.toStdString();
    return f;
}

// Hidden and missing labels both read as empty, so a stale text in a hidden label does not count
// as shown.
QString composerLabel(QWidget* screen, const QString& name)
{
    auto* l = screen->findChild<QLabel*>(name);
    return l && l->isVisible() ? l->text() : QString();
}

bool composerShown(QWidget* screen, const QString& name)
{
    auto* w = screen->findChild<QWidget*>(name);
    return w && w->isVisible();
}

// `setCurrentIndex` does not emit `activated`, which Qt reserves for a choice by the user, so the
// signal is emitted by hand to look like one. A failed ASSERT leaves this helper but not the
// calling test.
void composerChooseTemplate(QWidget* screen, const QString& name)
{
    auto* box = screen->findChild<QComboBox*>(QStringLiteral("templateBox"));
    ASSERT_NE(box, nullptr);
    const int index = box->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Waits for a running count and a running send alike, then lets queued events run so that the
// labels reflect the result. It does not wait out the age debounce; tests that need that move a
// virtual clock.
void composerSettle(CampaignComposerScreen* screen)
{
    test::waitUntil([screen] { return !screen->counting() && !screen->sending(); });
    test::drainEvents();
}

void composerSendBatch(CampaignComposerScreen* screen)
{
    QPushButton* send = screen->findChild<QPushButton*>(QStringLiteral("sendButton"));
    // The button text goes into the failure message because it tells why sending is blocked, for
    // example "Choisissez une audience".
    ASSERT_TRUE(send && send->isEnabled()) << (send ? send->text().toStdString() : std::string());
    send->click();
    composerSettle(screen);
}

// GoogleTest builds a new fixture for each test, so server answers, call records and the close
// counter start afresh every time.
class ComposerTest : public ::testing::Test {
protected:
    ComposerWorld world;
};

} // namespace

TEST(ComposerReaders, DayAndBatchFieldsReadAsTheSendExpects)
{
    // The same text is read by both parsers, with different rules. A batch that is no whole number
    // becomes 300, and others are held within 1 to 500: "900" gives 500, "-5" gives 1. Days have
    // no upper limit, so "900" stays 900, while a negative or unreadable value means no bound.
    const struct {
        const char* text;
        int batch;
        std::optional<int> days;
    } cases[] = {
        {"abc", 300, std::nullopt}, {"", 300, std::nullopt}, {"0", 1, 0},      {"-5", 1, std::nullopt},
        {"900", 500, 900},          {"800", 500, 800},       {" 7 ", 7, 7},    {"-3", 1, std::nullopt},
        {"x", 300, std::nullopt},   {"1.5", 300, std::nullopt}, {"500", 500, 500}, {"1", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CampaignComposerScreen::batchSize(c.text), c.batch) << c.text;
        EXPECT_EQ(CampaignComposerScreen::days(c.text), c.days) << c.text;
    }
}

TEST(ComposerView, WhatShowsAndHowTheButtonReads)
{
    using Facts = CampaignComposerScreen::Facts;
    // The view prints these figures without recomputing them. The net stays 48, that is 50 less 2
    // workers, even in the row whose line also lists 3 lost and 5 undated records.
    data::AudienceCount count;
    count.filtered = 50;
    count.workers = 2;
    count.noDate = 5;
    count.net = 48;
    // The common start is a loaded form with both channels, e-mail selected, two templates and
    // branches, but no audience. A row states just what differs from it.
    const Facts base = [&] {
        Facts f;
        f.channels = {"email", "whatsapp"};
        f.channel = "email";
        f.templateCount = 2;
        f.hasBranches = true;
        return f;
    }();
    // One case of the table: `set` changes a copy of the base facts, and `check` looks at those
    // parts of the resulting view that the case is about.
    struct Row {
        const char* what;
        std::function<void(Facts&)> set;
        std::function<void(const CampaignComposerScreen::View&)> check;
    };
    const Row rows[] = {
        {"loading: only the spinner", [](Facts& f) { f.loading = true; },
         [](const auto& v) {
             EXPECT_TRUE(v.spinner);
             EXPECT_FALSE(v.form);
             EXPECT_FALSE(v.noChannel);
         }},
        {"no channel: the panel", [](Facts& f) { f.channels.clear(); },
         [](const auto& v) {
             EXPECT_TRUE(v.noChannel);
             EXPECT_FALSE(v.form);
         }},
        {"e-mail without audience", [](Facts&) {},
         [](const auto& v) {
             EXPECT_TRUE(v.form);
             EXPECT_TRUE(v.emailBlock);
             EXPECT_FALSE(v.whatsappBlock);
             EXPECT_FALSE(v.whatsappNote);
             EXPECT_FALSE(v.senderPicker);
             EXPECT_TRUE(v.stageChips);
             EXPECT_FALSE(v.previewEnabled);
             EXPECT_FALSE(v.audienceBlock);
             EXPECT_EQ(v.button, "Choisissez une audience");
             EXPECT_FALSE(v.buttonEnabled);
         }},
        {"an age bound alone is no audience", [](Facts& f) { f.ageActive = true; },
         [](const auto& v) {
             // An age bound narrows an audience but does not make one: the whole book, a stage or
             // a branch has to be chosen first.
             EXPECT_FALSE(v.previewEnabled);
             EXPECT_EQ(v.button, "Choisissez une audience");
         }},
        {"whole book, counted, no age bound", [&](Facts& f) {
             f.all = true;
             f.count = count;
         },
         [](const auto& v) {
             EXPECT_FALSE(v.stageChips);
             EXPECT_TRUE(v.previewEnabled);
             EXPECT_TRUE(v.audienceBlock);
             // The count holds 5 undated records, but they are left out of the line because no age
             // bound is active and so they are not excluded.
             EXPECT_EQ(v.countLine, "Total : 50 · travailleurs exclus : 2 → envoi à 48");
             EXPECT_EQ(v.button, "Lancer la campagne");
             EXPECT_TRUE(v.buttonEnabled);
             EXPECT_TRUE(v.progress.isEmpty());
         }},
        {"age bound: records without date are told", [&](Facts& f) {
             f.selectedStages = 1;
             f.ageActive = true;
             f.count = count;
             // The lost part appears in this row because the figure is set here; the undated part
             // appears because an age bound is now active.
             f.count->lost = 3;
         },
         [](const auto& v) {
             EXPECT_EQ(v.countLine,
                       "Total : 50 · dont perdus : 3 · travailleurs exclus : 2 · sans date d'arrivée : 5 (exclus) → "
                       "envoi à 48");
         }},
        {"counting", [&](Facts& f) {
             f.branchChosen = true;
             f.counting = true;
             f.count = count;
         },
         [](const auto& v) {
             EXPECT_TRUE(v.countingLine);
             // A running count hides the line even though an earlier result is still held, so
             // figures for the old filters are not shown as current.
             EXPECT_TRUE(v.countLine.isEmpty());
         }},
        {"1200 remaining, batches of 300", [](Facts& f) {
             f.all = true;
             f.campaignUnderWay = true;
             f.remaining = 1200;
             f.sentSoFar = 300;
         },
         [](const auto& v) {
             // The button names the smaller of batch size and remainder: min(300, 1200) is 300
             // here, and min(300, 120) gives 120 in the next row.
             EXPECT_EQ(v.button, "Envoyer les 300 suivants (1200 restants)");
             EXPECT_EQ(v.progress, "300 envoyé(s) — 1200 restant(s)");
         }},
        {"120 remaining", [](Facts& f) {
             f.all = true;
             f.campaignUnderWay = true;
             f.remaining = 120;
         },
         [](const auto& v) { EXPECT_EQ(v.button, "Envoyer les 120 suivants (120 restants)"); }},
        {"sending", [](Facts& f) {
             f.all = true;
             f.sending = true;
         },
         [](const auto& v) {
             EXPECT_EQ(v.button, "Envoi en cours…");
             EXPECT_TRUE(v.buttonSpinner);
             EXPECT_FALSE(v.buttonEnabled);
         }},
        {"two senders", [](Facts& f) { f.senderCount = 2; }, [](const auto& v) { EXPECT_TRUE(v.senderPicker); }},
        {"WhatsApp without a chosen template", [](Facts& f) {
             f.channel = "whatsapp";
             f.all = true;
         },
         [](const auto& v) {
             EXPECT_TRUE(v.whatsappNote);
             EXPECT_TRUE(v.whatsappBlock);
             EXPECT_FALSE(v.emailBlock);
             EXPECT_FALSE(v.templateBody);
             // Having templates without a choice is not the same as having none: this note waits
             // for a template count of 0, as in a later row.
             EXPECT_FALSE(v.noTemplateNote);
             EXPECT_TRUE(v.buttonEnabled) << "the send itself says to choose";
         }},
        {"WhatsApp, image header, no image: warned and blocked", [](Facts& f) {
             f.channel = "whatsapp";
             f.all = true;
             f.templateChosen = true;
             f.templateWantsImage = true;
         },
         [](const auto& v) {
             EXPECT_TRUE(v.templateBody);
             EXPECT_TRUE(v.imageWarning);
             EXPECT_FALSE(v.imageThumbnail);
             // A missing header image disables the button outright, unlike a missing template,
             // which leaves it enabled and is reported on the click.
             EXPECT_FALSE(v.buttonEnabled);
         }},
        {"WhatsApp, image header with its image", [](Facts& f) {
             f.channel = "whatsapp";
             f.all = true;
             f.templateChosen = true;
             f.templateWantsImage = true;
             f.hasHeaderImage = true;
         },
         [](const auto& v) {
             EXPECT_TRUE(v.imageThumbnail);
             EXPECT_FALSE(v.imageWarning);
             EXPECT_TRUE(v.buttonEnabled);
         }},
        {"WhatsApp without approved templates", [](Facts& f) {
             f.channel = "whatsapp";
             f.templateCount = 0;
         },
         [](const auto& v) { EXPECT_TRUE(v.noTemplateNote); }},
        {"no branches: the note for an administrator", [](Facts& f) {
             f.hasBranches = false;
             f.isAdmin = true;
         },
         [](const auto& v) {
             EXPECT_FALSE(v.branchPicker);
             EXPECT_TRUE(v.noBranchNote);
         }},
        {"no branches: nothing for others", [](Facts& f) { f.hasBranches = false; },
         [](const auto& v) {
             EXPECT_FALSE(v.branchPicker);
             EXPECT_FALSE(v.noBranchNote);
         }},
        {"an error", [](Facts& f) { f.hasError = true; }, [](const auto& v) { EXPECT_TRUE(v.errorLine); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from its own copy, so no change leaks into the next one and rows can be
        // reordered or removed freely.
        Facts f = base;
        row.set(f);
        row.check(CampaignComposerScreen::viewFor(f));
    }
}

TEST_F(ComposerTest, EmailArgumentsFollowTheFields)
{
    // With nothing remaining, each send finishes its campaign. That is why the loop can send again
    // and again on one screen without a `campaignId` turning up in the next call.
    world.answer("sendEmailCampaign", QVariantMap{{"id", "e1"}, {"sent", 10}, {"remaining", 0}});
    auto* screen = world.open({{"subject", "  Promo  "}, {"body", "Bonjour {nom}"}});
    EXPECT_EQ(screen->channel(), "email");
    EXPECT_TRUE(world.calls("countConversations").isEmpty()) << "nothing is counted before a filter changes";
    EXPECT_EQ(composerButton(screen, "sendButton")->text(), "Choisissez une audience");
    composerButton(screen, "allContacts")->click();
    composerSettle(screen);

    // The whole address book alone, the default batch, the first of two senders.
    composerSendBatch(screen);
    ASSERT_EQ(world.calls("sendEmailCampaign").size(), 1);
    // The whole map is compared, so an unexpected extra key such as `tzOffset` fails too. The
    // subject arrives trimmed, and e-mail sends an empty `stages` list next to `all`.
    EXPECT_EQ(world.calls("sendEmailCampaign").last(),
              (QVariantMap{{"subject", "Promo"},
                           {"body", "Bonjour {nom}"},
                           {"all", true},
                           {"stages", QVariantList{}},
                           {"batchSize", 300},
                           {"fromEmail", "ventes@boutique.fr"}}));

    // Each case is batch, minimum and maximum as typed, then as sent. For example "-5" with " 7 "
    // sends a batch of 1 and a minimum of 7, while "-3" or "x" as a minimum sends no bound.
    const struct {
        const char* batch;
        const char* min;
        const char* max;
        int expectedBatch;
        std::optional<int> expectedMin;
        std::optional<int> expectedMax;
    } cases[] = {
        {"abc", "", "", 300, {}, {}},   {"", "-3", "", 300, {}, {}},  {"0", "x", "", 1, {}, {}},
        {"-5", " 7 ", "", 1, 7, {}},    {"900", "", "30", 500, {}, 30}, {"120", "2", "9", 120, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.batch) + "|" + c.min + "|" + c.max);
        composerField(screen, "batchSize")->setText(c.batch);
        composerField(screen, "minDays")->setText(c.min);
        composerField(screen, "maxDays")->setText(c.max);
        // The send follows the typing at once, without waiting for the age debounce, so the
        // arguments must come from the fields as they stand at the click.
        composerSendBatch(screen);
        const QVariantMap args = world.calls("sendEmailCampaign").last();
        EXPECT_EQ(args.value("batchSize").toInt(), c.expectedBatch);
        EXPECT_EQ(args.contains("minDaysOld"), c.expectedMin.has_value());
        EXPECT_EQ(args.contains("maxDaysOld"), c.expectedMax.has_value());
        if (c.expectedMin) {
            EXPECT_EQ(args.value("minDaysOld").toInt(), *c.expectedMin);
        }
        if (c.expectedMax) {
            EXPECT_EQ(args.value("maxDaysOld").toInt(), *c.expectedMax);
        }
        // The time offset goes along if at least one age bound does; a bound in days is what gives
        // it a use here.
        EXPECT_EQ(args.contains("tzOffset"), c.expectedMin || c.expectedMax);
        EXPECT_FALSE(args.contains("campaignId"));
    }
}

TEST_F(ComposerTest, AWhatsAppBroadcastToTheWholeBookCarriesNeitherStagesNorAll)
{
    world.answer("broadcastTemplate", QVariantMap{{"campaignId", "w1"}, {"sent", 40}, {"remaining", 0}});
    auto* screen = world.open();
    composerButton(screen, "channelWhatsapp")->click();
    // A stage is chosen first so that turning on the whole book has something to clear; otherwise
    // the empty selection below would prove nothing.
    composerStageChip(screen, "Devis")->click();
    composerButton(screen, "allContacts")->click();
    composerSettle(screen);
    EXPECT_TRUE(screen->selectedStages().isEmpty()) << "the whole book empties the chosen stages";
    EXPECT_FALSE(composerShown(screen, "stagePart"));

    // The button is enabled without a template, so the click goes through and is stopped by the
    // composer itself: an error text and no server call.
    composerSendBatch(screen);
    EXPECT_EQ(composerLabel(screen, "errorText"), "Choisissez un modèle approuvé.");
    EXPECT_TRUE(world.calls("broadcastTemplate").isEmpty());

    composerChooseTemplate(screen, "promo_mai");
    EXPECT_EQ(composerLabel(screen, "templateBody"), "Bonjour, -20 % !");
    EXPECT_EQ(screen->findChild<QComboBox*>("templateBox")->count(), 2) << "approved templates only";
    composerSendBatch(screen);
    ASSERT_EQ(world.calls("broadcastTemplate").size(), 1);
    const QVariantMap args = world.calls("broadcastTemplate").first();
    EXPECT_EQ(args.value("templateName"), "promo_mai");
    EXPECT_EQ(args.value("templateLang"), "fr");
    EXPECT_EQ(args.value("renderedBody"), "Bonjour, -20 % !");
    EXPECT_EQ(args.value("createdByName"), "Awa");
    EXPECT_EQ(args.value("batchSize").toInt(), 300);
    // Absent means the key is missing, not empty or false. In particular the whole book goes
    // without `all` here, whereas the e-mail call sends it as true.
    for (const char* absent : {"stages", "all", "campaignId", "headerImageUrl", "city", "tzOffset"})
        EXPECT_FALSE(args.contains(absent)) << absent;
    // A remainder of 0 ends the campaign, which closes the composer exactly once and leaves the
    // result in the closing bar.
    EXPECT_EQ(world.closed, 1);
    EXPECT_EQ(world.snack(), "Modèle envoyé à 40 contact(s).") << "\"sent\" counts when \"queued\" is absent";

    // Turning the whole book off again leaves no stage chosen.
    composerButton(screen, "allContacts")->click();
    composerSettle(screen);
    EXPECT_TRUE(composerShown(screen, "stagePart"));
    // The stage picked before the whole book was turned on must not come back, or the next send
    // would quietly go to an audience the user no longer sees chosen.
    EXPECT_FALSE(composerStageChip(screen, "Devis")->isChecked());
}

// A template with a variable asks for its value, which every recipient
// gets in place of {{1}}.
TEST_F(ComposerTest, ATemplatesVariableIsAskedAndSentFilled)
{
    // This replaces the template list and has to come before `open`, as the composer reads the
    // list while it loads.
    world.answer("listTemplates",
                 QVariantMap{{"templates", QVariantList{test::ComposerWorld::approved(
                                               "relance_commande", "Bonjour {{1}}, votre commande est prête.")}}});
    world.answer("broadcastTemplate", QVariantMap{{"campaignId", "w1"}, {"sent", 2}, {"remaining", 0}});
    auto* screen = world.open();
    composerButton(screen, "channelWhatsapp")->click();
    composerButton(screen, "allContacts")->click();
    composerSettle(screen);
    composerChooseTemplate(screen, "relance_commande");
    const QList<QLineEdit*> fields = screen->findChildren<QLineEdit*>("templateVariable");
    ASSERT_EQ(fields.size(), 1);
    // The empty variable is caught at the click, like a missing template: the error names {{1}}
    // and no call leaves.
    composerSendBatch(screen);
    EXPECT_EQ(composerLabel(screen, "errorText"),
              "Renseignez la variable {{1}} du modèle : elle part telle quelle à chaque contact.");
    EXPECT_TRUE(world.calls("broadcastTemplate").isEmpty());

    // The spaces around the value are dropped in the preview and in the sent value alike, so what
    // is shown matches what recipients get.
    fields.first()->setText(QStringLiteral("  cher client "));
    EXPECT_EQ(composerLabel(screen, "templateBody"), "Bonjour cher client, votre commande est prête.");
    test::shootWidget(screen, QStringLiteral("campaign-variables"));
    composerSendBatch(screen);
    ASSERT_EQ(world.calls("broadcastTemplate").size(), 1);
    const QVariantMap args = world.calls("broadcastTemplate").first();
    // The value travels twice: alone in `params`, and already filled into `renderedBody`.
    EXPECT_EQ(args.value("params").toStringList(), QStringList{"cher client"});
    EXPECT_EQ(args.value("renderedBody"), "Bonjour cher client, votre commande est prête.");
}

TEST_F(ComposerTest, TwoEmailBatchesAddUpInTheClosingBar)
{
    // The first answer leaves 120, so the composer stays open with the campaign id; the second
    // leaves 0 and finishes it. The `noEmail` and `failed` figures come with the second answer and
    // surface in the closing bar.
    world.answerInTurn("sendEmailCampaign",
                       {QVariantMap{{"id", "camp1"}, {"sent", 300}, {"remaining", 120}},
                        QVariantMap{{"id", "camp1"}, {"sent", 120}, {"remaining", 0}, {"noEmail", 2}, {"failed", 1}}});
    auto* screen = world.open({{"subject", "Soldes"}});
    composerStageChip(screen, "Devis")->click();
    composerSettle(screen);
    EXPECT_EQ(composerLabel(screen, "countLine"), "Total : 50 · travailleurs exclus : 2 → envoi à 48");
    EXPECT_EQ(world.calls("countConversations").last().value("stages").toStringList(), QStringList{"Devis"});

    composerSendBatch(screen);
    EXPECT_EQ(screen->campaignId(), "camp1");
    // The sent figure is what this campaign has sent so far and the remainder is the server's
    // latest. The button then offers min(300, 120), hence 120.
    EXPECT_EQ(composerLabel(screen, "progressLine"), "300 envoyé(s) — 120 restant(s)");
    EXPECT_EQ(composerButton(screen, "sendButton")->text(), "Envoyer les 120 suivants (120 restants)");
    EXPECT_TRUE(data::CampaignDraftStore("t1").contains("camp1")) << "kept for a later resume";
    EXPECT_EQ(world.closed, 0);

    // The batch size is not part of the audience: the campaign goes on.
    composerField(screen, "batchSize")->setText("250");
    composerSendBatch(screen);
    const QVariantMap second = world.calls("sendEmailCampaign").last();
    // The id from the first answer must go back with the second batch, along with the same stages,
    // so that the server continues the campaign instead of starting another.
    EXPECT_EQ(second.value("campaignId"), "camp1");
    EXPECT_EQ(second.value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_EQ(second.value("batchSize").toInt(), 250);
    EXPECT_EQ(world.closed, 1);
    // The total adds both batches, 300 + 120 = 420, rather than showing the last answer alone.
    EXPECT_EQ(world.snack(),
              "Campagne envoyée à 420 destinataire(s). 2 contact(s) sans adresse e-mail. 1 échec(s).");
    // One failure and two contacts without an address make the result partial, though nothing
    // remains to be sent.
    EXPECT_EQ(ui::SnackBar::current(&world.host)->kind(), ui::SnackKind::Partial);
    EXPECT_FALSE(data::CampaignDraftStore("t1").contains("camp1")) << "a finished campaign leaves nothing behind";
}

TEST_F(ComposerTest, ChangingTheAudienceOfACampaignUnderWayAsksFirst)
{
    // Both campaigns leave a remainder, so the composer stays open after either send and the id
    // can be compared before and after the question.
    world.answerInTurn("sendEmailCampaign", {QVariantMap{{"id", "camp1"}, {"sent", 300}, {"remaining", 500}},
                                             QVariantMap{{"id", "camp2"}, {"sent", 300}, {"remaining", 200}}});
    auto* screen = world.open({{"subject", "Soldes"}});
    composerStageChip(screen, "Devis")->click();
    composerSettle(screen);
    composerSendBatch(screen);
    ASSERT_EQ(screen->campaignId(), "camp1");

    // Cancel puts the earlier choice back and keeps the campaign.
    composerStageChip(screen, "Nouveau")->click();
    // The question comes up because a campaign with recipients left is under way; in the other
    // tests the same chips are clicked before any send and nothing is asked.
    QDialog* dialog = world.shownDialog("newCampaignDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Commencer une nouvelle campagne ?");
    dialog->findChild<QPushButton*>("newCampaignCancel")->click();
    composerSettle(screen);
    EXPECT_EQ(screen->selectedStages(), QStringList{"Devis"});
    // The chip has to be unchecked as well as the selection restored, otherwise the form would
    // show a stage that the next batch does not include.
    EXPECT_FALSE(composerStageChip(screen, "Nouveau")->isChecked());
    EXPECT_EQ(screen->campaignId(), "camp1");
    EXPECT_EQ(composerButton(screen, "sendButton")->text(), "Envoyer les 300 suivants (500 restants)");

    // The channel is part of the campaign too.
    composerButton(screen, "channelWhatsapp")->click();
    dialog = world.shownDialog("newCampaignDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("newCampaignCancel")->click();
    composerSettle(screen);
    EXPECT_EQ(screen->channel(), "email");
    // The channel in use and the pressed button are checked apart, since cancelling has to bring
    // back both.
    EXPECT_TRUE(composerButton(screen, "channelEmail")->isChecked());

    // Confirming starts a new campaign: the next send carries no id.
    composerStageChip(screen, "Nouveau")->click();
    dialog = world.shownDialog("newCampaignDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("newCampaignConfirm")->click();
    composerSettle(screen);
    // Confirming clears the id, the remainder and the sent total together. Keeping any of them
    // would mix the old campaign's progress into the new one.
    EXPECT_FALSE(screen->campaignId().has_value());
    EXPECT_EQ(screen->remaining(), 0);
    EXPECT_EQ(screen->sentSoFar(), 0);
    EXPECT_EQ(composerButton(screen, "sendButton")->text(), "Lancer la campagne");
    composerSendBatch(screen);
    const QVariantMap args = world.calls("sendEmailCampaign").last();
    EXPECT_FALSE(args.contains("campaignId"));
    // The new audience holds both stages in the order they were clicked: confirming keeps the
    // choice that raised the question.
    EXPECT_EQ(args.value("stages").toStringList(), (QStringList{"Devis", "Nouveau"}));
    EXPECT_EQ(screen->campaignId(), "camp2");
}

TEST_F(ComposerTest, AnAgeBoundThatComesBackKeepsTheCampaignWithoutAsking)
{
    world.answer("sendEmailCampaign", QVariantMap{{"id", "camp1"}, {"sent", 300}, {"remaining", 500}});
    auto* screen = world.open();
    composerStageChip(screen, "Devis")->click();
    composerSettle(screen);
    composerSendBatch(screen);
    ASSERT_EQ(screen->campaignId(), "camp1");

    // The virtual clock comes in after the first batch, so the debounce under test runs on it.
    // `scoped` is declared after `clock` and is therefore destroyed before the object it refers
    // to.
    VirtualClock clock;
    ScopedClock scoped(clock);
    composerField(screen, "minDays")->setText("5");
    clock.advance(200);
    // A blank field means no bound, which is what the campaign started with. The 5 lasted 200 ms
    // and was replaced before the fields settled, so there is no change to ask about.
    composerField(screen, "minDays")->setText(" ");
    clock.advance(CampaignComposerScreen::kAgeDebounceMs);
    composerSettle(screen);
    EXPECT_FALSE(screen->asking());
    EXPECT_EQ(screen->campaignId(), "camp1");

    composerField(screen, "maxDays")->setText("30");
    // Checks both sides of the delay: one millisecond short of `kAgeDebounceMs` nothing is asked,
    // and the last millisecond brings up the dialog.
    clock.advance(CampaignComposerScreen::kAgeDebounceMs - 1);
    EXPECT_FALSE(screen->asking()) << "the fields settle first";
    clock.advance(1);
    QDialog* dialog = world.shownDialog("newCampaignDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("newCampaignCancel")->click();
    composerSettle(screen);
    // The field held a single space before "30" was typed. Cancelling writes back the campaign's
    // bound, and no bound is written as an empty text.
    EXPECT_EQ(composerField(screen, "maxDays")->text(), "");
    EXPECT_EQ(screen->campaignId(), "camp1");
}

TEST_F(ComposerTest, OnlyTheNewestCountIsShown)
{
    // One count held open by the test. The shared pointers let the copy in the list and the copy
    // inside the coroutine refer to the same completion and result, so the test can fill in the
    // figures and then release it.
    struct Pending {
        CampaignComposerScreen::CountQuery query;
        std::shared_ptr<Completion> done = std::make_shared<Completion>();
        std::shared_ptr<data::AudienceCount> result = std::make_shared<data::AudienceCount>();
    };
    QList<Pending> pending;
    CampaignComposerScreen::Services services;
    services.count = [&pending](CampaignComposerScreen::CountQuery q) -> QCoro::Task<data::AudienceCount> {
        Pending p;
        p.query = std::move(q);
        pending << p;
        // The copy `p` lives in the coroutine frame. After the wait only `p` is used, so it does
        // not matter that the list has grown meanwhile.
        co_await Completion::wait(p.done);
        co_return *p.result;
    };
    auto* screen = world.open({}, services);
    EXPECT_TRUE(pending.isEmpty());

    // The two clicks follow each other without settling, so two counts are in flight at once, the
    // second with both stages in click order.
    composerStageChip(screen, "Nouveau")->click();
    composerStageChip(screen, "Devis")->click();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending[1].query.stages, (QStringList{"Nouveau", "Devis"}));
    EXPECT_TRUE(composerShown(screen, "countingRow"));

    pending[1].result->filtered = 20;
    pending[1].result->net = 20;
    pending[1].done->finish();
    // The screen stops counting once the newest answer is in, although the first count is still
    // open.
    test::waitUntil([&] { return !screen->counting(); });
    // The older answer arrives last, with 10. It must be dropped: the line keeps 20, which belongs
    // to the filters now on screen.
    pending[0].result->filtered = 10;
    pending[0].result->net = 10;
    pending[0].done->finish();
    test::drainEvents();
    EXPECT_EQ(composerLabel(screen, "countLine"), "Total : 20 → envoi à 20");
    EXPECT_FALSE(composerShown(screen, "countingRow"));

    // A failed count shows no line and says nothing.
    composerStageChip(screen, "Gagné")->click();
    ASSERT_EQ(pending.size(), 3);
    // The failure reaches the composer as an exception from the awaited count. It has to end the
    // counting state and remove the previous line, since 20 no longer fits the new filters.
    pending[2].done->finish(std::make_exception_ptr(std::runtime_error("panne")));
    test::waitUntil([&] { return !screen->counting(); });
    EXPECT_TRUE(composerLabel(screen, "countLine").isEmpty());
    EXPECT_TRUE(composerLabel(screen, "errorText").isEmpty());
}

TEST_F(ComposerTest, AnUnfinishedCampaignResumesUnderItsIdAfterARestart)
{
    // Both answers give the amount as `queued`, which must add up in the progress line just as
    // `sent` does for e-mail.
    world.answerInTurn("broadcastTemplate",
                       {QVariantMap{{"campaignId", "w9"}, {"queued", 200}, {"remaining", 350}},
                        QVariantMap{{"campaignId", "w9"}, {"queued", 200}, {"remaining", 150}}});
    auto* first = world.open({{"channel", "whatsapp"}});
    EXPECT_EQ(first->channel(), "whatsapp");
    composerStageChip(first, "Devis")->click();
    composerField(first, "minDays")->setText("10");
    composerField(first, "batchSize")->setText("200");
    composerChooseTemplate(first, "promo_mai");
    composerSettle(first);
    composerSendBatch(first);
    ASSERT_EQ(first->campaignId(), "w9");
    world.drop(first); // as after a restart

    // Nothing but the id is passed, so channel, stage, age bound, template, batch size and
    // progress all have to come from the stored draft.
    auto* resumed = world.open({{"resumeCampaignId", "w9"}});
    EXPECT_TRUE(composerLabel(resumed, "resumeNotice").isEmpty());
    EXPECT_EQ(resumed->channel(), "whatsapp");
    EXPECT_EQ(resumed->selectedStages(), QStringList{"Devis"});
    EXPECT_EQ(composerField(resumed, "minDays")->text(), "10");
    EXPECT_EQ(resumed->findChild<QComboBox*>("templateBox")->currentText(), "promo_mai");
    // The batch size was restored as well: min(200, 350) is 200, whereas the default batch would
    // have offered 300.
    EXPECT_EQ(composerButton(resumed, "sendButton")->text(), "Envoyer les 200 suivants (350 restants)");
    EXPECT_EQ(composerLabel(resumed, "progressLine"), "200 envoyé(s) — 350 restant(s)");
    composerSettle(resumed);
    // A newly opened composer counts nothing until a filter changes; a resumed one already has an
    // audience, so its count starts without a click.
    EXPECT_FALSE(composerLabel(resumed, "countLine").isEmpty()) << "the resumed audience is counted at once";

    composerSendBatch(resumed);
    const QList<QVariantMap> calls = world.calls("broadcastTemplate");
    ASSERT_EQ(calls.size(), 2);
    EXPECT_FALSE(calls[0].contains("campaignId"));
    EXPECT_EQ(calls[1].value("campaignId"), "w9");
    EXPECT_EQ(calls[1].value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_EQ(calls[1].value("minDaysOld").toInt(), 10);
    EXPECT_EQ(calls[1].value("batchSize").toInt(), 200);
    EXPECT_EQ(calls[1].value("templateName"), "promo_mai");
    // The new batch is added to the restored total, 200 + 200 = 400, while the remainder of 150 is
    // taken from the answer.
    EXPECT_EQ(composerLabel(resumed, "progressLine"), "400 envoyé(s) — 150 restant(s)");
    // The draft is written again after a further unfinished batch, so a second restart would
    // resume from 400 and not from 200.
    EXPECT_EQ(data::CampaignDraftStore("t1").load("w9")->sentSoFar, 400);

    // On WhatsApp the template is the message: another one is another campaign.
    composerChooseTemplate(resumed, "promo_photo");
    QDialog* dialog = world.shownDialog("newCampaignDialog");
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("newCampaignCancel")->click();
    composerSettle(resumed);
    // The box already showed the other template when the question came up, so cancelling has to
    // move it back along with keeping the id.
    EXPECT_EQ(resumed->findChild<QComboBox*>("templateBox")->currentText(), "promo_mai");
    EXPECT_EQ(resumed->campaignId(), "w9");
}

TEST_F(ComposerTest, AnUnknownCampaignToResumeIsToldAndTheFormStartsEmpty)
{
    // No draft exists under this id. The subject passed alongside must not fill the form either,
    // so the user does not take a half-filled form for the resumed campaign.
    auto* screen = world.open({{"resumeCampaignId", "ailleurs"}, {"subject", "x"}, {"channel", "whatsapp"}});
    EXPECT_TRUE(composerLabel(screen, "resumeNotice").startsWith("Impossible de reprendre cette campagne ici"));
    EXPECT_FALSE(screen->campaignId().has_value());
    EXPECT_EQ(composerField(screen, "subject")->text(), "");
    EXPECT_EQ(composerButton(screen, "sendButton")->text(), "Choisissez une audience");
}

TEST_F(ComposerTest, ATemplateWaitingForAnImageBlocksTheSendUntilOneIsGiven)
{
    world.answer("broadcastTemplate", QVariantMap{{"campaignId", "w1"}, {"queued", 5}, {"remaining", 0}});
    // Opened without an image: the template that needs one shows the warning in place of the
    // picture and keeps the button disabled, even with an audience chosen.
    auto* bare = world.open({{"channel", "whatsapp"}});
    composerButton(bare, "allContacts")->click();
    composerChooseTemplate(bare, "promo_photo");
    composerSettle(bare);
    EXPECT_TRUE(composerShown(bare, "imageWarning"));
    EXPECT_FALSE(composerShown(bare, "headerImagePart"));
    EXPECT_FALSE(composerButton(bare, "sendButton")->isEnabled());
    world.drop(bare);

    auto* withImage = world.open({{"channel", "whatsapp"}, {"imageUrl", "http://127.0.0.1:9/a.png"}});
    composerButton(withImage, "allContacts")->click();
    composerChooseTemplate(withImage, "promo_mai");
    composerSettle(withImage);
    // The image address is kept while a text template is selected, just not shown: choosing the
    // photo template afterwards brings the picture part up without giving the address again.
    EXPECT_FALSE(composerShown(withImage, "headerImagePart")) << "a text template shows no picture";
    composerChooseTemplate(withImage, "promo_photo");
    composerSettle(withImage);
    EXPECT_FALSE(composerShown(withImage, "imageWarning"));
    EXPECT_TRUE(composerShown(withImage, "headerImagePart"));
    composerSendBatch(withImage);
    // The call carries the address given at opening, unchanged. No check here depends on the
    // picture actually loading.
    EXPECT_EQ(world.calls("broadcastTemplate").last().value("headerImageUrl"), "http://127.0.0.1:9/a.png");
}

TEST_F(ComposerTest, ThePreviewGetsTheComposerFilters)
{
    std::optional<ui::AudienceFilters> asked;
    CampaignComposerScreen::Services services;
    // Stands in for opening the dialog: it stores the filters and returns at once, so the test
    // compares what the composer hands over without a preview or a server call.
    services.openPreview = [&asked](QWidget*, ui::AudienceFilters f) -> QCoro::Task<void> {
        asked = f;
        co_return;
    };
    auto* screen = world.open({}, services);
    EXPECT_FALSE(composerButton(screen, "previewButton")->isEnabled());
    composerStageChip(screen, "Gagné")->click();
    auto* branch = screen->findChild<QComboBox*>("branchBox");
    ASSERT_EQ(branch->count(), 3);
    // As with templates, the index is set and `activated` emitted by hand, because the composer is
    // meant to react to a user's choice.
    branch->setCurrentIndex(2);
    emit branch->activated(2);
    composerField(screen, "maxDays")->setText("15");
    composerSettle(screen);
    composerButton(screen, "previewButton")->click();
    ASSERT_TRUE(asked.has_value());
    // Age bounds are listed upper first: 15 is the maximum and nullopt the missing minimum. The
    // value is there without waiting for the debounce, so the preview reads the field as it
    // stands.
    EXPECT_EQ(*asked, (ui::AudienceFilters{false, "email", "Limete", 15, std::nullopt, {"Gagné"}}));
}

TEST(ComposerChannels, TheWorkspaceModulesDecideTheChannels)
{
    {
        // The requested channel is switched off, so the composer takes the one that is available.
        // The inner blocks end each world before the next one is built.
        ComposerWorld world({{"email", false}, {"whatsapp", true}});
        auto* screen = world.open({{"channel", "email"}});
        EXPECT_EQ(screen->channel(), "whatsapp");
        EXPECT_FALSE(composerShown(screen, "channelEmail"));
        EXPECT_TRUE(composerShown(screen, "whatsappNote"));
    }
    {
        ComposerWorld world({{"email", false}, {"whatsapp", false}});
        auto* screen = world.open();
        EXPECT_TRUE(composerShown(screen, "composerNoChannel"));
        EXPECT_FALSE(composerShown(screen, "composerForm"));
        EXPECT_TRUE(world.calls("listTemplates").isEmpty()) << "no templates without the WhatsApp module";
    }
    {
        ComposerWorld world;
        auto* screen = world.open({{"channel", "sms"}});
        // With both modules on, a channel name the composer does not know falls back to e-mail.
        EXPECT_EQ(screen->channel(), "email");
    }
}

TEST(ComposerLoading, AFailedTemplateListShowsItsMessageAndAnEmptyForm)
{
    ComposerWorld world;
    world.refuse("listTemplates", "Compte WhatsApp non relié.");
    auto* screen = world.open({{"channel", "whatsapp"}});
    EXPECT_EQ(composerLabel(screen, "errorText"), "Compte WhatsApp non relié.");
    // The failed load leaves the stage chips out as well; they appear after the retry succeeds, so
    // one load fills both parts.
    EXPECT_TRUE(screen->findChildren<QPushButton*>("stageChip").isEmpty());
    // Not read is not none: the list's failure is said, with a retry.
    EXPECT_FALSE(composerShown(screen, "noTemplateNote"));
    EXPECT_TRUE(composerShown(screen, "templatesFailure"));
    EXPECT_EQ(composerLabel(screen, "templatesFailureText"),
              "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
    test::shootWidget(screen, "campaign_composer_templates_failed");

    // The server's answer has to change before the click, since the retry asks for the list again.
    world.answer("listTemplates", QVariantMap{{"templates", QVariantList{ComposerWorld::approved("promo_mai", "Bonjour")}}});
    composerButton(screen, "templatesFailureRetry")->click();
    // The box is awaited together with `loading()`, so the checks start once the new list is on
    // screen and not merely when no load is running.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loading() && composerShown(screen, "templateBox"); }));
    EXPECT_FALSE(composerShown(screen, "templatesFailure"));
    EXPECT_FALSE(composerShown(screen, "noTemplateNote"));
    EXPECT_EQ(composerLabel(screen, "errorText"), "");
    EXPECT_EQ(screen->findChild<QComboBox*>("templateBox")->count(), 1);
    EXPECT_FALSE(screen->findChildren<QPushButton*>("stageChip").isEmpty());
}

// The composer closed (or the session ended) while a batch is out: the
// answer reaches nothing that is gone, and nothing is kept for a resume.
TEST_F(ComposerTest, AComposerClosedWhileABatchIsOutKeepsNothing)
{
    // Held open by the test, so the batch stays out for as long as the composer needs to be closed
    // underneath it.
    auto hold = std::make_shared<Completion>();
    auto asked = std::make_shared<int>(0);
    CampaignComposerScreen::Services services;
    services.sendEmail = [hold, asked](data::EmailCampaignRequest) -> QCoro::Task<data::EmailCampaignBatch> {
        ++*asked;
        // Lambda captures belong to the closure object and not to the coroutine frame. The local
        // copy keeps the completion alive in the frame even if the services are destroyed with the
        // composer during the wait.
        const std::shared_ptr<Completion> wait = hold;
        co_await Completion::wait(wait);
        data::EmailCampaignBatch batch;
        batch.id = QStringLiteral("camp9");
        batch.sent = 300;
        batch.remaining = 100;
        co_return batch;
    };
    auto* screen = world.open({{"subject", "Soldes"}}, services);
    composerButton(screen, "allContacts")->click();
    composerSettle(screen);
    // Clicked directly, because `composerSendBatch` would wait for the send to end, and that
    // cannot happen while the batch is held.
    composerButton(screen, "sendButton")->click();
    ASSERT_TRUE(test::waitUntil([&] { return *asked == 1 && screen->sending(); }));
    world.drop(screen);
    // Released after the composer is gone, so the sending coroutine resumes with its answer when
    // there is no screen left to receive it.
    hold->finish();
    test::drainEvents();
    // The answer leaves 100 recipients, which in an open composer would store a draft. Here
    // neither a draft nor a close request may result.
    EXPECT_FALSE(data::CampaignDraftStore("t1").contains("camp9"));
    EXPECT_EQ(world.closed, 0);
}
