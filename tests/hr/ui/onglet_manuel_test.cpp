/*
 * Drives the manual tab against a test document store, a fake functions server and a host window,
 * then checks what the tab shows and what it asked of the server. A test writes documents and sets
 * the server's replies, opens the tab, and waits until the tab reflects what was written, because
 * a finished write does not mean the tab has it yet. Actions go in as clicks, keystrokes or menu
 * values; their outcome is read from the snack bar text, the busy flag occupe() and the arguments
 * the server recorded. The last tests work on ArticlesManuelModel alone, with neither tab nor
 * cloud, for its search, its day totals and its row order.
 */
#include "hr/ui/onglet_manuel.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/ui/article_sheet.h"
#include "hr/ui/articles_manuel_model.h"
#include "hr/ui/carte_envoi.h"
#include "hr/ui/file_envoi_sheet.h"
#include "platform/cloud/cloud_app.h"
#include "platform/files/save_dialog.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest/QSpontaneKeyEvent>
#include <QtTest/QTest>

#include <memory>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::OngletManuel;

namespace {

const QString kOngletManuel = QStringLiteral("tenants/t1/rhManuel");
const QString kOngletReglages = QStringLiteral("tenants/t1/automations/rh");

// One stored article as the tab reads it. `ordre` counts from 0 and `numero` from 1, so an article
// put with ordre 6 carries numero 7. `texteEnvoi` stays empty.
QVariantMap ongletArticle(const QString& titre, const QString& corps, int ordre, const QString& section = {})
{
    return {{"titre", titre},     {"section", section},   {"numero", ordre + 1},     {"suffixe", ""},
            {"corps", corps},     {"texteEnvoi", ""},     {"reformuleParIA", false}, {"ordre", ordre}};
}

// Holds the store, the server, the host window and the tab for one test. The tab is not built in
// SetUp(): a test first puts the documents it needs, then calls ouvrir(). A test that needs
// another starting state can drop the tab, change the documents and open again.
class OngletManuelTest : public ::testing::Test {
protected:
    // The body runs once the members are built, so the theme is in place before SetUp() and before
    // a tab exists.
    OngletManuelTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }

