// The composer's attachments menu over a real inbox controller whose sends
// reach the embedded backend; file pickers and the staff read are replaced.

#include "base/clock.h"
#include "base/errors.h"
#include "conversation/ui/chat_input_bar.h"
#include "conversation/ui/envoyer_contact_sheet.h"
#include "tests/conversation/sending_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <stdexcept>

using namespace zerya;
using models::Travailleur;
using test::await;
using test::waitUntil;
using ui::ChatInputBar;

namespace {

// Runs the composer's attachments menu from the paper clip, or a direct pick call, to the message
// the backend holds or the snack bar shown. The fixture's replacements for the file picker and the
// staff read note each call, then throw or return what the test left in picked and staff. A test
// therefore sets those members first, acts, and then waits, since menus and sends complete through
// the event loop. Refusals and failures are checked both ways: the message the agent reads, and no
// message in the cloud.
constexpr qint64 kAttachMiB = 1'048'576;

class AttachMenuTest : public ::testing::Test, protected test::SendingWorld {
protected:
    AttachMenuTest()
    {
        ChatInputBar::Deps deps;
        deps.chat = chat.get();
        deps.tenantId = "t1";
        deps.fetchStaff = [this](QString tenantId) -> QCoro::Task<QList<Travailleur>> {
            // Counted before the throw, so a failed load shows in staffLoads too; the no-retry
            // test depends on it.
            ++staffLoads;
            staffTenant = tenantId;
            if (staffFails)
                throw std::runtime_error("lecture refusée");
            const auto copy = staff;
            co_return copy;
        };
        bar = new ChatInputBar(deps, &host);
        // These two flags, true then false, give the composer face. The text callback does nothing
        // because no test here sends typed text.
        bar->setInputs({true, false, [](QString) {}, kConversation});
        bar->pickFile = [this](QWidget*, ChatInputBar::Picker kind)
            -> QCoro::Task<std::optional<ChatInputBar::PickedFile>> {
            // Noted before a possible failure, so an empty list proves that no picker was opened
            // at all.
            asked << kind;
            if (pickerFails)
                throw UserFacingError("aucun sélecteur");
            const auto copy = picked;
            co_return copy;
        };
        bar->show();
    }

    // Sets the size without writing content, which makes a file just over 5 MiB cheap to create.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    QString file(const QString& name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));
        return path;
    }
    void pick(const QString& name, qint64 size) { picked = ChatInputBar::PickedFile{file(name, size), name, {}}; }

    // Opens the menu with the paper clip; the entry's button once shown.
    QPushButton* menuEntry(const QString& key)
    {
        bar->findChild<QToolButton*>("joindre")->click();
        QPushButton* entry = nullptr;
        waitUntil([&] {
            // The menu is searched for among all top-level widgets, as it is not looked up under
            // the bar. If it never appears, the wait runs out and the result is null, hence the
            // ASSERT_NE in the callers.
            for (QWidget* top : QApplication::topLevelWidgets())
                for (QPushButton* b : top->findChildren<QPushButton*>("attach_" + key))
                    if (!entry && b->isVisible()) // a closed menu lingers until deleted
                        entry = b;
            return entry != nullptr;
        });
        return entry;
    }
    // A closed menu that is hidden but not yet deleted counts as gone.
    bool menuGone() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QWidget* menu : top->findChildren<QWidget*>("attachMenu"))
                if (menu->isVisible())
                    return false;
        return true;
    }
    // Waits for a snack bar to appear, but returns at once if one is already up, even one left by
    // an earlier step. Null means none came in time.
    ui::SnackBar* snack() const
    {
        ui::SnackBar* shown = nullptr;
        waitUntil([&] { return (shown = ui::SnackBar::current(bar)) != nullptr; });
        return shown;
    }

    QTemporaryDir files;
    // Not deleted here: host is passed as its Qt parent and owns it.
    ChatInputBar* bar = nullptr;
    QList<ChatInputBar::Picker> asked;
    // Empty stands for an agent who closed the picker without choosing.
    std::optional<ChatInputBar::PickedFile> picked;
    bool pickerFails = false;
    QList<Travailleur> staff;
    bool staffFails = false;
    int staffLoads = 0;
    QString staffTenant;
};

} // namespace

