/*
 * Drives the sheet that turns a pasted map link or a pair of coordinates into a location message.
 * Text set in the link field is read at once and decides the error shown, the preview box and
 * whether sending is allowed. A successful send writes the document and ends the task from show()
 * with the chosen position, while a dismissal ends it with nullopt. A refused write leaves the
 * sheet open with its fields filled.
 */
#include "conversation/ui/envoyer_position_sheet.h"

#include "tests/conversation/sending_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using test::await;
using test::waitUntil;
using ui::EnvoyerPositionSheet;
using ui::PositionChoisie;

namespace {

class EnvoyerPositionSheetTest : public ::testing::Test, protected test::SendingWorld {
protected:
    template<class W>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }
    // The sheet is given the chat because it sends the message itself. Its task stays pending
    // while the sheet is open, so it is stored for the test to await later.
    void open()
    {
        opened.emplace(EnvoyerPositionSheet::show(&host, *chat));
        sheet = openedSheet<EnvoyerPositionSheet>();
        ASSERT_NE(sheet, nullptr);
    }
    // setText() emits textChanged, so the sheet reacts as it would to typing, with no need to
    // press Enter or leave the field.
    void type(const QString& link) { child<QLineEdit>(QStringLiteral("positionLien"))->setText(link); }
    bool canSend() const { return child<QPushButton>(QStringLiteral("positionEnvoyer"))->isEnabled(); }
    // A hidden label counts as no error, whatever text it still holds.
    QString shownError() const
    {
        auto* label = child<QLabel>(QStringLiteral("positionErreur"));
        return label->isHidden() ? QString() : label->text();
    }

    std::optional<QCoro::Task<std::optional<PositionChoisie>>> opened;
    EnvoyerPositionSheet* sheet = nullptr;
};

} // namespace

TEST_F(EnvoyerPositionSheetTest, ReadsTheLinkAsItIsTyped)
{
    open();
    EXPECT_FALSE(canSend());
    EXPECT_EQ(shownError(), QString());

    // A shortened link does not contain the coordinates, so it gets its own advice instead of the
    // general message.
    type(QStringLiteral("https://maps.app.goo.gl/XyZ123"));
    EXPECT_EQ(shownError(), QStringLiteral("Ce lien est raccourci : ouvrez-le dans Maps, puis recopiez le lien "
                                           "complet de la barre d'adresse."));
    EXPECT_FALSE(canSend());

    // A bare pair with two decimals is refused, while the same place with four is accepted, with
    // or without a space after the comma.
    type(QStringLiteral("-4.32,15.31"));
    EXPECT_TRUE(shownError().startsWith(QStringLiteral("Aucune coordonnée là-dedans.")));
    EXPECT_FALSE(canSend());

    type(QStringLiteral("-4.3276, 15.3136"));
    EXPECT_EQ(shownError(), QString());
    EXPECT_TRUE(canSend());
    EXPECT_FALSE(child<QWidget>(QStringLiteral("positionTrouvee"))->isHidden());
    EXPECT_EQ(child<QLabel>(QStringLiteral("positionCoordonnees"))->text(), QStringLiteral("-4.3276, 15.3136"));

    // An empty field is not an error: the message goes away, but so do the preview and the right
    // to send.
    type(QString());
    EXPECT_EQ(shownError(), QString());
    EXPECT_FALSE(canSend());
    EXPECT_TRUE(child<QWidget>(QStringLiteral("positionTrouvee"))->isHidden());

    ui::ZeryaSheet::of(sheet)->reject(); // dismissed: nothing goes
    EXPECT_EQ(await(std::move(*opened)), std::nullopt);
    EXPECT_TRUE(cloudMessages().isEmpty());
}

TEST_F(EnvoyerPositionSheetTest, SendWritesTheLocationDocument)
{
    open();
    type(QStringLiteral("https://maps.google.com/?q=-4.3276,15.3136"));
    child<QLineEdit>(QStringLiteral("positionNom"))->setText(QStringLiteral("  Notre magasin  "));
    child<QLineEdit>(QStringLiteral("positionAdresse"))->setText(QStringLiteral(" Av. du Commerce 12 "));
    child<QPushButton>(QStringLiteral("positionEnvoyer"))->click();
    // The values are in the order address, latitude, longitude, name, so the name typed first
    // comes last. Outer spaces are gone from both texts. Awaiting first also means that the write
    // is done before the messages are read.
    EXPECT_EQ(await(std::move(*opened)),
              (PositionChoisie{QStringLiteral("Av. du Commerce 12"), -4.3276, 15.3136, QStringLiteral("Notre magasin")}));

    const QList<QVariantMap> messages = cloudMessages();
    ASSERT_EQ(messages.size(), 1);
    const QVariantMap& m = messages.first();
    EXPECT_EQ(m.value("type"), "location");
    EXPECT_EQ(m.value("status"), "pending");
    // The position is stored twice, as readable lines ending in a link and as the map below, so a
    // change to one must be carried to the other.
    EXPECT_EQ(m.value("text"), QStringLiteral("📍 Notre magasin\nAv. du Commerce 12\n%1?q=-4.3276,15.3136")
                                   .arg(firestore->mapSearchUrl()));
    EXPECT_EQ(m.value("location").toMap(), (QVariantMap{{"latitude", -4.3276},
                                                        {"longitude", 15.3136},
                                                        {"name", "Notre magasin"},
                                                        {"address", "Av. du Commerce 12"}}));
}

TEST_F(EnvoyerPositionSheetTest, FailureKeepsTheSheetAndWhatWasTyped)
{
    open();
    type(QStringLiteral("-4.3276,15.3136"));
    child<QLineEdit>(QStringLiteral("positionNom"))->setText(QStringLiteral("Dépôt"));
    // Set before the click, so that the write under this path is the one refused.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    child<QPushButton>(QStringLiteral("positionEnvoyer"))->click();
    ui::SnackBar* bar = nullptr;
    // The refusal comes back later, hence the wait. The assignment inside the condition keeps the
    // bar for the checks that follow.
    ASSERT_TRUE(waitUntil([&] { return (bar = ui::SnackBar::current(sheet)) != nullptr; }));
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Échec de l'envoi : ")));
    EXPECT_TRUE(bar->message().contains(QStringLiteral("Accès refusé par le serveur"))) << bar->message().toStdString();
    EXPECT_TRUE(sheet->window()->isVisible());
    // Sending must be possible again after the failure, or the user could not retry without typing
    // everything anew.
    EXPECT_TRUE(canSend());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("positionLien"))->text(), QStringLiteral("-4.3276,15.3136"));
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("positionNom"))->text(), QStringLiteral("Dépôt"));
    // The refusal is lifted before the messages are read back, and the failed send must have left
    // none.
    cloud.faults()->clear();
    EXPECT_TRUE(cloudMessages().isEmpty());
}