    void SetUp() override
    {
        // Sign in first, then install the services for the whole application; both must be done
        // before a test calls ouvrir().
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override
    {
        // The order matters: sheets close first, since their closing can end an action of the tab;
        // then the tab goes, and the events left behind are run while the cloud app is still
        // installed. The cloud app is taken away last.
        host.closeSheets();
        onglet.reset();
        test::drainEvents();
        // A test's opener captures that test's locals by reference. They are gone by now, so the
        // opener must not outlive the test either.
        ui::InAppBrowser::setOpener({});
        cloud::resetCloudApp();
    }

    // A new client at each call, pointed at the fake server's address, so that no call leaves for
    // a real backend.
    data::CallableClient client() const { return data::CallableClient(server.url(), nullptr); }

    OngletManuel* ouvrir()
    {
        // The repository and the tab get the same document store and the same fake server. What
        // put() writes is therefore what the tab reads, and what the tab calls is what arguments()
        // finds.
        ui::RhOnglet o{data::RhRepository(QStringLiteral("t1"), cloud.documents(), client()), std::nullopt, {},
                       cloud.documents(), client()};
        // The fixture owns the tab through the unique_ptr although the host window is its Qt
        // parent. Deleting the tab takes it out of its parent, so it is not deleted twice. The
        // pointer returned below is valid until the next reset().
        onglet = std::make_unique<OngletManuel>(std::move(o), &host.host);
        onglet->resize(host.host.size());
        onglet->show();
        test::drainEvents();
        return onglet.get();
    }

    // Returns once the write is done. The tab hears of it on its own time, hence the waitUntil()
    // that follows a put() made while the tab is open.
    void put(const QString& chemin, const QVariantMap& data) { await(cloud.documents()->doc(chemin).set(data)); }
    // n articles, "Article 1" to "Article n".
    void articles(int n)
    {
        // Ids count from 0 and titles from 1: articles(2) writes a0 as "Article 1 — Règle" and a1
        // as "Article 2 — Règle". Calling it again with a larger n writes over the same ids and
        // adds the missing ones.
        for (int i = 0; i < n; ++i)
            put(kOngletManuel + QStringLiteral("/a%1").arg(i),
                ongletArticle(QStringLiteral("Article %1 — Règle").arg(i + 1), QStringLiteral("Texte de la règle."), i,
                              QStringLiteral("TITRE I — GÉNÉRAL")));
    }
    void repondre(const QString& fonction, const QVariantMap& result)
    {
        // The reply is captured by copy: the handler runs when the request comes in, after this
        // function has returned.
        server.on(fonction, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    void refuser(const QString& fonction, const QString& texte)
    {
        // Fails the call with status INTERNAL and HTTP 500, the text being the error's message.
        // What the tab then shows is that text without its technical prefix.
        server.on(fonction, [texte](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::error(QStringLiteral("INTERNAL"), texte, 500);
        });
    }
    QVariantMap arguments(const QString& fonction) const
    {
        // Gives the first call made to the function, not the latest. A test that calls the same
        // function several times must clear the server between two calls. With no such call the
        // map is empty, which no expected argument list matches.
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == fonction)
                return r.data.toMap();
        return {};
    }

    QString message() const
    {
        // No bar on screen reads as an empty text, so a test can also check that nothing was said.
        ui::SnackBar* bar = ui::SnackBar::current(&host.host);
        return bar ? bar->message() : QString();
    }
    bool attendreMessage(const QString& texte)
    {
        // Waits for the exact text. A message still on screen from an earlier step would satisfy
        // it at once, so successive steps need different texts.
        return test::waitUntil([&] { return message() == texte; });
    }

    // Finds by object name the widgets not hidden inside the tab. isVisibleTo() asks whether the
    // widget would show if the tab did, so the result does not hang on the host window being on
    // screen. Widgets that exist but are hidden are left out, which lets a test check that a part
    // of the tab is absent.
    template<class W>
    QList<W*> visibles(const char* nom) const
    {
        QList<W*> out;
        for (W* w : onglet->findChildren<W*>(QString::fromLatin1(nom)))
            if (w->isVisibleTo(onglet.get()))
                out << w;
        return out;
    }
    // Typed as a person would, so the field reports it.
    static void taper(ui::ZeryaSearchField* champ, const QString& texte)
    {
        // Select all, then Backspace: this empties the field by a keystroke, so an empty `texte`
        // is a person clearing the search. Events are drained at the end for the list to follow
        // before the caller looks at it.
        champ->lineEdit()->selectAll();
        QTest::keyClick(champ->lineEdit(), Qt::Key_Backspace);
        if (!texte.isEmpty())
            QTest::keyClicks(champ->lineEdit(), texte);
        test::drainEvents();
    }
    // The article cards in sight, as the list draws them.
    QListView* cartes() const
    {
        // Null when the list does not exist or is hidden in the tab; carteRole() then gives an
        // empty list.
        QListView* liste = onglet->findChild<QListView*>(QStringLiteral("manuelArticles"));
        return liste && liste->isVisibleTo(onglet.get()) ? liste : nullptr;
    }
    QStringList carteRole(int role) const
    {
        // Puts the values of all rows end to end. A role holding one string converts to a list of
        // one, so titles give one entry per row, while chips give several and lose track of which
        // row they came from.
        QStringList out;
        if (QListView* liste = cartes())
            for (int r = 0; r < liste->model()->rowCount(); ++r)
                out << liste->model()->index(r, 0).data(role).toStringList();
        return out;
    }
    QStringList titresVisibles() const { return carteRole(ui::ArticlesManuelModel::TitreRole); }

    // Members are destroyed from the last to the first: the tab goes before the host window, the
    // server and the store it works with. Keep the tab declared last.
    test::CloudFixture cloud;
    // Mutable because the const helpers client() and arguments() go through it.
    mutable FakeFunctionsServer server;
    test::SheetHost host;
    std::unique_ptr<OngletManuel> onglet;
};

} // namespace

TEST_F(OngletManuelTest, TheSearchFieldComesWithTheSeventhArticle)
{
    // Both sides of the limit: six articles show no search field, seven show one. The store is
    // kept between the two rounds, so the second rewrites a0 to a5 and adds a6.
    for (const int n : {6, 7}) {
        SCOPED_TRACE(n);
        // The first round's tab goes before the documents change, so that the second round opens
        // on seven articles rather than seeing a seventh arrive.
        onglet.reset();
        articles(n);
        ouvrir();
        ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == n; }));
        test::drainEvents();
        EXPECT_EQ(visibles<ui::ZeryaSearchField>("manuelRecherche").size(), n >= 7 ? 1 : 0);
        EXPECT_EQ(titresVisibles().size(), n);
    }
}

