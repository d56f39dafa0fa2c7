/*
 * Exercises the quick replies screen: its list, search, form and deletion, against a local
 * document store. Tests seed or read the replies collection directly and operate the screen
 * through its child widgets, while forms and dialogs are found among the application's top-level
 * windows. Lists are rebuilt when the store changes, so helpers run pending events and skip hidden
 * widgets before they answer. Saves and deletions end with a signal of their own, which tests
 * await before looking at the store. Opening the screen does not wait for data, so a test waits
 * for the line or label it needs.
 */
#include "automations/ui/quick_replies_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/local_faults.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace zerya;
using test::waitUntil;
using ui::QuickRepliesScreen;

namespace {

// The host window comes from the SheetHost base, so it is there before the screen is created and
// is destroyed after the members below.
class QuickRepliesScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    QuickRepliesScreenTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(fixture.services(), {});
    }
    ~QuickRepliesScreenTest() override
    {
        // Clears faults, closes forms while their screen is alive, then deletes the screen before
        // the cloud app is reset. A test may have deleted the screen already, in which case the
        // QPointer is null.
        fixture.faults()->clear();
        closeSheets();
        delete screen.data();
        cloud::resetCloudApp();
    }

    // Writes the whole document without merging, so earlier fields do not survive a second put on
    // the same path.
    void put(const QString& path, const QVariantMap& data)
    {
        test::await(fixture.documents()->doc(path).set(data, false));
    }
    // Reads the collection from the store, so a reply that shows on screen without having been
    // written would not count here.
    QList<cloud::DocumentSnapshot> replies()
    {
        return test::await(fixture.documents()->collection("tenants/t1/quickReplies").get()).docs;
    }

    // Returns as soon as the screen is shown. The list may still be empty at that point.
    void open(bool isAdmin = true, std::optional<QString> tenant = QStringLiteral("t1"))
    {
        QuickRepliesScreen::Deps deps;
        deps.tenantId = std::move(tenant);
        deps.isAdmin = isAdmin;
        deps.documents = fixture.documents();
        deps.mediaExists = [this](QString url) -> QCoro::Task<std::optional<bool>> {
            lookedUp << url;
            // Any URL containing "gone" counts as a vanished file and any other as present. The
            // lookup is recorded first, so a test can check which files were asked about.
            co_return !url.contains(QStringLiteral("gone"));
        };
        // Deleting media does nothing here, as these tests look only at documents and widgets.
        deps.editorHooks.deleteMedia = [](std::optional<QString>) -> QCoro::Task<void> { co_return; };
        screen = new QuickRepliesScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
    }

    // Titles of the visible lines in the order found under the screen, with the leading "/" they
    // are shown with.
    QStringList titles() const
    {
        test::drainEvents();
        QStringList out;
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("quickTitle")))
            if (l->isVisibleTo(screen))
                out << l->text();
        return out;
    }
    // Returns the first visible match, so with several lines on screen it is the button of
    // whichever comes first. Gives null if there is none.
    QToolButton* visibleButton(const QString& name) const
    {
        test::drainEvents(); // rebuilt lines show on the next turn of the event loop
        for (QToolButton* b : screen->findChildren<QToolButton*>(name))
            if (b->isVisibleTo(screen))
                return b;
        return nullptr;
    }
    QLabel* visibleLabel(const QString& name) const
    {
        test::drainEvents();
        for (QLabel* l : screen->findChildren<QLabel*>(name))
            if (l->isVisibleTo(screen))
                return l;
        return nullptr;
    }
    // QLineEdit sends textEdited only for edits made by the user, not for setText(), so the signal
    // is emitted by hand to imitate typing.
    void search(const QString& text)
    {
        QLineEdit* edit = screen->findChild<ui::ZeryaSearchField*>("quickSearch")->lineEdit();
        edit->setText(text);
        emit edit->textEdited(text);
    }
    // Waits for the form to appear in a window other than the host. Null means that none opened in
    // time, so callers check it before use.
    QWidget* form()
    {
        QWidget* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>("quickForm");
            return found != nullptr;
        });
        return found;
    }
    // Here the window itself carries the name, unlike the form, which is looked up inside its
    // window.
    QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }
    // Fills the open form and saves; the snack bar shown, if any.
    ui::SnackBar* fillAndSave(QWidget* sheet, const QString& shortcut, const QString& text, bool buttons = false)
    {
        sheet->findChild<QLineEdit*>("quickFormShortcut")->setText(shortcut);
        // The message kind is chosen before the text field is looked up and filled, so the text
        // goes into the form as it stands for that kind.
        if (buttons)
            sheet->findChild<QAbstractButton*>("autoMessageKind_buttons")->click();
        sheet->findChild<QPlainTextEdit*>("autoMessageText")->setPlainText(text);
        // A bar left from an earlier attempt is dismissed, so the one returned belongs to this
        // save.
        if (ui::SnackBar* last = ui::SnackBar::current(sheet))
            last->dismiss();
        // Listens before the click, because a refused save can end at once.
        QSignalSpy finished(screen.data(), &QuickRepliesScreen::saveFinished);
        const QPointer<QWidget> guard(sheet); // a saved form closes and goes
        sheet->findChild<QPushButton*>("quickFormSave")->click();
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }));
        // Null when the form closed after a successful save, and also when it is still open
        // without a bar. Tests of a success therefore check the stored reply too.
        return guard ? ui::SnackBar::current(guard) : nullptr;
    }

    test::CloudFixture fixture;
    QPointer<QuickRepliesScreen> screen;
    QStringList lookedUp;
};

