/*
 * Drives HandoffDigestSheet against a cloud fixture and a fake functions server: who may open it,
 * what it shows, what it saves, and how it previews or sends the digest. The fixture stores one
 * known digest and two cities, and open() starts the sheet and waits until it is loaded and laid
 * out. The sheet reads and writes through a store that can be made to fail, while storedDigest()
 * goes to the cloud directly, so a test compares what was really written. The task returned by
 * ouvrir is kept in the fixture, and its completion tells a test that the sheet is done.
 */
#include "agent/ui/handoff_digest_sheet.h"

#include "agent/register.h"

#include "base/errors.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "session/section_registry.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::HandoffDigestSheet;
using ui::SnackBar;
using ui::SnackKind;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Fails every read of a document while `panne` is set.
class DigestSheetPanne final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    bool panne = false;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        // Inside a coroutine the exception is kept in the task and rethrown where the caller
        // awaits it, so the sheet meets it as a failed read and not as a failed call.
        if (panne)
            throw UserFacingError(QStringLiteral("Réseau coupé."));
        co_return co_await ForwardingStore::getDocument(std::move(path), source);
    }
};

// Tests that must write nothing compare the stored digest with this whole map. The values differ
// from what the form falls back to (18 h 00, "fr"), so a field that was not loaded shows up.
const QVariantMap kDigestSheetStored{
    {"enabled", true},
    {"hour", 7},
    {"minute", 5},
    {"template", "zerya_resume_equipe"},
    {"lang", "en"},
    {"defaultNumber", "243900"},
    {"numbers", QVariantMap{{"c1", "243811"}, {"c2", "243822"}}},
    {"lastResult", "Hier 18 h : 2 villes servies"},
};

// Member order matters: admin and store are both made from cloud, so cloud is declared first and
// destroyed after them. The sheet pointer is borrowed and is null until open() has found the
// sheet.
class HandoffDigestSheetTest : public ::testing::Test {
protected:
    HandoffDigestSheetTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        await(cloud.documents()->doc("tenants/t1").set(
            {{"aiConfig", QVariantMap{{"enabled", true}, {"handoffDigest", kDigestSheetStored}}}}, true));
        await(cloud.documents()->doc("tenants/t1/cities/c1").set({{"name", "Kolwezi"}}));
        await(cloud.documents()->doc("tenants/t1/cities/c2").set({{"name", "Likasi"}}));
    }

    // Sheets are closed while the host, store and server still exist, then the task is dropped,
    // and pending events run before the members go. A deferred deletion or callback would
    // otherwise outlive what it refers to.
    ~HandoffDigestSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
    }

    // The role goes into the AppUser alone; the signed-in account stays the administrator's. A
    // refusal with "agent" therefore comes from the sheet's own check and not from the cloud.
    HandoffDigestSheet::Deps deps(const QString& role = QStringLiteral("tenant_admin"))
    {
        HandoffDigestSheet::Deps d;
        d.user = models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId, role);
        d.documents = store;
        d.client = data::CallableClient(server.url(), cloud.auth());
        return d;
    }

    void open(const QString& role = QStringLiteral("tenant_admin"))
    {
        // The task is stored and not awaited, since it stays pending while the sheet is open;
        // awaiting it here would block the test.
        opened.emplace(HandoffDigestSheet::ouvrir(&host.host, deps(role)));
        sheet = host.openedSheet<HandoffDigestSheet>();
        ASSERT_NE(sheet, nullptr);
        // Loading also ends when the read fails, so open() serves the failure test as well.
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->chargement(); }));
        // The form is laid out on a later turn: rows are clicked where they stand.
        ASSERT_TRUE(test::waitUntil([&] { return child(QStringLiteral("digestHeureLigne"))->height() > 0; }));
    }

    // Needs open() to have succeeded. The result is null when no child has both that name and that
    // type.
    template<class W = QWidget>
    W* child(const QString& name) const
    {
        return sheet->findChild<W*>(name);
    }

    // The number fields share one object name, so the cityId property tells them apart. Null when
    // the city has no field.
    QLineEdit* numero(const QString& cityId) const
    {
        for (QLineEdit* field : sheet->findChildren<QLineEdit*>(QStringLiteral("digestNumero")))
            if (field->property("cityId").toString() == cityId)
                return field;
        return nullptr;
    }

    // Waits for a visible top-level window of that name, because the dialog may appear some turns
    // after the click. Returns null if none shows up in time. Two visible dialogs of one name
    // could not be told apart, so a test closes the first before asking for the next.
    static QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    // Bypasses the sheet's store, so panne has no effect here, and asks for the server's copy and
    // not a cached one.
    QVariantMap storedDigest()
    {
        const cloud::DocumentSnapshot doc = await(cloud.documents()->doc("tenants/t1").get(cloud::Source::Server));
        return doc.data.value("aiConfig").toMap().value("handoffDigest").toMap();
    }

    static QStringList texts(QWidget* in, const QString& name)
    {
        QStringList out;
        for (QLabel* l : in->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    std::shared_ptr<DigestSheetPanne> store = std::make_shared<DigestSheetPanne>(cloud.documents());
    FakeFunctionsServer server;
    test::SheetHost host;
    std::optional<QCoro::Task<void>> opened;
    HandoffDigestSheet* sheet = nullptr;
};

} // namespace

