/*
 * Exercises the form that creates a Dosra account for a conversation's client, from its prefilled
 * fields to the call it sends and the outcome it reports. Sectors are written to the fake cloud
 * first, since the sheet loads them as it opens. The fixture keeps the running task, finds the
 * sheet and waits for the sectors; tests then edit fields by object name and press the create
 * button. Field errors are read beside their fields, while a missing sector or a server refusal is
 * read from the sheet's single message. Success ends the task and leaves a snack bar on the host.
 */
#include "conversation/ui/dosra_account_sheet.h"

#include "common/models/app_user.h"
#include "conversation/ui/dosra_rules.h"
#include "tests/conversation/operator_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::DosraAccountSheet;

namespace {

class DosraAccountSheetTest : public ::testing::Test, protected test::OperatorWorld {
protected:
    // Sectors have to be stored before this is called. It returns once the sheet has finished
    // loading them, because options() read earlier could still be empty.
    void open(const models::ClientDetails& client = {})
    {
        // Kept in the fixture rather than in a local: show() receives its address, and the task
        // goes on running after this function returns.
        operateur = models::AppUser(user.uid, QStringLiteral("Awa"), user.email, user.tenantId, user.role);
        opened.emplace(DosraAccountSheet::show(&host, conversation(client), &operateur));
        sheet = openedSheet<DosraAccountSheet>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitUntil([&] { return sheet->sectorsLoaded(); }));
    }
    // Stores the names in one batch as s0, s1 and so on, with order equal to the position in the
    // list, so that the sheet can give them back in the same sequence.
    void putSectors(const QStringList& names)
    {
        auto batch = cloud.documents()->batch();
        for (int i = 0; i < names.size(); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/sectors/s%1").arg(i)),
                      QVariantMap{{"name", names[i]}, {"order", i}});
        await(batch.commit());
    }
    template<class W>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }
    QString text(const QString& name) const { return child<QLineEdit>(name)->text(); }
    void setText(const QString& name, const QString& value) { child<QLineEdit>(name)->setText(value); }
    // A field's error label bears the field's name followed by "Erreur". A hidden label reads as
    // no error, whatever text it may still hold.
    QString fieldError(const QString& name) const
    {
        auto* label = child<QLabel>(name + QStringLiteral("Erreur"));
        return label->isHidden() ? QString() : label->text();
    }
    // A form every check lets through.
    void fillValid()
    {
        // Name and phone are left to the sheet's prefill, and the sector to the test. The spaces
        // around the values are there to be trimmed; the line break inside the address has to
        // survive.
        setText("dosraEntreprise", QStringLiteral("Quincaillerie Ben"));
        setText("dosraEmail", QStringLiteral(" ben@quincaillerie.cd "));
        child<QPlainTextEdit>("dosraAdresse")->setPlainText(QStringLiteral("  Av. du Commerce 12\nGombe "));
        setText("dosraMdp", QStringLiteral("  kinshasa7  "));
    }
    // Picks an entry as a user would. setCurrentIndex() does not emit activated(), which Qt keeps
    // for user choices, so the signal is emitted by hand for whatever listens to it.
    void choose(QComboBox* box, const QString& choice)
    {
        const int index = box->findText(choice);
        // findText() gives -1 for an unknown entry, and setting that index would clear the
        // selection without a word.
        ASSERT_GE(index, 0) << choice.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    void create() { child<QPushButton>("dosraCreer")->click(); }

    models::AppUser operateur;
    // Destroyed before operateur, which is declared above it, so the user the task points to
    // outlives it.
    std::optional<QCoro::Task<void>> opened;
    DosraAccountSheet* sheet = nullptr;
};

} // namespace

