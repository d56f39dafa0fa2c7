/*
 * Checks two text helpers and the email view screen, building the real widget from a hand-made
 * message and reading its labels and buttons by object name. The screen tests share a fixture:
 * incoming() gives a full message, a test alters the fields it is about, and open() builds a new
 * screen from the result, so a field changed after open() shows only once open() runs again. The
 * page a reply leads to is caught by an opener that the test sets and the fixture's destructor
 * removes.
 */
#include "mail/ui/email/email_view_screen.h"

#include "common/theme/zerya_theme.h"
#include "mail/ui/email/attachment_tile.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace zerya;
using ui::EmailViewScreen;

namespace {

TEST(EmailReplySubject, PutsReOnlyWhenMissing)
{
    // The prefix is matched without regard to case and needs no blank after the colon, so
    // "re:devis" stays as it is. It counts only at the very start: a leading blank or a "Fwd:"
    // hides a later "Re:", and another one is put in front. "Réponse" has no "re:" at its start
    // either, so it gets the prefix too.
    const struct {
        const char* subject;
        const char* reply;
    } cases[] = {
        {"", "Re: "},
        {"Devis ciment", "Re: Devis ciment"},
        {"Re: Devis", "Re: Devis"},
        {"RE: Devis", "RE: Devis"},
        {"re:devis", "re:devis"},
        {"Réponse attendue", "Re: Réponse attendue"},
        {" Re: avec un blanc", "Re:  Re: avec un blanc"},
        {"Fwd: Re: x", "Re: Fwd: Re: x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::replySubject(QString::fromUtf8(c.subject)), QString::fromUtf8(c.reply)) << c.subject;
}

TEST(EmailDateText, PadsEveryPartButTheYear)
{
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(ui::emailDateText(QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::UTC), utc),
              QStringLiteral("05/03/2025 à 14h07"));
    EXPECT_EQ(ui::emailDateText(QDateTime(QDate(2025, 12, 31), QTime(9, 0), Qt::UTC), utc),
              QStringLiteral("31/12/2025 à 09h00"));
    // Kinshasa is one hour ahead of UTC all year, so 23:30 on 31 December becomes 00:30 on 1
    // January. Day, month and year must therefore be read after the change of zone, not before.
    EXPECT_EQ(ui::emailDateText(QDateTime(QDate(2025, 12, 31), QTime(23, 30), Qt::UTC), QTimeZone("Africa/Kinshasa")),
              QStringLiteral("01/01/2026 à 00h30"));
}

class EmailViewScreenTest : public ::testing::Test {
protected:
    EmailViewScreenTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }
    ~EmailViewScreenTest() override
    {
        // A test's opener holds references to that test's locals, which are gone by now, so it is
        // removed first. The screen is reset by hand because members are destroyed only after this
        // body, too late for the drain below to deal with what the screen leaves behind.
        ui::setPageOpener({});
        screen.reset();
        test::drainEvents();
    }

    static models::EmailMessage incoming()
    {
        // Sender name and contact name differ ("Awa Mbuyi", "Awa M."), so a screen or reply that
        // took one for the other would be noticed.
        models::EmailMessage m;
        m.id = QStringLiteral("m1");
        m.isIncoming = true;
        m.from = QStringLiteral("awa@boutique.cd");
        m.fromName = QStringLiteral("Awa Mbuyi");
        m.to = QStringLiteral("ventes@zerya.cd");
        m.subject = QStringLiteral("Devis ciment");
        m.text = QStringLiteral("Bonjour,\n\nPouvez-vous m'envoyer le devis pour 40 sacs ?\n\nMerci, Awa");
        m.date = QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::UTC);
        m.conversationId = QStringLiteral("c7");
        m.contactName = QStringLiteral("Awa M.");
        return m;
    }

    void open(const models::EmailMessage& m)
    {
        EmailViewScreen::Deps deps;
        deps.message = m;
        deps.onBack = [this] { ++backs; };
        // The new screen is built before the assignment destroys the old one. A pointer obtained
        // from findChild before a second open() is dangling afterwards.
        screen = std::make_unique<EmailViewScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
        test::drainEvents();
    }

    QString text(const QString& name) const
    {
        auto* label = screen->findChild<QLabel*>(name);
        // The marker keeps a missing label apart from an empty one.
        return label ? label->text() : QStringLiteral("<absent>");
    }

    std::unique_ptr<EmailViewScreen> screen;
    int backs = 0;
};

TEST_F(EmailViewScreenTest, IncomingMailNamesItsSenderAndRepliesToIt)
{
    open(incoming());
    EXPECT_EQ(screen->findChild<ui::ZeryaAppBar*>()->title(), QStringLiteral("Devis ciment"));
    EXPECT_EQ(text(QStringLiteral("emailViewHeading")), QStringLiteral("Devis ciment"));
    EXPECT_EQ(text(QStringLiteral("emailViewParties")), QStringLiteral("De : Awa Mbuyi — awa@boutique.cd"));
    EXPECT_EQ(screen->findChild<QTextEdit*>(QStringLiteral("emailViewBody"))->toPlainText(), incoming().text);

    QString opened;
    QVariantMap params;
    // The opener only records what it is asked for and returns no page. QPushButton::click() emits
    // its signal before it returns and no events are run before the checks, so the page has to be
    // requested within the click itself.
    ui::setPageOpener([&](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
        opened = name;
        params = args.params;
        return nullptr;
    });
    auto* reply = screen->findChild<QPushButton*>(QStringLiteral("emailViewReply"));
    ASSERT_NE(reply, nullptr);
    reply->click();
    EXPECT_EQ(opened, QStringLiteral("EmailComposeScreen"));
    EXPECT_EQ(params.value("to").toString(), QStringLiteral("awa@boutique.cd"));
    EXPECT_EQ(params.value("subject").toString(), QStringLiteral("Re: Devis ciment"));
    EXPECT_EQ(params.value("conversationId").toString(), QStringLiteral("c7"));
    EXPECT_EQ(params.value("contactName").toString(), QStringLiteral("Awa M."));
    EXPECT_EQ(params.value("inReplyToId").toString(), QStringLiteral("m1"));
}