TEST_F(HandoffDigestSheetTest, RefusedToAnyoneButAnAdministrator)
{
    opened.emplace(HandoffDigestSheet::ouvrir(&host.host, deps(QStringLiteral("agent"))));
    // Ready at once, with no event loop run in between: the refusal comes before anything is
    // waited for.
    EXPECT_TRUE(opened->isReady());
    SnackBar* snack = SnackBar::current(&host.host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), "Accès refusé : réservé à l'administrateur.");
    EXPECT_EQ(snack->kind(), SnackKind::Failure);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(top->findChild<HandoffDigestSheet*>(), nullptr);
}

TEST_F(HandoffDigestSheetTest, RegisteredByName)
{
    // The opener is looked up by name, so registration has to come first.
    registerAgent();
    EXPECT_TRUE(ui::hasScreen(QStringLiteral("AiMutedScreen")));
    const ui::SheetOpener opener = ui::sheetOpener(QStringLiteral("HandoffDigestSheet"));
    ASSERT_TRUE(opener);
    // Nobody signed in: refused like anyone who is not an administrator.
    EXPECT_FALSE(test::await(opener(&host.host, ui::ScreenArgs())).isValid());
    ASSERT_NE(SnackBar::current(&host.host), nullptr);
    EXPECT_EQ(SnackBar::current(&host.host)->message(), HandoffDigestSheet::kRefus);
}

TEST_F(HandoffDigestSheetTest, TheWriteChecksTheRightToo)
{
    // Built by hand, past the opener's check.
    auto* direct = new HandoffDigestSheet(deps(QStringLiteral("agent")), &host.host);
    direct->QWidget::show();
    await(direct->charger());
    // An edit is made so that a write slipping past the check would change the stored map compared
    // below.
    direct->findChild<QLineEdit*>(QStringLiteral("digestRepli"))->setText("243111");
    await(direct->enregistrer());
    ASSERT_NE(SnackBar::current(direct), nullptr);
    EXPECT_EQ(SnackBar::current(direct)->message(), "Accès refusé : réservé à l'administrateur.");
    EXPECT_EQ(storedDigest(), kDigestSheetStored);
}

