#include "contracts/services/contract_delta.h"
#include "contracts/ui/contract_settings_sheet.h"
#include "contracts/ui/contract_template_editor.h"
#include "contracts/ui/contract_templates_screen.h"
#include "tests/contracts/contracts_world.h"
#include "tests/support/held_file.h"
#include "tests/support/pdf_read_back.h"
#include "widgets/controls/snack_bar.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPdfView>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

class ContractTemplatesTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    ~ContractTemplatesTest() override
    {
        delete list;
        delete editor;
    }

    void openList(const QString& role = "tenant_admin", std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        ui::ContractTemplatesScreen::Deps deps;
        deps.user = user(role);
        deps.documents = documents ? documents : cloud.documents();
        deps.openEditor = [this](QWidget*, std::optional<models::ContractTemplate> t) {
            edits << (t ? t->name : QStringLiteral("(nouveau)"));
        };
        list = new ui::ContractTemplatesScreen(std::move(deps), &host);
        list->resize(host.size());
        list->show();
        ASSERT_TRUE(test::waitUntil([&] { return list->isLoaded(); }));
    }
    void openEditor(std::optional<models::ContractTemplate> edited)
    {
        ui::ContractTemplateEditorScreen::Deps deps;
        deps.repository = std::make_shared<const data::ContractRepository>(repository());
        deps.edited = std::move(edited);
        deps.fetchInvoice = []() -> QCoro::Task<models::InvoiceSettings> {
            models::InvoiceSettings s;
            s.companyName = "Zerya SARL";
            co_return s;
        };
        deps.onBack = [this] { left = true; };
        editor = new ui::ContractTemplateEditorScreen(std::move(deps), &host);
        editor->resize(host.size());
        editor->show();
    }
    QDialog* dialog(const QString& name) const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible())
                return static_cast<QDialog*>(top);
        return nullptr;
    }
    QList<cloud::DocumentSnapshot> stored() const
    {
        return await(cloud.documents()->collection("tenants/t1/contractTemplates").get()).docs;
    }
    // The newest message over any window (a sheet is a window of its own).
    QString snack() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (ui::SnackBar* bar = ui::SnackBar::current(top); bar && bar->isVisible())
                return bar->message();
        return {};
    }

    ui::ContractTemplatesScreen* list = nullptr;
    ui::ContractTemplateEditorScreen* editor = nullptr;
    QStringList edits;
    bool left = false;
};

