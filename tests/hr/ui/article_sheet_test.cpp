/*
 * Exercises the sheet that creates, edits, rewords and removes one article of the manual, along
 * with the helper that inserts a table into its text. Each test opens the sheet on a host widget,
 * finds controls by object name, acts as a user would, then compares the snack bar, the fields and
 * the stored documents. The coroutine returned by show() is kept in the fixture and finishes when
 * the sheet closes, so a task that is not ready means the sheet is still open. Function replies
 * come from a fake server, and write failures from the cloud fixture's fault switches.
 */
#include "hr/ui/article_sheet.h"

#include "common/theme/zerya_theme.h"
#include "hr/ui/apercu_tableaux.h"
#include "hr/ui/tableau_manuel_sheet.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/hr/manuel_documents.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

using namespace zerya;
using data::RhRepository;
using models::ArticleProcedure;
using test::await;
using test::FakeFunctionsServer;
using ui::ArticleSheet;
using ui::SnackBar;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Names the place whose writes are refused in the permission-denied case further down.
const QString kManuel = test::manuelDocuments();

// Uses the stored field names, so the same map serves both put() and ArticleProcedure::fromMap.
// That lets a test hand the sheet a copy which differs from the stored one.
QVariantMap articleStocke(int numero, const QString& titre, int ordre, const QString& corps = QStringLiteral("Texte"),
                          const QString& texteEnvoi = {}, bool reformuleParIA = false)
{
    return {{"titre", titre},  {"section", ""},         {"numero", numero},
            {"suffixe", ""},   {"corps", corps},        {"texteEnvoi", texteEnvoi},
            {"reformuleParIA", reformuleParIA}, {"ordre", ordre}};
}

class ArticleSheetTest : public ::testing::Test {
protected:
    ArticleSheetTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }

    // The order matters: sheets close first, then the waiting task is dropped and pending events
    // run, all while the cloud app is still installed. Members go after this body, in reverse
    // order of declaration.
    ~ArticleSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Without an article the sheet opens for a new one. The previous task is replaced by
    // emplace(), so a test that opens several sheets closes and resets the earlier one first.
    ArticleSheet* ouvrir(std::optional<ArticleProcedure> article = std::nullopt)
    {
        opened.emplace(ArticleSheet::show(&host.host, repo, std::move(article)));
        return host.openedSheet<ArticleSheet>();
    }

    void put(const QString& id, const QVariantMap& data) { test::manuelPoser(cloud, id, data); }
    QMap<QString, QVariantMap> stockes() { return test::manuelStocke(cloud); }
    ArticleProcedure lu(const QString& id) { return test::manuelLu(cloud, id); }

    void repondre(const QString& fonction, const QVariantMap& result)
    {
        server.on(fonction, [result](const FakeFunctionsServer::Request&) { return Reply::ok(result); });
    }
    void refuser(const QString& fonction, const QString& message)
    {
        server.on(fonction, [message](const FakeFunctionsServer::Request&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), message, 400);
        });
    }
    // Looks at the latest request, whichever function it was for, and gives an empty map when
    // nothing has been called.
    QVariantMap arguments() const
    {
        const QList<FakeFunctionsServer::Request> requests = server.requests();
        return requests.isEmpty() ? QVariantMap() : requests.last().data.toMap();
    }

    // Searches all descendants, hidden ones included, and gives null when there is none. A null
    // result therefore means the control was not built, while visible() also covers one that
    // exists but is hidden.
    template<class W>
    static W* child(QWidget* sheet, const char* name)
    {
        return sheet->findChild<W*>(QString::fromLatin1(name));
    }
    // isVisibleTo() asks whether the widget would show if the sheet did, so the answer does not
    // depend on the host window being on screen.
    static bool visible(QWidget* sheet, const char* name)
    {
        QWidget* w = child<QWidget>(sheet, name);
        return w && w->isVisibleTo(sheet);
    }
    static QString titreEntete(QWidget* sheet) { return child<ui::SheetHeader>(sheet, "articleEntete")->title(); }
    static QString texte(QWidget* sheet, const char* name) { return child<QLabel>(sheet, name)->text(); }

    // The snack bar shown over the sheet once it says something.
    static QString annonce(QWidget* sheet)
    {
        // If the wait gives up, the text is still empty and the caller's comparison fails on it.
        QString vu;
        test::waitUntil([&] {
            SnackBar* bar = SnackBar::current(sheet);
            vu = bar ? bar->message() : QString();
            return !vu.isEmpty();
        });
        return vu;
    }
    // Does not wait, which suits checks where silence is the expected result: annonce() would sit
    // there until its wait ran out.
    static QString annonceActuelle(QWidget* sheet)
    {
        SnackBar* bar = SnackBar::current(sheet);
        return bar ? bar->message() : QString();
    }

    static QDialog* dialogueDeRetrait() { return test::SheetHost::shownDialog(QStringLiteral("articleRetraitDialog")); }

    // The repository's initializer reads cloud and server, so both must stay declared above it.
    FakeFunctionsServer server;
    test::CloudFixture cloud;
    RhRepository repo{QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)};
    test::SheetHost host;
    std::optional<QCoro::Task<void>> opened;
};

} // namespace