TEST_F(OngletManuelTest, TheSearchIgnoresAccentsAndLeavesTheCountAlone)
{
    // Eight articles for nine days: the six plain ones and the one on absences take a day each,
    // the three-line table takes two, so 6 + 1 + 2 = 9.
    articles(6);
    put(kOngletManuel + "/conge", ongletArticle("Article 7 — Absences", "Les Congés payés se demandent un mois avant.", 6));
    put(kOngletManuel + "/tableau",
        ongletArticle("Article 8 — Sanctions", "• Retard → Blâme\n• Absence → Avertissement\n• Vol → Renvoi", 7));
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == 8; }));
    test::drainEvents();
    const QString compte = OngletManuel::ligneCompte(onglet->articles());
    EXPECT_EQ(compte, "8 articles · 9 jours d'envoi");
    EXPECT_EQ(visibles<QLabel>("manuelCompte").value(0)->text(), compte);
    // The table is marked, and says how many days it takes.
    const QStringList puces = carteRole(ui::ArticlesManuelModel::PucesRole);
    EXPECT_TRUE(puces.contains("tableau"));
    EXPECT_TRUE(puces.contains("2 jours"));
    EXPECT_TRUE(puces.contains("1 jour"));
    test::shootWidget(onglet.get(), QStringLiteral("onglet_manuel_articles"));
    // Scrolled to the end for the second picture, then back to the top for what follows.
    if (auto* page = onglet->findChild<QScrollArea*>(QStringLiteral("manuelListe"))) {
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        test::shootWidget(onglet.get(), QStringLiteral("onglet_manuel_articles_fin"));
        page->verticalScrollBar()->setValue(0);
    }
    // The wheel over the cards scrolls the page they are part of.
    QScrollArea* page = onglet->findChild<QScrollArea*>(QStringLiteral("manuelListe"));
    // The page must be taller than its view, or the wheel would have nothing to scroll and the
    // check below would say nothing.
    ASSERT_TRUE(page && page->verticalScrollBar()->maximum() > 0);
    page->verticalScrollBar()->setValue(0);
    // The viewport, not the list itself: in a Qt scroll area it is the viewport that receives the
    // mouse and the wheel.
    QWidget* surCartes = cartes()->viewport();
    const QPointF point(surCartes->width() / 2.0, 10);
    // An angle of -120 is one notch of an ordinary wheel, negative for scrolling down. The pixel
    // delta is left null, as a plain mouse has none.
    QWheelEvent roulette(point, surCartes->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    // As from the mouse (sendEvent would make it synthetic): only such wheel
    // events travel up to the page.
    QSpontaneKeyEvent::setSpontaneous(&roulette);
    qApp->notify(surCartes, &roulette);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    page->verticalScrollBar()->setValue(0);

    ui::ZeryaSearchField* champ = visibles<ui::ZeryaSearchField>("manuelRecherche").value(0);
    // value(0) of an empty list is a null pointer, so a missing field fails here and not inside
    // taper().
    ASSERT_TRUE(champ);
    // A keystroke narrows the rows; it builds no widget.
    const qsizetype widgets = onglet->findChildren<QWidget*>().size();
    // "conge" stands in the article's text, as "Congés", and not in its title: the match goes
    // through the body, accents and capitals aside.
    taper(champ, QStringLiteral("conge"));
    EXPECT_EQ(titresVisibles(), QStringList{"Article 7 — Absences"});
    EXPECT_EQ(onglet->findChildren<QWidget*>().size(), widgets);
    // The count still speaks of the whole manual, though one card is in sight.
    EXPECT_EQ(visibles<QLabel>("manuelCompte").value(0)->text(), compte);
    // Typed in capitals with spaces around: the match ignores the case and the spaces at both
    // ends.
    taper(champ, QStringLiteral("  SANCTIONS "));
    EXPECT_EQ(titresVisibles(), QStringList{"Article 8 — Sanctions"});

    taper(champ, QString());
    EXPECT_EQ(titresVisibles().size(), 8);

    // Down to six articles the field goes, and its search with it.
    taper(champ, QStringLiteral("conge"));
    // The search is on again when the articles go. "conge" would leave one card of the six that
    // remain, so six titles at the end show that it was cleared and not merely hidden with its
    // field.
    EXPECT_EQ(onglet->recherche(), "conge");
    // Two removals bring the eight articles to six, one under the limit of seven.
    await(cloud.documents()->doc(kOngletManuel + "/tableau").remove());
    await(cloud.documents()->doc(kOngletManuel + "/a0").remove());
    ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == 6; }));
    test::drainEvents();
    EXPECT_TRUE(visibles<ui::ZeryaSearchField>("manuelRecherche").isEmpty());
    EXPECT_TRUE(onglet->recherche().isEmpty());
    EXPECT_EQ(titresVisibles().size(), 6);
}

TEST_F(OngletManuelTest, AnEmptyManualInvitesToImportAndLocksTheSwitch)
{
    // Sending is on in the stored settings, yet there is no article to send. The switch must be
    // locked all the same and the details hidden.
    put(kOngletReglages, {{"extraitActif", true}});
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return visibles<QWidget>("carteEnvoiAlerte").size() == 1; }));
    EXPECT_EQ(visibles<QWidget>("manuelPremierImport").size(), 1);
    EXPECT_TRUE(visibles<QLabel>("manuelCompte").isEmpty());
    EXPECT_EQ(visibles<QLabel>("carteEnvoiExplication").value(0)->text(), "Importez d'abord le manuel.");
    EXPECT_FALSE(visibles<QCheckBox>("carteEnvoiActif").value(0)->isEnabled());
    EXPECT_TRUE(visibles<QWidget>("carteEnvoiDetails").isEmpty());
    test::shootWidget(onglet.get(), QStringLiteral("onglet_manuel_vide"));
}