TEST_F(ContractTemplatesTest, ListRowsAndAdministratorOnlyDeletion)
{
    openList();
    EXPECT_NE(list->findChild<QLabel*>("contractTemplatesEmpty"), nullptr);
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", "[]"}});
    ASSERT_TRUE(test::waitUntil([&] { return list->templates().size() == 1; }));
    list->findChild<QPushButton*>("contractTemplatesNew")->click();
    list->findChild<QToolButton*>("contractTemplateEdit")->click();
    EXPECT_EQ(edits, (QStringList{"(nouveau)", "Standard"}));

    list->findChild<QToolButton*>("contractTemplateDelete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog("contractTemplateDeleteDialog") != nullptr; }));
    EXPECT_EQ(dialog("contractTemplateDeleteDialog")->findChild<QLabel*>("contractTemplateDeleteText")->text(),
              "Supprimer « Standard » ? Les contrats déjà émis restent intacts — un modèle n'est qu'un point de "
              "départ.");
    dialog("contractTemplateDeleteDialog")->findChild<QPushButton*>("contractTemplateDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return list->templates().isEmpty(); }));
    EXPECT_FALSE(read("contractTemplates/m1").exists);
}

TEST_F(ContractTemplatesTest, AgentsSeeNoBinAndFailedDeletionsAreShown)
{
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", "[]"}});
    openList("agent");
    ASSERT_TRUE(test::waitUntil([&] { return list->templates().size() == 1; }));
    EXPECT_FALSE(list->findChild<QToolButton*>("contractTemplateDelete")->isVisibleTo(list));
    // Even reached another way, the deletion is refused and said so.
    QCoro::connect(list->confirmDelete(list->templates().first()), list, [] {});
    ASSERT_TRUE(test::waitUntil([&] { return dialog("contractTemplateDeleteDialog") != nullptr; }));
    dialog("contractTemplateDeleteDialog")->findChild<QPushButton*>("contractTemplateDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "Seul un administrateur peut supprimer un modèle.");
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(read("contractTemplates/m1").exists);
    delete list;
    list = nullptr;

    openList("tenant_admin", std::make_shared<test::ContractsRefusingDeletes>(cloud.documents()));
    ASSERT_TRUE(test::waitUntil([&] { return list->templates().size() == 1; }));
    list->findChild<QToolButton*>("contractTemplateDelete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog("contractTemplateDeleteDialog") != nullptr; }));
    dialog("contractTemplateDeleteDialog")->findChild<QPushButton*>("contractTemplateDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack().contains("Suppression refusée par le serveur."); }))
        << snack().toStdString();
    EXPECT_TRUE(read("contractTemplates/m1").exists);
}

TEST_F(ContractTemplatesTest, VariablesGoAtTheEndOrReplaceTheSelection)
{
    models::ContractTemplate t;
    t.id = "m1";
    t.name = "Standard";
    t.deltaJson = R"([{"insert":"Entre nous et CLIENT.\n"}])";
    openEditor(t);
    editor->insertVariable("{date}");
    EXPECT_EQ(editor->editor()->toPlainText(), "Entre nous et CLIENT.{date}");
    // Once the user has put the caret in, a selected word is replaced.
    editor->editor()->setFocus();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(test::waitUntil([&] { return editor->editor()->hasFocus(); }));
    QTextCursor c = editor->editor()->textCursor();
    c.setPosition(14);
    c.setPosition(20, QTextCursor::KeepAnchor);
    editor->editor()->setTextCursor(c);
    editor->insertVariable("{entreprise}");
    EXPECT_EQ(editor->editor()->toPlainText(), "Entre nous et {entreprise}.{date}");
    EXPECT_EQ(editor->editor()->textCursor().position(), 14 + 12);
}

TEST_F(ContractTemplatesTest, BoldAllAndFontApplyToWhatIsTypedNext)
{
    openEditor(std::nullopt);
    editor->boldAll();
    EXPECT_EQ(editor->editor()->toPlainText(), "");
    QTest::keyClicks(editor->editor(), "Gras");
    const QJsonArray ops = services::documentToDelta(*editor->editor()->document());
    EXPECT_TRUE(ops.first().toObject()["attributes"].toObject()["bold"].toBool())
        << QJsonDocument(ops).toJson().toStdString();

    delete editor;
    editor = nullptr;
    models::ContractTemplate t;
    t.id = "m1";
    t.name = "Standard";
    t.deltaJson = R"([{"insert":"Texte\n"}])";
    openEditor(t);
    editor->applyFont("Lato");
    EXPECT_EQ(editor->selectedFont(), "Lato");
    // Nothing selected: no existing text changes.
    EXPECT_EQ(editor->deltaJson(), R"([{"insert":"Texte\n"}])");
    QTest::keyClicks(editor->editor(), "Z");
    EXPECT_EQ(editor->deltaJson(), R"([{"attributes":{"font":"Lato"},"insert":"Z"},{"insert":"Texte\n"}])");
}

TEST_F(ContractTemplatesTest, UnreadableBodiesOpenEmpty)
{
    for (const char* body : {"pas du json", R"({"ops":[{"insert":"x\n"}]})"}) {
        models::ContractTemplate t;
        t.id = "m1";
        t.name = "Standard";
        t.deltaJson = QString::fromUtf8(body);
        t.withHeader = true;
        openEditor(t);
        EXPECT_EQ(editor->editor()->toPlainText(), "") << body;
        EXPECT_TRUE(editor->withHeader());
        delete editor;
        editor = nullptr;
    }
}

TEST_F(ContractTemplatesTest, SavingNamesNewAndExistingTemplates)
{
    openEditor(std::nullopt);

    editor->nameField()->setText("   ");
    await(editor->save());
    EXPECT_EQ(snack(), "Donnez un nom au modèle.");
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(left);

    editor->nameField()->setText("  Abonnement ");
    editor->setToolsShown(false);
    editor->setWithHeader(false);
    editor->editor()->textCursor().insertText("Article 1");
    await(editor->save());
    EXPECT_TRUE(left);
    EXPECT_EQ(snack(), "Modèle enregistré ✅");
    ASSERT_EQ(stored().size(), 1);
    const cloud::DocumentSnapshot doc = stored().first();
    EXPECT_EQ(doc.data.value("name"), "Abonnement");
    EXPECT_EQ(doc.data.value("withHeader"), false);
    EXPECT_EQ(doc.data.value("deltaJson"), R"([{"insert":"Article 1\n"}])");

    delete editor;
    editor = nullptr;
    left = false;
    await(cloud.documents()->doc("tenants/t1/contractTemplates/" + doc.id).set({{"note", "gardée"}}, true));
    openEditor(models::ContractTemplate::fromMap(doc.id, read("contractTemplates/" + doc.id).data));
    editor->nameField()->setText("Abonnement v2");
    await(editor->save());
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().first().id, doc.id);
    EXPECT_EQ(stored().first().data.value("name"), "Abonnement v2");
    EXPECT_EQ(stored().first().data.value("note"), "gardée");
}

TEST_F(ContractTemplatesTest, PreviewShowsTheSampleContract)
{
    openEditor(std::nullopt);
    editor->editor()->textCursor().insertText("Entre {societe} et {entreprise}");
    const test::PdfReadBack pdf(await(editor->buildPreview()));
    ASSERT_EQ(pdf.pages(), 2);
    EXPECT_TRUE(pdf.has("Entre {societe} et {entreprise}"));
    EXPECT_TRUE(pdf.has("Contrat CT-APERÇU - page 1 sur 2"));
    EXPECT_TRUE(pdf.has("Pour le client - Client Exemple"));
    editor->showPreview();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isPreviewBusy() && !editor->previewBytes().isEmpty(); }));

    // The preview's pages view shows that document, all its pages fitted to
    // the width.
    auto* view = editor->findChild<QWidget*>(QStringLiteral("contractEditorPreviewView"));
    ASSERT_NE(view, nullptr);
    auto* pages = view->findChild<QPdfView*>();
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return pages->document()->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(pages->document()->pageCount(), 2);
    EXPECT_EQ(pages->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_EQ(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_TRUE(view->isVisibleTo(editor));
}

TEST_F(ContractTemplatesTest, SettingsSheetLoadsPicksAndSaves)
{
    put("automations/contracts", {{"templateName", "contrat_lien"}, {"templateLang", "fr"}, {"signatoryName", "Awa"}});
    ui::ContractSettingsDeps deps;
    deps.repository = std::make_shared<const data::ContractRepository>(repository());
    deps.listTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        co_return QList<models::WhatsAppTemplate>{models::WhatsAppTemplate("b_sans_langue", "approved", "UTILITY", "", {}),
                                                  models::WhatsAppTemplate("a_attente", "PENDING", "UTILITY", "fr", {})};
    };
    QStringList uploads;
    deps.upload = [&uploads](QByteArray, QString name, QString folder, QString type, QString tenant) -> QCoro::Task<QString> {
        uploads << name + " " + folder + " " + type + " " + tenant;
        co_return QStringLiteral("https://x.example/cachet.png");
    };
    deps.drawSignature = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("png"); };
    bool closed = false;
    QCoro::connect(ui::ContractSettingsSheet::show(&host, deps), &host, [&closed] { closed = true; });
    ui::ContractSettingsPanel* panel = openedSheet<ui::ContractSettingsPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !panel->isLoading(); }));
    EXPECT_EQ(panel->findChild<QLineEdit*>("contractSettingsSignatory")->text(), "Awa");
    EXPECT_TRUE(panel->findChild<QPushButton*>("contractSettingsTemplate")->findChildren<QLabel*>().last()->text()
                    == "contrat_lien · fr");

    await(panel->drawStamp());
    EXPECT_EQ(uploads, QStringList{"cachet.png contracts image/png t1"});
    EXPECT_EQ(panel->settings().stampUrl, "https://x.example/cachet.png");
    // Nothing is stored before "Enregistrer".
    EXPECT_FALSE(read("automations/contracts").data.contains("stampUrl"));

    panel->findChild<QPushButton*>("contractSettingsTemplate")->click();
    QWidget* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (picker = top->findChild<QWidget*>("contractSettingsTemplatePicker")))
                return true;
        return false;
    }));
    const QList<QPushButton*> rows = picker->findChildren<QPushButton*>("contractSettingsTemplateChoice");
    ASSERT_EQ(rows.size(), 1);
    rows.first()->click();
    ASSERT_TRUE(test::waitUntil([&] { return panel->settings().templateName == "b_sans_langue"; }));
    EXPECT_EQ(panel->settings().templateLang, "fr");

    panel->findChild<QLineEdit*>("contractSettingsSignatory")->setText("   ");
    panel->findChild<QPushButton*>("contractSettingsSave")->click();
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    const QVariantMap saved = read("automations/contracts").data;
    EXPECT_EQ(saved.value("signatoryName"), "");
    EXPECT_EQ(saved.value("stampUrl"), "https://x.example/cachet.png");
    EXPECT_EQ(saved.value("templateName"), "b_sans_langue");
    EXPECT_EQ(saved.value("templateLang"), "fr");
}

