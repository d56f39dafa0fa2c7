/*
 * Tests the posts tab and the sheet that edits one post, against a cloud fixture and a fake
 * functions server. Tests write documents, act on widgets found by object name, then read the
 * collection back to see what was really saved. Opening a sheet keeps its task in the fixture, and
 * that task becoming ready is how a test knows the sheet has closed. Drafting and PDF export both
 * save the post first, so a refused save stops them. The PDF viewer is replaced by a recorder of
 * paths and of sheets still visible.
 */
#include "hr/ui/onglet_postes.h"
#include "hr/ui/poste_sheet.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/tenant_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace zerya;
using models::Poste;
using test::await;
using test::FakeFunctionsServer;
using ui::OngletPostes;
using ui::PosteSheet;
using ui::SnackBar;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Gives each test its own signed-in cloud, function server and host window, and puts the
// process-wide hooks back afterwards.
class PostesUiTest : public ::testing::Test {
protected:
    PostesUiTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // Function calls made by the sheet land on the fake server, which answers with the
        // handlers a test registers and counts the calls by name.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // The recorder holds `this`, so it must be uninstalled before the fixture goes. It
        // finishes at once, which lets the code awaiting the viewer carry on.
        services::setPdfViewer([this](QObject*, QString chemin, QString, QString) -> QCoro::Task<void> {
            pdfs << chemin;
            // A viewer opened from a sheet still open would stand beneath it.
            int ouvertes = 0;
            // Counts visible top-level sheets at the very moment the viewer is asked for. Zero
            // means the sheet had already left the screen.
            for (QWidget* w : QApplication::topLevelWidgets())
                ouvertes += qobject_cast<ui::ZeryaSheet*>(w) && w->isVisible() ? 1 : 0;
            feuillesSousLeLecteur << ouvertes;
            co_return;
        });
    }

    ~PostesUiTest() override
    {
        // Order matters: the sheets close first so their tasks can finish, then the task is
        // dropped, then the pending events run while the cloud app is still installed. Resetting
        // the cloud app earlier would leave those events without it.
        host.closeSheets();
        opened.reset();
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    // Bundles what the tab and the sheet need: the repository of workspace t1, the session
    // context, the document store and a function client.
    ui::RhOnglet onglet()
    {
        state::AppContext context;
        // A borrowed pointer, null unless `nommerLEspace` ran before. The tenant controller stays
        // owned by the fixture.
        context.tenant = espace.get();
        return ui::RhOnglet{data::RhRepository(QStringLiteral("t1"), cloud.documents()), std::nullopt, context,
                            cloud.documents(), data::CallableClient()};
    }
    // The workspace as the session follows it.
    void nommerLEspace(const QString& nom)
    {
        // The write is awaited before the controller loads, and the wait below lasts until the
        // name has arrived. A sheet opened afterwards therefore finds the workspace already named.
        await(cloud.documents()->doc("tenants/t1").set({{"displayName", nom}}));
        espace = std::make_unique<state::TenantController>();
        espace->load(QStringLiteral("t1"));
        ASSERT_TRUE(test::waitUntil([&] { return espace->tenant() && espace->tenant()->displayName == nom; }));
    }

    // Without a post the sheet opens on a new one; with a post that has an id it edits that one.
    // The task is stored because tests poll `opened->isReady()` to learn that the sheet closed. A
    // second call replaces the previous task, so the earlier sheet should be closed first.
    PosteSheet* ouvrir(std::optional<Poste> poste = std::nullopt)
    {
        opened.emplace(PosteSheet::show(&host.host, onglet(), std::move(poste)));
        return host.openedSheet<PosteSheet>();
    }

    void put(const QString& id, const QVariantMap& data)
    {
        // Awaited, so the document is written when the helper returns and a test may open a sheet
        // on it straight away.
        await(cloud.documents()->doc("tenants/t1/rhPostes/" + id).set(data));
    }
    // As the server has it: it answers after the writes handed to it before.
    QList<cloud::DocumentSnapshot> stored()
    {
        return await(cloud.documents()->collection("tenants/t1/rhPostes").get(cloud::Source::Server)).docs;
    }

    // Searches the whole subtree by object name and gives null when nothing matches, which some
    // tests use to check that a widget is absent.
    template<class W>
    static W* child(QWidget* parent, const char* name)
    {
        return parent->findChild<W*>(QString::fromLatin1(name));
    }
    static void click(QWidget* sheet, const char* name)
    {
        QAbstractButton* b = child<QAbstractButton>(sheet, name);
        // The AI button is a wrapper around a real button. When the name belongs to such a
        // wrapper, the click goes to the inner button.
        if (auto* ia = child<ui::BoutonIA>(sheet, name))
            b = ia->button();
        ASSERT_TRUE(b) << name;
        b->click();
    }
    // An empty string stands for "no message on screen", so tests can compare both cases in the
    // same way.
    static QString snack(QWidget* sheet)
    {
        SnackBar* s = SnackBar::current(sheet);
        return s ? s->message() : QString();
    }
    // Clears the current message before the next action; otherwise an identical message left from
    // the previous step would satisfy the next check.
    static void fermerSnack(QWidget* sheet)
    {
        if (SnackBar* s = SnackBar::current(sheet))
            s->dismiss();
        test::drainEvents();
    }
    static ui::BoutonIA* rediger(QWidget* sheet) { return child<ui::BoutonIA>(sheet, "posteRediger"); }

    // Members are destroyed in reverse order: the task goes before the host window, and the window
    // before the server and the cloud it talks to.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost host;
    std::unique_ptr<state::TenantController> espace;
    std::optional<QCoro::Task<void>> opened;
    QStringList pdfs;
    // One entry per call of the viewer, in step with `pdfs`.
    QList<int> feuillesSousLeLecteur;
};

