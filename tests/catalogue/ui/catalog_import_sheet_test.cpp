/*
 * Exercises CatalogImportSheet as a live widget: choosing a spreadsheet, showing the plan made
 * from it, applying that plan and closing. The file picker, catalogue reads, template saving and
 * import are lambdas that share one CistFakes, where a test sets the answers and later finds what
 * the sheet handed over. choisirFichier() builds the plan, the plan feeds the counters and the
 * import button, and importer() passes it to apply. Widgets are looked up by object name, so
 * renaming one in the sheet breaks these checks.
 */
#include "catalogue/ui/catalog_import_sheet.h"

#include "base/guarded_await.h"
#include "catalogue/register.h"
#include "common/documents/spreadsheet_reader.h"
#include "session/section_registry.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zerya;
using ui::CatalogImportSheet;

namespace {

// Held by shared_ptr and captured by each lambda that uses it, so a service still running after
// its sheet is destroyed has valid data to work on.
struct CistFakes {
    std::optional<CatalogImportSheet::PickedFile> next; // what the file dialog gives
    QList<models::CatalogItem> catalog;
    // Stays empty until an import gets past the failure check, so it also tells whether anything
    // was written.
    std::optional<data::PlanImport> applied;
    data::ImportCounts counts;
    // Empty means the import succeeds; otherwise this becomes the text of the exception it throws.
    // saveFailure does the same for the template.
    QString applyFailure;
    QString saveFailure;
    QByteArray saved;
    // Three states: empty while the sheet has not asked to close, then the flag it passed, true
    // for a written import.
    std::optional<bool> closedWith;
    bool slow = false; // the catalogue read and the import wait a little
};

class CatalogImportSheetTest : public ::testing::Test {
protected:
    // The sheet is really shown, because isVisible() on a child is false as long as its window is
    // hidden.
    std::unique_ptr<CatalogImportSheet> open()
    {
        auto sheet = std::make_unique<CatalogImportSheet>(services(), [f = fakes](bool written) { f->closedWith = written; });
        sheet->resize(480, 800);
        sheet->show();
        return sheet;
    }

    CatalogImportSheet::Services services()
    {
        CatalogImportSheet::Services s;
        s.pickFile = [f = fakes](QWidget*) { return f->next; };
        s.loadCatalog = [f = fakes]() -> QCoro::Task<QList<models::CatalogItem>> {
            // The pause makes the coroutine suspend, which gives a test time to destroy the sheet
            // while the work is still under way.
            if (f->slow)
                co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            co_return f->catalog;
        };
        // No category exists beforehand, so each one named in a file counts as to be created.
        s.loadCategories = []() -> QCoro::Task<QList<models::ProductCategory>> { co_return {}; };
        s.saveFile = [f = fakes](QByteArray bytes, QString) -> QCoro::Task<services::RangementFichier> {
            if (!f->saveFailure.isEmpty())
                throw std::runtime_error(f->saveFailure.toStdString());
            f->saved = bytes;
            // Nothing is written to disk. The fixed path lets a test check the folder named in the
            // message.
            co_return services::RangementFichier{QStringLiteral("/tmp/modeles/modele.xlsx"), true};
        };
        s.apply = [f = fakes](data::PlanImport plan) -> QCoro::Task<data::ImportCounts> {
            if (f->slow)
                co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            // Checked before the plan is recorded, so a failed import leaves applied empty.
            if (!f->applyFailure.isEmpty())
                throw std::runtime_error(f->applyFailure.toStdString());
            f->applied = plan;
            co_return f->counts;
        };
        return s;
    }

    // Goes through the same path as a user's choice, with the content given as bytes and the place
    // on disk left empty. The drain lets queued events run before the test looks for widgets.
    void choose(CatalogImportSheet& sheet, const QString& name, const QByteArray& bytes)
    {
        fakes->next = CatalogImportSheet::PickedFile{name, bytes, {}};
        test::await(sheet.choisirFichier());
        test::drainEvents();
    }