TEST(InsererLeTableau, KeepsTheTableApartFromTheTextAround)
{
    const QString t = QStringLiteral("• Retard → Blâme");
    // Text before the table is separated from it by a blank line, completing the line breaks
    // already there: "abc" gains two, "abc\n" one, "abc\n\n" none. Text after it gets one line
    // break unless it already starts with one. A selection is replaced whichever way it was
    // dragged, and a position of -1 means the end.
    const struct {
        const char* cas;
        QString texte;
        int debut;
        int fin;
        QString attendu;
    } cas[] = {
        {"texte vide", "", 0, 0, t},
        {"à la fin de abc", "abc", 3, 3, "abc\n\n" + t},
        {"après un saut de ligne", "abc\n", 4, 4, "abc\n\n" + t},
        {"après une ligne vide", "abc\n\n", 5, 5, "abc\n\n" + t},
        {"devant un saut de ligne", "\nsuite", 0, 0, t + "\nsuite"},
        {"au milieu", "abcd", 2, 2, "ab\n\n" + t + "\ncd"},
        {"la sélection remplacée", "aXXb", 1, 3, "a\n\n" + t + "\nb"},
        {"sélection à l'envers", "aXXb", 3, 1, "a\n\n" + t + "\nb"},
        {"sans place choisie", "abc", -1, -1, "abc\n\n" + t},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        const ui::TableauInsere r = ui::insererLeTableau(c.texte, c.debut, c.fin, t);
        EXPECT_EQ(r.texte, c.attendu);
        // Right after the block: the separator after it included.
        const qsizetype apres = c.attendu.size() - (c.texte.size() - std::max(c.debut, c.fin));
        // In "abcd" at 2, two characters follow, so the cursor stands two before the end, just in
        // front of "cd". For the reversed selection the larger bound, 3, leaves "b". At -1 the
        // subtraction would count four characters after a text of three, so the end is expected
        // directly.
        EXPECT_EQ(r.curseur, c.debut < 0 ? c.attendu.size() : apres);
    }
}

