/*
 * Checks the banners above a conversation: subscription, advertisement, outside template,
 * follow-up and the WhatsApp notice. Texts, colours and kinds are computed by free functions from
 * the conversation and a given day or time, and the widgets are then compared with the same
 * values. Passing the date in keeps the day counts fixed whatever day the tests run. The relaunch
 * test replaces the global page opener to record which screen the sheet asks for, and must put it
 * back at the end.
 */
#include "conversation/ui/conversation_banners.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using namespace zerya::ui;
using test::waitUntil;

namespace {

// The reference day for all subscription cases; each expected day count is the end date minus this
// one.
const QDate kBannerToday(2026, 3, 10);

// The loyalty right is a flag apart from the role, so an agent can be built with or without it.
models::AppUser bannerUser(const QString& role, bool canFidelisation = false)
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@zerya.test"),
                         QStringLiteral("t1"), role);
    user.canFidelisation = canFidelisation;
    return user;
}

// The end date is kept as text, as the business data holds it, so unreadable values can be passed
// through too.
models::Conversation subscribedClient(const QString& end, const QString& idm = QStringLiteral("4521"))
{
    models::Conversation conversation;
    conversation.conversationId = QStringLiteral("22507000001");
    conversation.business.finAbonnement = end;
    conversation.business.idmClient = idm;
    return conversation;
}

} // namespace

TEST(ConversationBanners, SubscriptionStateByDaysLeft)
{
    const QColor green(0xFF4CAF50), orange(0xFFFF9800), grey(0xFF9E9E9E);
    struct Case {
        QString end;
        int days;
        QColor color;
        QString text;
        QString kind;
    };
    // The cases sit on both sides of each limit: 0 to 15 days left is orange, 16 and more green, 1
    // to 90 days past red, and 91 past grey. The kind follows fewer limits, so an active
    // subscription is still "expireSoon". For 2025-12-10 the count is 21 + 31 + 28 + 10 = 90 days
    // past. The end 2026-02-30 is read as 2 March, hence -8, while its text keeps the 30/02 that
    // was typed.
    const Case cases[] = {
        {QStringLiteral("2026-03-10"), 0, orange, QStringLiteral("Abonnement : expire le 10/03/2026 (J-0)"),
         QStringLiteral("expireSoon")},
        {QStringLiteral("2026-03-25"), 15, orange, QStringLiteral("Abonnement : expire le 25/03/2026 (J-15)"),
         QStringLiteral("expireSoon")},
        {QStringLiteral("2026-03-26"), 16, green, QStringLiteral("Abonnement actif jusqu'au 26/03/2026"),
         QStringLiteral("expireSoon")},
        {QStringLiteral("2026-03-09"), -1, theme::brandRed(), QStringLiteral("Abonnement expiré le 09/03/2026 (depuis 1 j)"),
         QStringLiteral("expired")},
        {QStringLiteral("2025-12-10"), -90, theme::brandRed(),
         QStringLiteral("Abonnement expiré le 10/12/2025 (depuis 90 j)"), QStringLiteral("expired")},
        {QStringLiteral("2025-12-09"), -91, grey, QStringLiteral("Abonnement expiré depuis le 09/12/2025"),
         QStringLiteral("longExpired")},
        // A time after the date is not shown; the text is trimmed first.
        {QStringLiteral(" 2026-04-30 18:30 "), 51, green, QStringLiteral("Abonnement actif jusqu'au 30/04/2026"),
         QStringLiteral("expireSoon")},
        {QStringLiteral("2026-03-12T09:00:00"), 2, orange, QStringLiteral("Abonnement : expire le 12/03/2026 (J-2)"),
         QStringLiteral("expireSoon")},
        // Too short to rewrite, yet a date: shown as typed.
        {QStringLiteral("20260401"), 22, green, QStringLiteral("Abonnement actif jusqu'au 20260401"),
         QStringLiteral("expireSoon")},
        // Days past the month's end roll over.
        {QStringLiteral("2026-02-30"), -8, theme::brandRed(), QStringLiteral("Abonnement expiré le 30/02/2026 (depuis 8 j)"),
         QStringLiteral("expired")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.toStdString());
        const std::optional<SubscriptionState> state = subscriptionState(c.end, kBannerToday);
        // Stops here when the date was not read, because the lines below dereference the optional.
        ASSERT_TRUE(state);
        EXPECT_EQ(state->days, c.days);
        EXPECT_EQ(state->color, c.color);
        EXPECT_EQ(state->text, c.text);
        EXPECT_EQ(state->relanceKind, c.kind);
    }
    // Empty, blank or worded ends give no state at all, and neither does a day-first date or a
    // month written with one digit.
    for (const QString& unreadable : {QString(), QStringLiteral("   "), QStringLiteral("fin mars"),
                                      QStringLiteral("10/03/2026"), QStringLiteral("2026-3-10")})
        EXPECT_FALSE(subscriptionState(unreadable, kBannerToday)) << unreadable.toStdString();

    // frDate only rearranges text: the first ten characters are turned round and a time after them
    // is dropped. "2026-3-7" is too short and comes back unchanged.
    EXPECT_EQ(frDate(QStringLiteral("2026-03-07")), QStringLiteral("07/03/2026"));
    EXPECT_EQ(frDate(QStringLiteral("2026-03-07T23:59:00Z")), QStringLiteral("07/03/2026"));
    EXPECT_EQ(frDate(QStringLiteral("2026-3-7")), QStringLiteral("2026-3-7"));
}