    // Tells a counter that is not there from one that shows zero: "absent" against, say, "0 à
    // ajouter".
    static QString counter(const CatalogImportSheet& sheet, const QString& name)
    {
        const auto* chip = sheet.findChild<QWidget*>(name);
        if (!chip)
            return QStringLiteral("absent");
        return chip->findChild<QLabel*>(QStringLiteral("count"))->text() + u' '
               + chip->findChild<QLabel*>(QStringLiteral("label"))->text();
    }
    // Gives an empty list when no label has that name, so a missing label fails a comparison
    // instead of crashing.
    static QStringList texts(const CatalogImportSheet& sheet, const QString& name)
    {
        QStringList out;
        for (const QLabel* label : sheet.findChildren<QLabel*>(name))
            out << label->text();
        return out;
    }
    // Null when no button has that name; the tests use the result directly, so the name must
    // exist.
    static QPushButton* button(const CatalogImportSheet& sheet, const QString& name)
    {
        return sheet.findChild<QPushButton*>(name);
    }

    std::shared_ptr<CistFakes> fakes = std::make_shared<CistFakes>();
};

TEST_F(CatalogImportSheetTest, TheTemplateOnAnEmptyCatalogueShowsWhatWillBeWritten)
{
    auto sheet = open();
    EXPECT_EQ(button(*sheet, "fileButton")->text(), QStringLiteral("Parcourir…"));
    EXPECT_EQ(button(*sheet, "importButton")->text(), QStringLiteral("Importer"));
    // Without a plan there is nothing to import, so the button waits for a file.
    EXPECT_FALSE(button(*sheet, "importButton")->isEnabled());
    EXPECT_FALSE(sheet->findChild<QWidget*>("errorBox")->isVisible());

    // The template's own sample rows serve as data: four articles in three categories, against an
    // empty catalogue, so nothing is an update. Changing the template changes these numbers.
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    EXPECT_EQ(counter(*sheet, "counterCreations"), QStringLiteral("4 à ajouter"));
    EXPECT_EQ(counter(*sheet, "counterMisesAJour"), QStringLiteral("0 à mettre à jour"));
    EXPECT_EQ(counter(*sheet, "counterCategories"), QStringLiteral("3 catégorie(s) créée(s)"));
    EXPECT_EQ(counter(*sheet, "counterErreurs"), QStringLiteral("absent"));
    EXPECT_EQ(texts(*sheet, "categoryChip"), (QStringList{"Terminaux", "Consommables", "Prestations"}));
    EXPECT_EQ(sheet->findChild<QWidget*>("typeWarning"), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>("errorsBox"), nullptr);
    EXPECT_EQ(button(*sheet, "fileButton")->text(), QStringLiteral("modele.xlsx"));
    EXPECT_EQ(button(*sheet, "importButton")->text(), QStringLiteral("Importer 4 référence(s)"));
    EXPECT_TRUE(button(*sheet, "importButton")->isEnabled());
    EXPECT_FALSE(sheet->busy());

    // Cancelling the dialog afterwards changes nothing.
    fakes->next.reset();
    test::await(sheet->choisirFichier());
    EXPECT_EQ(sheet->fileName(), QStringLiteral("modele.xlsx"));
    EXPECT_EQ(sheet->plan()->creations.size(), 4);
}

// Quantities of the file stay on the articles: the plan says they are not
// stock, which only the stock screen's entries make.
TEST_F(CatalogImportSheetTest, QuantitiesInTheFileAreSaidNotToBeStock)
{
    auto sheet = open();
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    // The note depends on this count, so the template has to carry at least one quantity for the
    // rest to mean anything.
    ASSERT_GT(sheet->plan()->quantitesHorsStock, 0);
    auto* note = sheet->findChild<QWidget*>("stockNote");
    ASSERT_NE(note, nullptr);
    QStringList shown;
    // The texts are joined so the check does not depend on which label of the note holds the
    // sentence.
    for (auto* label : note->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.join(' ').contains(
        QStringLiteral("%1 article(s) du fichier portent une quantité en stock : elle est gardée sur la fiche à titre "
                       "indicatif et N'ENTRE PAS dans le stock.")
            .arg(sheet->plan()->quantitesHorsStock)))
        << shown.join(' ').toStdString();
    test::shootWidget(sheet.get(), "catalog_import_stock_note");
}

TEST_F(CatalogImportSheetTest, ListsTenLeftOutRowsAndCountsTheRest)
{
    auto sheet = open();
    QByteArray csv = "Nom;Prix\n";
    for (int i = 0; i < 25; ++i)
        csv += ";1\n";
    choose(*sheet, QStringLiteral("liste.csv"), csv);
    EXPECT_EQ(counter(*sheet, "counterErreurs"), QStringLiteral("25 ligne(s) ignorée(s)"));
    const QStringList lines = texts(*sheet, "errorLine");
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("• Ligne 2 : pas de nom, ligne ignorée."));
    EXPECT_EQ(lines.last(), QStringLiteral("• Ligne 11 : pas de nom, ligne ignorée."));
    EXPECT_EQ(texts(*sheet, "moreErrors"), QStringList{QStringLiteral("… et 15 autre(s).")});
    // Every row left out: nothing to import.
    EXPECT_EQ(button(*sheet, "importButton")->text(), QStringLiteral("Importer"));
    EXPECT_FALSE(button(*sheet, "importButton")->isEnabled());
}