TEST_F(OngletManuelTest, TheSwitchSavesTheSettingsAndLeavesTheCloudFields)
{
    articles(1);
    // Fields the cloud writes, with no `extraitActif` yet: the click must add that one and keep
    // the others.
    put(kOngletReglages, {{"dernierTitre", "Article 1 — Règle"}, {"tours", 1}});
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return !visibles<QWidget>("carteEnvoiDetails").isEmpty(); }));
    QCheckBox* actif = visibles<QCheckBox>("carteEnvoiActif").value(0);
    ASSERT_TRUE(actif->isEnabled());
    actif->click();
    ASSERT_TRUE(test::waitUntil([&] { return visibles<QWidget>("carteEnvoiAlerte").size() == 1; }));
    // Read back from the store itself: what the switch displays would not tell whether the other
    // fields survived the save.
    const QVariantMap stocke = await(cloud.documents()->doc(kOngletReglages).get(cloud::Source::Server)).data;
    EXPECT_EQ(stocke.value("extraitActif"), QVariant(true));
    EXPECT_EQ(stocke.value("dernierTitre").toString(), "Article 1 — Règle");
    EXPECT_EQ(visibles<QLabel>("carteEnvoiDernier").value(0)->text(),
              "Dernier envoi : Article 1 — Règle · 1 tour(s) complet(s)");
}

TEST_F(OngletManuelTest, SendingTellsWhatLeftOrWhyNothingDid)
{
    articles(2);
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == 2; }));
    // The first two cases are answers of the function, sent or declined with a reason; the last
    // two are failed calls. For those the tab drops the "[functions/…]" code or the "Exception: "
    // prefix and shows the rest. The four expected texts differ, so a message left by one case
    // cannot pass for the next one's.
    const struct {
        const char* cas;
        std::optional<QVariantMap> reponse; // none: the function fails with `echec`
        QString echec;
        QString attendu;
    } cas[] = {
        {"envoyé", QVariantMap{{"ok", true}, {"titre", "Article 2 — Horaires"}, {"envoyes", 3}, {"position", "2/40"}},
         {}, "« Article 2 — Horaires » envoyé à 3 personne(s) — 2/40."},
        {"refusé", QVariantMap{{"ok", false}, {"raison", "aucun modèle"}}, {}, "Rien n'est parti : aucun modèle."},
        {"code entre crochets", std::nullopt, "[functions/unavailable] WhatsApp n'est pas raccordé.",
         "WhatsApp n'est pas raccordé."},
        {"préfixe", std::nullopt, "Exception: Le serveur n'a rien rendu.", "Le serveur n'a rien rendu."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Forgets the calls of the case before: arguments() below takes the first match.
        server.clear();
        if (c.reponse)
            repondre("rhEnvoyerExtrait", *c.reponse);
        else
            refuser("rhEnvoyerExtrait", c.echec);
        visibles<QPushButton>("carteEnvoiEnvoyer").value(0)->click();
        EXPECT_TRUE(attendreMessage(c.attendu)) << message().toStdString();
        // Waited for apart from the message, since the text may be up before the action has ended.
        EXPECT_TRUE(test::waitUntil([&] { return !onglet->occupe(); }));
        // `dry` false is a real sending; the preview calls the same function with `dry` true.
        EXPECT_EQ(arguments("rhEnvoyerExtrait"), (QVariantMap{{"dry", false}}));
        EXPECT_TRUE(visibles<QPushButton>("carteEnvoiApercu").value(0)->isEnabled());
    }
}

TEST_F(OngletManuelTest, APreviewStaysBusyUntilItsSheetCloses)
{
    articles(1);
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == 1; }));
    // Six characters over the 1024 named in the expected line, so that the sheet has to give its
    // warning.
    const QString apercu = QString(1030, QLatin1Char('a'));
    repondre("rhEnvoyerExtrait",
             {{"ok", true}, {"titre", "Article 1"}, {"destinataires", 4}, {"position", "1/12"}, {"apercu", apercu}});
    visibles<QPushButton>("carteEnvoiApercu").value(0)->click();
    ui::ApercuSheet* sheet = host.openedSheet<ui::ApercuSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(arguments("rhEnvoyerExtrait"), (QVariantMap{{"dry", true}}));
    EXPECT_EQ(sheet->findChild<QLabel*>("apercuDestinataires")->text(), "4 destinataire(s) · position 1/12");
    EXPECT_EQ(sheet->findChild<QLabel*>("apercuCaracteres")->text(), "1030 caractères — un modèle Meta en accepte 1024.");
    EXPECT_EQ(sheet->findChild<QLabel*>("apercuBulle")->text(), apercu);
    // The reply is in, yet the tab stays busy for as long as the sheet is open, with sending and
    // replacing both locked.
    EXPECT_TRUE(onglet->occupe());
    EXPECT_FALSE(visibles<QPushButton>("carteEnvoiEnvoyer").value(0)->isEnabled());
    EXPECT_FALSE(visibles<QPushButton>("manuelRemplacer").value(0)->isEnabled());
    // One long action at a time: a menu move waits for none.
    onglet->actionMenu("debut");
    test::drainEvents();
    EXPECT_EQ(server.callCount("rhPositionEnvoi"), 0);
    // Closing the sheet is what ends the action: the busy flag falls and the buttons come back.
    host.closeSheets();
    EXPECT_TRUE(test::waitUntil([&] { return !onglet->occupe(); }));
    EXPECT_TRUE(visibles<QPushButton>("manuelRemplacer").value(0)->isEnabled());
}