TEST_F(EmailViewScreenTest, SpamWithoutSenderNameStillGetsTheReply)
{
    models::EmailMessage m = incoming();
    m.isSpam = true;
    m.fromName.clear();
    // A message without a conversation must give an empty id. toString() also yields an empty
    // string for a missing key, so both forms pass.
    m.conversationId.reset();
    open(m);
    EXPECT_EQ(text(QStringLiteral("emailViewParties")), QStringLiteral("De : awa@boutique.cd"));
    ASSERT_NE(screen->findChild<QPushButton*>(QStringLiteral("emailViewReply")), nullptr);
    EXPECT_EQ(screen->replyParams().value("conversationId").toString(), QString());
}

TEST_F(EmailViewScreenTest, SentMailNamesItsAuthorAndHasNoReply)
{
    models::EmailMessage m = incoming();
    // The sender fields stay filled in, so the line of parties has to follow the direction of the
    // mail and not whichever name happens to be there.
    m.isIncoming = false;
    m.byName = QStringLiteral("Jo Kasongo");
    open(m);
    EXPECT_EQ(text(QStringLiteral("emailViewParties")), QStringLiteral("À : ventes@zerya.cd — envoyé par Jo Kasongo"));
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("emailViewReply")), nullptr);
    EXPECT_TRUE(screen->replyParams().isEmpty());

    m.byName.clear();
    open(m);
    EXPECT_EQ(text(QStringLiteral("emailViewParties")), QStringLiteral("À : ventes@zerya.cd"));
}

TEST_F(EmailViewScreenTest, AttachmentWithoutUrlIsAnOrangeLine)
{
    models::EmailMessage m = incoming();
    m.attachments = 2;
    models::EmailAttachment pdf;
    pdf.name = QStringLiteral("devis.pdf");
    pdf.url = QStringLiteral("https://files.example.cd/devis.pdf");
    pdf.contentType = QStringLiteral("application/pdf");
    pdf.size = 1536;
    models::EmailAttachment big;
    // No url is given here. The file still counts in the "2" of the total, but it becomes a line
    // of text, which leaves one tile for the pdf.
    big.name = QStringLiteral("plans.zip");
    m.attachmentsList = {pdf, big};
    open(m);
    EXPECT_EQ(text(QStringLiteral("emailViewAttachmentCount")), QStringLiteral("2 pièce(s) jointe(s)"));
    EXPECT_EQ(screen->findChildren<ui::AttachmentTile*>().size(), 1);
    EXPECT_EQ(text(QStringLiteral("emailViewAttachmentTooLarge")),
              QStringLiteral("📎 plans.zip — trop lourde pour être rapatriée, consultez-la dans votre messagerie "
                             "habituelle."));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emailViewAttachmentsMissing")), nullptr);
    test::shootWidget(screen.get(), QStringLiteral("email_view_incoming"));
}

TEST_F(EmailViewScreenTest, CountWithoutListSaysTheyWereNotFetched)
{
    models::EmailMessage m = incoming();
    // Only the count is set and the list stays as it was, so there is nothing to show but the
    // number; the ordinary count label must then stay away.
    m.attachments = 3;
    open(m);
    EXPECT_EQ(text(QStringLiteral("emailViewAttachmentsMissing")),
              QStringLiteral("📎 3 pièce(s) jointe(s) non rapatriée(s)."));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emailViewAttachmentCount")), nullptr);
    EXPECT_TRUE(screen->findChildren<ui::AttachmentTile*>().isEmpty());
}

TEST_F(EmailViewScreenTest, NoSubjectReadsSansObjet)
{
    models::EmailMessage m = incoming();
    // Title and heading fall back to "(sans objet)", while the reply starts from the real, empty
    // subject: it gives "Re: " and not "Re: (sans objet)".
    m.subject.clear();
    open(m);
    EXPECT_EQ(screen->findChild<ui::ZeryaAppBar*>()->title(), QStringLiteral("(sans objet)"));
    EXPECT_EQ(text(QStringLiteral("emailViewHeading")), QStringLiteral("(sans objet)"));
    EXPECT_EQ(screen->replyParams().value("subject").toString(), QStringLiteral("Re: "));
    EXPECT_EQ(text(QStringLiteral("emailViewAttachmentCount")), QStringLiteral("<absent>"));
    EXPECT_EQ(text(QStringLiteral("emailViewAttachmentsMissing")), QStringLiteral("<absent>"));
}

TEST_F(EmailViewScreenTest, BackArrowLeaves)
{
    open(incoming());
    emit screen->findChild<ui::ZeryaAppBar*>()->backRequested();
    EXPECT_EQ(backs, 1);
}

} // namespace
