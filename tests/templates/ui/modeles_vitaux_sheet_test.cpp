/*
 * Checks the sheet where a tenant declares which approved template each essential message uses.
 * The declarations live in documents under tenants/t1/automations, read when the sheet opens and
 * written when a choice is made, while the templates on offer come from the caller. Each line
 * combines the two: a name is declared, a default stands in, or the message is blocked, and the
 * blocked ones are counted at the top. Tests write their documents before opening the sheet, then
 * compare lines, count and stored values.
 */
#include "templates/ui/modeles_vitaux_sheet.h"

#include "tests/settings/settings_world.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

using namespace zerya;
using models::WhatsAppTemplate;
using test::await;
using ui::ModelesVitauxSheet;

namespace {

// Only name, status and language vary; the category is fixed and the component list is empty.
WhatsAppTemplate modele(const QString& name, const QString& status, const QString& language = "fr")
{
    return WhatsAppTemplate(name, status, "UTILITY", language, {});
}

class ModelesVitauxSheetTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    ModelesVitauxSheet* openSheet(bool operateur)
    {
        // "recu_vente" comes three times on purpose: a pending one, an approved English one with
        // its status in lower case, then an approved French one. "ancien_recu" is known but
        // rejected.
        const QList<WhatsAppTemplate> templates{modele("recu_vente", "PENDING"), modele("recu_vente", "approved", "en"),
                                                modele("recu_vente", "APPROVED", "fr"), modele("lettre_pdf", "APPROVED"),
                                                modele("ancien_recu", "REJECTED")};
        auto* sheet = new ModelesVitauxSheet({"t1", operateur, {}}, templates, cloud.documents(), &host);
        sheet->resize(500, 700);
        sheet->QWidget::show(); // the static show() opens it in a sheet
        test::waitUntil([sheet] { return !sheet->chargement(); });
        return sheet;
    }
    // Null when the sheet has no line for that key, which is how a test tells that a line is left
    // out.
    static QWidget* bloc(ModelesVitauxSheet* sheet, const QString& cle)
    {
        return sheet->findChild<QWidget*>("vital_" + cle);
    }
    // Empty when the label is missing or was hidden, so old text in a hidden label is not taken
    // for a count.
    static QString compte(ModelesVitauxSheet* sheet)
    {
        auto* label = sheet->findChild<QLabel*>("modelesVitauxCompte");
        return label && !label->isHidden() ? label->text() : QString();
    }
    void put(const QString& document, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + document).set(data));
    }
    QVariantMap stored(const QString& document)
    {
        return await(cloud.documents()->doc("tenants/t1/" + document).get(cloud::Source::Server)).data;
    }
};

TEST_F(ModelesVitauxSheetTest, EachLineShowsWhetherItCanLeave)
{
    // One declared name is approved and the other rejected, to tell a valid declaration from one
    // that needs the warning.
    put("automations/lettres", {{"lettreTemplate", "lettre_pdf"}, {"messageTemplate", "ancien_recu"}});
    // An empty name counts as no declaration: the evening summary falls back to its default below.
    put("automations/digest", {{"dailyTemplate", ""}});
    auto* sheet = openSheet(true);

    // Index 2 is "lettre_pdf", after the empty choice and "recu_vente". "ancien_recu" is not on
    // offer, so its line stays at 0 although its state is "declare", and the warning is what tells
    // the two apart. With nothing declared, a line is "defaut" if it has a default template and
    // "bloquant" if not.
    const struct {
        const char* cle;
        const char* etat;
        const char* legende; // start of the caption
        int choix;           // selected item
        bool avertissement;  // declared but not approved
    } cases[] = {
        {"recu", "bloquant", "⛔ Le reçu envoyé au client", 0, false},
        {"lettre", "declare", "La lettre part en PIÈCE JOINTE", 2, false},
        {"message_equipe", "declare", "Le message interne part en TEXTE", 0, true},
        {"resume_soir", "defaut", "Le modèle « resume_journee_dosra » sera employé.", 0, false},
        {"silence", "defaut", "Le modèle « dosra_silence » sera employé.", 0, false},
        {"purge", "defaut", "Prévient un client avant la suppression de ses données.", 0, false},
    };
    for (const auto& c : cases) {
        QWidget* line = bloc(sheet, c.cle);
        ASSERT_NE(line, nullptr) << c.cle;
        EXPECT_EQ(line->findChild<QLabel*>("vitalEtat")->property("etat").toString(), c.etat) << c.cle;
        EXPECT_TRUE(line->findChild<QLabel*>("vitalLegende")->text().startsWith(QString::fromUtf8(c.legende))) << c.cle;
        EXPECT_EQ(line->findChild<QComboBox*>("vitalChoix")->currentIndex(), c.choix) << c.cle;
        // The warning label exists only when it applies, so its presence is compared with the
        // flag.
        EXPECT_EQ(line->findChild<QLabel*>("vitalInconnu") != nullptr, c.avertissement) << c.cle;
    }
    // Approved templates once each, in list order, after the empty choice.
    auto* choix = bloc(sheet, "resume_soir")->findChild<QComboBox*>("vitalChoix");
    // The empty choice, "recu_vente" and "lettre_pdf": the two approved languages merge into one
    // item, and the pending and rejected templates add none.
    ASSERT_EQ(choix->count(), 3);
    EXPECT_EQ(choix->itemText(0), "Par défaut (resume_journee_dosra)");
    EXPECT_EQ(choix->itemText(1), "recu_vente");
    // The first item depends on the message: it names the default where there is one, and says
    // that nothing will leave where there is none.
    EXPECT_EQ(bloc(sheet, "recu")->findChild<QComboBox*>("vitalChoix")->itemText(0), "Aucun — rien ne partira");
    EXPECT_EQ(bloc(sheet, "message_equipe")->findChild<QLabel*>("vitalInconnu")->text(),
              "⚠ « ancien_recu » est déclaré mais ne figure pas parmi vos modèles approuvés. Il a pu être supprimé "
              "ou refusé chez Meta.");
    EXPECT_NE(bloc(sheet, "purge")->findChild<QLabel*>("vitalNousSeuls"), nullptr);
    EXPECT_EQ(bloc(sheet, "recu")->findChild<QLabel*>("vitalNousSeuls"), nullptr);
    // recu, proforma, extrait_procedure, abo_echeance, abo_expire.
    EXPECT_EQ(compte(sheet), "5 messages ne peuvent pas partir aujourd'hui.");
}

