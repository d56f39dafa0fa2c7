/*
 * Checks the editor of the AI's knowledge text and the library of web pages against a test
 * document store. The text is one string, aiConfig.knowledgeText in the tenant's document; the
 * screen splits it into sections, lets them be edited, moved, added or removed, and joins them
 * again on saving. Tests store a configuration, call open(), act through the screen, its model or
 * real input events, then call save() and read the document back from the server. The last-but-one
 * tests do the same for pages, through a repository and the form that opens in its own window.
 */
#include "agent/data/web_page_repository.h"
#include "agent/ui/ai_web_pages_screen.h"
#include "agent/ui/knowledge_screen.h"
#include "agent/ui/knowledge_section_model.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>

using namespace zerya;
using ui::KnowledgeScreen;
using ui::SnackBar;
using ui::SnackKind;

namespace {

// The tenant t1 is fixed here and in user(), and the two must agree for the screen to read what
// the tests store.
const QString kKnowledgeTestDoc = QStringLiteral("tenants/t1");

// The visible widget of this name inside an open sheet.
template<class W>
W* knowledgeTestInSheet(const QString& name)
{
    // Sheets are windows of their own, so the search starts from the top-level widgets and not
    // from the screen. It polls because a sheet may show late, and returns null when the wait runs
    // out. If several open windows hold the name, the last one found wins.
    W* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (auto* w = top->findChild<W*>(name); w && w->isVisible())
                    found = w;
        return found != nullptr;
    });
    return found;
}

class KnowledgeScreenTest : public ::testing::Test {
protected:
    KnowledgeScreenTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~KnowledgeScreenTest() override
    {
        // Open dialogs are closed before the screens that started them go away. The faults are
        // cleared as well, so that nothing done during teardown meets a refusal meant for the
        // test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        cloud.faults()->clear();
        screen.reset();
        pages.reset();
        test::drainEvents();
    }

    models::AppUser user(const QString& role = QStringLiteral("tenant_admin")) const
    {
        return models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, QStringLiteral("t1"), role);
    }

    void storeConfig(const QVariantMap& aiConfig)
    {
        // The second argument asks for a merge, so the other fields of the tenant's document
        // survive.
        const QVariantMap data{{QStringLiteral("aiConfig"), aiConfig}};
        test::await(cloud.documents()->doc(kKnowledgeTestDoc).set(data, true));
    }

    QVariantMap storedConfig() const
    {
        // Reading from the server shows what was really written, not a local copy. An aiConfig
        // that is missing or is not a map comes back as an empty map, so a test about a malformed
        // value has to read the raw field.
        return test::await(cloud.documents()->doc(kKnowledgeTestDoc).get(cloud::Source::Server))
            .data.value(QStringLiteral("aiConfig"))
            .toMap();
    }

    void open()
    {
        KnowledgeScreen::Deps deps;
        deps.user = user();
        deps.documents = cloud.documents();
        screen = std::make_unique<KnowledgeScreen>(std::move(deps));
        screen->resize(900, 800);
        screen->show();
        // Either outcome ends the wait, so a failed read returns as well. Tests that need the text
        // assert loaded() or use the model afterwards.
        ASSERT_TRUE(test::waitUntil([&] { return screen->loaded() || failure(); }));
    }

    QWidget* failure() const { return screen->findChild<QWidget*>(QStringLiteral("knowledgeFailure")); }

    void save()
    {
        // The spy exists before the click so that an early signal is not missed. saveFinished
        // comes after a refused save too, which is why the caller checks the outcome itself.
        QSignalSpy saved(screen.get(), &KnowledgeScreen::saveFinished);
        auto* button = screen->findChild<QPushButton*>(QStringLiteral("knowledgeButton"));
        ASSERT_TRUE(button && button->isVisible());
        // The same button adds a section when nothing has changed. Its text proves that the model
        // has changes to save before it is clicked.
        ASSERT_EQ(button->text(), QStringLiteral("Enregistrer"));
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return saved.count() > 0; }));
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    std::unique_ptr<KnowledgeScreen> screen;
    std::unique_ptr<ui::AiWebPagesScreen> pages;
};