// The id stays empty, which makes a new post for the sheet; tests that need an existing one set it
// themselves.
Poste unPoste(const QString& titre, const QString& description = {}, const QString& fiche = {}, bool actif = true)
{
    Poste p;
    p.titre = titre;
    p.description = description;
    p.fiche = fiche;
    p.actif = actif;
    return p;
}

} // namespace

// ---- The tab

TEST(PostesLignes, TheSubtitleSaysHowFarThePostHasCome)
{
    // Covers the two independent rules of a row. The title is replaced just when it is empty: ""
    // gives "Sans titre" but " " stays " ". The subtitle ignores blanks and looks at the job
    // description first: with a written one, an empty description no longer matters; with a blank
    // one such as " \t\n ", the description decides between "À décrire" and "Décrit — fiche à
    // générer".
    const struct {
        const char* titre;
        const char* description;
        const char* fiche;
        const char* ligne;
        const char* sousTitre;
    } cas[] = {
        {"", "", "", "Sans titre", "À décrire"},
        {"Caissier", " \n ", "", "Caissier", "À décrire"},
        {"Caissier", "Encaisse les ventes", " \t\n ", "Caissier", "Décrit — fiche à générer"},
        {"Caissier", "", "MISSION : encaisser", "Caissier", "Fiche de poste rédigée"},
        {"Caissier", "Encaisse", "MISSION", "Caissier", "Fiche de poste rédigée"},
        {" ", "", "", " ", "À décrire"},
    };
    for (const auto& c : cas) {
        // The table holds UTF-8 literals, so accents and the long dash must be decoded before the
        // comparison.
        const Poste p = unPoste(QString::fromUtf8(c.titre), QString::fromUtf8(c.description), QString::fromUtf8(c.fiche));
        EXPECT_EQ(ui::titreLignePoste(p), QString::fromUtf8(c.ligne)) << c.titre << "|" << c.description;
        EXPECT_EQ(ui::sousTitreLignePoste(p), QString::fromUtf8(c.sousTitre)) << c.titre << "|" << c.description;
    }
}