TEST_F(OngletManuelTest, TheMenuMovesTellWhereTheQueueStands)
{
    // No article is put: the moves go to the server, which answers for the queue, and do not
    // depend on what the tab lists.
    ouvrir();
    // The menu value is passed on unchanged as `action`. The answer to "debut" carries no
    // `prochainTitre`, and its message names no next article.
    const struct {
        const char* valeur;
        QVariantMap reponse;
        QString attendu;
    } cas[] = {
        {"oublier", {{"position", "3/40"}, {"prochainTitre", "Article 3 — Repos"}}, "Prochain envoi : « Article 3 — Repos » (3/40)."},
        {"reculer", {{"position", "2/40"}, {"prochainTitre", "Article 2 — Horaires"}}, "Prochain envoi : « Article 2 — Horaires » (2/40)."},
        {"debut", {{"position", "1/40"}}, "File remise au début."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur);
        server.clear();
        repondre("rhPositionEnvoi", c.reponse);
        onglet->actionMenu(QString::fromLatin1(c.valeur));
        // Checked before any event runs: the flag rises within actionMenu() itself, so a second
        // action started right after would find the tab busy.
        EXPECT_TRUE(onglet->occupe());
        EXPECT_TRUE(attendreMessage(c.attendu)) << message().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return !onglet->occupe(); }));
        EXPECT_EQ(arguments("rhPositionEnvoi"), (QVariantMap{{"action", QString::fromLatin1(c.valeur)}}));
    }
    // Takes the place of the reply set by the last case, for the same function.
    refuser("rhPositionEnvoi", "[functions/internal] La file est vide.");
    onglet->actionMenu("debut");
    EXPECT_TRUE(attendreMessage("La file est vide."));
    // Any other value does nothing.
    server.clear();
    onglet->actionMenu("inconnu");
    test::drainEvents();
    EXPECT_FALSE(onglet->occupe());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(OngletManuelTest, TheOriginalOpensOnlyWhenItWasKept)
{
    QList<QUrl> ouverts;
    // Stands in for the real browser: notes the address and answers true, so the tests open no
    // window.
    ui::InAppBrowser::setOpener([&](const QUrl& url) {
        ouverts << url;
        return true;
    });
    // No settings document exists yet, so the tab has no address for the original and says so.
    ouvrir();
    await(onglet->ouvrirLOriginal());
    EXPECT_EQ(message(), "Le document d'origine n'a pas été conservé pour cet import. Réimportez le fichier : il sera "
                         "gardé cette fois.");
    EXPECT_TRUE(ouverts.isEmpty());

    // A link that is no web address is not handed to the system.
    put(kOngletReglages, {{"manuelOrigineUrl", "file:///etc/passwd"}});
    // Waits on the settings the card holds: asking for the original before they arrive would still
    // test the state before this put().
    ASSERT_TRUE(test::waitUntil([&] {
        return onglet->findChild<ui::CarteEnvoi*>()->reglages().manuelOrigineUrl == "file:///etc/passwd";
    }));
    await(onglet->ouvrirLOriginal());
    EXPECT_TRUE(ouverts.isEmpty());

    put(kOngletReglages, {{"manuelOrigineUrl", "https://stockage.example/manuel.docx"}});
    ASSERT_TRUE(test::waitUntil([&] {
        return onglet->findChild<ui::CarteEnvoi*>()->reglages().manuelOrigineUrl.startsWith("https");
    }));
    await(onglet->ouvrirLOriginal());
    EXPECT_EQ(ouverts, QList<QUrl>{QUrl("https://stockage.example/manuel.docx")});

    // The file the server kept in the workspace's storage opens too.
    const QString garde = QStringLiteral("tenants/t1/rh/manuel/1/Manuel RH.docx");
    // The upload is awaited before its address is asked for, since the address belongs to a stored
    // file.
    await(cloud.storage()->putData(garde, QByteArray("PK"), QStringLiteral("application/octet-stream"))->result());
    const QString url = await(cloud.storage()->downloadUrl(garde));
    put(kOngletReglages, {{"manuelOrigineUrl", url}});
    ASSERT_TRUE(test::waitUntil([&] {
        return onglet->findChild<ui::CarteEnvoi*>()->reglages().manuelOrigineUrl == url;
    }));
    await(onglet->ouvrirLOriginal());
    // Two in all: the web link opened above and this one. Asserted before at(1), which must not be
    // called past the end.
    ASSERT_EQ(ouverts.size(), 2);
    EXPECT_EQ(ouverts.at(1), QUrl(url));
}