TEST_F(KnowledgeScreenTest, SavesTheTextAloneOverWhatChangedMeanwhile)
{
    // Text before the first title is a section too, which makes three: the greeting at 0, TARIFS
    // at 1 and HORAIRES at 2.
    storeConfig({{"knowledgeText", "Bonjour.\n\nTARIFS\nDix dollars.\n\nHORAIRES\nLundi."},
                 {"tone", "sec"},
                 {"enabled", false}});
    open();
    ASSERT_TRUE(screen->loaded());
    ASSERT_EQ(screen->model()->total(), 3);
    test::shootWidget(screen.get(), QStringLiteral("knowledge-list"));

    // The settings screen and another person write while the editor is open.
    const QVariantMap meanwhile{{"aiConfig.tone", "chaleureux"}, {"aiConfig.enabled", true},
                                {"aiConfig.learningEnabled", true}};
    // Dotted names change single fields inside aiConfig and leave knowledgeText alone. The screen
    // has already loaded the old tone and flags, so writing its whole copy back would undo these
    // values.
    test::await(cloud.documents()->doc(kKnowledgeTestDoc).update(meanwhile));

    screen->ouvrir(1);
    ASSERT_TRUE(screen->bodyEditor());
    screen->bodyEditor()->setPlainText(QStringLiteral("Douze dollars."));
    EXPECT_TRUE(screen->model()->modified());
    test::shootWidget(screen.get(), QStringLiteral("knowledge-open"));
    // HORAIRES moves from 2 to 1 and pushes TARIFS to 2. The open index follows the section being
    // edited, not the position.
    screen->deplacer(2, 1);
    EXPECT_EQ(screen->model()->openIndex(), 2);
    save();

    const QVariantMap stored = storedConfig();
    EXPECT_EQ(stored.value("knowledgeText").toString(),
              QStringLiteral("Bonjour.\n\nHORAIRES\nLundi.\n\nTARIFS\nDouze dollars."));
    EXPECT_EQ(stored.value("tone").toString(), QStringLiteral("chaleureux"));
    EXPECT_TRUE(stored.value("enabled").toBool());
    EXPECT_TRUE(stored.value("learningEnabled").toBool());
    EXPECT_FALSE(screen->model()->modified());
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), SnackKind::Success);
}