TEST_F(ArticleSheetTest, ANewArticleIsAddedThroughTheStoreAndTheSheetCloses)
{
    ArticleSheet* sheet = ouvrir();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titreEntete(sheet), "Nouvel article");
    EXPECT_EQ(child<QPushButton>(sheet, "articleEnregistrer")->text(), "Ajouter au manuel");
    // For a new article these controls are not created at all, since there is nothing stored yet
    // to resume from, remove or review.
    EXPECT_FALSE(child<QPushButton>(sheet, "articleReprendre"));
    EXPECT_FALSE(child<QPushButton>(sheet, "articleRetirer"));
    EXPECT_FALSE(child<QWidget>(sheet, "articleARelire"));
    EXPECT_EQ(texte(sheet, "articleInfo"), "Un article sans texte est écarté de la file.");
    EXPECT_EQ(child<QLineEdit>(sheet, "articleTitre")->placeholderText(), "Article 42 — Retards");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("article_sheet_neuf"));

    // The stray spaces are deliberate: the stored title comes out trimmed, with single spaces
    // inside, and prefixed "Article 1 — " because the manual is empty.
    child<QLineEdit>(sheet, "articleTitre")->setText(QStringLiteral("  Congés   payés "));
    // The tight hyphen is stored as a spaced dash: "TITRE II — Congés".
    child<QLineEdit>(sheet, "articleSection")->setText(QStringLiteral("TITRE II-Congés"));
    child<QPlainTextEdit>(sheet, "articleCorps")->setPlainText(QStringLiteral("Cinq semaines par an."));
    // A new article keeps this header even once a title is typed, unlike an existing one, whose
    // header follows the field.
    EXPECT_EQ(titreEntete(sheet), "Nouvel article");
    EXPECT_EQ(texte(sheet, "articleInfo"), "1 jour d'envoi");
    // A second press while it writes adds nothing more.
    child<QPushButton>(sheet, "articleEnregistrer")->click();
    // Busy is already set when click() returns, so the second press surely falls within the write.
    EXPECT_TRUE(sheet->busy());
    child<QPushButton>(sheet, "articleEnregistrer")->click();
    // Finishes only once the sheet has closed, after which the store can be read. The optional
    // still holds the moved-from task until reset().
    await(std::move(*opened));
    opened.reset();

    const QMap<QString, QVariantMap> manuel = stockes();
    ASSERT_EQ(manuel.size(), 1);
    const QVariantMap doc = manuel.first();
    EXPECT_EQ(doc.value("titre").toString(), "Article 1 — Congés payés");
    EXPECT_EQ(doc.value("section").toString(), "TITRE II — Congés");
    EXPECT_EQ(doc.value("numero").toInt(), 1);
    EXPECT_EQ(doc.value("corps").toString(), "Cinq semaines par an.");
    EXPECT_EQ(doc.value("source").toString(), "saisie manuelle");
    EXPECT_EQ(doc.value("ordre").toInt(), 0);
}

TEST_F(ArticleSheetTest, ATitleAndATextAreNeededBeforeAnythingIsWritten)
{
    ArticleSheet* sheet = ouvrir();
    // Blank counts as missing: spaces, line breaks and tabs for the text, and a no-break space for
    // the title.
    const struct {
        const char* titre;
        const char* corps;
        const char* message;
    } cas[] = {
        {"Congés", "", "Un article sans texte ne partirait jamais : il serait écarté."},
        {"Congés", " \n\t ", "Un article sans texte ne partirait jamais : il serait écarté."},
        {"", "Cinq semaines.", "Donnez un titre à l'article."},
        {" \u00a0 ", "Cinq semaines.", "Donnez un titre à l'article."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.message);
        // Neighbouring rows expect the same sentence, so a bar left from the row before would
        // satisfy annonce() even if this press said nothing.
        if (SnackBar* bar = SnackBar::current(sheet))
            bar->dismiss();
        test::drainEvents();
        child<QLineEdit>(sheet, "articleTitre")->setText(QString::fromUtf8(c.titre));
        child<QPlainTextEdit>(sheet, "articleCorps")->setPlainText(QString::fromUtf8(c.corps));
        child<QPushButton>(sheet, "articleEnregistrer")->click();
        EXPECT_EQ(annonce(sheet), QString::fromUtf8(c.message));
    }
    test::drainEvents();
    // Each refusal left the sheet open, and no document was created along the way.
    EXPECT_FALSE(opened->isReady());
    EXPECT_TRUE(stockes().isEmpty());
}

