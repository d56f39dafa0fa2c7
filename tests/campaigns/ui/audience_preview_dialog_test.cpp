/*
 * Drives the audience preview dialog through its widgets, with a fake server answering
 * `previewAudience`. The pure helpers come first: the age and detail texts, and the trip of the
 * filters through sheet parameters. The later tests open the dialog by name, by its own `show`,
 * and through the template sheet's service, wait until `loading()` falls, then compare the labels
 * and the recorded call arguments. Labels and buttons are found by object name, so renaming one in
 * the dialog breaks these lookups.
 */
#include "campaigns/ui/audience_preview_dialog.h"

#include "templates/ui/send_template_sheet.h"
#include "tests/campaigns/composer_world.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zerya;
using test::ComposerWorld;
using ui::AudiencePreviewDialog;

namespace {

// Builds one server row. The text keys are present even when empty, whereas `days` is left out
// when unknown, so the dialog has to cope with a missing key.
QVariantMap audienceRowMap(const QString& id, const QString& entreprise, const QString& contact, const QString& phone,
                const QString& email, const QVariant& days)
{
    QVariantMap m{{"id", id}, {"entreprise", entreprise}, {"contactName", contact}, {"phone", phone}, {"email", email}};
    // Validity is tested, not the value: an int 0 makes a valid QVariant and keeps its key, while
    // a default QVariant() adds none.
    if (days.isValid())
        m.insert("days", days);
    return m;
}

QStringList audienceTexts(QWidget* dialog, const QString& name)
{
    QStringList out;
    for (QLabel* l : dialog->findChildren<QLabel*>(name))
        out << l->text();
    return out;
}

// A missing label, a hidden one and a blank one all give an empty string, so an emptiness check
// accepts any of the three. `isVisible()` also needs the parent widgets to be shown.
QString audienceVisibleText(QWidget* dialog, const QString& name)
{
    auto* l = dialog->findChild<QLabel*>(name);
    return l && l->isVisible() ? l->text() : QString();
}

} // namespace

TEST(AudiencePreviewDialogTest, AgesAndDetailLines)
{
    EXPECT_EQ(AudiencePreviewDialog::ageText(std::nullopt), "date d'arrivée inconnue");
    EXPECT_EQ(AudiencePreviewDialog::ageText(0), "arrivé aujourd'hui");
    EXPECT_EQ(AudiencePreviewDialog::ageText(12), "arrivé il y a 12 j");
    data::AudienceRow r;
    r.phone = "243810000001";
    r.email = "awa@example.cd";
    r.days = 0;
    EXPECT_EQ(AudiencePreviewDialog::detailLine(r), "+243810000001 · awa@example.cd · arrivé aujourd'hui");
    // With phone and e-mail gone, the age must stand alone, with no separator left in front of it.
    r.phone.clear();
    r.email.clear();
    r.days.reset();
    EXPECT_EQ(AudiencePreviewDialog::detailLine(r), "date d'arrivée inconnue");
}

TEST(AudiencePreviewDialogTest, FiltersTravelAsSheetParameters)
{
    const ui::AudienceFilters all{true, "whatsapp", "", std::nullopt, std::nullopt, {}};
    EXPECT_EQ(all.toParams(), (QVariantMap{{"all", true}, {"channel", "whatsapp"}}));
    // The upper age bound comes before the lower one: 30 is the maximum and 0 the minimum. The
    // round trip must keep 0 apart from nullopt, which means no bound.
    const ui::AudienceFilters some{false, "email", "Gombe", 30, 0, {"Devis", "Gagné"}};
    EXPECT_EQ(ui::AudienceFilters::fromParams(some.toParams()), some) << "a bound of 0 is a bound";
}

