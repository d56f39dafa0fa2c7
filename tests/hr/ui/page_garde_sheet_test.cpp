/*
 * Drives the cover-page sheet through its widgets, found by object name, and checks what comes out
 * of it. The first three tests build the sheet directly and read its fields, cards, previews and
 * signal. The last two go through the awaitable opening call, whose result is optional: the chosen
 * page after the generate button, nothing after a dismissal. The fixture supplies the light theme
 * and the host window that those last two open over.
 */
#include "hr/ui/page_garde_sheet.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zerya;
using ui::rh::CartePageGarde;
using ui::rh::PageGardeSheet;

namespace {

models::InvoiceSettings gardeSheetReglages()
{
    models::InvoiceSettings s;
    s.companyName = QStringLiteral("Kivu Négoce");
    s.address = QStringLiteral("12 avenue du Lac, Goma");
    return s;
}

QByteArray gardeSheetLogo()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0x22, 0xAA, 0x33));
    // Declared before the buffer, which writes straight into it through the pointer, so the array
    // outlives its writer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// SheetHost is a base here, so the tests reach `host`, `openedSheet` and `closeSheets`
// unqualified.
class PageGardeSheetTest : public ::testing::Test, protected test::SheetHost {
protected:
    PageGardeSheetTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }
    // Runs before the SheetHost base is destroyed, so sheets left open by a failed assertion close
    // while their host still exists.
    ~PageGardeSheetTest() override { closeSheets(); }
};

} // namespace

TEST_F(PageGardeSheetTest, StartsWithTheManualsTitleAndTheOfficialModel)
{
    PageGardeSheet sheet(QColor(0xE4, 0x32, 0x2B), gardeSheetLogo(), gardeSheetReglages());
    EXPECT_EQ(sheet.findChild<ui::SheetHeader*>()->title(), QStringLiteral("Page de garde"));
    EXPECT_EQ(sheet.findChild<ui::SheetHeader*>()->subtitle(), QStringLiteral("Trois modèles, choisis en les voyant"));
    // The title is real text, while the subtitle and the mention are placeholders: a sheet left
    // untouched gives a title but an empty subtitle.
    EXPECT_EQ(sheet.findChild<QLineEdit*>("titre")->text(), QStringLiteral("Manuel des procédures internes"));
    EXPECT_EQ(sheet.findChild<QLineEdit*>("sousTitre")->placeholderText(),
              QStringLiteral("Édition 2026 · Applicable à tout le personnel"));
    EXPECT_EQ(sheet.findChild<QPlainTextEdit*>("mention")->placeholderText(),
              QStringLiteral("Document interne — reproduction interdite"));
    EXPECT_EQ(sheet.modele(), QStringLiteral("filet"));
    EXPECT_EQ(sheet.findChild<QLabel*>("description")->text(),
              QStringLiteral("Encadrement double, tout centré. Celle qu'on dépose et qu'on archive."));
    EXPECT_TRUE(sheet.findChild<CartePageGarde*>("carte_filet")->choisie());
    EXPECT_FALSE(sheet.findChild<CartePageGarde*>("carte_bandeau")->choisie());
    EXPECT_TRUE(sheet.findChild<QPushButton*>("generer")->isEnabled());
    EXPECT_EQ(sheet.findChild<QPushButton*>("generer")->text(), QStringLiteral("Générer la page A4"));
}

TEST_F(PageGardeSheetTest, TheButtonFollowsTheTitleAndThePreviewsTheTyping)
{
    PageGardeSheet sheet(QColor(0xE4, 0x32, 0x2B), std::nullopt, gardeSheetReglages());
    auto* titre = sheet.findChild<QLineEdit*>("titre");
    auto* bouton = sheet.findChild<QPushButton*>("generer");
    // Three spaces replace the default title and disable the button, so a blank title counts as
    // none. The cursor stays at the end, hence the typed N gives "   N" and enables it again.
    titre->setText(QStringLiteral("   "));
    EXPECT_FALSE(bouton->isEnabled());
    QTest::keyClicks(titre, QStringLiteral("N"));
    EXPECT_TRUE(bouton->isEnabled());
    sheet.findChild<QLineEdit*>("sousTitre")->setText(QStringLiteral("15 € “net”"));
    // The three previews share the typed texts but each keeps its own model, whichever card is
    // chosen.
    for (const QString& cle : {QStringLiteral("filet"), QStringLiteral("bandeau"), QStringLiteral("laterale")}) {
        const auto* apercu = sheet.findChild<ui::rh::ApercuPageGarde*>(QStringLiteral("apercu_") + cle);
        ASSERT_NE(apercu, nullptr);
        // As typed: neither trimmed nor cleaned.
        EXPECT_EQ(apercu->contenu().titre, QStringLiteral("   N"));
        EXPECT_EQ(apercu->contenu().sousTitre, QStringLiteral("15 € “net”"));
        EXPECT_EQ(apercu->contenu().modele, cle);
    }
}

