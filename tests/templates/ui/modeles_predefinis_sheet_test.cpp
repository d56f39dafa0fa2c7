/*
 * Opens the shared template library in its sheet over documents written to modelesPartages, and
 * reads back the labels it shows. Each test stores its entries first, because the sheet reads them
 * when it opens; to see a changed library it closes the sheet and opens a new one. The cases cover
 * grouping, search, the expanded card, and the two messages that stand in for a list.
 */
#include "templates/ui/modeles_predefinis_sheet.h"

#include "tests/templates/ui/templates_world.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using ui::ModelesPredefinisSheet;

namespace {

// An empty family leaves the key out altogether, so the sheet meets a document without the field
// and not one with an empty text.
QVariantMap libraryEntry(const QString& titre, const QString& famille, int ordre, const QString& corps = "Bonjour")
{
    QVariantMap data{{"titre", titre}, {"ordre", ordre},
                     {"composants", QVariantList{QVariantMap{{"type", "BODY"}, {"text", corps}}}}};
    if (!famille.isEmpty())
        data.insert("famille", famille);
    return data;
}

class LibrarySheetTest : public ::testing::Test, protected test::TemplatesWorld {
protected:
    // The wait may fail without stopping the test, and the result may be null, so callers assert
    // on it. Events are drained once loading is over so that queued widget work is done before
    // labels are read.
    ModelesPredefinisSheet* open()
    {
        running.emplace(ModelesPredefinisSheet::show(&host, {}));
        ModelesPredefinisSheet* sheet = openedSheet<ModelesPredefinisSheet>();
        EXPECT_TRUE(test::waitUntil([&] { return sheet && !sheet->isLoading(); }));
        test::drainEvents();
        return sheet;
    }
    // Labels come in the order findChildren gives them, which the tests compare as the order of
    // the list.
    static QStringList texts(QWidget* sheet, const QString& objectName)
    {
        QStringList out;
        for (QLabel* l : sheet->findChildren<QLabel*>(objectName))
            if (l->parent())
                out << l->text();
        return out;
    }

    // Holds the task of the sheet now open; the next open() replaces it.
    std::optional<QCoro::Task<std::optional<bool>>> running;
};

} // namespace

TEST_F(LibrarySheetTest, GroupsByFamilyAndSearchesFromSixEntries)
{
    // The second reminder is written before the first, so their order on screen has to come from
    // "ordre" and not from the order of writing.
    put("modelesPartages/relance_2", libraryEntry("Deuxième relance", "relance", 2));
    put("modelesPartages/relance_1", libraryEntry("Première relance", "relance", 1));
    put("modelesPartages/facture_prete", libraryEntry("Facture prête", "facture", 0));
    put("modelesPartages/sans_famille", libraryEntry("Sans famille", "", 0));
    put("modelesPartages/inconnue", libraryEntry("Hors famille", "promo", 0));
    ModelesPredefinisSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(), nullptr); // five entries: no search
    // The entry without a family falls under DIVERS. The one whose family is "promo" gets no
    // heading, and its title is absent from the four expected below.
    EXPECT_EQ(texts(sheet, "predefinisFamille"), (QStringList{"FACTURES ET REÇUS", "RELANCES ET IMPAYÉS", "DIVERS"}));
    EXPECT_EQ(texts(sheet, "predefiniTitre"),
              (QStringList{"Facture prête", "Première relance", "Deuxième relance", "Sans famille"}));
    // Closed first, so that openedSheet() cannot find the old sheet in place of the new one.
    test::SheetHost::closeSheets();

    // Sixth document, which brings the search field. The count takes in "Hors famille", though its
    // title is not listed.
    put("modelesPartages/accueil", libraryEntry("Bienvenue", "accueil", 0, "Merci de nous avoir rejoints"));
    sheet = open();
    auto* search = sheet->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Facture, rappel, relance…"));
    // "rejoints" stands only in the body of "Bienvenue", so the search reads bodies as well as
    // titles, trims the query and ignores case.
    QTest::keyClicks(search, QStringLiteral(" REJOINTS "));
    test::drainEvents();
    EXPECT_EQ(texts(sheet, "predefiniTitre"), QStringList{"Bienvenue"});
    search->clear();
    QTest::keyClicks(search, QStringLiteral("aucune chance"));
    test::drainEvents();
    EXPECT_EQ(texts(sheet, "predefinisVide"), QStringList{"Aucun modèle ne correspond à cette recherche."});
}

TEST_F(LibrarySheetTest, ExpandedCardOffersToCreateFromIt)
{
    put("modelesPartages/relance_1", libraryEntry("Première relance", "relance", 1, "Votre solde est de {{1}}."));
    ModelesPredefinisSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // A folded card has no create button at all, not a hidden one, so the button is looked up
    // again after the click.
    EXPECT_EQ(sheet->findChild<QPushButton*>("predefiniCreer"), nullptr);
    QTest::mouseClick(sheet->findChild<QWidget*>("predefiniTuile"), Qt::LeftButton);
    test::drainEvents();
    // The body is shown as stored, with its {{1}} placeholder left unfilled.
    EXPECT_EQ(texts(sheet, "predefiniCorps"), QStringList{"Votre solde est de {{1}}."});
    ASSERT_NE(sheet->findChild<QPushButton*>("predefiniCreer"), nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton*>("predefiniCreer")->text(), QStringLiteral("Créer comme celui-ci"));
}

TEST_F(LibrarySheetTest, EmptyLibraryAndFailedReadAreTold)
{
    ModelesPredefinisSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(texts(sheet, "predefinisVide"),
              QStringList{"La bibliothèque est vide pour l'instant.\n\nLes modèles proposés y apparaîtront dès que la "
                          "maison mère en aura mis à disposition."});
    test::SheetHost::closeSheets();

    // A number as title makes the read fail. The message uses the same label as the empty library,
    // so the checks below make sure a failure does not pass for an empty list; its exact wording
    // is left open.
    put("modelesPartages/casse", {{"titre", 3}, {"ordre", 0}});
    sheet = open();
    const QStringList shown = texts(sheet, "predefinisVide");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].contains(QStringLiteral("La bibliothèque est vide")));
    EXPECT_FALSE(shown[0].isEmpty());
}