TEST_F(AttachMenuTest, DocumentGoesThroughTheControllerWithItsOwnName)
{
    pick("contrat", 2048); // no extension
    QPushButton* entry = menuEntry("document");
    ASSERT_NE(entry, nullptr);
    entry->click();

    QList<QVariantMap> messages;
    // The message alone does not end the wait; its mediaUrl must be filled in too, so the fields
    // below are read once the upload is done.
    ASSERT_TRUE(waitUntil([&] {
        messages = cloudMessages();
        return messages.size() == 1 && !messages.first().value("mediaUrl").toString().isEmpty();
    }));
    EXPECT_EQ(asked, QList<ChatInputBar::Picker>{ChatInputBar::Picker::Document});
    const QVariantMap& m = messages.first();
    EXPECT_EQ(m.value("type"), "document");
    EXPECT_EQ(m.value("text"), "contrat");
    EXPECT_EQ(m.value("mimeType"), "application/octet-stream");
    EXPECT_EQ(m.value("mediaSize").toLongLong(), 2048);
    EXPECT_EQ(ui::SnackBar::current(bar), nullptr);
}

TEST_F(AttachMenuTest, RefusedFilesAreNeverUploaded)
{
    // Installed before the first snack bar so that its display time follows advance() and not real
    // time.
    VirtualClock clock;
    ScopedClock scoped(clock);

    // 5 × 1,048,576 + 1 = 5,242,881 bytes, one byte over 5 MiB, so the test sits right at the
    // limit.
    pick("grande.jpg", 5 * kAttachMiB + 1);
    await(bar->pickImage());
    ui::SnackBar* shown = snack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(shown->message().contains("Vous pouvez l'envoyer en DOCUMENT")) << shown->message().toStdString();
    clock.advance(7900);
    EXPECT_EQ(ui::SnackBar::current(bar), shown); // the document proposal stays 8 s
    clock.advance(200);
    EXPECT_TRUE(waitUntil([&] { return ui::SnackBar::current(bar) != shown; }));

    pick("anim.gif", 1000); // within every size limit, but not a WhatsApp image
    await(bar->pickImage());
    shown = snack();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->message(), "Format d'image refusé par WhatsApp. Seuls le JPG et le PNG passent.");
    // An ordinary refusal stays 5 s: still there at 4,900 ms, gone after 5,100. The proposal above
    // is checked the same way at 7,900 and 8,100 ms.
    clock.advance(4900);
    EXPECT_EQ(ui::SnackBar::current(bar), shown);
    clock.advance(200);
    EXPECT_TRUE(waitUntil([&] { return ui::SnackBar::current(bar) != shown; }));

    pick("clip.mov", 1000);
    await(bar->pickVideo());
    ASSERT_NE(snack(), nullptr);
    EXPECT_TRUE(snack()->message().startsWith("Format vidéo refusé par WhatsApp."));

    // Covers the three refusals at once: the size, the image format and the video format.
    EXPECT_TRUE(cloudMessages().isEmpty());
}

TEST_F(AttachMenuTest, PickerFailuresBecomeAPlainMessage)
{
    pickerFails = true;
    await(bar->pickImage());
    ASSERT_NE(snack(), nullptr);
    EXPECT_EQ(snack()->message(), "La galerie indisponible sur cet appareil.");
    await(bar->pickVideo());
    // The previous message may still be up, and snack() would return it at once, so the new one
    // must have replaced it by the time await returns.
    EXPECT_EQ(snack()->message(), "Le choix d'une vidéo indisponible sur cet appareil.");

    // A file that cannot be read fails like its picker.
    pickerFails = false;
    // The picker succeeds here, but no file was ever created at this path, so the failure comes
    // from reading it.
    picked = ChatInputBar::PickedFile{files.filePath("parti.pdf"), "parti.pdf", {}};
    await(bar->pickDocument());
    EXPECT_EQ(snack()->message(), "Le choix d'un document indisponible sur cet appareil.");

    picked.reset(); // nothing chosen: nothing said
    // The last failure is closed first; otherwise the check for no snack bar would find that one.
    snack()->dismiss();
    await(bar->pickDocument());
    test::drainEvents();
    EXPECT_EQ(ui::SnackBar::current(bar), nullptr);
    EXPECT_TRUE(cloudMessages().isEmpty());
}