// Covers the empty list, a search that finds something and one that does not, with the query
// compared after trimming and without regard to case.
TEST_F(QuickRepliesScreenTest, SearchMatchesShortcutOrMessageWordsBlindToCase)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return visibleLabel("quickEmpty") != nullptr; }));
    EXPECT_EQ(visibleLabel("quickEmpty")->text(),
              QStringLiteral("Aucune réponse rapide.\nCréez-en une : tapez « / » dans une discussion pour l'envoyer en "
                             "deux caractères."));

    // Written while the screen is open, so the two lines must arrive through its live view of the
    // collection.
    put("tenants/t1/quickReplies/a", {{"shortcut", "tarifs"}, {"text", "Nos PRIX du jour"}});
    put("tenants/t1/quickReplies/b", {{"shortcut", "horaires"}, {"text", "Ouvert de 8h à 17h"}});
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 2; }));
    // "horaires" was written second but comes first, so the list is ordered by shortcut and not by
    // writing order.
    EXPECT_EQ(titles(), (QStringList{"/horaires", "/tarifs"}));

    // "  prix " finds "Nos PRIX du jour" once trimmed and compared without case. "HORAI" matches
    // part of a shortcut, "ouvert de" runs across a space in the message, and an empty query
    // brings both lines back.
    const std::pair<QString, QStringList> cases[] = {
        {"  prix ", {"/tarifs"}},
        {"HORAI", {"/horaires"}},
        {"ouvert de", {"/horaires"}},
        {"", {"/horaires", "/tarifs"}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query.toStdString());
        search(query);
        EXPECT_EQ(titles(), expected);
        EXPECT_EQ(visibleLabel("quickNoMatch"), nullptr);
    }
    search(" Rien ");
    EXPECT_TRUE(titles().isEmpty());
    ASSERT_NE(visibleLabel("quickNoMatch"), nullptr);
    // The notice shows the query as it was compared: " Rien " appears trimmed and in lower case.
    EXPECT_EQ(visibleLabel("quickNoMatch")->text(), QStringLiteral("Aucune réponse rapide ne correspond à « rien »."));
    // The search field must remain when nothing matches, or the user could not change the query.
    EXPECT_NE(screen->findChild<ui::ZeryaSearchField*>("quickSearch"), nullptr);
}