TEST_F(DosraAccountSheetTest, ClientWithoutDetailsOpensWithNameAndConversationPhone)
{
    putSectors({"Commerce", "Santé"});
    open();
    EXPECT_EQ(text("dosraNom"), "Ben Mukendi");
    EXPECT_EQ(text("dosraTelephone"), "+243 811 111");
    EXPECT_EQ(text("dosraEntreprise"), QString());
    EXPECT_EQ(text("dosraEmail"), QString());
    EXPECT_EQ(child<QPlainTextEdit>("dosraAdresse")->toPlainText(), QString());
    auto* secteur = child<QComboBox>("dosraSecteur");
    EXPECT_EQ(sheet->options(), (QStringList{"Commerce", "Santé"}));
    // Nothing is preselected when the client has no sector, even though choices exist; the
    // currency, by contrast, starts on USD.
    EXPECT_EQ(secteur->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>("dosraDevise")->currentText(), "USD");

    // The initial password is a credential: masked, revealed only on demand.
    auto* mdp = child<QLineEdit>("dosraMdp");
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Password);
    ASSERT_EQ(mdp->text().size(), ui::dosra::kPasswordLength);
    for (QChar c : mdp->text())
        EXPECT_TRUE(ui::dosra::kPasswordAlphabet.contains(c));
    // The reveal and regenerate actions are children of the password field, found by their object
    // names.
    auto* reveal = mdp->findChild<QAction*>("toggleMask");
    ASSERT_NE(reveal, nullptr);
    reveal->trigger();
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Normal);
    auto* regenerer = mdp->findChild<QAction*>("dosraRegenerer");
    ASSERT_NE(regenerer, nullptr);
    EXPECT_EQ(regenerer->toolTip(), "Régénérer");
    const QString before = mdp->text();
    regenerer->trigger();
    // Two draws could in principle match, but 8 characters out of 31 make about 8.5e11 passwords.
    EXPECT_NE(mdp->text(), before);
    EXPECT_EQ(mdp->text().size(), ui::dosra::kPasswordLength);
}

TEST_F(DosraAccountSheetTest, ClientDetailsFillTheFormAndTheirSectorComesFirst)
{
    putSectors({"Commerce", "Santé"});
    // These details win over the conversation's own phone number. Pêche is not among the stored
    // sectors, so it is added in front of them and selected.
    models::ClientDetails client;
    client.entreprise = QStringLiteral("Quincaillerie Ben");
    client.telWhatsapp = QStringLiteral("+243 899 000 111");
    client.email = QStringLiteral("ben@quincaillerie.cd");
    client.adresse = QStringLiteral("Av. du Commerce 12");
    client.secteur = QStringLiteral("Pêche");
    open(client);
    EXPECT_EQ(text("dosraEntreprise"), "Quincaillerie Ben");
    EXPECT_EQ(text("dosraTelephone"), "+243 899 000 111");
    EXPECT_EQ(text("dosraEmail"), "ben@quincaillerie.cd");
    EXPECT_EQ(child<QPlainTextEdit>("dosraAdresse")->toPlainText(), "Av. du Commerce 12");
    EXPECT_EQ(sheet->options(), (QStringList{"Pêche", "Commerce", "Santé"}));
    EXPECT_EQ(child<QComboBox>("dosraSecteur")->currentText(), "Pêche");
}

TEST_F(DosraAccountSheetTest, InvalidFieldsNeverReachTheServer)
{
    putSectors({"Commerce"});
    open();
    // Each value fails its own rule: a blank name, 7 digits where 8 are needed, two @ signs, and a
    // password of 5 characters once its spaces are trimmed.
    setText("dosraNom", QStringLiteral("   "));
    setText("dosraTelephone", QStringLiteral("+24 381 23"));
    setText("dosraEmail", QStringLiteral("ben@a@b.cd"));
    setText("dosraMdp", QStringLiteral("  abcde  "));
    // Checked on the button, not while typing.
    EXPECT_EQ(fieldError("dosraNom"), QString());
    create();
    EXPECT_EQ(fieldError("dosraNom"), "Champ requis");
    EXPECT_EQ(fieldError("dosraEntreprise"), "Champ requis");
    EXPECT_EQ(fieldError("dosraTelephone"), "Numéro invalide");
    EXPECT_EQ(fieldError("dosraEmail"), "Email invalide");
    EXPECT_EQ(fieldError("dosraAdresse"), "Champ requis");
    EXPECT_EQ(fieldError("dosraMdp"), QStringLiteral("6 caractères min."));
    // The sector is missing too, but that message waits until no field is in error.
    EXPECT_EQ(sheet->erreur(), QString());

    // Every field right but no sector: the message sits above the button.
    setText("dosraNom", QStringLiteral("Ben Mukendi"));
    setText("dosraTelephone", QStringLiteral("+24 381 234"));
    fillValid();
    create();
    EXPECT_EQ(fieldError("dosraTelephone"), QString());
    EXPECT_EQ(fieldError("dosraMdp"), QString());
    EXPECT_EQ(sheet->erreur(), QStringLiteral("Choisissez le secteur d'activité."));
    EXPECT_FALSE(child<QLabel>("dosraErreur")->isHidden());
    // A request would only reach the server through the event loop, so pending events run before
    // the list is declared empty.
    test::drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DosraAccountSheetTest, CreatesTheAccountAndReportsWithoutThePassword)
{
    putSectors({"Commerce", "Santé"});
    server.on("createDosraAccount", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"idm", "M-2041"}, {"datefin", "2027-01-16"}});
    });
    open();
    fillValid();
    choose(child<QComboBox>("dosraSecteur"), QStringLiteral("Santé"));
    create();
    // Read straight after the click, before the event loop can deliver the reply. Once the await
    // below has run, the sheet has done its work and only the server's record and the host are
    // consulted.
    EXPECT_TRUE(sheet->busy());
    EXPECT_EQ(child<QPushButton>("dosraCreer")->text(), QStringLiteral("Création en cours…"));
    EXPECT_FALSE(child<QPushButton>("dosraCreer")->isEnabled());
    await(std::move(*opened));

    // Compares the whole map, so an extra key fails as well as a missing one. Email, address and
    // password arrive trimmed, with the address's line break intact.
    EXPECT_EQ(onlyCall("createDosraAccount"), (QVariantMap{
                                                   {"conversationId", kConversation},
                                                   {"nom", "Ben Mukendi"},
                                                   {"entreprise", "Quincaillerie Ben"},
                                                   {"telephone", "+243 811 111"},
                                                   {"email", "ben@quincaillerie.cd"},
                                                   {"adresse", "Av. du Commerce 12\nGombe"},
                                                   {"secteur", QStringLiteral("Santé")},
                                                   {"devise", "USD"},
                                                   {"mdp", "kinshasa7"},
                                               }));
    ui::SnackBar* bar = ui::SnackBar::current(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Success);
    // The trial's end date appears exactly as the server sent it, not in French form.
    EXPECT_EQ(bar->message(), QStringLiteral("Compte Dosra créé ✅ (idm M-2041, essai jusqu'au 2027-01-16). "
                                             "Identifiants envoyés par e-mail"));
    EXPECT_FALSE(bar->message().contains("kinshasa7"));
}