TEST_F(KnowledgeScreenTest, AFailedReadOffersARetryAndNoSave)
{
    // A string where a map is expected must count as a failed read. Taken for an empty
    // configuration, it would let a save overwrite it.
    const QVariantMap unreadable{{QStringLiteral("aiConfig"), QStringLiteral("pas une carte")}};
    test::await(cloud.documents()->doc(kKnowledgeTestDoc).set(unreadable, true));
    open();
    EXPECT_FALSE(screen->loaded());
    ASSERT_TRUE(failure());
    EXPECT_TRUE(failure()->isVisible());
    auto* button = screen->findChild<QPushButton*>(QStringLiteral("knowledgeButton"));
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    QSignalSpy saved(screen.get(), &KnowledgeScreen::saveFinished);
    // The button is hidden, so the save is called directly. Draining the events gives a save that
    // had started the chance to show before the count is read.
    screen->enregistrer();
    test::drainEvents();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(test::await(cloud.documents()->doc(kKnowledgeTestDoc).get(cloud::Source::Server))
                  .data.value(QStringLiteral("aiConfig")),
              QVariant(QStringLiteral("pas une carte")));
    test::shootWidget(screen.get(), QStringLiteral("knowledge-failure"));

    const QVariantMap mended{{QStringLiteral("aiConfig"), QVariantMap{{"knowledgeText", "TARIFS\nDix."}}}};
    test::await(cloud.documents()->doc(kKnowledgeTestDoc).set(mended, true));
    auto* retry = screen->findChild<QPushButton*>(QStringLiteral("knowledgeFailureRetry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->loaded(); }));
    EXPECT_EQ(screen->model()->total(), 1);
    EXPECT_TRUE(button->isVisible());
}

TEST_F(KnowledgeScreenTest, AFailedSaveShowsItsTextAndKeepsTheChanges)
{
    storeConfig({{"knowledgeText", "TARIFS\nDix."}});
    open();
    screen->model()->supprimer(0);
    // The refusal is set after open(), so the first read has already succeeded and the fault meets
    // the save.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), kKnowledgeTestDoc);
    save();
    SnackBar* bar = SnackBar::current(screen.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_FALSE(bar->message().isEmpty());
    EXPECT_TRUE(screen->model()->modified());
    auto* empty = screen->findChild<QLabel*>(QStringLiteral("knowledgeEmpty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    test::shootWidget(screen.get(), QStringLiteral("knowledge-empty"));

    cloud.faults()->clear();
    save();
    // The one section was deleted, so the retained change is an empty text, and the second save
    // stores it once the fault is gone.
    EXPECT_EQ(storedConfig().value("knowledgeText").toString(), QString());
}

TEST_F(KnowledgeScreenTest, ANewSectionOpensAtTheEndAndASearchNarrowsTheList)
{
    storeConfig({{"knowledgeText", "SÉCURITÉ\nCaméras.\n\nTARIFS\nDix."}});
    open();
    // Typed without accents and in lower case, "securite" still finds SÉCURITÉ, one section of
    // two. The filter is waited for, as it need not apply at the first key.
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("securite"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 1; }));
    auto* hint = screen->findChild<QLabel*>(QStringLiteral("knowledgeReorderHint"));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("knowledgeCounts"))->text(),
              QStringLiteral("1 section(s) sur 2"));

    // Nothing is modified yet, so this click adds a section instead of saving. The search is still
    // active: adding must clear it, or the new section could stay filtered out of the list.
    screen->findChild<QPushButton*>(QStringLiteral("knowledgeButton"))->click();
    auto* title = knowledgeTestInSheet<QLineEdit>(QStringLiteral("knowledgeAddField"));
    ASSERT_TRUE(title);
    title->setText(QStringLiteral(" LA GARANTIE "));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return screen->bodyEditor() != nullptr; }));
    EXPECT_EQ(screen->model()->openIndex(), 2);
    EXPECT_EQ(screen->searchField()->text(), QString());
    EXPECT_EQ(screen->model()->rowCount(), 3);
    screen->bodyEditor()->setPlainText(QStringLiteral("Deux ans."));
    save();
    // The title is stored without the spaces typed around it. A section added here has a blank
    // line between title and body, while the loaded ones keep their single line break.
    EXPECT_EQ(storedConfig().value("knowledgeText").toString(),
              QStringLiteral("SÉCURITÉ\nCaméras.\n\nTARIFS\nDix.\n\nLA GARANTIE\n\nDeux ans."));
}