TEST(ConversationBanners, SubscriptionBannerOffersRelaunchOnlyToThoseAllowedForDosraClients)
{
    const models::AppUser admin = bannerUser(QStringLiteral("tenant_admin"));
    const models::AppUser loyalty = bannerUser(QStringLiteral("agent"), true);
    const models::AppUser agent = bannerUser(QStringLiteral("agent"));
    struct Case {
        const char* name;
        const models::AppUser* user;
        QString idm;
        QString end;
        bool button;
    };
    // The button needs both a right and a Dosra identifier, and does not depend on how far away
    // the end date is. A blank identifier counts as none. In all five cases the banner itself is
    // still created.
    const Case cases[] = {
        {"administrator", &admin, QStringLiteral("4521"), QStringLiteral("2026-03-01"), true},
        {"loyalty right, active subscription", &loyalty, QStringLiteral("4521"), QStringLiteral("2026-09-01"), true},
        {"no right", &agent, QStringLiteral("4521"), QStringLiteral("2026-03-01"), false},
        {"nobody signed in", nullptr, QStringLiteral("4521"), QStringLiteral("2026-03-01"), false},
        {"no Dosra identifier", &admin, QStringLiteral("  "), QStringLiteral("2025-01-01"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No parent is passed, so the unique pointer is the sole owner of the banner.
        std::unique_ptr<SubscriptionBanner> banner(
            SubscriptionBanner::create(subscribedClient(c.end, c.idm), c.user, nullptr, kBannerToday));
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->relaunchButton() != nullptr, c.button);
        EXPECT_EQ(banner->text(), banner->state().text);
    }
    // An end that is no date gives no banner at all, so a caller of create() must expect null.
    EXPECT_EQ(SubscriptionBanner::create(subscribedClient(QStringLiteral("jamais")), &admin, nullptr, kBannerToday),
              nullptr);
}

TEST(ConversationBanners, RelaunchSheetOpensTheChosenReminderWithKindAndConversation)
{
    struct Opened {
        QString screen;
        QVariantMap params;
    };
    QList<Opened> opened;
    // Records the request and opens nothing. The opener is global and refers to the local list, so
    // it must be reset before the test ends.
    setPageOpener([&](const QString& screen, const ScreenArgs& args, QWidget*) -> QWidget* {
        opened.append({screen, args.params});
        return nullptr;
    });
    test::SheetHost host;
    const models::AppUser admin = bannerUser(QStringLiteral("tenant_admin"));
    // The end is 29 + 31 + 31 + 28 + 10 = 129 days past, beyond the 90-day limit, which is why
    // "longExpired" is expected below. The host is the banner's parent here.
    SubscriptionBanner* banner =
        SubscriptionBanner::create(subscribedClient(QStringLiteral("2025-11-01")), &admin, &host.host, kBannerToday);
    ASSERT_TRUE(banner && banner->relaunchButton());
    banner->show();

    const struct {
        const char* choice;
        const char* screen;
    } choices[] = {{"relanceEmail", "RelanceEmailDialog"}, {"relanceWhatsapp", "RelanceWhatsappDialog"}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.choice);
        // The sheet is opened again for each choice, and its button is searched among visible
        // sheets only.
        banner->relaunchButton()->click();
        QPushButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The host holds the sheets closed before as children too.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!button && top->isVisible() && qobject_cast<ZeryaSheet*>(top))
                    button = top->findChild<QPushButton*>(QString::fromLatin1(c.choice));
            return button != nullptr;
        }));
        button->click();
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        // Taking the entry out leaves the list empty, so the wait of the next round cannot be
        // satisfied by this one.
        const Opened last = opened.takeLast();
        EXPECT_EQ(last.screen, QString::fromLatin1(c.screen));
        EXPECT_EQ(last.params.value(QStringLiteral("kind")).toString(), QStringLiteral("longExpired"));
        EXPECT_EQ(last.params.value(QStringLiteral("conversationId")).toString(), QStringLiteral("22507000001"));
        host.closeSheets();
    }
    setPageOpener(nullptr);
}