TEST_F(PostesUiTest, TheTabShowsItsEmptyStateThenThePostsInTitleOrder)
{
    OngletPostes tab(onglet());
    tab.resize(900, 700);
    tab.show();
    auto* pile = tab.findChild<QStackedWidget*>();
    ASSERT_TRUE(pile);
    // `postes()` has no value until the first reading of the collection arrives. Waiting for it
    // separates a list known to be empty from one still loading.
    ASSERT_TRUE(test::waitUntil([&] { return tab.postes().has_value(); }));
    EXPECT_EQ(pile->currentWidget()->objectName(), "rhVide");
    EXPECT_EQ(child<QLabel>(&tab, "rhVideTitre")->text(), "Aucun poste");
    EXPECT_EQ(child<QLabel>(&tab, "rhVideTexte")->text(),
              "Un poste dit ce qu'on attend de quelqu'un. Décrivez-le en quelques lignes : l'agent IA en tire une "
              "fiche de poste complète, que vous relisez avant de la remettre.");
    EXPECT_TRUE(child<QPushButton>(&tab, "postesNouveau")->isVisible());
    test::shootWidget(&tab, QStringLiteral("onglet_postes_vide"));

    // Written while the tab is on screen, and out of title order, so the checks below cover both
    // the live update and the sorting.
    put("p1", {{"titre", "Vendeur"}, {"description", "Vend en boutique"}, {"actif", false}});
    put("p2", {{"titre", "Caissier"}, {"description", "Encaisse"}, {"fiche", "MISSION : encaisser"}});
    put("p3", {{"titre", ""}});
    ASSERT_TRUE(test::waitUntil([&] { return tab.postes() && tab.postes()->size() == 3; }));
    // The list's size can change before the rows are rebuilt, so pending events run before the
    // labels are read.
    test::drainEvents();
    EXPECT_EQ(pile->currentWidget()->objectName(), "postesListe");
    QStringList titres, sousTitres;
    for (QLabel* l : tab.findChildren<QLabel*>("postesLigneTitre"))
        titres << l->text();
    for (QLabel* l : tab.findChildren<QLabel*>("postesLigneSousTitre"))
        sousTitres << l->text();
    // A closed post is listed like an open one.
    EXPECT_EQ(titres, (QStringList{"Sans titre", "Caissier", "Vendeur"}));
    EXPECT_EQ(sousTitres, (QStringList{"À décrire", "Fiche de poste rédigée", "Décrit — fiche à générer"}));
    test::shootWidget(&tab, QStringLiteral("onglet_postes"));
}

TEST_F(PostesUiTest, ARowOpensItsPostAndTheButtonANewOne)
{
    put("p2", {{"titre", "Caissier"}, {"description", "Encaisse"}});
    OngletPostes tab(onglet(), &host.host);
    tab.resize(900, 700);
    tab.show();
    ASSERT_TRUE(test::waitUntil([&] { return tab.postes() && tab.postes()->size() == 1; }));
    test::drainEvents();
    auto* ligne = tab.findChild<ui::TapFrame*>("postesLigne");
    ASSERT_TRUE(ligne);
    // The row's tap handler is called directly, with no mouse event, so the row's geometry plays
    // no part here.
    ligne->onTap();
    PosteSheet* sheet = host.openedSheet<PosteSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Poste");
    EXPECT_EQ(child<QLineEdit>(sheet, "posteTitre")->text(), "Caissier");
    EXPECT_EQ(sheet->identifiant(), "p2");
    // Closed before the second opening, so that the next lookup cannot return this sheet.
    host.closeSheets();

    click(&tab, "postesNouveau");
    sheet = host.openedSheet<PosteSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Nouveau poste");
    EXPECT_TRUE(sheet->identifiant().isEmpty());
}

// ---- The sheet