TEST_F(OngletManuelTest, AFileIsImportedWithItsNameAndCounted)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("Manuel RH.docx");
    const QByteArray octets("PK\x03\x04 manuel", 12);
    {
        // The block closes the file, and so flushes it to disk, before the import reads it.
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }
    repondre("importerManuelRH", {{"articles", 40}, {"envois", 52}, {"sections", 9}});
    ouvrir();
    // Nothing chosen: nothing happens.
    onglet->setChoixDuFichier([](QWidget*) { return QString(); });
    visibles<QPushButton>("manuelImporter").value(0)->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);

    onglet->setChoixDuFichier([chemin](QWidget*) { return chemin; });
    // The tab has no articles here, so the import starts without asking for confirmation.
    visibles<QPushButton>("manuelImporter").value(0)->click();
    EXPECT_TRUE(attendreMessage("40 articles, 9 parties — 52 jours d'envoi."));
    // The whole map is compared: the bytes go as base64, the name goes without its folder, and
    // nothing else is sent.
    EXPECT_EQ(arguments("importerManuelRH"),
              (QVariantMap{{"base64", QString::fromLatin1(octets.toBase64())}, {"nomFichier", "Manuel RH.docx"}}));
    EXPECT_FALSE(onglet->occupe());
}

// Over a manual there is, the import asks first: it erases the articles.
TEST_F(OngletManuelTest, ReplacingTheManualAsksFirst)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath("Manuel 2026.docx");
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 manuel");
    }
    // Counts of one, for the singular forms of the last message. They have no link with the two
    // articles put below, which are the manual being replaced.
    repondre("importerManuelRH", {{"articles", 1}, {"envois", 1}, {"sections", 1}});
    articles(2);
    ouvrir();
    ASSERT_TRUE(test::waitUntil([&] { return onglet->articles().size() == 2; }));
    onglet->setChoixDuFichier([chemin](QWidget*) { return chemin; });
    // The question is a window of its own, so it is looked for among the application's top-level
    // widgets and not under the tab. Asking for a visible one keeps out the cancelled dialog,
    // which may still exist when the second is looked for. Null if none shows in time.
    const auto question = [] {
        QDialog* trouve = nullptr;
        test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"manuelRemplacementDialog" && w->isVisible())
                    trouve = qobject_cast<QDialog*>(w);
            return trouve != nullptr;
        });
        return trouve;
    };

    visibles<QPushButton>("manuelRemplacer").value(0)->click();
    // Reached while the question is open: the click returns at once and the tab carries on when a
    // button is chosen. A dialog that blocked inside the click would leave the test stuck.
    QDialog* dialogue = question();
    ASSERT_TRUE(dialogue);
    EXPECT_EQ(dialogue->findChild<QLabel*>("manuelRemplacementText")->text(),
              "Le manuel actuel (2 articles) sera effacé, avec les corrections faites ici, et remplacé par "
              "«\u00A0Manuel 2026.docx\u00A0». L'envoi quotidien reprendra au premier article.");
    // Pictures are taken when ZERYA_TEST_SHOTS names a folder, and the checks do not depend on
    // them.
    if (const QString dossierCliches = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !dossierCliches.isEmpty()) {
        // The question over the tab, as the screen shows both.
        for (const int largeur : {1400, 700}) {
            host.host.resize(largeur, 900);
            onglet->resize(host.host.size());
            test::drainEvents();
            // The area is taken from the screen, in global coordinates: grabbing the host widget
            // would leave out the dialog, which is another window.
            const QRect zone(host.host.mapToGlobal(QPoint(0, 0)), host.host.size());
            QGuiApplication::primaryScreen()
                ->grabWindow(0, zone.x(), zone.y(), zone.width(), zone.height())
                .save(QStringLiteral("%1/onglet_manuel_remplacer-%2.png").arg(dossierCliches).arg(largeur));
        }
    }
    dialogue->findChild<QPushButton*>("manuelRemplacementCancel")->click();
    test::drainEvents();
    // Cancelling after a file was chosen must send nothing and leave the tab free for another try.
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);
    EXPECT_FALSE(onglet->occupe());

    visibles<QPushButton>("manuelRemplacer").value(0)->click();
    dialogue = question();
    ASSERT_TRUE(dialogue);
    dialogue->findChild<QPushButton*>("manuelRemplacementConfirm")->click();
    // One of each: the singular.
    EXPECT_TRUE(attendreMessage("1 article, 1 partie — 1 jour d'envoi."));
    // One call for the two attempts, the confirmed one.
    EXPECT_EQ(server.callCount("importerManuelRH"), 1);
}

TEST(OngletManuelCompte, OneArticleAndOneDayAreSingular)
{
    models::ArticleProcedure a;
    a.titre = QStringLiteral("Article 1 — Objet");
    a.corps = QStringLiteral("Le présent manuel s'applique à tous.");
    // The totals below rest on this: at one day per article, lists of none, one and two articles
    // give 0, 1 and 2 days. Zero takes the singular, as French has it.
    ASSERT_EQ(a.envois(), 1);
    EXPECT_EQ(OngletManuel::ligneCompte({}), "0 article · 0 jour d'envoi");
    EXPECT_EQ(OngletManuel::ligneCompte({a}), "1 article · 1 jour d'envoi");
    EXPECT_EQ(OngletManuel::ligneCompte({a, a}), "2 articles · 2 jours d'envoi");
}