TEST_F(KnowledgeScreenTest, DraggingAHandleMovesTheSectionAndATapOnAHeadOpensIt)
{
    storeConfig({{"knowledgeText", "AAAA\na\n\nBBBB\nb\n\nCCCC\nc"}});
    open();
    QListView* list = screen->list();
    QWidget* viewport = list->viewport();
    const QRect first = list->visualRect(screen->model()->index(0));
    const QRect last = list->visualRect(screen->model()->index(2));
    // The handle sits at the card's left edge, the head's tap anywhere else on it.
    const QPoint handle(first.left() + 16 + 12, first.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, handle);
    const QPointF drop(handle.x(), last.center().y());
    // The move is built by hand to state that the left button is held during it: NoButton as the
    // button that changed, LeftButton among those down.
    QMouseEvent move(QEvent::MouseMove, drop, viewport->mapToGlobal(drop), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, drop.toPoint());
    QStringList order;
    for (const models::SectionConnaissance& s : screen->model()->sections())
        order << s.libelle();
    // Dropped at the middle of the last row, AAAA goes from 0 to 2 and the two others move up by
    // one.
    EXPECT_EQ(order, (QStringList{"BBBB", "CCCC", "AAAA"}));
    EXPECT_TRUE(screen->model()->modified());

    // Positions are read again after the move: row 1 is now CCCC, whose body is "c". The middle of
    // the row keeps the click away from the handle.
    const QRect head = list->visualRect(screen->model()->index(1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(head.center().x(), head.top() + 20));
    EXPECT_EQ(screen->model()->openIndex(), 1);
    ASSERT_TRUE(screen->bodyEditor());
    EXPECT_EQ(screen->bodyEditor()->toPlainText(), QStringLiteral("c"));
}

TEST_F(KnowledgeScreenTest, OnlyAnAdministratorEdits)
{
    // Built here and not through open(), which uses an administrator and waits for a load or a
    // failure. A refused screen has no model at all.
    KnowledgeScreen::Deps deps;
    deps.user = user(QStringLiteral("agent"));
    deps.documents = cloud.documents();
    screen = std::make_unique<KnowledgeScreen>(std::move(deps));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("knowledgeRefused")));
    EXPECT_FALSE(screen->model());
}

TEST_F(KnowledgeScreenTest, TheLibraryRefusesAThirtyFirstPage)
{
    const data::WebPageRepository repo(QStringLiteral("t1"), cloud.documents());
    for (int i = 0; i < models::WebPage::kMaxPages; ++i) {
        models::WebPage page;
        page.label = QStringLiteral("Page %1").arg(i, 2, 10, QLatin1Char('0'));
        page.url = QStringLiteral("https://brevlo.com/p%1").arg(i);
        // Descriptions and switches vary so that the shot shows each kind of row. Of thirty pages,
        // eight are disabled (1, 5, 9 and so on to 29), and they count towards the limit like the
        // others.
        page.description = i % 3 == 0 ? QStringLiteral("Fonctionnalités par secteur") : QString();
        page.enabled = i % 4 != 1;
        test::await(repo.save(page));
    }
    ui::AiWebPagesScreen::Deps deps;
    deps.user = user();
    deps.documents = cloud.documents();
    pages = std::make_unique<ui::AiWebPagesScreen>(std::move(deps));
    pages->resize(900, 800);
    pages->show();
    ASSERT_TRUE(test::waitUntil([&] { return pages->pages().size() == models::WebPage::kMaxPages; }));
    test::shootWidget(pages.get(), QStringLiteral("web-pages"));

    QSignalSpy closed(pages.get(), &ui::AiWebPagesScreen::formClosed);
    pages->findChild<QPushButton*>(QStringLiteral("webPagesAdd"))->click();
    // The form may close during the click itself. wait() would then look for a second signal, so
    // the count is read first.
    ASSERT_TRUE(closed.count() == 1 || closed.wait(test::patienceMs()));
    SnackBar* bar = SnackBar::current(pages.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->kind(), SnackKind::Failure);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Bibliothèque pleine (30 pages).")));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->objectName(), QStringLiteral("webPageForm"));
}