TEST_F(PostesUiTest, ANewPostAndAnExistingOneShowTheirForm)
{
    PosteSheet* sheet = ouvrir();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Nouveau poste");
    EXPECT_EQ(child<QLineEdit>(sheet, "posteTitre")->placeholderText(), "Chargé de relation client, Caissier…");
    EXPECT_EQ(child<QTextEdit>(sheet, "posteFiche")->placeholderText(),
              "Mission, activités, résultats attendus. Rédigée à partir de la description ci-dessus, puis relue par "
              "vous.");
    EXPECT_EQ(child<QLabel>(sheet, "posteDescriptionAide")->text(),
              "Trois lignes suffisent : ce que la personne fait, et ce sur quoi on la juge.");
    EXPECT_EQ(child<QLabel>(sheet, "posteFicheLegende")->text(), "FICHE DE POSTE");
    EXPECT_EQ(child<QLabel>(sheet, "posteNote")->text(),
              "La fiche est remise au travailleur : ce qui y figure engage l'entreprise. Relisez-la.");
    EXPECT_EQ(rediger(sheet)->text(), "Rédiger");
    auto* pdf = child<QToolButton>(sheet, "posteOuvrirPdf");
    EXPECT_EQ(pdf->toolTip(), "Ouvrir en PDF");
    EXPECT_FALSE(pdf->isEnabled());
    EXPECT_TRUE(child<ui::ToggleSwitch>(sheet, "posteActif")->isChecked());
    // A new post has nothing to delete, so the button is not created at all, rather than hidden or
    // disabled.
    EXPECT_FALSE(child<QPushButton>(sheet, "posteSupprimer"));
    // Typing a job description turns the AI button and the PDF on.
    child<QTextEdit>(sheet, "posteFiche")->setPlainText("  \n ");
    EXPECT_EQ(rediger(sheet)->text(), "Rédiger");
    EXPECT_FALSE(pdf->isEnabled());
    child<QTextEdit>(sheet, "posteFiche")->setPlainText("MISSION");
    EXPECT_EQ(rediger(sheet)->text(), "Réécrire");
    EXPECT_TRUE(pdf->isEnabled());
    host.closeSheets();
    opened.reset();

    Poste p = unPoste("Caissier", "Encaisse les ventes, tient la caisse.",
                      "MISSION : Encaisser les ventes\n- Tenir la caisse\n- Rendre la monnaie\nRÉSULTATS : zéro écart",
                      false);
    // The id is what makes the post an existing one: the header reads "Poste" and the delete
    // button appears.
    p.id = "p1";
    sheet = ouvrir(p);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), "Poste");
    EXPECT_EQ(child<QPlainTextEdit>(sheet, "posteDescription")->toPlainText(), p.description);
    EXPECT_EQ(child<QTextEdit>(sheet, "posteFiche")->toPlainText(), p.fiche);
    EXPECT_EQ(rediger(sheet)->text(), "Réécrire");
    EXPECT_TRUE(child<QToolButton>(sheet, "posteOuvrirPdf")->isEnabled());
    EXPECT_FALSE(child<ui::ToggleSwitch>(sheet, "posteActif")->isChecked());
    ASSERT_TRUE(child<QPushButton>(sheet, "posteSupprimer"));
    EXPECT_EQ(child<QPushButton>(sheet, "posteSupprimer")->text(), "Supprimer");
    // Reading the form back must give the very post it was opened with, id and inactive state
    // included; a field lost on the way would be erased by the next save.
    EXPECT_EQ(sheet->courant(), p);
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("poste_sheet"));
}

TEST_F(PostesUiTest, WithoutATitleNothingIsSavedNorDrafted)
{
    // A working answer is registered on purpose, so the zero call count at the end comes from the
    // sheet's refusal and not from a missing handler.
    server.on("rhGenererFiche", [](const auto&) { return Reply::ok(QVariantMap{{"fiche", "MISSION"}}); });
    PosteSheet* sheet = ouvrir();
    child<QLineEdit>(sheet, "posteTitre")->setText("   ");
    child<QPlainTextEdit>(sheet, "posteDescription")->setPlainText("Encaisse les ventes");

    click(sheet, "posteEnregistrer");
    EXPECT_EQ(snack(sheet), "Donnez un titre au poste.");
    ASSERT_TRUE(SnackBar::current(sheet));
    EXPECT_EQ(SnackBar::current(sheet)->kind(), ui::SnackKind::Info);
    // The task is still pending, so the refused save left the sheet open with its text.
    EXPECT_FALSE(opened->isReady());
    fermerSnack(sheet);

    // Drafting stops at the refused save: the function is not called.
    click(sheet, "posteRediger");
    test::drainEvents();
    EXPECT_EQ(snack(sheet), "Donnez un titre au poste.");
    EXPECT_FALSE(sheet->redaction());
    EXPECT_TRUE(child<QPushButton>(sheet, "posteEnregistrer")->isEnabled());
    fermerSnack(sheet);

    // The PDF too.
    child<QTextEdit>(sheet, "posteFiche")->setPlainText("MISSION : encaisser");
    click(sheet, "posteOuvrirPdf");
    test::drainEvents();
    EXPECT_EQ(snack(sheet), "Donnez un titre au poste.");
    EXPECT_FALSE(sheet->pdfEnCours());
    EXPECT_TRUE(child<QToolButton>(sheet, "posteOuvrirPdf")->isEnabled());

    test::drainEvents();
    EXPECT_EQ(server.callCount("rhGenererFiche"), 0);
    EXPECT_TRUE(pdfs.isEmpty());
    // Three refused actions left no document, and the sheet still has no id, so no half-made post
    // stays behind.
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(sheet->identifiant().isEmpty());
    EXPECT_EQ(child<QTextEdit>(sheet, "posteFiche")->toPlainText(), "MISSION : encaisser");
}