// The picked stamp is read off the window's thread: while the file holds its
// bytes back the sheet stays busy and the window answers; a file that is no
// picture sends nothing.
TEST_F(ContractTemplatesTest, SettingsSheetReadsThePickedStampOffTheWindowThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray png;
    {
        QImage image(1600, 400, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    ui::ContractSettingsDeps deps;
    deps.repository = std::make_shared<const data::ContractRepository>(repository());
    deps.listTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> { co_return {}; };
    QString picked;
    deps.pickImagePath = [&picked](QWidget*) { return picked; };
    QList<QSize> uploads;
    deps.upload = [&uploads](QByteArray bytes, QString, QString, QString, QString) -> QCoro::Task<QString> {
        uploads << QImage::fromData(bytes).size();
        co_return QStringLiteral("https://x.example/cachet.png");
    };
    QCoro::connect(ui::ContractSettingsSheet::show(&host, deps), &host, [] {});
    ui::ContractSettingsPanel* panel = openedSheet<ui::ContractSettingsPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !panel->isLoading(); }));
    auto* pick = panel->findChild<QPushButton*>("contractSettingsPick");

    {
        test::HeldFile held(dir.filePath("cachet.png"));
        ASSERT_TRUE(held.made());
        picked = held.path();
        pick->click();
        EXPECT_TRUE(panel->isBusy());
        EXPECT_FALSE(pick->isEnabled()) << "no second pick while one is read";
        ASSERT_TRUE(held.release(png)) << "the read holds the window's thread";
        ASSERT_TRUE(test::waitUntil([&] { return !panel->isBusy() && !uploads.isEmpty(); }));
    }
    EXPECT_EQ(uploads, QList<QSize>{QSize(800, 200)}) << "fitted within 800 x 800";
    EXPECT_EQ(panel->settings().stampUrl, "https://x.example/cachet.png");

    {
        test::HeldFile held(dir.filePath("notes.png"));
        ASSERT_TRUE(held.made());
        picked = held.path();
        pick->click();
        ASSERT_TRUE(held.release("pas une image"));
        ASSERT_TRUE(test::waitUntil([&] { return !panel->isBusy(); }));
    }
    EXPECT_EQ(uploads.size(), 1);
    EXPECT_TRUE(pick->isEnabled());
}

} // namespace