// Opens the same two replies first as a plain member, then as an administrator. Both may edit, but
// only the administrator gets delete buttons. The file warning must show for both.
TEST_F(QuickRepliesScreenTest, OnlyAdministratorsDeleteAndAVanishedFileIsFlagged)
{
    put("tenants/t1/quickReplies/a", {{"shortcut", "catalogue"}, {"text", "Voici"}, {"mediaType", "document"},
                                      {"mediaUrl", "https://files/gone.pdf"}});
    put("tenants/t1/quickReplies/b", {{"shortcut", "photo"}, {"text", "Voici"}, {"mediaType", "image"},
                                      {"mediaUrl", "https://files/here.jpg"}});
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        // Emptied for each round, so the comparison below covers the lookups of one screen.
        lookedUp.clear();
        open(admin);
        // The icon appears after the asynchronous lookup has answered, so waiting for it also
        // means that the list has been drawn.
        ASSERT_TRUE(waitUntil([&] { return visibleLabel("quickMissingIcon") != nullptr; }));
        int deletes = 0;
        for (auto* b : screen->findChildren<QToolButton*>("quickDelete"))
            deletes += b->isVisibleTo(screen) ? 1 : 0;
        EXPECT_EQ(deletes, admin ? 2 : 0);
        int edits = 0;
        for (auto* b : screen->findChildren<QToolButton*>("quickEdit"))
            edits += b->isVisibleTo(screen) ? 1 : 0;
        EXPECT_EQ(edits, 2);
        QStringList subtitles;
        for (QLabel* l : screen->findChildren<QLabel*>("quickSubtitle"))
            if (l->isVisibleTo(screen))
                subtitles << l->text();
        EXPECT_TRUE(subtitles.contains(QStringLiteral(
            "Fichier joint introuvable — WhatsApp refusera d'envoyer ce message. Ouvrez pour le remettre.")));
        EXPECT_EQ(subtitles.size(), 2);
        // The two lookups may come in either order, so they are sorted. The exact comparison also
        // shows that each URL was looked up once.
        lookedUp.sort();
        EXPECT_EQ(lookedUp, (QStringList{"https://files/gone.pdf", "https://files/here.jpg"}));
        // Removes the screen before the next round opens another on the same host. The QPointer
        // becomes null, so teardown does not delete it again.
        delete screen.data();
    }
}

// The field filters what is put in and drops unsuitable characters instead of converting them.
TEST_F(QuickRepliesScreenTest, TheShortcutFieldKeepsOnlyLowerCaseLettersDigitsAndUnderscore)
{
    open();
    screen->openForm(std::nullopt);
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("quickFormTitle")->text(), QStringLiteral("Nouvelle réponse rapide"));
    auto* shortcut = sheet->findChild<QLineEdit*>("quickFormShortcut");
    // "Tarifs" loses its capital and becomes "arifs", not "tarifs". "prix_été 2" loses both
    // accented letters and the space, which leaves "prix_t2".
    const std::pair<QString, QString> cases[] = {
        {"Tarifs", "arifs"}, {"prix_été 2", "prix_t2"}, {"a-b/c", "abc"}, {"ok_1", "ok_1"}};
    for (const auto& [typed, kept] : cases) {
        SCOPED_TRACE(typed.toStdString());
        shortcut->setText(typed);
        EXPECT_EQ(shortcut->text(), kept);
    }
    auto* help = sheet->findChild<QLabel*>("quickFormExpandHelp");
    EXPECT_EQ(help->text(), QStringLiteral("Désactivé : le raccourci ne s'obtient que par le menu « / »."));
    shortcut->clear();
    // With expansion on, the help quotes the shortcut as an example. The field was just cleared,
    // so the text falls back to "bbb".
    sheet->findChild<QCheckBox*>("quickFormExpand")->click();
    EXPECT_TRUE(help->text().startsWith(QStringLiteral("Taper « bbb » SEUL")));
}

// Tries five saves that must be refused, each on a freshly opened form, and compares the message
// shown. The form must stay open with Save enabled, so that the input can be corrected.
TEST_F(QuickRepliesScreenTest, RefusedSavesKeepTheFormOpenAndWriteNothing)
{
    // Template shortcuts count as taken as well: "promo" exists only here, not among the quick
    // replies, and must still be refused below.
    put("tenants/t1/templateMeta/promo", {{"shortcut", "promo"}});
    put("tenants/t1/quickReplies/a", {{"shortcut", "tarifs"}, {"text", "Nos prix"}});
    open();
    // Waits for the seeded reply to be listed before the first attempt, so the screen knows
    // "tarifs" when it comes to that case.
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 1; }));
    struct Case {
        QString shortcut;
        QString text;
        bool buttons;
        QString refusal;
    };
    // The third case switches to the kind with options but adds none, so it is refused although
    // its text is filled in.
    const Case cases[] = {
        {"", "Bonjour", false, "Raccourci requis."},
        {"vide", "", false, "Ajoutez un texte ou un fichier."},
        {"choix", "Votre choix ?", true, "Un message à options exige un texte et au moins une option."},
        {"promo", "Bonjour", false, "Ce raccourci est déjà utilisé."},
        {"tarifs", "Bonjour", false, "Ce raccourci est déjà utilisé."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal.toStdString());
        screen->openForm(std::nullopt);
        QWidget* sheet = form();
        ASSERT_NE(sheet, nullptr);
        ui::SnackBar* bar = fillAndSave(sheet, c.shortcut, c.text, c.buttons);
        // The bar is read from the form itself. Null would mean that the save went through and
        // closed the form.
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->message(), c.refusal);
        EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->findChild<QPushButton*>("quickFormSave")->isEnabled());
        // The next round looks for any visible form, so this one is closed first to keep it from
        // being found again.
        closeSheets();
    }
    // Only the seeded reply is left, so none of the five attempts wrote anything.
    EXPECT_EQ(replies().size(), 1);
}