TEST_F(ArticleSheetTest, SavingAnArticleKeepsItsIdentifierAndCountsAsItsReview)
{
    // The last argument marks the text as written by the AI and not yet reviewed, which is what
    // makes the notice appear.
    put("a1", articleStocke(1, "Article 1 — Horaires", 0, "De 8 h à 17 h.", "Texte de l'IA", true));
    put("a2", articleStocke(2, "Article 2 — Retards", 1));
    ArticleSheet* sheet = ouvrir(lu("a1"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(titreEntete(sheet), "Article 1 — Horaires");
    EXPECT_EQ(child<QPushButton>(sheet, "articleEnregistrer")->text(), "Enregistrer");
    EXPECT_EQ(child<QPlainTextEdit>(sheet, "articleEnvoi")->toPlainText(), "Texte de l'IA");
    ASSERT_TRUE(visible(sheet, "articleARelire"));
    EXPECT_EQ(texte(sheet, "articleARelireTexte"),
              "Ce texte a été écrit par l'IA et n'a pas encore été relu. Sur une règle, relisez avant qu'elle parte.");
    EXPECT_TRUE(visible(sheet, "articleReprendre"));
    EXPECT_TRUE(visible(sheet, "articleRetirer"));
    // Scrolled to the bottom so that the picture shows the lower part of the sheet.
    if (auto* defile = ui::ZeryaSheet::of(sheet)->findChild<QScrollArea*>())
        defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("article_sheet_a_relire"));

    // The header follows the typed title, "Article" while it is empty.
    child<QLineEdit>(sheet, "articleTitre")->setText(QString());
    EXPECT_EQ(titreEntete(sheet), "Article");
    child<QLineEdit>(sheet, "articleTitre")->setText(QStringLiteral("Article 1 — Horaires d'été"));
    EXPECT_EQ(titreEntete(sheet), "Article 1 — Horaires d'été");
    // Only the title was changed, yet saving clears the AI mark: pressing the button counts as
    // having read the text, and the WhatsApp wording itself stays as it was.
    child<QPushButton>(sheet, "articleEnregistrer")->click();
    await(std::move(*opened));
    opened.reset();

    const QMap<QString, QVariantMap> manuel = stockes();
    // QMap keeps its keys sorted, so the comparison does not depend on the order in which
    // documents are read. Two keys also show that saving replaced a1 instead of adding a copy.
    EXPECT_EQ(manuel.keys(), (QList<QString>{"a1", "a2"}));
    const ArticleProcedure a1 = lu("a1");
    EXPECT_EQ(a1.titre, "Article 1 — Horaires d'été");
    EXPECT_EQ(a1.corps, "De 8 h à 17 h.");
    EXPECT_EQ(a1.texteEnvoi, "Texte de l'IA");
    EXPECT_FALSE(a1.reformuleParIA);

    // Opened again, it no longer asks to be reviewed.
    ArticleSheet* encore = ouvrir(a1);
    ASSERT_TRUE(encore);
    EXPECT_FALSE(child<QWidget>(encore, "articleARelire"));
}

TEST_F(ArticleSheetTest, RemovingAsksFirstAndNoKeepsTheArticle)
{
    put("a1", articleStocke(1, "Article 1 — Horaires", 0));
    ArticleSheet* sheet = ouvrir(lu("a1"));
    ASSERT_TRUE(sheet);

    child<QPushButton>(sheet, "articleRetirer")->click();
    // The click returns while the question is still on screen, which is why the test can look for
    // the dialog and answer it.
    QDialog* dialog = dialogueDeRetrait();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Retirer cet article ?");
    EXPECT_EQ(dialog->findChild<QLabel*>("articleRetraitTexte")->text(),
              "Il sort du manuel et de la file d'envoi. Les articles déjà envoyés ne sont pas renvoyés pour autant.");
    EXPECT_EQ(dialog->findChild<QPushButton*>("articleRetraitNon")->text(), "Non");
    EXPECT_EQ(dialog->findChild<QPushButton*>("articleRetraitOui")->text(), "Retirer");
    dialog->findChild<QPushButton*>("articleRetraitNon")->click();
    // Lets a removal wrongly started by "Non" reach the store before it is checked.
    test::drainEvents();
    EXPECT_TRUE(stockes().contains("a1"));
    EXPECT_FALSE(opened->isReady());

    child<QPushButton>(sheet, "articleRetirer")->click();
    // Looked up again, because the first dialog was closed by its answer.
    dialog = dialogueDeRetrait();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>("articleRetraitOui")->click();
    await(std::move(*opened));
    opened.reset();
    EXPECT_TRUE(stockes().isEmpty());
}

TEST_F(ArticleSheetTest, TheAiRewordingFillsTheWhatsAppTextOrSaysWhy)
{
    put("a1", articleStocke(1, "Article 1 — Horaires", 0, "De 8 h à 17 h.", "Ancien texte"));
    // Both unrefused rows get the same reply, with one article done. What differs is the stored
    // text, so a blank one is reported as nothing rendered whatever the count says.
    const struct {
        const char* cas;
        bool refus;
        QString stocke; // "texteEnvoi" as the cloud leaves it
        QString champ;  // the WhatsApp field afterwards
        QString message;
    } cas[] = {
        {"rendu", false, "On arrive à 8 h, on part à 17 h.", "On arrive à 8 h, on part à 17 h.", ""},
        {"rien rendu", false, "  ", "  ", "L'IA n'a rien rendu. Le texte du manuel partira tel quel."},
        {"refus", true, "Pas lu", "Ancien texte", "Reformulation impossible : Crédit IA épuisé."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Forgets the earlier row's replies and calls before this row sets its own.
        server.clear();
        if (c.refus)
            refuser("rhReformulerArticle", QStringLiteral("Crédit IA épuisé."));
        else
            repondre("rhReformulerArticle", {{"examines", 1}, {"faits", 1}});
        // What the cloud writes when it rewords.
        put("a1", articleStocke(1, "Article 1 — Horaires", 0, "De 8 h à 17 h.", c.stocke, true));

        // The sheet is given "Ancien texte" while the store already holds the row's text. The
        // field afterwards tells whether the sheet read the article again: it must after a
        // success, and must not after a refusal, where "Pas lu" would show up.
        ArticleSheet* sheet = ouvrir(ArticleProcedure::fromMap("a1", articleStocke(1, "Article 1 — Horaires", 0,
                                                                                   "De 8 h à 17 h.", "Ancien texte")));
        ASSERT_TRUE(sheet);
        // Typed but not saved. It must survive the rewording, which replaces the WhatsApp text and
        // leaves the other fields alone.
        child<QLineEdit>(sheet, "articleTitre")->setText(QStringLiteral("Article 1 — Horaires tapés"));
        auto* bouton = child<ui::BoutonIA>(sheet, "articleReformuler");
        EXPECT_EQ(bouton->text(), "Reformuler");
        bouton->button()->click();
        EXPECT_TRUE(sheet->busy());
        EXPECT_EQ(bouton->text(), "Reformulation…");
        EXPECT_FALSE(child<QPushButton>(sheet, "articleEnregistrer")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(sheet, "articleReprendre")->isEnabled());
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->busy(); }));

        // Only the identifier is sent, not the text in the fields, so the rewording works from the
        // stored article.
        EXPECT_EQ(arguments(), (QVariantMap{{"id", "a1"}}));
        EXPECT_EQ(child<QPlainTextEdit>(sheet, "articleEnvoi")->toPlainText(), c.champ);
        EXPECT_EQ(child<QLineEdit>(sheet, "articleTitre")->text(), "Article 1 — Horaires tapés");
        EXPECT_EQ(bouton->text(), "Reformuler");
        EXPECT_TRUE(child<QPushButton>(sheet, "articleEnregistrer")->isEnabled());
        // A success expects no message at all, so pending events are run and the current bar is
        // read without waiting.
        test::drainEvents();
        EXPECT_EQ(annonceActuelle(sheet), c.message);
        // Closed and dropped before the next row, so that openedSheet() finds the new sheet and
        // not this one.
        host.closeSheets();
        opened.reset();
    }
}