TEST_F(PostesUiTest, DraftingWithoutADescriptionCallsNothing)
{
    PosteSheet* sheet = ouvrir();
    child<QLineEdit>(sheet, "posteTitre")->setText("Caissier");
    // The title is valid here, so the blank description alone stops the draft. The check comes
    // before the save: neither a document nor a request is found.
    child<QPlainTextEdit>(sheet, "posteDescription")->setPlainText(" \n ");
    click(sheet, "posteRediger");
    test::drainEvents();
    EXPECT_EQ(snack(sheet), "Décrivez le poste en quelques lignes : la fiche part de ce texte.");
    EXPECT_FALSE(sheet->redaction());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PostesUiTest, DraftingSavesThePostFillsTheFieldAndTheNextSaveUpdatesIt)
{
    // Atomic because the handler waits for it on another thread while the test goes on looking at
    // the sheet.
    std::atomic<bool> relache{false};
    server.on("rhGenererFiche", [&](const auto&) {
        // Held until the test has seen the busy state (bounded, so a failed test still ends).
        const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!relache && std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        return Reply::ok(QVariantMap{{"fiche", "\n  MISSION : Encaisser les ventes\n- Tenir la caisse  \n"}});
    });
    PosteSheet* sheet = ouvrir();
    // The blanks around the title disappear in the saved document, which holds "Caissier".
    child<QLineEdit>(sheet, "posteTitre")->setText("  Caissier ");
    child<QPlainTextEdit>(sheet, "posteDescription")->setPlainText("Encaisse les ventes. Jugé sur les écarts.");
    child<ui::ToggleSwitch>(sheet, "posteActif")->setChecked(false);
    click(sheet, "posteRediger");
    // The busy state is set within the click itself, before the server has answered. Saving is
    // disabled too, so no second write can cross the pending draft.
    EXPECT_TRUE(sheet->redaction());
    EXPECT_EQ(rediger(sheet)->text(), "Rédaction…");
    EXPECT_FALSE(rediger(sheet)->button()->isEnabled());
    EXPECT_FALSE(child<QPushButton>(sheet, "posteEnregistrer")->isEnabled());
    // The sheet takes its id while the call is still pending; later saves reuse it, which keeps a
    // single document.
    const QString id = sheet->identifiant();
    ASSERT_FALSE(id.isEmpty());
    relache = true;
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->redaction(); }));

    ASSERT_EQ(server.callCount("rhGenererFiche"), 1);
    // The request carries just the id, not the typed texts, which is why the post has to be stored
    // before the function is called.
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"id", id}}));
    // Blanks and line breaks at both ends of the answer are trimmed, while the break between the
    // two lines is kept.
    EXPECT_EQ(child<QTextEdit>(sheet, "posteFiche")->toPlainText(), "MISSION : Encaisser les ventes\n- Tenir la caisse");
    EXPECT_EQ(rediger(sheet)->text(), "Réécrire");
    EXPECT_TRUE(child<QPushButton>(sheet, "posteEnregistrer")->isEnabled());
    EXPECT_TRUE(snack(sheet).isEmpty());

    // Saved before the call, with the creation time and without the text yet.
    QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().id, id);
    EXPECT_EQ(docs.first().data.value("titre"), "Caissier");
    // The draft goes into the field alone. It reaches the store when the user saves, so an unread
    // text is not recorded.
    EXPECT_EQ(docs.first().data.value("fiche"), "");
    EXPECT_EQ(docs.first().data.value("actif"), false);
    const QVariant creation = docs.first().data.value("createdAt");
    ASSERT_TRUE(creation.isValid());

    // "Enregistrer" writes into the same document and closes the sheet.
    click(sheet, "posteEnregistrer");
    ASSERT_TRUE(test::waitUntil([&] { return opened->isReady(); }));
    docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().id, id);
    EXPECT_EQ(docs.first().data.value("fiche"), "MISSION : Encaisser les ventes\n- Tenir la caisse");
    EXPECT_EQ(docs.first().data.value("description"), "Encaisse les ventes. Jugé sur les écarts.");
    // The second save must leave the creation time as it was; a value written anew would differ
    // from the one kept above.
    EXPECT_EQ(docs.first().data.value("createdAt"), creation);
}