TEST_F(PageGardeSheetTest, TappingACardChoosesItsModelAndGenerateGivesTheTrimmedTexts)
{
    PageGardeSheet sheet(QColor(0x15, 0x65, 0xC0), std::nullopt, gardeSheetReglages());
    // Shown at a real size so that the card has a laid-out rectangle whose centre can be clicked.
    sheet.resize(900, 900);
    sheet.show();
    auto* bandeau = sheet.findChild<CartePageGarde*>("carte_bandeau");
    QTest::mouseClick(bandeau, Qt::LeftButton, {}, bandeau->rect().center());
    EXPECT_EQ(sheet.modele(), QStringLiteral("bandeau"));
    EXPECT_TRUE(bandeau->choisie());
    EXPECT_FALSE(sheet.findChild<CartePageGarde*>("carte_filet")->choisie());
    EXPECT_EQ(sheet.findChild<QLabel*>("description")->text(),
              QStringLiteral("Bandeau aux couleurs de la maison. Celle qu'on remet à un client ou à un partenaire."));

    sheet.findChild<QLineEdit*>("titre")->setText(QStringLiteral("  Règlement  "));
    sheet.findChild<QLineEdit*>("sousTitre")->setText(QStringLiteral(" 2026 "));
    sheet.findChild<QPlainTextEdit*>("mention")->setPlainText(QStringLiteral(" Interne\n"));
    // Must exist before the click, since a spy records just the emissions that follow its
    // creation.
    QSignalSpy generee(&sheet, &PageGardeSheet::generee);
    sheet.findChild<QPushButton*>("generer")->click();
    ASSERT_EQ(generee.count(), 1);
    const auto choix = generee.at(0).at(0).value<models::PageDeGarde>();
    // The braces fill the fields by position: mention, model, subtitle, title. Surrounding blanks
    // are gone from all three texts, the mention's final line break included.
    EXPECT_EQ(choix, (models::PageDeGarde{QStringLiteral("Interne"), QStringLiteral("bandeau"), QStringLiteral("2026"),
                                          QStringLiteral("Règlement")}));
}

TEST_F(PageGardeSheetTest, OpensOverTheScreenAndClosesWithTheChoice)
{
    std::optional<models::PageDeGarde> choix;
    bool fini = false;
    // The captures live in the lambda object, not in the coroutine's frame, so `ouvrir` has to
    // outlive the suspended task.
    auto ouvrir = [&]() -> QCoro::Task<void> {
        choix = co_await PageGardeSheet::ouvrir(&host, QColor(0xE4, 0x32, 0x2B), gardeSheetLogo(), gardeSheetReglages());
        fini = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the sheet can be looked up
    // on the next line. Holding the task keeps the wait in hand.
    auto tache = ouvrir();
    PageGardeSheet* sheet = openedSheet<PageGardeSheet>();
    ASSERT_NE(sheet, nullptr);
    ui::ZeryaSheet* holder = ui::ZeryaSheet::of(sheet);
    ASSERT_NE(holder, nullptr);
    test::shootWidget(holder, QStringLiteral("hr-page-garde-sheet"));
    auto* laterale = sheet->findChild<CartePageGarde*>("carte_laterale");
    QTest::mouseClick(laterale, Qt::LeftButton, {}, laterale->rect().center());
    test::shootWidget(holder, QStringLiteral("hr-page-garde-sheet-sobre"));
    sheet->findChild<QPushButton*>("generer")->click();
    // The coroutine may resume on a later turn of the event loop, so the result is read after
    // `fini` turns true.
    ASSERT_TRUE(test::waitUntil([&] { return fini; }));
    ASSERT_TRUE(choix.has_value());
    EXPECT_EQ(choix->modele, QStringLiteral("laterale"));
    EXPECT_EQ(choix->titre, QStringLiteral("Manuel des procédures internes"));
    EXPECT_TRUE(choix->sousTitre.isEmpty());
}

TEST_F(PageGardeSheetTest, DismissedItGivesNothing)
{
    // Filled beforehand, so that finding it empty at the end proves the dismissal assigned an
    // empty result.
    std::optional<models::PageDeGarde> choix = models::PageDeGarde{};
    bool fini = false;
    auto ouvrir = [&]() -> QCoro::Task<void> {
        choix = co_await PageGardeSheet::ouvrir(&host, QColor(0xE4, 0x32, 0x2B), std::nullopt, gardeSheetReglages());
        fini = true;
    };
    auto tache = ouvrir();
    PageGardeSheet* sheet = openedSheet<PageGardeSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QToolButton*>("sheetHeaderClose")->click();
    ASSERT_TRUE(test::waitUntil([&] { return fini; }));
    EXPECT_FALSE(choix.has_value());
}