TEST_F(OngletManuelTest, APastedTextIsImportedAsTyped)
{
    // No `sections` in this reply: the message leaves the parts out instead of counting none.
    repondre("importerManuelRH", {{"articles", 3}, {"envois", 7}});
    ouvrir();
    visibles<QPushButton>("manuelColler").value(0)->click();
    QWidget* sheet = host.openedSheet<QPlainTextEdit>()->window();
    auto* champ = sheet->findChild<QPlainTextEdit*>("collerTexte");
    ASSERT_TRUE(champ);
    EXPECT_EQ(champ->placeholderText(), "TITRE I — DISPOSITIONS GÉNÉRALES\n\nArticle 1 — Objet\nLe présent manuel…");
    test::shootWidget(ui::ZeryaSheet::of(champ), QStringLiteral("coller_manuel_sheet"));

    // A blank text imports nothing.
    champ->setPlainText("   \n");
    sheet->findChild<QPushButton*>("collerImporter")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount("importerManuelRH"), 0);

    visibles<QPushButton>("manuelColler").value(0)->click();
    champ = host.openedSheet<QPlainTextEdit>();
    // Ends with two spaces on purpose: the text must reach the server as typed, not trimmed, even
    // though a blank one is turned down.
    const QString texte = QStringLiteral("Article 1 — Objet\nLe présent manuel…  ");
    champ->setPlainText(texte);
    champ->window()->findChild<QPushButton*>("collerImporter")->click();
    EXPECT_TRUE(attendreMessage("3 articles — 7 jours d'envoi."));
    // `texte` alone: neither `base64` nor `nomFichier` goes with a pasted text.
    EXPECT_EQ(arguments("importerManuelRH"), (QVariantMap{{"texte", texte}}));
}

TEST_F(OngletManuelTest, TheWordExportIsSavedWhereTheUserSays)
{
    test::RecordingSaveDialog dialogue;
    // The application keeps a pointer to this local object, which is why it is set back to null at
    // the end of the test.
    files::setSaveDialog(&dialogue);
    QTemporaryDir dossier;
    // The path the user is taken to have chosen. It differs from the name suggested by the server,
    // so the test can tell which of the two the file was written to.
    dialogue.answer = dossier.filePath("manuel.docx");
    const QByteArray octets("PK\x03\x04 export", 12);
    repondre("rhExporterManuelWord", {{"base64", QString::fromLatin1(octets.toBase64())}, {"nomFichier", "Manuel.docx"}});
    ouvrir();
    onglet->actionMenu("word");
    EXPECT_TRUE(attendreMessage("Manuel Word enregistré."));
    EXPECT_EQ(dialogue.suggested, QStringList{"Manuel.docx"});
    QFile f(*dialogue.answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), octets);

    // The cloud gives no document.
    repondre("rhExporterManuelWord", {});
    onglet->actionMenu("word");
    EXPECT_TRUE(attendreMessage("Le serveur n'a rien rendu."));
    EXPECT_TRUE(test::waitUntil([&] { return !onglet->occupe(); }));
    files::setSaveDialog(nullptr);
}

TEST_F(OngletManuelTest, AnEmptyManualGivesNoPdf)
{
    ouvrir();
    onglet->actionMenu("pdf");
    EXPECT_TRUE(attendreMessage("Le manuel est vide."));
    EXPECT_TRUE(test::waitUntil([&] { return !onglet->occupe(); }));
    // The veil is gone with the export.
    test::drainEvents();
    // Looked for among all top-level widgets; a hidden one may remain, a visible one may not.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->objectName() == "manuelVoile" && top->isVisible());
}

TEST_F(OngletManuelTest, TheManualPdfOpensInTheViewer)
{
    articles(2);
    QStringList vus;
    // The viewer is a coroutine and takes its strings by value, so its frame holds its own copies.
    // It notes the title and ends at once, which lets the export finish.
    services::setPdfViewer([&vus](QObject*, QString chemin, QString titre, QString) -> QCoro::Task<void> {
        vus << titre;
        Q_UNUSED(chemin);
        co_return;
    });
    ouvrir();
    onglet->actionMenu("pdf");
    EXPECT_TRUE(test::waitUntil([&] { return !vus.isEmpty() && !onglet->occupe(); }));
    EXPECT_EQ(vus, QStringList{"Manuel-des-procedures.pdf"});
    // A successful export says nothing: an error message would show here.
    EXPECT_TRUE(message().isEmpty()) << message().toStdString();
    // The viewer refers to this test's `vus` and must go before it does.
    services::setPdfViewer({});
}

TEST_F(OngletManuelTest, ACardOpensItsArticleAndTheMenuANewOne)
{
    articles(2);
    ouvrir();
    // Waits for the rows of the list and not just for the tab's articles, as the click needs a
    // drawn row to land on.
    ASSERT_TRUE(test::waitUntil([&] { return titresVisibles().size() == 2; }));
    QListView* liste = cartes();
    // Cards are rows and not widgets, so the click goes to the viewport, at the centre of the
    // second row. That row holds a1, as ids count from 0.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(1, 0)).center());
    ui::ArticleSheet* sheet = host.openedSheet<ui::ArticleSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->neuf());
    EXPECT_EQ(sheet->vivant().id, "a1");
    host.closeSheets();

    onglet->actionMenu("article");
    sheet = host.openedSheet<ui::ArticleSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->neuf());
}

