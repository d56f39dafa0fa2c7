/*
 * Drives the proposal sheet through its real widgets and checks both what it displays and what
 * ends up in the document modelesPartages/rappel_echeance. Each test opens the sheet through the
 * fixture, which parks the task returned by show() while the test types and clicks. A finished
 * sheet is judged by awaiting that task, and the stored document is read back separately. Seeded
 * documents and simulated refusals have to be in place before the click that depends on them.
 */
#include "templates/ui/proposer_modele_sheet.h"

#include "tests/templates/ui/templates_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zerya;
using ui::ProposerModeleSheet;

namespace {

// The name doubles as the document id read by stored(), and the category UTILITY comes back as the
// saved categorie.
models::WhatsAppTemplate rappel()
{
    return models::WhatsAppTemplate(
        QStringLiteral("rappel_echeance"), QStringLiteral("APPROVED"), QStringLiteral("UTILITY"), QStringLiteral("fr"),
        {QVariantMap{{"type", "BODY"}, {"text", "Votre abonnement expire le {{1}}."}}}, QStringLiteral("77"));
}

class ProposerModeleSheetTest : public ::testing::Test, protected test::TemplatesWorld {
protected:
    ProposerModeleSheetTest() : test::TemplatesWorld(QStringLiteral("super_admin")) {}

    // The task is parked instead of awaited because it stays pending while the sheet is open;
    // awaiting it here would block before the test could click anything.
    ProposerModeleSheet* open(std::optional<models::ModelePartage> entry)
    {
        running.emplace(ProposerModeleSheet::show(&host, std::move(entry), rappel()));
        return openedSheet<ProposerModeleSheet>();
    }
    cloud::DocumentSnapshot stored()
    {
        return test::await(cloud.documents()->doc("modelesPartages/rappel_echeance").get(cloud::Source::Server));
    }

    // The outer optional is empty until open() runs. The inner one is the sheet's own result, true
    // after a save or a withdrawal. Tests move the task out to await it, so it can be awaited once
    // per opening.
    std::optional<QCoro::Task<std::optional<bool>>> running;
};

} // namespace

TEST_F(ProposerModeleSheetTest, NewEntryStartsEmptyAndWritesWhatIsTyped)
{
    ProposerModeleSheet* sheet = open(std::nullopt);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), QStringLiteral("Proposer aux entreprises"));
    auto* titre = sheet->findChild<QLineEdit*>("proposerTitre");
    auto* usage = sheet->findChild<QPlainTextEdit*>("proposerUsage");
    auto* ordre = sheet->findChild<QLineEdit*>("proposerOrdre");
    EXPECT_TRUE(titre->text().isEmpty());
    EXPECT_TRUE(usage->toPlainText().isEmpty());
    EXPECT_EQ(ordre->text(), QStringLiteral("0"));
    EXPECT_EQ(sheet->famille(), QStringLiteral("autre"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("proposerValider")->text(), QStringLiteral("Mettre à disposition"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("proposerRetirer"), nullptr);

    // A blank title is refused even with a usage.
    titre->setText(QStringLiteral("   "));
    usage->setPlainText(QStringLiteral("Avant l'échéance."));
    sheet->findChild<QPushButton*>("proposerValider")->click();
    test::drainEvents();
    auto* snack = ui::SnackBar::current(sheet);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), QStringLiteral("Donnez-lui un titre lisible : c'est ce que les entreprises verront."));
    EXPECT_FALSE(stored().exists);

    // Title and usage carry outer spaces on purpose: both are stored trimmed, as the comparisons
    // below show.
    titre->setText(QStringLiteral(" Rappel avant échéance "));
    usage->setPlainText(QStringLiteral("  Aux abonnés dont l'échéance tombe dans la semaine. "));
    auto* familles = sheet->findChild<QComboBox*>("proposerFamille");
    // The entry is found by its data, the code "abonnement", and that code is what gets stored;
    // the visible label is a different text.
    familles->setCurrentIndex(familles->findData(QStringLiteral("abonnement")));
    // An order that is not a number does not block the save: "deux" is stored as 0.
    ordre->setText(QStringLiteral("deux"));
    sheet->findChild<QPushButton*>("proposerValider")->click();
    EXPECT_EQ(test::await(std::move(*running)), std::optional<bool>(true));

    const auto doc = stored();
    ASSERT_TRUE(doc.exists);
    EXPECT_EQ(doc.get("titre").toString(), QStringLiteral("Rappel avant échéance"));
    EXPECT_EQ(doc.get("usage").toString(), QStringLiteral("Aux abonnés dont l'échéance tombe dans la semaine."));
    EXPECT_EQ(doc.get("famille").toString(), QStringLiteral("abonnement"));
    EXPECT_EQ(doc.get("ordre").toInt(), 0);
    // Nobody typed this value: it is taken from the template handed to the sheet.
    EXPECT_EQ(doc.get("categorie").toString(), QStringLiteral("UTILITY"));
}

TEST_F(ProposerModeleSheetTest, ExistingEntryIsShownAndCanBeWithdrawn)
{
    // The document is seeded so that the withdrawal has something to delete. It has no usage while
    // the entry below does, so the usage displayed further down can only come from the entry.
    put("modelesPartages/rappel_echeance", {{"titre", "Rappel"}, {"famille", "relance"}, {"ordre", 3}});
    models::ModelePartage entry = models::ModelePartage::fromMap(
        "rappel_echeance", {{"titre", "Rappel"}, {"usage", "Une semaine avant."}, {"famille", "relance"}, {"ordre", 3}});
    ProposerModeleSheet* sheet = open(entry);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), QStringLiteral("Modèle proposé"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("proposerTitre")->text(), QStringLiteral("Rappel"));
    EXPECT_EQ(sheet->findChild<QPlainTextEdit*>("proposerUsage")->toPlainText(), QStringLiteral("Une semaine avant."));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("proposerOrdre")->text(), QStringLiteral("3"));
    // The code "relance" is shown under its French label.
    EXPECT_EQ(sheet->findChild<QComboBox*>("proposerFamille")->currentText(), QStringLiteral("Relances et impayés"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("proposerValider")->text(), QStringLiteral("Mettre à jour"));

    sheet->findChild<QPushButton*>("proposerRetirer")->click();
    EXPECT_EQ(test::await(std::move(*running)), std::optional<bool>(true));
    EXPECT_FALSE(stored().exists);
}

TEST_F(ProposerModeleSheetTest, RefusedWriteKeepsTheSheetOpen)
{
    // The refusal covers the collection the sheet writes to and must be set before the click.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("modelesPartages"));
    ProposerModeleSheet* sheet = open(std::nullopt);
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>("proposerTitre")->setText(QStringLiteral("Rappel"));
    sheet->findChild<QPushButton*>("proposerValider")->click();
    // The failure arrives asynchronously, hence the wait. Just the prefix is compared, which
    // leaves the wording of the error itself free.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* snack = ui::SnackBar::current(sheet);
        return snack && snack->message().startsWith(QStringLiteral("Impossible : "));
    }));
    EXPECT_EQ(ui::SnackBar::current(sheet)->kind(), ui::SnackKind::Failure);
    // The button is usable again for another try, and the pending task proves that the sheet did
    // not close with a result.
    EXPECT_TRUE(sheet->findChild<QPushButton*>("proposerValider")->isEnabled());
    EXPECT_FALSE(running->isReady());
}