// Takes one reply through its whole life and checks the store after each step, since the screen
// alone could show a change that was not written.
TEST_F(QuickRepliesScreenTest, CreateEditAndDeleteWriteTheCollection)
{
    open();
    screen->openForm(std::nullopt);
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QCheckBox*>("quickFormExpand")->click();
    EXPECT_EQ(fillAndSave(sheet, "bonjour", "Bonjour {client} !"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{"/bonjour"}; }));
    QList<cloud::DocumentSnapshot> docs = replies();
    ASSERT_EQ(docs.size(), 1);
    // Kept to prove that the later edit writes to the same document and does not create a second
    // one.
    const QString id = docs.first().id;
    EXPECT_EQ(docs.first().data.value("shortcut").toString(), "bonjour");
    EXPECT_EQ(docs.first().data.value("text").toString(), "Bonjour {client} !");
    EXPECT_EQ(docs.first().data.value("expand").toBool(), true);

    // Editing keeps the document and may keep its own shortcut.
    visibleButton("quickEdit")->click();
    sheet = form();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("quickFormTitle")->text(), QStringLiteral("Modifier la réponse rapide"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("quickFormShortcut")->text(), "bonjour");
    // "bonjour" is already taken, but by the reply being edited, so the duplicate check has to
    // leave that reply out.
    EXPECT_EQ(fillAndSave(sheet, "bonjour", "Salut"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return replies().size() == 1 && replies().first().data.value("text") == "Salut"; }));
    EXPECT_EQ(replies().first().id, id);

    // Opens the confirmation only. The deletion starts with the confirm button, after the spy is
    // in place.
    visibleButton("quickDelete")->click();
    QDialog* ask = dialog("quickDeleteDialog");
    ASSERT_NE(ask, nullptr);
    QSignalSpy deleted(screen.data(), &QuickRepliesScreen::deleteFinished);
    ask->findChild<QPushButton*>("quickDeleteConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return deleted.count() == 1; }));
    EXPECT_TRUE(replies().isEmpty());
}

// Checks a refused save and a refused deletion. The first reports in the form, which stays open,
// and the second on the screen.
TEST_F(QuickRepliesScreenTest, FailedWritesShowTheRedSnackBar)
{
    put("tenants/t1/quickReplies/a", {{"shortcut", "tarifs"}, {"text", "Nos prix"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return titles().size() == 1; }));
    // Set after the list has loaded, so the seeded line is there for its delete button to be
    // clicked.
    fixture.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/quickReplies"));

    screen->openForm(std::nullopt);
    QWidget* sheet = form();
    ASSERT_NE(sheet, nullptr);
    ui::SnackBar* bar = fillAndSave(sheet, "neuf", "Bonjour");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Échec de l'enregistrement."));
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(sheet->isVisible());
    // The form is still open after the failed save, so it is closed before the deletion begins.
    closeSheets();

    visibleButton("quickDelete")->click();
    QDialog* ask = dialog("quickDeleteDialog");
    ASSERT_NE(ask, nullptr);
    QSignalSpy deleted(screen.data(), &QuickRepliesScreen::deleteFinished);
    ask->findChild<QPushButton*>("quickDeleteConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return deleted.count() == 1; }));
    // deleteFinished is emitted after a failure too, so the signal alone says nothing about
    // success. The bar's kind does.
    ASSERT_NE(ui::SnackBar::current(screen.data()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.data())->kind(), ui::SnackKind::Failure);
    // Lifted before the collection is read, so the fault cannot affect the check that the reply is
    // still there.
    fixture.faults()->clear();
    EXPECT_EQ(replies().size(), 1);
}

} // namespace