TEST_F(PostesUiTest, ABlankDraftOrAFailureLeavesTheFieldAsItWas)
{
    // Two answers bring no usable text and pass silently; three errors show their message. A
    // bracketed code in front is cut: in "[ia/indisponible] L'agent…" the closing "] " starts at
    // index 16, so the text is kept from index 18. In "] Réponse vide" it starts at index 0, with
    // no code before it, so the message stays whole.
    const struct {
        const char* cas;
        Reply reponse;
        const char* message; // empty: none
    } cas[] = {
        {"blank text", Reply::ok(QVariantMap{{"fiche", " \n "}}), ""},
        {"no member", Reply::ok(QVariantMap{{"autre", "x"}}), ""},
        {"bracketed code", Reply::error("UNAVAILABLE", "[ia/indisponible] L'agent IA ne répond pas.", 503),
         "L'agent IA ne répond pas."},
        {"pair at the very start", Reply::error("INTERNAL", "] Réponse vide", 500), "] Réponse vide"},
        {"plain refusal", Reply::error("PERMISSION_DENIED", "Réservé aux responsables RH.", 403),
         "Réservé aux responsables RH."},
    };
    Poste p = unPoste("Caissier", "Encaisse", "MISSION : la mienne");
    p.id = "p1";
    put("p1", p.toMap());
    PosteSheet* sheet = ouvrir(p);
    for (const auto& c : cas) {
        // The reply is copied into the handler, and registering again under the same name replaces
        // the answer of the previous case.
        server.on("rhGenererFiche", [r = c.reponse](const auto&) { return r; });
        // Empties the record of calls, so the count below is 1 in each round and not a running
        // total.
        server.clear();
        click(sheet, "posteRediger");
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->redaction(); })) << c.cas;
        test::drainEvents();
        EXPECT_EQ(server.callCount("rhGenererFiche"), 1) << c.cas;
        EXPECT_EQ(snack(sheet), QString::fromUtf8(c.message)) << c.cas;
        EXPECT_EQ(child<QTextEdit>(sheet, "posteFiche")->toPlainText(), "MISSION : la mienne") << c.cas;
        EXPECT_TRUE(child<QPushButton>(sheet, "posteEnregistrer")->isEnabled()) << c.cas;
        // Two cases expect no message at all, and the others expect their own, so a message must
        // not survive into the next round.
        fermerSnack(sheet);
    }
    // Each round saved the post before calling, five times in all, and still under the same id.
    EXPECT_EQ(stored().size(), 1);
}

TEST_F(PostesUiTest, ThePdfOpensOnceTheSheetHasClosedUnderThePostsAndTheBusinesssName)
{
    // No invoice settings: the workspace's name heads the document.
    nommerLEspace(QStringLiteral("Boutique Amani"));
    Poste p = unPoste("Chargé de relation client", "Accueille", "MISSION : Accueillir les clients\n- Répondre");
    p.id = "p1";
    put("p1", p.toMap());
    PosteSheet* sheet = ouvrir(p);
    // Changed so that the save made by the PDF button can be seen in the store at the end: the
    // document was written as active.
    child<ui::ToggleSwitch>(sheet, "posteActif")->setChecked(false);
    click(sheet, "posteOuvrirPdf");
    EXPECT_TRUE(sheet->pdfEnCours());
    EXPECT_FALSE(child<QToolButton>(sheet, "posteOuvrirPdf")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    // The viewer was called once, with no sheet visible: the sheet closes first and the PDF opens
    // after it.
    EXPECT_EQ(feuillesSousLeLecteur, QList<int>{0});
    EXPECT_TRUE(test::waitUntil([&] { return opened->isReady(); }));
    // The file name comes from the title in lower case, with dashes between words. The é leaves no
    // letter behind, so "Chargé de" becomes "charg-de".
    EXPECT_EQ(QFileInfo(pdfs.first()).fileName(), "fiche-poste-charg-de-relation-client.pdf");
    // The PDF is read back from disk, so the heading is checked in the file itself and not in what
    // was handed to the generator.
    const test::PdfReadBack lu(test::PdfReadBack::FromFile{}, pdfs.first());
    EXPECT_TRUE(lu.has("Boutique Amani")) << lu.flat().toStdString();
    EXPECT_FALSE(lu.has("Entreprise"));
    // The post was saved first, into its own document.
    const QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("actif"), false);
}

TEST_F(PostesUiTest, DeletingHappensAtOnceAndClosesTheSheet)
{
    Poste p = unPoste("Caissier", "Encaisse");
    p.id = "p1";
    put("p1", p.toMap());
    // A second post shows that deleting removes the sheet's own document and no other.
    put("p2", unPoste("Vendeur").toMap());
    PosteSheet* sheet = ouvrir(p);
    click(sheet, "posteSupprimer");
    // The single click is enough: no confirmation is answered here, and the task ends by itself.
    ASSERT_TRUE(test::waitUntil([&] { return opened->isReady(); }));
    const QList<cloud::DocumentSnapshot> docs = stored();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().id, "p2");
}
