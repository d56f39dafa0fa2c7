/*
 * Checks how a conversation becomes the titled sections of the details block, and how the block
 * behaves as a widget. Most tests call the static functions with a fixed present time and need no
 * window: they start from a minimal conversation, change a few fields and compare the resulting
 * text. The last one builds the block inside a host, opens it and holds a row down on a virtual
 * clock until its value is copied.
 */
#include "contacts/ui/contact_details_block.h"

#include "base/clock.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QStringList>

using namespace zerya;
using ui::ContactDetailsBlock;

namespace {

// A fixed present keeps ages and dates independent of the day on which the tests run.
const QDateTime kNow(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC);

// "Section: label=value, …" per section.
QStringList shown(const models::Conversation& c)
{
    // Flattens the sections to text so that a failure shows the whole content. " [copie]" marks
    // the rows whose value can be copied, which makes that flag part of each comparison.
    QStringList out;
    for (const auto& section : ContactDetailsBlock::sectionsFor(c, kNow)) {
        QStringList rows;
        for (const auto& row : section.rows)
            rows << row.label + u'=' + row.value + (row.copy ? QStringLiteral(" [copie]") : QString());
        out << section.title + QStringLiteral(": ") + rows.join(QStringLiteral(", "));
    }
    return out;
}

// The smallest conversation used as a base. Its last message is given in local time, so the
// expected "08:30" holds in whatever time zone the tests run.
models::Conversation bare()
{
    models::Conversation c;
    c.conversationId = QStringLiteral("243811111");
    c.contactName = QStringLiteral("Ben");
    c.phone = QStringLiteral("243811111");
    c.city = QStringLiteral("Kolwezi");
    c.stage = QStringLiteral("Prospect");
    c.status = QStringLiteral("pending");
    c.lastMessageTime = QDateTime(QDate(2026, 6, 9), QTime(8, 30), Qt::LocalTime);
    return c;
}

} // namespace

TEST(ContactDetailsBlock, AConversationWithoutDetailsShowsOnlyItsOwnRows)
{
    // The full list is compared, so this also proves that sections without data, such as the
    // subscription, are absent and not just empty.
    const QStringList sections = shown(bare());
    EXPECT_EQ(sections, (QStringList{
                            QStringLiteral("Identité: Nom du contact=Ben"),
                            QStringLiteral("Coordonnées: WhatsApp=243811111 [copie]"),
                            QStringLiteral("Suivi commercial: Succursale=Kolwezi, Étape de vente=Prospect, Statut=En attente"),
                            QStringLiteral("Historique: Dernier message=9 juin 2026 · 08:30, Actualisée depuis Dosra=jamais"),
                        }));
    EXPECT_EQ(ContactDetailsBlock::subtitleFor(bare(), kNow), QStringLiteral("Jamais actualisée depuis Dosra"));
}