TEST(AudiencePreviewDialogTest, OpenedByNameItPagesThroughTheServersAnswer)
{
    ComposerWorld world;
    world.server.on("previewAudience", [](const test::FakeFunctionsServer::Request& r) {
        const int page = r.data.toMap().value("page").toInt();
        // Pages count from 0 in the call and in the reply but from 1 on screen. `capped` is true
        // for page 0 alone, so the notice has to follow the latest answer.
        QVariantMap reply{{"total", 23}, {"noDate", 12}, {"capped", page == 0}, {"page", page}, {"pages", 3}};
        if (page == 0)
            reply.insert("rows", QVariantList{audienceRowMap("id1", "", "", "243810000001", "", 0),
                                              audienceRowMap("id2", "Quincaillerie Awa", "Awa", "", "awa@example.cd", 4),
                                              audienceRowMap("id3", "", "Ben", "", "", QVariant())});
        else
            reply.insert("rows", QVariantList{audienceRowMap("id9", "Dernier", "", "", "", 1)});
        return test::FakeFunctionsServer::Reply::ok(reply);
    });
    ui::ScreenArgs args;
    args.params = QVariantMap{{"all", true}, {"channel", "whatsapp"}};
    // The task is connected rather than awaited, so the test can go on to find the open dialog and
    // click in it.
    QCoro::connect(ui::openSheet("AudiencePreviewDialog", args, &world.host), &world.host, [] {});
    auto* dialog = world.openedSheet<AudiencePreviewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading(); }));

    const QVariantMap first = world.calls("previewAudience").first();
    EXPECT_EQ(first.value("all"), true);
    EXPECT_EQ(first.value("channel"), "whatsapp");
    EXPECT_EQ(first.value("page").toInt(), 0);
    EXPECT_EQ(first.value("pageSize").toInt(), 10);
    // The time offset is sent although these filters hold no age bound; the unset stages and city
    // are left out instead of going as empty values.
    EXPECT_TRUE(first.contains("tzOffset"));
    EXPECT_FALSE(first.contains("stages"));
    EXPECT_FALSE(first.contains("city"));

    EXPECT_EQ(audienceVisibleText(dialog, "audienceTitle"), "23 destinataire(s)");
    EXPECT_EQ(audienceVisibleText(dialog, "audienceNoDate"), "12 fiche(s) sans date d'arrivée : exclues.");
    EXPECT_EQ(audienceVisibleText(dialog, "audienceCapped"), "Aperçu limité aux 4 000 premières fiches lues.");
    // The row title falls back from company to contact to id: the first row has neither name and
    // shows "id1", the third has just a contact and shows "Ben".
    EXPECT_EQ(audienceTexts(dialog, "audienceRowLabel"), (QStringList{"id1", "Quincaillerie Awa", "Ben"}));
    EXPECT_EQ(audienceTexts(dialog, "audienceRowDetail"),
              (QStringList{"+243810000001 · arrivé aujourd'hui", "awa@example.cd · arrivé il y a 4 j",
                           "date d'arrivée inconnue"}));
    EXPECT_EQ(audienceVisibleText(dialog, "audiencePage"), "Page 1 sur 3");
    auto* prev = dialog->findChild<QPushButton*>("audiencePrev");
    auto* next = dialog->findChild<QPushButton*>("audienceNext");
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    next->click();
    // Read straight after the click, with no event loop turn in between, so the click itself must
    // disable both buttons before the answer arrives.
    EXPECT_FALSE(next->isEnabled()) << "no second fetch while one runs";
    EXPECT_FALSE(prev->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading(); }));
    next->click();
    // The page number is awaited too: this second click goes from page 1 to page 2, the last of
    // three, which reads "Page 3 sur 3".
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading() && dialog->page() == 2; }));
    EXPECT_EQ(audienceVisibleText(dialog, "audiencePage"), "Page 3 sur 3");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_TRUE(audienceVisibleText(dialog, "audienceCapped").isEmpty());

    // A failed page says why and keeps the last good page to try again.
    world.refuse("previewAudience", "Quota dépassé.");
    prev->click();
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading(); }));
    EXPECT_EQ(audienceVisibleText(dialog, "audienceMessage"), "Quota dépassé.");
    // The page changes on success alone: the refused call asked for page 1, yet `page()` stays at
    // 2 and the same button remains usable for another try.
    EXPECT_EQ(dialog->page(), 2);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_EQ(world.calls("previewAudience").last().value("page").toInt(), 1);

    // The guard turns null if the dialog is deleted, so the wait ends properly whether closing
    // hides the dialog or destroys it.
    const QPointer<AudiencePreviewDialog> guard(dialog);
    dialog->findChild<QPushButton*>("audienceClose")->click();
    EXPECT_TRUE(test::waitUntil([&] { return !guard || !guard->isVisible(); })) << "\"Fermer\" closes the dialog";
}

TEST(AudiencePreviewDialogTest, AnAnswerWithoutPagesIsOnePageAndAnEmptyOneSaysSo)
{
    ComposerWorld world;
    // The reply holds neither `pages`, `rows` nor `noDate`. The dialog must read that as one page,
    // no rows and no notice, with both paging buttons off.
    world.answer("previewAudience", QVariantMap{{"total", 0}});
    const ui::AudienceFilters filters{false, "email", "Gombe", std::nullopt, 3, {"Devis"}};
    QCoro::connect(AudiencePreviewDialog::show(&world.host, filters), &world.host, [] {});
    auto* dialog = world.openedSheet<AudiencePreviewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading(); }));
    EXPECT_EQ(audienceVisibleText(dialog, "audienceMessage"), "Aucun destinataire ne correspond à ces filtres.");
    EXPECT_EQ(audienceVisibleText(dialog, "audiencePage"), "Page 1 sur 1");
    EXPECT_FALSE(dialog->findChild<QPushButton*>("audiencePrev")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("audienceNext")->isEnabled());
    EXPECT_TRUE(audienceVisibleText(dialog, "audienceNoDate").isEmpty());
    const QVariantMap args = world.calls("previewAudience").first();
    EXPECT_EQ(args.value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_EQ(args.value("city"), "Gombe");
    EXPECT_EQ(args.value("minDaysOld").toInt(), 3);
    EXPECT_FALSE(args.contains("maxDaysOld"));
    // False flags and unset bounds are left out of the call: `all` is false here and `maxDaysOld`
    // is nullopt, so neither key appears.
    EXPECT_FALSE(args.contains("all"));
}

TEST(AudiencePreviewDialogTest, TheTemplateSendSheetOpensItByName)
{
    ComposerWorld world;
    world.answer("previewAudience", QVariantMap{{"total", 4}, {"rows", QVariantList{}}});
    const ui::SendTemplateSheet::Services services = ui::SendTemplateSheet::defaultServices("t1");
    ui::SendTemplateSheet::AudienceQuery query;
    query.all = false;
    query.city = "Limete";
    query.maxDaysOld = 20;
    query.stages = {"Devis"};
    // The query sets no channel, yet the call must carry "whatsapp": the template sheet's service
    // adds it while turning the query into preview filters.
    QCoro::connect(services.previewAudience(&world.host, query), &world.host, [] {});
    auto* dialog = world.openedSheet<AudiencePreviewDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->loading(); }));
    const QVariantMap args = world.calls("previewAudience").first();
    EXPECT_EQ(args.value("channel"), "whatsapp");
    EXPECT_EQ(args.value("city"), "Limete");
    EXPECT_EQ(args.value("maxDaysOld").toInt(), 20);
    EXPECT_EQ(args.value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_EQ(audienceVisibleText(dialog, "audienceTitle"), "4 destinataire(s)");
}