TEST_F(CatalogImportSheetTest, AWorkbookWithoutHeaderExplainsItself)
{
    auto sheet = open();
    choose(*sheet, QStringLiteral("notes.csv"), "Bonjour;tout le monde\nRiz;1\n");
    EXPECT_EQ(counter(*sheet, "counterCreations"), QStringLiteral("0 à ajouter"));
    EXPECT_EQ(counter(*sheet, "counterMisesAJour"), QStringLiteral("0 à mettre à jour"));
    EXPECT_EQ(counter(*sheet, "counterCategories"), QStringLiteral("0 catégorie(s) créée(s)"));
    // A missing header is one error for the whole file; the row "Riz;1" is not reported on its
    // own.
    EXPECT_EQ(counter(*sheet, "counterErreurs"), QStringLiteral("1 ligne(s) ignorée(s)"));
    EXPECT_NE(sheet->findChild<QWidget*>("typeWarning"), nullptr);
    EXPECT_EQ(texts(*sheet, "errorLine"),
              QStringList{QStringLiteral("• Aucune ligne d'en-tête reconnue. La première ligne doit nommer les colonnes — "
                                         "téléchargez le modèle pour voir la forme attendue.")});
    EXPECT_FALSE(button(*sheet, "importButton")->isEnabled());
}