TEST_F(ArticleSheetTest, ANewArticleIsNotSentToTheAi)
{
    // A working reply is in place, so the zero calls below come from the sheet's own refusal and
    // not from a failing function.
    repondre("rhReformulerArticle", {{"examines", 1}, {"faits", 1}});
    ArticleSheet* sheet = ouvrir();
    child<QPlainTextEdit>(sheet, "articleCorps")->setPlainText(QStringLiteral("Cinq semaines."));
    child<ui::BoutonIA>(sheet, "articleReformuler")->button()->click();
    EXPECT_EQ(annonce(sheet), "Enregistrez d'abord l'article : l'IA lit le texte du manuel.");
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(server.callCount("rhReformulerArticle"), 0);
}

TEST_F(ArticleSheetTest, RestartingTheSendingHereMovesTheQueueToTheArticle)
{
    put("a7", articleStocke(7, "Article 7 — Retards", 0));
    // On success the message is made from the reply's title and position; on refusal it carries
    // the server's reason.
    const struct {
        const char* cas;
        bool refus;
        QString message;
    } cas[] = {
        {"déplacée", false, "Prochain envoi : « Article 7 — Retards » (7/40)."},
        {"refusée", true, "Impossible : Aucun manuel importé."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        server.clear();
        if (c.refus)
            refuser("rhPositionEnvoi", QStringLiteral("Aucun manuel importé."));
        else
            repondre("rhPositionEnvoi", {{"position", "7/40"}, {"prochainTitre", "Article 7 — Retards"}});
        ArticleSheet* sheet = ouvrir(lu("a7"));
        ASSERT_TRUE(sheet);
        auto* reprendre = child<QPushButton>(sheet, "articleReprendre");
        EXPECT_EQ(reprendre->text(), "Reprendre l'envoi ici");
        reprendre->click();
        EXPECT_TRUE(sheet->busy());
        EXPECT_FALSE(child<QPushButton>(sheet, "articleRetirer")->isEnabled());
        // The wait inside annonce() also lets the reply arrive, so busy() can be checked right
        // after it.
        EXPECT_EQ(annonce(sheet), c.message);
        EXPECT_FALSE(sheet->busy());
        EXPECT_TRUE(reprendre->isEnabled());
        // One call per row, since clear() reset the count.
        EXPECT_EQ(server.callCount("rhPositionEnvoi"), 1);
        EXPECT_EQ(arguments(), (QVariantMap{{"action", "article"}, {"articleId", "a7"}}));
        // Moving the queue does not close the sheet, unlike saving or removing.
        EXPECT_FALSE(opened->isReady());
        host.closeSheets();
        opened.reset();
    }
}

TEST_F(ArticleSheetTest, TheInfoLineAndTheNoteFollowTheText)
{
    ArticleSheet* sheet = ouvrir();
    const QString noteTableau = QStringLiteral(
        "Gardez une ligne par ligne du tableau, commençant par « • » : elles partent deux par jour, et une ligne "
        "fondue dans une autre séparerait un fait de sa sanction.");
    const QString notePlaine = QStringLiteral(
        "Les sauts de ligne disparaissent à l'envoi — Meta les refuse dans un modèle. Les puces, elles, restent "
        "lisibles.");
    // The lengths sit just past a step of 880 characters: 881 needs a second day, and 1761, which
    // is 2 × 880 + 1, a third. A WhatsApp text is measured in place of the body, but a blank body
    // sets the article aside even when there is one. Two bullets are still plain text; three make
    // a table, sent two lines a day, hence two days.
    const struct {
        const char* cas;
        QString corps;
        QString envoi;
        QString info;
        QString note;
    } cas[] = {
        {"vide", "", "", "Un article sans texte est écarté de la file.", notePlaine},
        {"blanc avec envoi", "  \n ", "Texte envoyé", "Un article sans texte est écarté de la file.", notePlaine},
        {"court", "Cinq semaines.", "", "1 jour d'envoi", notePlaine},
        {"long", QString(881, QLatin1Char('x')), "", "2 jours d'envoi", notePlaine},
        {"envoi long", "Court", QString(1761, QLatin1Char('y')), "3 jours d'envoi", notePlaine},
        {"deux puces", "• a\n• b", "", "1 jour d'envoi", notePlaine},
        {"tableau", "Sanctions :\n• a → b\n• c → d\n• e → f", "",
         "2 jours d'envoi · tableau, deux lignes par jour", noteTableau},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Both fields are set in every row, so nothing carries over from the one before.
        child<QPlainTextEdit>(sheet, "articleCorps")->setPlainText(c.corps);
        child<QPlainTextEdit>(sheet, "articleEnvoi")->setPlainText(c.envoi);
        EXPECT_EQ(texte(sheet, "articleInfo"), c.info);
        EXPECT_EQ(texte(sheet, "articleNoteEnvoi"), c.note);
    }
    // Counts the table of the last row, whose text is still in the field.
    EXPECT_EQ(child<ui::ApercuTableaux>(sheet, "articleApercu")->nombreDeTableaux(), 1);
}

TEST_F(ArticleSheetTest, TheTableButtonInsertsTheComposedTableAtTheEnd)
{
    put("a3", articleStocke(3, "Article 3 — Sanctions", 0, "Les fautes et leur sanction :"));
    ArticleSheet* sheet = ouvrir(lu("a3"));
    ASSERT_TRUE(sheet);
    // Hidden as long as the text holds no table.
    EXPECT_FALSE(visible(sheet, "articleApercu"));

    child<QPushButton>(sheet, "articleTableau")->click();
    ui::TableauManuelSheet* composeur = host.openedSheet<ui::TableauManuelSheet>();
    ASSERT_TRUE(composeur);
    const QList<QLineEdit*> cellules = composeur->findChildren<QLineEdit*>("tableauCellule");
    // Two rows of two columns, filled row by row: the first pair becomes "Retard → Blâme".
    ASSERT_EQ(cellules.size(), 4);
    const QString saisies[] = {"Retard", "Blâme", "Absence", "Mise à pied"};
    for (int i = 0; i < 4; ++i) {
        cellules[i]->setFocus();
        // Typed key by key because setText() does not emit textEdited, which real typing does.
        for (const QChar ch : saisies[i]) {
            QKeyEvent appui(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(cellules[i], &appui);
        }
    }
    composeur->findChild<QPushButton*>("tableauInserer")->click();

    auto* corps = child<QPlainTextEdit>(sheet, "articleCorps");
    const QString attendu =
        QStringLiteral("Les fautes et leur sanction :\n\n• Retard → Blâme\n• Absence → Mise à pied");
    // The table comes back once the composing sheet has closed, so the text is not necessarily
    // changed when click() returns.
    ASSERT_TRUE(test::waitUntil([&] { return corps->toPlainText() == attendu; }));
    // No place was chosen in the text, so the table goes to the end after a blank line, and the
    // cursor lands right behind it.
    EXPECT_EQ(corps->textCursor().position(), attendu.size());
    EXPECT_TRUE(visible(sheet, "articleApercu"));
    // The preview recognises a table from these two rows already, while the sending still treats
    // them as plain text.
    EXPECT_EQ(child<ui::ApercuTableaux>(sheet, "articleApercu")->nombreDeTableaux(), 1);
    EXPECT_FALSE(opened->isReady());

    // With a third row it is a table for the sending too.
    corps->setPlainText(attendu + QStringLiteral("\n• Vol → Licenciement"));
    EXPECT_EQ(texte(sheet, "articleInfo"), "2 jours d'envoi · tableau, deux lignes par jour");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("article_sheet_tableau"));
}

TEST_F(ArticleSheetTest, AFailedWriteKeepsTheSheetOpenWithWhatWasTypedAndSaysWhy)
{
    put("a1", articleStocke(1, "Article 1 — Horaires", 0));
    // One row adds and the other edits, so both ways of writing are seen to fail. The fault is a
    // function because it has to start later than the table is built.
    const struct {
        const char* cas;
        bool neuf;
        std::function<void()> panne;
    } cas[] = {
        {"ajout hors ligne", true, [&] { cloud.faults()->setUnreachable(true); }},
        {"enregistrement refusé", false, [&] { cloud.faults()->refuse("permission-denied", kManuel); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        ArticleSheet* sheet = c.neuf ? ouvrir() : ouvrir(lu("a1"));
        ASSERT_TRUE(sheet);
        child<QLineEdit>(sheet, "articleTitre")->setText(QStringLiteral("Article 4 — Congés"));
        child<QPlainTextEdit>(sheet, "articleCorps")->setPlainText(QStringLiteral("Cinq semaines."));
        // Switched on only now, since opening the second row's sheet first reads a1 from the
        // store.
        c.panne();
        child<QPushButton>(sheet, "articleEnregistrer")->click();
        // The wording is left open; what matters is that a reason is given and the button works
        // again for another try.
        EXPECT_FALSE(annonce(sheet).isEmpty());
        EXPECT_FALSE(sheet->busy());
        EXPECT_TRUE(child<QPushButton>(sheet, "articleEnregistrer")->isEnabled());
        EXPECT_FALSE(opened->isReady());
        EXPECT_EQ(child<QLineEdit>(sheet, "articleTitre")->text(), "Article 4 — Congés");
        EXPECT_EQ(child<QPlainTextEdit>(sheet, "articleCorps")->toPlainText(), "Cinq semaines.");
        // Lifted before reading back, as the checks go through the same cloud. A single key then
        // shows that the failed addition left no document, and the old title that the refused save
        // changed nothing.
        cloud.faults()->clear();
        EXPECT_EQ(stockes().keys(), QList<QString>{"a1"});
        EXPECT_EQ(lu("a1").titre, "Article 1 — Horaires");
        host.closeSheets();
        opened.reset();
    }
}