TEST_F(DosraAccountSheetTest, RefusalKeepsTheSheetOpenWithTheServerMessage)
{
    server.on("createDosraAccount", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("ALREADY_EXISTS", QStringLiteral("Cet e-mail a déjà un compte Dosra."),
                                                 409);
    });
    models::ClientDetails client;
    // No sector is stored in this test: the client's own becomes the only option and is already
    // selected, so the form can be sent as it is.
    client.secteur = QStringLiteral("Commerce");
    open(client);
    fillValid();
    create();
    // The task does not end on a refusal, since the sheet stays open, so the test waits on busy()
    // instead. That flag is already up when the click returns, so the wait cannot pass too early.
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    EXPECT_EQ(sheet->erreur(), QStringLiteral("Cet e-mail a déjà un compte Dosra."));
    EXPECT_EQ(child<QLabel>("dosraErreur")->text(), sheet->erreur());
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_TRUE(child<QPushButton>("dosraCreer")->isEnabled());
    EXPECT_EQ(text("dosraEntreprise"), "Quincaillerie Ben");
    EXPECT_EQ(onlyCall("createDosraAccount").value("secteur"), "Commerce");
}

TEST_F(DosraAccountSheetTest, NobodySignedInOrNoWorkspaceOpensNothing)
{
    // Awaited directly, without open(), which insists on finding a sheet. Both calls have to
    // finish by themselves, with no user and then with a user whose tenant id is empty.
    await(DosraAccountSheet::show(&host, conversation(), nullptr));
    const models::AppUser homeless(user.uid, QStringLiteral("Awa"), user.email, QString(), user.role);
    await(DosraAccountSheet::show(&host, conversation(), &homeless));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(top->findChild<DosraAccountSheet*>(), nullptr);
}

TEST_F(DosraAccountSheetTest, UnreadableSectorsLeaveNoChoiceAndCreationStops)
{
    // Written from another device: nothing in this one's cache to fall back on.
    const auto other = cloud.addDevice();
    other->signIn(user);
    await(other->documents->doc(QStringLiteral("tenants/t1/sectors/s0")).set(QVariantMap{{"name", "Commerce"}, {"order", 0}}));
    cloud.faults()->setUnreachable(true, /*hang=*/true);
    operateur = models::AppUser(user.uid, QStringLiteral("Awa"), user.email, user.tenantId, user.role);
    opened.emplace(DosraAccountSheet::show(&host, conversation(), &operateur));
    sheet = openedSheet<DosraAccountSheet>();
    ASSERT_NE(sheet, nullptr);
    // Loading has to come to an end even with the cloud out of reach; the Commerce sector exists
    // there but cannot be listed.
    ASSERT_TRUE(waitUntil([&] { return sheet->sectorsLoaded(); }));
    EXPECT_EQ(sheet->options(), QStringList());

    // Everything but the sector is valid, so the message below can only come from the missing
    // choice.
    fillValid();
    create();
    EXPECT_EQ(sheet->erreur(), QStringLiteral("Choisissez le secteur d'activité."));
    cloud.faults()->clear();
    test::drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}