TEST_F(CatalogImportSheetTest, AnUnreadableSecondFileKeepsThePlanShown)
{
    auto sheet = open();
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    // Content the reader refuses. The name of this file must not replace the one shown, since the
    // plan on screen still comes from the first.
    choose(*sheet, QStringLiteral("ancien.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0'));
    EXPECT_TRUE(sheet->errorText().startsWith(QStringLiteral("Fichier illisible : "))) << sheet->errorText().toStdString();
    EXPECT_TRUE(sheet->findChild<QWidget*>("errorBox")->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>("errorText")->text(), sheet->errorText());
    EXPECT_EQ(sheet->fileName(), QStringLiteral("modele.xlsx"));
    EXPECT_EQ(counter(*sheet, "counterCreations"), QStringLiteral("4 à ajouter"));
    EXPECT_TRUE(button(*sheet, "importButton")->isEnabled());

    // A good file clears the error.
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    EXPECT_TRUE(sheet->errorText().isEmpty());
    EXPECT_FALSE(sheet->findChild<QWidget*>("errorBox")->isVisible());
}

TEST_F(CatalogImportSheetTest, ImportingWritesThePlanAndCloses)
{
    auto sheet = open();
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());

    // The failure comes first, on the same sheet: the plan must survive it so that the import can
    // be tried again without choosing the file anew.
    fakes->applyFailure = QStringLiteral("Quota dépassé");
    test::await(sheet->importer());
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Quota dépassé"));
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(button(*sheet, "importButton")->isEnabled());
    // A failed import must not close the sheet, or its error would vanish with it.
    EXPECT_FALSE(fakes->closedWith);

    fakes->applyFailure.clear();
    // These figures come back from the import, four added and none updated; the sheet does not
    // count them itself.
    fakes->counts = {4, 0};
    test::await(sheet->importer());
    ASSERT_TRUE(fakes->applied);
    EXPECT_EQ(fakes->applied->creations.size(), 4);
    // An optional compared with true is false when empty, so this checks both that the sheet
    // closed and the flag it gave.
    EXPECT_EQ(fakes->closedWith, true);

    // The categories are named when there are some and left out at zero, as the second case shows.
    EXPECT_EQ(CatalogImportSheet::resultText({3, 2}, 1),
              QStringLiteral("3 ajouté(s), 2 mis à jour, 1 catégorie(s) créée(s)."));
    EXPECT_EQ(CatalogImportSheet::resultText({0, 4}, 0), QStringLiteral("0 ajouté(s), 4 mis à jour."));
}

TEST_F(CatalogImportSheetTest, TheTemplateIsSavedOrTheFailureShown)
{
    auto sheet = open();
    test::await(sheet->telechargerModele());
    EXPECT_FALSE(fakes->saved.isEmpty());
    // Reading the saved bytes back proves they are a workbook and not just some data.
    EXPECT_EQ(services::readXlsxSheets(fakes->saved).size(), 2);
    EXPECT_TRUE(sheet->errorText().isEmpty());
    const ui::SnackBar* snack = ui::SnackBar::current(sheet.get());
    ASSERT_NE(snack, nullptr);
    // The message names the folder, without the file name that saveFile returned.
    EXPECT_EQ(snack->message(), QStringLiteral("Modèle enregistré dans /tmp/modeles"));

    fakes->saveFailure = QStringLiteral("disque plein");
    // The exception's text is shown behind a fixed beginning, and the sheet must be usable again:
    // not busy, with the template button enabled.
    test::await(sheet->telechargerModele());
    EXPECT_EQ(sheet->errorText(), QStringLiteral("Modèle indisponible : disque plein"));
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(button(*sheet, "templateButton")->isEnabled());
}

// The chosen workbook is read where it lies, off the UI thread; an empty
// file is left as a cancelled choice.
TEST_F(CatalogImportSheetTest, AChosenWorkbookIsReadFromItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile empty(dir.filePath("vide.xlsx"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile model(dir.filePath("modele.xlsx"));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write(data::construireModeleCatalogue());
    // Closing flushes the content, so the sheet finds the whole workbook when it opens the path.
    model.close();
    auto sheet = open();
    // Leaves an error on screen first. The empty file that follows must not touch it, which is how
    // a cancelled choice is told from a new reading.
    choose(*sheet, QStringLiteral("ancien.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0'));
    const QString unreadable = sheet->errorText();
    ASSERT_FALSE(unreadable.isEmpty());

    fakes->next = CatalogImportSheet::PickedFile{QStringLiteral("vide.xlsx"), {}, empty.fileName()};
    test::await(sheet->choisirFichier());
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(sheet->errorText(), unreadable);
    EXPECT_FALSE(sheet->plan().has_value());

    // The bytes are empty and the path is set, so the content can only come from the disk.
    fakes->next = CatalogImportSheet::PickedFile{QStringLiteral("modele.xlsx"), {}, model.fileName()};
    test::await(sheet->choisirFichier());
    test::drainEvents();
    EXPECT_EQ(sheet->fileName(), QStringLiteral("modele.xlsx"));
    EXPECT_EQ(counter(*sheet, "counterCreations"), QStringLiteral("4 à ajouter"));
}

// Closed while the file is read or the import runs: the sheet is gone, the
// work ends quietly, and an import already started still completes.
TEST_F(CatalogImportSheetTest, ClosingTheSheetMidwayIsQuiet)
{
    fakes->slow = true;
    auto sheet = open();
    fakes->next = CatalogImportSheet::PickedFile{QStringLiteral("modele.xlsx"), data::construireModeleCatalogue(), {}};
    // The coroutine runs up to its first suspension as soon as it is called, so busy() is already
    // true before anything is awaited.
    QCoro::Task<void> reading = sheet->choisirFichier();
    EXPECT_TRUE(sheet->busy());
    sheet.reset();
    // The sheet's own coroutine ends with OwnerGone rather than resuming on a destroyed widget.
    EXPECT_THROW(test::await(std::move(reading)), OwnerGone);

    sheet = open();
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    fakes->counts = {4, 0};
    QCoro::Task<void> importing = sheet->importer();
    EXPECT_TRUE(sheet->busy());
    sheet.reset();
    EXPECT_THROW(test::await(std::move(importing)), OwnerGone);
    // The plan was handed to apply before the sheet went, so it is written in full even though
    // importer() itself ended with an exception.
    ASSERT_TRUE(fakes->applied);
    EXPECT_EQ(fakes->applied->creations.size(), 4);
}

// In its sheet over a window: a written import closes it with true and
// tells the window beneath what was written.
TEST_F(CatalogImportSheetTest, AWrittenImportClosesTheSheetWithTrue)
{
    QWidget host;
    host.resize(900, 900);
    host.show();
    // The task ends when the sheet closes, so it is kept and awaited last. It gives no access to
    // the widget, which is why the sheet is searched for among the top-level windows.
    auto opened = CatalogImportSheet::open(&host, services());
    CatalogImportSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!sheet && top != &host)
                sheet = top->findChild<CatalogImportSheet*>();
        return sheet && sheet->window()->isVisible();
    }));
    choose(*sheet, QStringLiteral("modele.xlsx"), data::construireModeleCatalogue());
    fakes->counts = {4, 0};
    // Once the import is written the sheet closes, and its pointer is not used after this call.
    test::await(sheet->importer());
    EXPECT_TRUE(test::await(std::move(opened)));
    const ui::SnackBar* snack = ui::SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    // The 4 and 0 are the import's counts, while the 3 comes from the plan's categories. The
    // message is looked up on the host because the sheet that made it has closed.
    EXPECT_EQ(snack->message(), QStringLiteral("4 ajouté(s), 0 mis à jour, 3 catégorie(s) créée(s)."));
    EXPECT_EQ(snack->kind(), ui::SnackKind::Success);
}

TEST_F(CatalogImportSheetTest, SmallTextsShrinkAPixelSizedFontQuietly)
{
    // The application's font is sized in pixels: it has no point size.
    const QFont before = QApplication::font();
    QFont pixels = before;
    // A font sized in pixels reports -1 as its point size, and Qt prints a warning when a size
    // scaled from that is set. The small texts must scale the pixels instead: 20 x 0.9 = 18.
    pixels.setPixelSize(20);
    QApplication::setFont(pixels);
    QList<int> sizes;
    {
        // Starts capturing before the sheet is built, so warnings from its constructor are caught
        // as well.
        test::ToolkitMessages messages;
        auto sheet = open();
        test::drainEvents();
        EXPECT_TRUE(messages.linesWith(QStringLiteral("Point size")).isEmpty()) << messages.lines().join('\n').toStdString();
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            sizes << label->font().pixelSize();
    }
    // The font belongs to the whole application; left changed, it would alter the tests that run
    // afterwards.
    QApplication::setFont(before);
    EXPECT_TRUE(sizes.contains(18)) << "the small grey texts are nine tenths of the font";
}

TEST_F(CatalogImportSheetTest, TheFileDialogIsAWindowOfItsOwnAtAReadableSize)
{
    QWidget window;
    window.resize(1000, 700);
    // Declared after the window and so destroyed before it: the sheet leaves its parent first and
    // is not deleted twice.
    auto sheet = std::make_unique<CatalogImportSheet>(services(), [](bool) {});
    sheet->setParent(&window);
    sheet->setGeometry(500, 0, 420, 700);
    window.show();

    QWidget* parent = nullptr;
    QSize size;
    // pickFile() does not return while the dialog is open, so the test can act only from this
    // timer, which the dialog's own event loop keeps running. It has to be started before the
    // call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first so that the handler does not run again for the same dialog.
        poll.stop();
        parent = dialog->parentWidget();
        // Parent and size are taken now, while the dialog exists; it may be gone once pickFile()
        // returns.
        size = dialog->size();
        test::shootWidget(dialog, QStringLiteral("import-catalogue-dialogue-fichier"));
        dialog->reject();
    });
    poll.start(5);
    test::CloudFixture cloud;
    const auto picked = CatalogImportSheet::defaultServices(data::CatalogRepository(QStringLiteral("t"), cloud.documents()))
                            .pickFile(sheet.get());
    EXPECT_FALSE(picked.has_value()) << "cancelled";
    // A size that was never set is empty, so this fails if the timer found no dialog, before the
    // checks on parent and size mislead.
    ASSERT_FALSE(size.isEmpty()) << "the dialog was shown";
    EXPECT_EQ(parent, &window) << "over the window, not inside the sheet";
    EXPECT_GE(size.width(), 700);
    EXPECT_GE(size.height(), 450);
}

TEST(CatalogueRegistration, TheImportSheetOpensByName)
{
    // The opener is looked up by name and tested for presence, without being called, so no sheet
    // is opened here.
    registerCatalogue();
    EXPECT_TRUE(static_cast<bool>(ui::sheetOpener(QStringLiteral("CatalogImportSheet"))));
}

} // namespace