TEST_F(HandoffDigestSheetTest, ShowsTheStoredSettings)
{
    open();
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("handoff_digest_sheet"));
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("digestActif"))->isChecked());
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestHeure"))->text(), "07 h 05 — heure de Lubumbashi");
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("digestModele"))->text(), "zerya_resume_equipe");
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("digestLangue"))->text(), "en");
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("digestRepli"))->text(), "243900");
    ASSERT_NE(numero("c1"), nullptr);
    EXPECT_EQ(numero("c1")->text(), "243811");
    EXPECT_EQ(numero("c2")->text(), "243822");
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestDernier"))->text(), "Dernier envoi : Hier 18 h : 2 villes servies");
    EXPECT_FALSE(child<QLabel>(QStringLiteral("digestErreur"))->isVisible());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("digestEnregistrer"))->isEnabled());
}

TEST_F(HandoffDigestSheetTest, SavesTheNumbersWholeAndCloses)
{
    open();
    // Three kinds of input are tried: an emptied number, numbers with signs and spaces, and text
    // typed at the end of the existing template name.
    numero("c1")->clear();
    numero("c2")->setText("+243 (822) 00");
    child<QLineEdit>(QStringLiteral("digestRepli"))->setText(" +243 901 ");
    QTest::keyClicks(child<QLineEdit>(QStringLiteral("digestModele")), "_v2");
    child<QLineEdit>(QStringLiteral("digestLangue"))->selectAll();
    QTest::keyClick(child<QLineEdit>(QStringLiteral("digestLangue")), Qt::Key_Backspace);
    child<QCheckBox>(QStringLiteral("digestActif"))->click();

    // A cancelled picker changes nothing; a chosen time replaces the old one.
    QTest::mouseClick(child(QStringLiteral("digestHeureLigne")), Qt::LeftButton);
    QDialog* picker = dialog(QStringLiteral("digestHeureDialog"));
    ASSERT_NE(picker, nullptr);
    picker->findChild<QTimeEdit*>(QStringLiteral("digestHeureEdit"))->setTime(QTime(22, 0));
    // The dialog may be deleted once it closes. QPointer then turns null, so the wait accepts
    // either a deleted or a hidden dialog.
    const QPointer<QDialog> cancelled(picker);
    picker->findChild<QPushButton*>(QStringLiteral("digestHeureAnnuler"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !cancelled || !cancelled->isVisible(); }));
    // Lets a late effect of the cancelled picker arrive before the label is read. 22:00 differs
    // from both the old and the chosen time, so a leak would be visible.
    test::drainEvents();
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestHeure"))->text(), "07 h 05 — heure de Lubumbashi");
    QTest::mouseClick(child(QStringLiteral("digestHeureLigne")), Qt::LeftButton);
    picker = dialog(QStringLiteral("digestHeureDialog"));
    ASSERT_NE(picker, nullptr);
    picker->findChild<QTimeEdit*>(QStringLiteral("digestHeureEdit"))->setTime(QTime(21, 30));
    picker->findChild<QPushButton*>(QStringLiteral("digestHeureOk"))->click();
    ASSERT_TRUE(test::waitUntil(
        [&] { return child<QLabel>(QStringLiteral("digestHeure"))->text() == "21 h 30 — heure de Lubumbashi"; }));

    child<QPushButton>(QStringLiteral("digestEnregistrer"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return opened->isReady(); }));
    const QVariantMap saved = storedDigest();
    // The map is replaced, not merged: c1 was emptied and its key is gone, where a merge would
    // have kept 243811. Numbers keep their digits alone, so "+243 (822) 00" becomes 24382200.
    EXPECT_EQ(saved.value("numbers").toMap(), (QVariantMap{{"c2", "24382200"}}));
    EXPECT_EQ(saved.value("defaultNumber"), "243901");
    EXPECT_EQ(saved.value("template"), "zerya_resume_equipe_v2");
    // The language field was emptied, and an empty language is saved as "fr".
    EXPECT_EQ(saved.value("lang"), "fr");
    EXPECT_EQ(saved.value("enabled"), false);
    EXPECT_EQ(saved.value("hour").toInt(), 21);
    EXPECT_EQ(saved.value("minute").toInt(), 30);
    // Not editable in the form, yet it must survive the save.
    EXPECT_EQ(saved.value("lastResult"), "Hier 18 h : 2 villes servies");
    ASSERT_NE(SnackBar::current(&host.host), nullptr);
    EXPECT_EQ(SnackBar::current(&host.host)->message(), "Résumé du soir enregistré.");
    EXPECT_EQ(SnackBar::current(&host.host)->kind(), SnackKind::Success);
}