TEST_F(ModelesVitauxSheetTest, ChoosingWritesTheDeclaration)
{
    auto* sheet = openSheet(false);
    // Two more than in the test above: with no document stored, "lettre" and "message_equipe" have
    // no declaration either and are blocked.
    EXPECT_EQ(compte(sheet), "7 messages ne peuvent pas partir aujourd'hui.");
    // This line appears only when the sheet is opened for an operator.
    EXPECT_EQ(bloc(sheet, "silence"), nullptr);

    // The language is the first approved one's under that name.
    await(sheet->choisir(sheet->usages().value(0), "recu_vente"));
    // The pending French entry is passed over and the English one comes before the approved French
    // one, hence "en".
    EXPECT_EQ(stored("automations/invoice"),
              (QVariantMap{{"receiptTemplate", "recu_vente"}, {"receiptTemplateLang", "en"}}));
    EXPECT_EQ(compte(sheet), "6 messages ne peuvent pas partir aujourd'hui.");

    // Through the drop-down: the first item writes the empty name.
    auto* choix = bloc(sheet, "recu")->findChild<QComboBox*>("vitalChoix");
    EXPECT_EQ(choix->currentText(), "recu_vente");
    // activated is the signal for a pick made by the user; setting the index from code would not
    // send it. The write it starts has no task to await here, so the stored value is polled.
    emit choix->activated(0);
    test::waitUntil([&] { return stored("automations/invoice").value("receiptTemplate") == ""; });
    // Going back to no template also resets the language, from "en" to "fr".
    EXPECT_EQ(stored("automations/invoice").value("receiptTemplateLang"), "fr");

    // A refused write is undone from the cloud and said.
    cloud.faults()->refuse("permission-denied", "tenants/t1/automations/commerce");
    await(sheet->choisir(sheet->usages().value(1), "lettre_pdf"));
    // The chosen name must not stay in memory after the refusal, or the line would show a template
    // that was never stored.
    EXPECT_EQ(sheet->declarations().value("proforma").modele, "");
    auto* snack = ui::SnackBar::current(sheet);
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->message().startsWith("Le réglage n'a pas pu être enregistré : ")) << snack->message().toStdString();
}

TEST_F(ModelesVitauxSheetTest, OpensInASheetUnderItsHeader)
{
    // The task is kept and not awaited yet, since it ends only with the sheet.
    QCoro::Task<void> opening = ModelesVitauxSheet::show(&host, state::AppContext{}, {modele("recu_vente", "APPROVED")});
    auto* sheet = openedSheet<ModelesVitauxSheet>();
    ASSERT_NE(sheet, nullptr);
    test::waitUntil([sheet] { return !sheet->chargement(); });
    auto* header = sheet->findChild<ui::SheetHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), "Modèles vitaux");
    EXPECT_EQ(sheet->findChild<QLabel*>("modelesVitauxHint")->text(),
              "Ces messages partent quand le client n'a rien écrit depuis plus de 24 h. WhatsApp n'accepte alors "
              "qu'un modèle approuvé : sans nom déclaré ici, rien ne part — et rien ne le dit.");
    // Closing has to come before the await, which would otherwise wait for a sheet nobody closes.
    closeSheets();
    await(std::move(opening));
}

} // namespace