TEST_F(AttachMenuTest, StaffLoadIsNotRetriedAndTheSheetThenOffersTheFreeCard)
{
    staffFails = true;
    // Opening the menu starts the staff read, which fails. The video entry is located but not
    // clicked, so asked must stay empty to the end.
    QPushButton* entry = menuEntry("video");
    ASSERT_NE(entry, nullptr);
    ui::ZeryaSheet::of(entry)->reject();
    // The first menu has to be out of sight before the paper clip is clicked again, or its
    // leftovers could be mistaken for the second menu.
    ASSERT_TRUE(waitUntil([&] { return menuGone(); }));
    entry = menuEntry("carte");
    ASSERT_NE(entry, nullptr);
    // Still one after two openings: the failed read was not repeated.
    EXPECT_EQ(staffLoads, 1);
    EXPECT_EQ(staffTenant, "t1");
    entry->click();
    ui::EnvoyerContactSheet* sheet = openedSheet<ui::EnvoyerContactSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->findChild<QWidget*>("carteEquipe")->isHidden());
    ui::ZeryaSheet::of(sheet)->reject(); // dismissed: nothing goes
    test::drainEvents();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(cloudMessages().isEmpty());
}

TEST_F(AttachMenuTest, ContactCardsGoOnceThroughTheController)
{
    Travailleur amani;
    amani.id = "w1";
    amani.nom = "Amani";
    amani.telephone = "243810000001";
    amani.posteNom = "Caissière";
    staff = {amani};
    QPushButton* entry = menuEntry("carte");
    ASSERT_NE(entry, nullptr);
    // The sheet's list is counted below without a wait, so the staff must have reached the bar
    // before the entry is clicked.
    ASSERT_TRUE(waitUntil([&] { return bar->staff().size() == 1; }));
    entry->click();
    ui::EnvoyerContactSheet* sheet = openedSheet<ui::EnvoyerContactSheet>();
    ASSERT_NE(sheet, nullptr);
    auto* list = sheet->findChild<QListWidget*>("carteListe");
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setCheckState(Qt::Checked);
    // A ticked employee and a free name together: both cards must travel in a single message, the
    // employee's first.
    sheet->findChild<QLineEdit*>("carteNom")->setText("Marie");
    sheet->findChild<QPushButton*>("carteEnvoyer")->click();

    QList<QVariantMap> messages;
    ASSERT_TRUE(waitUntil([&] { return !(messages = cloudMessages()).isEmpty(); }));
    // The wait above stops at the first message. Draining the events and reading again would
    // reveal a second send.
    test::drainEvents();
    messages = cloudMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().value("type"), "contacts");
    const QVariantList cards = messages.first().value("contacts").toList();
    ASSERT_EQ(cards.size(), 2);
    const QVariantMap first = cards[0].toMap();
    EXPECT_EQ(first.value("nom"), "Amani");
    EXPECT_EQ(first.value("telephones").toStringList(), QStringList{"243810000001"});
    EXPECT_EQ(first.value("entreprise"), "Caissière");
    const QVariantMap second = cards[1].toMap();
    EXPECT_EQ(second.value("nom"), "Marie");
    EXPECT_TRUE(second.value("telephones").toStringList().isEmpty());
    // A free card without a phone keeps an empty telephones list, but the entreprise key is left
    // out altogether.
    EXPECT_FALSE(second.contains("entreprise"));
}