TEST_F(HandoffDigestSheetTest, ClosingWritesNothing)
{
    open();
    child<QCheckBox>(QStringLiteral("digestActif"))->click();
    numero("c1")->clear();
    child<QToolButton>(QStringLiteral("digestFermer"))->click();
    // Closing completes the opener's task just as saving does, so the stored map is what tells the
    // two apart.
    ASSERT_TRUE(test::waitUntil([&] { return opened->isReady(); }));
    EXPECT_EQ(storedDigest(), kDigestSheetStored);
}

TEST_F(HandoffDigestSheetTest, AFailedReadShowsItsTextAndBlocksSaving)
{
    // Set before open(), because the sheet reads its settings while opening.
    store->panne = true;
    open();
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestErreur"))->text(), "Réseau coupé.");
    EXPECT_TRUE(child<QLabel>(QStringLiteral("digestErreur"))->isVisible());
    // With nothing read, the form shows 18 h 00 and not the stored 07 h 05. Saving stays disabled
    // so that such values cannot replace the real settings.
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestHeure"))->text(), "18 h 00 — heure de Lubumbashi");
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("digestEnregistrer"))->isEnabled());
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("handoff_digest_sheet_failed"));

    // The store recovers before the retry is clicked. The same sheet must then load the real
    // values and unlock saving without being reopened.
    store->panne = false;
    child<QPushButton>(QStringLiteral("digestReessayer"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->lu(); }));
    EXPECT_FALSE(child<QLabel>(QStringLiteral("digestErreur"))->isVisible());
    EXPECT_EQ(child<QLabel>(QStringLiteral("digestHeure"))->text(), "07 h 05 — heure de Lubumbashi");
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("digestEnregistrer"))->isEnabled());
}