namespace {

models::ArticleProcedure modeleArticle(const QString& id, const QString& titre, const QString& section,
                                       const QString& corps, bool ia = false)
{
    // Fields not given here keep the type's own defaults.
    models::ArticleProcedure a;
    a.id = id;
    a.titre = titre;
    a.section = section;
    a.corps = corps;
    a.reformuleParIA = ia;
    return a;
}

QStringList modeleIds(const ui::ArticlesManuelModel& modele)
{
    // Reads the rows as a view would, so it gives what the search leaves in sight, in order.
    QStringList out;
    for (int r = 0; r < modele.rowCount(); ++r)
        out << modele.index(r, 0).data(ui::ArticlesManuelModel::IdRole).toString();
    return out;
}

} // namespace

TEST(ArticlesManuelModelTest, TheSearchNarrowsTheRowsInTheStreamsOrder)
{
    ui::ArticlesManuelModel modele;
    // Qt's own checker follows the model through the test and aborts on rows or signals that do
    // not agree. Declared after the model, it is destroyed before it.
    QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString tableau = QStringLiteral("• Retard → Blâme\n• Absence → Avertissement\n• Vol → Renvoi");
    modele.setArticles({modeleArticle("a", "Article 1 — Objet", "TITRE I — GÉNÉRAL", "Le présent manuel."),
                        modeleArticle("b", "Article 2 — Absences", {}, "Les Congés payés se demandent.", true),
                        modeleArticle("c", "Article 3 — Sanctions", "TITRE II — DISCIPLINE", tableau)});
    EXPECT_EQ(modeleIds(modele), (QStringList{"a", "b", "c"}));
    // A day each for the first two and two for the three-line table: 1 + 1 + 2 = 4.
    EXPECT_EQ(modele.joursTotal(), 4);
    // The days come first, then the mark for what is special about the article.
    EXPECT_EQ(modele.index(1, 0).data(ui::ArticlesManuelModel::PucesRole).toStringList(),
              (QStringList{"1 jour", "réécrit par l'IA"}));
    EXPECT_EQ(modele.index(2, 0).data(ui::ArticlesManuelModel::PucesRole).toStringList(),
              (QStringList{"2 jours", "tableau"}));

    // Run one after the other on the same model, so each search replaces the last. The blank ones
    // follow searches that hid rows and must bring them all back, in the order given to
    // setArticles().
    const struct {
        const char* recherche;
        QStringList ids;
    } cas[] = {
        {"conge", {"b"}},            // the text, accents and case aside
        {"  DISCIPLINE ", {"c"}},    // the part, spaces at both ends aside
        {"article 1", {"a"}},        // the title
        {"   ", {"a", "b", "c"}},    // blank: all
        {"introuvable", {}},
        {"", {"a", "b", "c"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.recherche);
        modele.setRecherche(QString::fromUtf8(c.recherche));
        EXPECT_EQ(modeleIds(modele), c.ids);
    }

    // A new list keeps the search, its whole days whatever it hides.
    modele.setRecherche("blâme");
    modele.setArticles({modeleArticle("d", "Article 4 — Retards", {}, "Un retard vaut un blâme."),
                        modeleArticle("e", "Article 5 — Horaires", {}, "De 8 h à 17 h.")});
    EXPECT_EQ(modeleIds(modele), QStringList{"d"});
    EXPECT_EQ(modele.article(0).titre, "Article 4 — Retards");
    EXPECT_EQ(modele.joursTotal(), 2);
    modele.setArticles({});
    EXPECT_EQ(modele.rowCount(), 0);
}

TEST(ArticlesManuelModelTest, TextsFoldedAwayFromTheScreenServeTheListTheyCameFrom)
{
    ui::ArticlesManuelModel modele;
    QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A second list before the first one's texts are folded: the search reads the second.
    modele.setArticles({modeleArticle("a", "Article 1 — Objet", {}, "Le présent manuel."),
                        modeleArticle("b", "Article 2 — Congés", {}, "Un mois avant.")});
    modele.setArticles({modeleArticle("c", "Article 1 — Horaires", {}, "Arrivée à 8 h."),
                        modeleArticle("d", "Article 2 — Présence", {}, "Le registre est signé."),
                        modeleArticle("e", "Article 3 — Congés", {}, "Élaborés chaque année.")});
    // The first fold may end before or after the second list: either way it is not the one kept.
    ASSERT_TRUE(test::waitUntil([&] { return modele.plie(); }));
    // Lets a result of the first fold still waiting in the event queue arrive before the searches,
    // where it would do harm if it were kept.
    test::drainEvents();
    modele.setRecherche("conges");
    EXPECT_EQ(modeleIds(modele), QStringList{"e"});
    // The text begins with a capital "É": folding must handle accented capitals too.
    modele.setRecherche("elabores");
    EXPECT_EQ(modeleIds(modele), QStringList{"e"});
    modele.setRecherche("registre");
    EXPECT_EQ(modeleIds(modele), QStringList{"d"});
}