TEST(ConversationBanners, AdAndOutsideTemplateTexts)
{
    // The headline and body carry outer spaces to show that they are trimmed. The bare referral
    // has no field set: its headline falls back to "Publicité", which then appears twice in the
    // banner text, and the tooltip leaves out the identifier and body lines.
    models::AdReferral full;
    full.sourceId = QStringLiteral("120210");
    full.headline = QStringLiteral("  Promo rentrée ");
    full.body = QStringLiteral(" -20 % sur tout ");
    models::AdReferral bare;
    const QDateTime until(QDate(2026, 3, 11), QTime(14, 5));

    EXPECT_EQ(adReferralText(full, std::nullopt), QStringLiteral("Publicité — Promo rentrée"));
    // The expected text uses the same formatter as the application, so this checks how the parts
    // are joined and not the format of the date.
    EXPECT_EQ(adReferralText(full, until),
              QStringLiteral("Publicité — Promo rentrée · gratuit jusqu'au ") + TimeFormat::dayHour(until));
    EXPECT_EQ(adReferralTooltip(full),
              QStringLiteral("Contact venu d'une publicité\nPromo rentrée\nId : 120210\n-20 % sur tout"));
    EXPECT_EQ(adReferralText(bare, std::nullopt), QStringLiteral("Publicité — Publicité"));
    EXPECT_EQ(adReferralTooltip(bare), QStringLiteral("Contact venu d'une publicité\nPublicité"));

    // Without a source identifier there is nothing to copy, so the button is not created.
    EXPECT_EQ(AdReferralBanner(bare, std::nullopt).copyButton(), nullptr);
    test::SheetHost host;
    // Built with the host as parent, which deletes it; the message after copying is looked up on
    // that same host.
    auto* banner = new AdReferralBanner(full, until, &host.host);
    banner->show();
    ASSERT_NE(banner->copyButton(), nullptr);
    banner->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("120210"));
    ASSERT_NE(SnackBar::current(&host.host), nullptr);
    EXPECT_EQ(SnackBar::current(&host.host)->message(), QStringLiteral("Id de la publicité copié ✅"));

    // The first field is the template name and the second the description. With an empty name the
    // text starts with "Hors Zerya" instead of naming a template.
    const struct {
        models::ExternalOrigin origin;
        QString text;
        QString tooltip;
    } origins[] = {
        {{QStringLiteral("relance_facture"), QStringLiteral("Facture impayée")},
         QStringLiteral("Modèle « relance_facture » — Facture impayée"),
         QStringLiteral("Modèle « relance_facture »\nFacture impayée")},
        {{QString(), QStringLiteral("Envoyé par le CRM")}, QStringLiteral("Hors Zerya — Envoyé par le CRM"),
         QStringLiteral("Hors Zerya\nEnvoyé par le CRM")},
    };
    for (const auto& o : origins) {
        EXPECT_EQ(externalOriginText(o.origin), o.text);
        EXPECT_EQ(externalOriginTooltip(o.origin), o.tooltip);
        EXPECT_EQ(ExternalOriginBanner(o.origin).text(), o.text);
    }
}

TEST(ConversationBanners, FollowUpOverdueOnlyBeforeTodaysMidnight)
{
    // The time is 10:00, so something due at 00:30 the same day has already passed and yet is not
    // overdue. Only a due time before midnight counts, like 23:50 the evening before.
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    const QColor blueGrey(0xFF607D8B);
    struct Case {
        const char* name;
        std::optional<QDateTime> due;
        int stage;
        QString text;
        bool overdue;
    };
    // Stages 0 to 3 read J+1, J+3, J+7 and J+14, and a stage past the end, such as 5, keeps the
    // last value. With no due date the text drops the day and is not marked overdue, whatever the
    // stage.
    const Case cases[] = {
        {"due this morning", QDateTime(QDate(2026, 3, 10), QTime(0, 30)), 0,
         QStringLiteral("Relance programmée (J+1) · 10/03"), false},
        {"due yesterday evening", QDateTime(QDate(2026, 3, 9), QTime(23, 50)), 1,
         QStringLiteral("Relance en retard (J+3) · 09/03"), true},
        {"later, stage 2", QDateTime(QDate(2026, 4, 2), QTime(9, 0)), 2, QStringLiteral("Relance programmée (J+7) · 02/04"),
         false},
        {"no date, stage 3", std::nullopt, 3, QStringLiteral("Relance programmée (J+14)"), false},
        {"stage beyond the table", std::nullopt, 5, QStringLiteral("Relance programmée (J+14)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::Conversation conversation;
        conversation.followUpDueAt = c.due;
        conversation.followUpStage = c.stage;
        EXPECT_EQ(followUpIsOverdue(c.due, now), c.overdue);
        EXPECT_EQ(followUpText(conversation, now), c.text);
        // The same time is handed to the banner and to the free functions, otherwise the widget's
        // text and colour could differ from the expected ones.
        const FollowUpBanner banner(conversation, nullptr, now);
        EXPECT_EQ(banner.text(), c.text);
        EXPECT_EQ(banner.color(), c.overdue ? theme::brandRed() : blueGrey);
    }
    EXPECT_EQ(WhatsappOffBar().text(), QString::fromUtf8(kWhatsappOffText));
}