TEST(ContactDetailsBlock, SectionsFollowWhatIsFilledIn)
{
    struct Case {
        const char* name;
        // Each edit works on a fresh bare() conversation, so no case depends on the one before it.
        std::function<void(models::Conversation&)> edit;
        const char* section; // the title the section starts with
        QString expected;    // empty: no such section
    };
    const QList<Case> cases{
        {"coordinates alone open the location section", [](auto& c) {
             // Coordinates are enough to open the section, even with no town filled in; the row
             // gives the latitude first.
             c.business.latitude = -10.7;
             c.business.longitude = 25.5;
         }, "Localisation", QStringLiteral("Localisation déclarée (Dosra): Coordonnées=-10.7, 25.5")},
        {"a town without coordinates has no map row", [](auto& c) { c.business.ville = QStringLiteral("Likasi"); },
         "Localisation", QStringLiteral("Localisation déclarée (Dosra): Succursale=Likasi")},
        {"blank values hide their rows", [](auto& c) {
             // Three spaces count as no value, so the company row is missing while the team row
             // still appears.
             c.business.entreprise = QStringLiteral("   ");
             c.isWorker = true;
         }, "Identité", QStringLiteral("Identité: Nom du contact=Ben, Membre de l'équipe=Oui")},
        {"an unknown status hides its row", [](auto& c) { c.status = QStringLiteral("closed"); },
         "Suivi", QStringLiteral("Suivi commercial: Succursale=Kolwezi, Étape de vente=Prospect")},
        {"a whole amount reads 12.0", [](auto& c) { c.business.montantAbonnement = 12; },
         "Abonnement", QStringLiteral("Abonnement Dosra: Montant mensuel=12.0 USD")},
        {"idm and end date", [](auto& c) {
             // The surrounding blanks are removed from the value that is shown and copied: " 42 "
             // becomes "42". The end date is displayed as it was received.
             c.business.idmClient = QStringLiteral(" 42 ");
             c.business.finAbonnement = QStringLiteral("2026-12-31");
         }, "Abonnement", QStringLiteral("Abonnement Dosra: Idm client=42 [copie], Fin d'abonnement=2026-12-31")},
        {"Brevlo", [](auto& c) { c.business.hasBrevlo = true; }, "Nos logiciels",
         QStringLiteral("Nos logiciels chez ce client: Brevlo=Oui")},
        {"an ad and an outside template", [](auto& c) {
             c.referral = models::AdReferral{QStringLiteral(" ad-7 "), QStringLiteral("Promo"), {}};
             c.externalOrigin = models::ExternalOrigin{QStringLiteral("bienvenue"), {}};
         }, "Provenance",
         QStringLiteral("Provenance: Publicité=Promo, Id de la publicité=ad-7 [copie], Modèle envoyé hors Zerya=bienvenue")},
        {"an invalid number", [](auto& c) {
             // The raw number is quoted in a row of its own, beside the number in use, which stays
             // visible.
             c.invalidPhone = true;
             c.rawPhone = QStringLiteral("0811");
         }, "Coordonnées", QStringLiteral("Coordonnées: WhatsApp=243811111 [copie], Numéro invalide=lu « 0811 »")},
        {"no details: no subscription section", [](auto&) {}, "Abonnement", QString()},
        {"no details: no location section", [](auto&) {}, "Localisation", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        models::Conversation conversation = bare();
        c.edit(conversation);
        // Stays empty when no title starts with the wanted text, which is what the last two cases
        // expect.
        QString found;
        for (const QString& s : shown(conversation))
            if (s.startsWith(QString::fromUtf8(c.section)))
                found = s;
        EXPECT_EQ(found, c.expected);
    }
}

TEST(ContactDetailsBlock, TheMapRowOpensTheCoordinatesSearch)
{
    models::Conversation c = bare();
    c.business.latitude = -4.325;
    c.business.longitude = 15.3222;
    const auto sections = ContactDetailsBlock::sectionsFor(c, kNow);
    // The sections are reached by position: identity, contact details, then location. The size
    // checks stop the test before it could index past the end.
    ASSERT_GE(sections.size(), 3);
    ASSERT_EQ(sections[2].rows.size(), 1);
    const QUrl url(sections[2].rows[0].mapUrl);
    EXPECT_EQ(url.path(), QStringLiteral("/maps/search/"));
    // The comma between the two values stays unescaped and the latitude comes first, with no
    // rounding of 15.3222.
    EXPECT_EQ(url.query(), QStringLiteral("api=1&query=-4.325,15.3222"));
}

TEST(ContactDetailsBlock, AgesCountWholeUnits)
{
    // The values sit at or near the limits of each unit, and a started unit is not counted. 23
    // hours and 3599 seconds is one second short of a day and still reads 23 h; 30 days stay in
    // days, while 45 make one month and 350 make 11.
    const QList<std::pair<qint64, QString>> cases{
        {59, QStringLiteral("à l'instant")},
        {-300, QStringLiteral("à l'instant")},
        {60, QStringLiteral("il y a 1 min")},
        {3599, QStringLiteral("il y a 59 min")},
        {3600 * 23 + 3599, QStringLiteral("il y a 23 h")},
        {86400 * 30, QStringLiteral("il y a 30 j")},
        {86400 * 45, QStringLiteral("il y a 1 mois")},
        {86400 * 350, QStringLiteral("il y a 11 mois")},
        {86400 * 400, QStringLiteral("il y a 1 an(s)")},
        {86400 * 800, QStringLiteral("il y a 2 an(s)")},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        // Subtracting the seconds turns -300 into a moment five minutes ahead of the present,
        // which must read "à l'instant" and not give a negative age.
        EXPECT_EQ(ContactDetailsBlock::ageText(kNow.addSecs(-seconds), kNow), expected);
    }
    models::Conversation c = bare();
    c.business.dosraSyncAt = kNow.addDays(-45);
    EXPECT_TRUE(ContactDetailsBlock::subtitleFor(c, kNow).startsWith(QStringLiteral("Dosra : ")));
    EXPECT_TRUE(ContactDetailsBlock::subtitleFor(c, kNow).endsWith(QStringLiteral(" (il y a 1 mois)")));
}

TEST(ContactDetailsBlock, StartsClosedAndALongPressCopies)
{
    QWidget host;
    host.resize(500, 700);
    host.show();
    models::Conversation c = bare();
    c.referral = models::AdReferral{QStringLiteral(" ad-7 "), QStringLiteral("Promo"), {}};
    // The host owns the block as its parent and is also where the snack bar is looked up after the
    // copy.
    auto* block = new ContactDetailsBlock(c, &host);
    EXPECT_FALSE(block->isExpanded());
    // isVisibleTo() asks whether the body would show if the block did. The block was added to a
    // host already on screen and has not been shown itself, so isVisible() would be false in both
    // states.
    EXPECT_FALSE(block->findChild<QWidget*>(QStringLiteral("detailsBody"))->isVisibleTo(block));
    block->setExpanded(true);
    EXPECT_TRUE(block->findChild<QWidget*>(QStringLiteral("detailsBody"))->isVisibleTo(block));

    // The virtual clock must be in place before the press, so that the long-press delay is
    // measured on it.
    VirtualClock clock;
    ScopedClock scope{clock};
    QWidget* adRow = nullptr;
    // All rows share one object name, so the wanted one is recognised by the text of its label.
    for (QWidget* row : block->findChildren<QWidget*>(QStringLiteral("detailRow")))
        for (QLabel* l : row->findChildren<QLabel*>())
            if (l->text() == u"Id de la publicité")
                adRow = row;
    ASSERT_NE(adRow, nullptr);
    // No release event is ever sent: the button stays down while the clock moves 600 ms, which
    // makes this a long press.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(adRow, &press);
    clock.advance(600);
    // The copied text is the trimmed value, "ad-7", and not the " ad-7 " stored in the
    // conversation.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ad-7"));
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), QStringLiteral("Id de la publicité copié"));
}