TEST_F(HandoffDigestSheetTest, PreviewAndSendShowTheCloudsAnswer)
{
    // Each city leaves out more than the last. Kolwezi has a number and succeeds, so its heading
    // ends in "→ +243811" with no fallback or failure line. Likasi falls back without a reason and
    // fails without one, giving the default wording and "Échec : —". The third has no name, shown
    // as "—", but brings both reasons, which are displayed as received.
    const QVariantList villes{
        QVariantMap{{"ville", "Kolwezi"}, {"lignes", 3}, {"numero", "243811"}, {"ok", true},
                    {"apercu", "3 clients attendent :\n- Awa (commande)"}},
        QVariantMap{{"ville", "Likasi"}, {"lignes", 1}, {"source", "repli"}, {"ok", false}},
        QVariantMap{{"lignes", 2}, {"source", "repli"}, {"raisonRepli", "numéro invalide"}, {"ok", false},
                    {"raison", "modèle refusé"}},
    };
    // One row per answer: the button to press, the cloud's reply, and the texts expected in the
    // dialog. An empty list means that no such label may exist.
    const struct {
        const char* what;
        bool send;
        QVariantMap reply;
        QString title;
        QStringList headings;
        QStringList repli;
        QStringList echecs;
        QStringList apercus;
        QString raison;
    } cases[] = {
        {"preview of three branches", false, {{"villes", villes}}, "Aperçu du résumé",
         {"Kolwezi · 3 ligne(s) → +243811", "Likasi · 1 ligne(s)", "— · 2 ligne(s)"},
         {"Numéro de repli — aucun numéro pour cette succursale", "Numéro de repli — numéro invalide"},
         {"Échec : —", "Échec : modèle refusé"},
         {"3 clients attendent :\n- Awa (commande)"},
         {}},
        {"sent with nothing to say", true, {{"villes", QVariantList()}}, "Résumé envoyé", {}, {}, {}, {},
         "Rien à signaler pour l'instant."},
        {"preview with a reason", false, {{"raison", "Le résumé est éteint."}}, "Aperçu du résumé", {}, {}, {}, {},
         "Le résumé est éteint."},
    };
    open();
    for (const auto& c : cases) {
        // Forgets the previous round, so that the single request expected below is the one made by
        // this click.
        server.clear();
        const QVariantMap reply = c.reply;
        server.on(QStringLiteral("previewHandoffDigest"), [reply](const auto&) { return Reply::ok(reply); });
        child<QPushButton>(c.send ? QStringLiteral("digestEnvoyer") : QStringLiteral("digestApercu"))->click();
        QDialog* shown = dialog(QStringLiteral("digestApercuDialog"));
        ASSERT_NE(shown, nullptr) << c.what;
        // The sheet stays busy while the answer is on display, which prevents a second request.
        EXPECT_FALSE(child<QPushButton>(QStringLiteral("digestApercu"))->isEnabled()) << c.what;
        // One row has headings, so the picture is taken once and not overwritten by the emptier
        // dialogs.
        if (!c.headings.isEmpty())
            test::shootWidget(shown, QStringLiteral("handoff_digest_preview"));
        // The title is looked for among all labels, since a default-constructed name filters
        // nothing out.
        EXPECT_TRUE(texts(shown, {}).contains(c.title)) << c.what;
        EXPECT_EQ(texts(shown, QStringLiteral("digestApercuVilleTitre")), c.headings) << c.what;
        EXPECT_EQ(texts(shown, QStringLiteral("digestApercuRepli")), c.repli) << c.what;
        EXPECT_EQ(texts(shown, QStringLiteral("digestApercuEchec")), c.echecs) << c.what;
        EXPECT_EQ(texts(shown, QStringLiteral("digestApercuTexte")), c.apercus) << c.what;
        EXPECT_EQ(texts(shown, QStringLiteral("digestApercuRaison")),
                  c.raison.isEmpty() ? QStringList() : QStringList{c.raison})
            << c.what;
        const QList<FakeFunctionsServer::Request> calls = server.requests();
        ASSERT_EQ(calls.size(), 1) << c.what;
        // Both buttons call the same function; the send flag is the whole difference, false for a
        // preview and true for a real sending.
        EXPECT_EQ(calls[0].data.toMap(), (QVariantMap{{"send", c.send}})) << c.what;

        shown->findChild<QPushButton*>(QStringLiteral("digestApercuFermer"))->click();
        // The next round clicks a button again, and a click on a disabled button does nothing, so
        // the sheet must be free first.
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->occupe(); })) << c.what;
    }
    // Neither previewing nor sending from the sheet may alter the settings.
    EXPECT_EQ(storedDigest(), kDigestSheetStored);
}

TEST_F(HandoffDigestSheetTest, AFailedPreviewShowsTheServersWords)
{
    server.on(QStringLiteral("previewHandoffDigest"), [](const auto&) {
        return Reply::error(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("WhatsApp n'est pas raccordé."),
                            400);
    });
    open();
    child<QPushButton>(QStringLiteral("digestApercu"))->click();
    ASSERT_TRUE(test::waitUntil([&] {
        SnackBar* s = SnackBar::current(sheet);
        // The kind is checked as well, so a message of another kind shown meanwhile does not end
        // the wait.
        return s && s->kind() == SnackKind::Failure;
    }));
    EXPECT_EQ(SnackBar::current(sheet)->message(), "WhatsApp n'est pas raccordé.");
    // A failure must release the sheet too, or the buttons would stay disabled and no new attempt
    // could be made.
    EXPECT_FALSE(sheet->occupe());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("digestEnvoyer"))->isEnabled());
}