TEST_F(KnowledgeScreenTest, ThePageFormRefusesAnInternalAddressAndAMovedPageIsReadAgain)
{
    const data::WebPageRepository repo(QStringLiteral("t1"), cloud.documents());
    models::WebPage stored;
    stored.label = QStringLiteral("Guide");
    stored.url = QStringLiteral("https://brevlo.com/guide");
    const QString id = test::await(repo.save(stored));
    const QString path = QStringLiteral("tenants/t1/webPages/") + id;
    // These fields stand for a page that has been read once. They are merged into the saved
    // document, and the list is waited on until it shows the 900 characters.
    const QVariantMap read{{"cachedChars", 900}, {"cachedAt", QDateTime::currentDateTimeUtc()}};
    test::await(cloud.documents()->doc(path).set(read, true));

    ui::AiWebPagesScreen::Deps deps;
    deps.user = user();
    deps.documents = cloud.documents();
    pages = std::make_unique<ui::AiWebPagesScreen>(std::move(deps));
    pages->resize(900, 800);
    pages->show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return pages->pages().size() == 1 && pages->pages().at(0).cachedChars == 900; }));

    QSignalSpy closed(pages.get(), &ui::AiWebPagesScreen::formClosed);
    pages->editer(pages->pages().at(0));
    auto* url = knowledgeTestInSheet<QLineEdit>(QStringLiteral("webPageUrl"));
    ASSERT_TRUE(url);
    // This is a private IPv4 address wrapped in IPv6 notation. The form has to see through the
    // wrapping, show the error and stay open.
    url->setText(QStringLiteral("http://[::ffff:192.168.1.1]/admin"));
    knowledgeTestInSheet<QPushButton>(QStringLiteral("webPageSave"))->click();
    auto* error = knowledgeTestInSheet<QLabel>(QStringLiteral("webPageError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Cette adresse est interne : elle n'est pas publique."));
    test::shootWidget(url->window(), QStringLiteral("web-page-form"));
    EXPECT_EQ(closed.count(), 0);

    url->setText(QStringLiteral("https://brevlo.com/guide-2027"));
    knowledgeTestInSheet<QPushButton>(QStringLiteral("webPageSave"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed.count() > 0; }));
    const QVariantMap now = test::await(cloud.documents()->doc(path).get(cloud::Source::Server)).data;
    EXPECT_EQ(now.value("url").toString(), QStringLiteral("https://brevlo.com/guide-2027"));
    // A new address makes the earlier reading out of date, so its time is removed. The character
    // count is left in place.
    EXPECT_FALSE(now.contains("cachedAt"));
    EXPECT_EQ(now.value("cachedChars").toInt(), 900);
}

// Markdown headings pasted into a body open sections of their own, after the open one.
TEST_F(KnowledgeScreenTest, HeadingsPastedIntoABodyBecomeSections)
{
    storeConfig({{"knowledgeText", "Bonjour.\n\nTARIFS\nDix dollars."}});
    open();
    ASSERT_TRUE(screen->loaded());
    screen->ouvrir(0);
    QPlainTextEdit* editor = screen->bodyEditor();
    ASSERT_TRUE(editor);
    // The body ends in "Bonjour." with no line break, so the pasted heading lands on the same
    // line. It must still open a section, and the sign must not remain in the body.
    editor->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("# Horaires\nLundi.\n## Livraison\nGratuite."));
    editor->paste();
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->total() == 4; }));
    QStringList libelles;
    for (const models::SectionConnaissance& s : screen->model()->sections())
        libelles << s.libelle();
    // Both heading levels become sections with titles in capitals, placed between the open section
    // and TARIFS. "Introduction" is the label of the untitled text, and is not written to the
    // document.
    EXPECT_EQ(libelles, (QStringList{"Introduction", "HORAIRES", "LIVRAISON", "TARIFS"}));
    EXPECT_EQ(screen->model()->openIndex(), 0);
    ASSERT_TRUE(screen->bodyEditor());
    EXPECT_EQ(screen->bodyEditor()->toPlainText(), QStringLiteral("Bonjour."));
    test::shootWidget(screen.get(), QStringLiteral("knowledge-pasted"));
    save();
    EXPECT_EQ(storedConfig().value("knowledgeText").toString(),
              QStringLiteral("Bonjour.\n\nHORAIRES\nLundi.\n\nLIVRAISON\nGratuite.\n\nTARIFS\nDix dollars."));
}

} // namespace
