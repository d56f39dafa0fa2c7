/*
 * Drives the debt reminder, the debt take-over and the client picker as real widgets against a
 * fake functions server, and checks their pure parsing and preview helpers without any widget. The
 * plain tests call static helpers directly; those on the fixture build a sheet on a shared host,
 * set its child widgets by object name, then await the sheet's own coroutine. Searches, template
 * lists and record creation come in as lambdas, while calls to the server go through a client
 * bound to the fake one. What was sent is then read back from the server's request log, and what
 * the user is told from the snack bar or a label.
 */
#include "debts/ui/debt_client_picker.h"
#include "debts/ui/debt_reminder_sheet.h"
#include "debts/ui/import_debt_sheet.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;

namespace {

models::AppUser debtSheetsUser()
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = "t1";
    user.role = "agent";
    user.displayName = "Awa";
    user.canManageDebts = true;
    return user;
}

// The sheet reads its variables out of the text of this single BODY component, so the placeholders
// in body decide whether the template can be used for a reminder.
models::WhatsAppTemplate debtSheetsTemplate(const QString& name, const QString& status, const QString& body)
{
    return models::WhatsAppTemplate(name, status, "UTILITY", "fr", {QVariantMap{{"type", "BODY"}, {"text", body}}});
}

// The phone doubles as conversationId, which lets the tests compare the identifier sent to the
// server with plain digits.
models::Conversation debtSheetsConversation(const QString& phone, const QString& entreprise, const QString& nom)
{
    models::Conversation c;
    c.conversationId = phone;
    c.phone = phone;
    c.contactName = nom;
    c.business.entreprise = entreprise;
    return c;
}

class DebtSheetsTest : public ::testing::Test, protected test::SheetHost {
protected:
    // The destructor body runs before the members are destroyed, so the sheets are closed while
    // server still exists.
    ~DebtSheetsTest() override { closeSheets(); }
    data::CallableClient client() const { return data::CallableClient(server.url(), nullptr); }
    // Walks the whole log and keeps overwriting, so the latest call to that function wins. If it
    // was never called the result is an empty map, on which a check that a key is absent passes
    // too; pair such a check with one on a value that must be there.
    QVariantMap last(const QString& name) const
    {
        QVariantMap out;
        for (const auto& r : server.requests())
            if (r.function == name)
                out = r.data.toMap();
        return out;
    }
    // Googletest builds a new fixture for each test, so handlers and logged requests do not carry
    // over from one test to the next.
    FakeFunctionsServer server;
};

} // namespace

TEST(DebtReminder, KeepsApprovedTwoVariableTemplatesAndPreviews)
{
    // Two distinct variables and an approved status are needed. "un" has one and "trois" has
    // three, "attente" is still pending. "minuscule" shows that neither the case of the status nor
    // spaces inside the braces matter, and "double" that a repeated {{1}} counts once: three
    // placeholders, two variables.
    const QList<models::WhatsAppTemplate> all{
        debtSheetsTemplate("un", "APPROVED", "Bonjour {{1}}"),
        debtSheetsTemplate("trois", "APPROVED", "{{1}} {{2}} {{3}}"),
        debtSheetsTemplate("attente", "PENDING", "{{1}} {{2}}"),
        debtSheetsTemplate("minuscule", "approved", "Bonjour {{1}}, {{ 2 }}"),
        debtSheetsTemplate("double", "APPROVED", "{{1}} {{1}} {{2}}"),
    };
    const QList<models::WhatsAppTemplate> kept = ui::DebtReminderSheet::utilisables(all);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].name(), "minuscule");
    EXPECT_EQ(kept[1].name(), "double");

    // The two currencies are deliberately uneven: CDF has no entry in "du", and "paye" is missing
    // altogether. Missing amounts print as 0.00, and the remainder is taken from "reste" rather
    // than worked out, hence 500.00 for CDF beside a total of 0.00. The empty invoices matter just
    // for their number, 2.
    const models::Debtor debtor = models::Debtor::fromMap(
        {{"entreprise", "Acme"},
         {"factures", QVariantList{QVariantMap{}, QVariantMap{}}},
         {"du", QVariantMap{{"USD", 100}}},
         {"reste", QVariantMap{{"USD", 60}, {"CDF", 500}}}});
    EXPECT_EQ(ui::DebtReminderSheet::apercu(kept[0], debtor),
              "Bonjour Acme, 2 facture(s) en attente. CDF : total du 0.00, paye 0.00, reste 500.00 ; USD : total du "
              "100.00, paye 0.00, reste 60.00.");
    // Without a debtor the variables are filled with generic wording, and without a template there
    // is nothing to preview, so the text is empty.
    EXPECT_EQ(ui::DebtReminderSheet::apercu(kept[0], std::nullopt),
              "Bonjour le client, Le détail chiffré de sa situation, par devise.");
    EXPECT_EQ(ui::DebtReminderSheet::apercu(std::nullopt, debtor), "");
}

TEST_F(DebtSheetsTest, ReminderSendsWithoutTemplateByEmailAndCountsMissingAsZero)
{
    // The reply leaves out the WhatsApp count on purpose; the closing message must show it as 0.
    server.on("remindDebtors", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{{"email", 1}}); });
    ui::DebtReminderSheet::Deps deps;
    deps.title = "Relancer 1 client(s)";
    deps.count = 1; // every debtor, who happen to be one
    deps.user = debtSheetsUser();
    deps.modules = models::TenantModules{true, true};
    deps.client = client();
    deps.listTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        // A three-variable template is filtered out, so the list was read successfully yet leaves
        // nothing to choose from.
        co_return QList<models::WhatsAppTemplate>{debtSheetsTemplate("trois", "APPROVED", "{{1}} {{2}} {{3}}")};
    };
    ui::DebtReminderSheet sheet(deps, nullptr, &host);
    // The list is read asynchronously from construction on; the labels and the button mean nothing
    // until loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    auto* send = sheet.findChild<QPushButton*>("reminderSend");
    // isVisibleTo asks whether the label would show if the sheet did, so the check does not depend
    // on the sheet being on screen.
    EXPECT_TRUE(sheet.findChild<QLabel*>("reminderNoTemplate")->isVisibleTo(&sheet));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->text(), "Envoyer la relance");
    // Email needs no template, so switching to it is enough to enable a button that was blocked
    // for want of one.
    sheet.findChild<QPushButton*>("reminderChannel_email")->click();
    EXPECT_TRUE(send->isEnabled());
    // Awaiting the coroutine rather than clicking the button guarantees that the request and its
    // reply are done before the checks below.
    test::await(sheet.envoyer());
    const QVariantMap sent = last("remindDebtors");
    // With no conversationId in the deps the key is left out, not sent empty, whereas an absent
    // template does go out as an empty string.
    EXPECT_FALSE(sent.contains("conversationId"));
    EXPECT_EQ(sent.value("lang"), "fr");
    EXPECT_EQ(sent.value("template"), "");
    EXPECT_EQ(sent.value("canal"), "email");
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "0 WhatsApp, 1 e-mail.");
}

// A template list that cannot be read is not a workspace without templates:
// it says so, and "Réessayer" reads it again.
TEST_F(DebtSheetsTest, ReminderTemplateListThatFailedSaysSoAndRetries)
{
    ui::DebtReminderSheet::Deps deps;
    deps.title = "Relancer Acme";
    deps.conversationId = "243";
    deps.user = debtSheetsUser();
    deps.client = client();
    // Held by shared pointer so that the test and whatever copies of the lambda exist count on the
    // same integer.
    auto listed = std::make_shared<int>(0);
    deps.listTemplates = [listed]() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        // The first read fails and later ones succeed. Because the lambda is a coroutine, the
        // exception is kept in the task and comes out where the task is awaited, not at the call.
        if (++*listed == 1)
            throw UserFacingError("Hôte injoignable.");
        co_return QList<models::WhatsAppTemplate>{debtSheetsTemplate("dette", "APPROVED", "{{1}} doit {{2}}")};
    };
    ui::DebtReminderSheet sheet(deps, nullptr, &host);
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    // The failure has its own panel; the label for an empty list must stay hidden, since nothing
    // is known about the templates yet. The text shown is the sheet's own, not the message of the
    // exception.
    EXPECT_FALSE(sheet.findChild<QLabel*>("reminderNoTemplate")->isVisibleTo(&sheet));
    ASSERT_TRUE(sheet.findChild<QWidget*>("reminderTemplatesFailure")->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.findChild<QLabel*>("reminderTemplatesFailureText")->text(),
              "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
    test::shootWidget(&sheet, "debt_reminder_templates_failed");
    sheet.findChild<QPushButton*>("reminderTemplatesFailureRetry")->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    // One read at construction and one for the retry.
    EXPECT_EQ(*listed, 2);
    EXPECT_FALSE(sheet.findChild<QWidget*>("reminderTemplatesFailure")->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.findChild<QComboBox*>()->count(), 1);
    // The single template is selected without any action from the user, so sending is possible at
    // once.
    EXPECT_TRUE(sheet.findChild<QPushButton*>("reminderSend")->isEnabled());
}

TEST_F(DebtSheetsTest, ReminderShowsTheFailure)
{
    server.on("remindDebtors", [](const auto&) {
        return FakeFunctionsServer::Reply::error("INTERNAL", "Envoi refusé.", 500);
    });
    ui::DebtReminderSheet::Deps deps;
    deps.title = "Relancer Acme";
    deps.conversationId = "243";
    deps.user = debtSheetsUser();
    deps.client = client();
    deps.listTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
        co_return QList<models::WhatsAppTemplate>{debtSheetsTemplate("relance", "APPROVED", "{{1}} {{2}}")};
    };
    ui::DebtReminderSheet sheet(deps, nullptr, &host);
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    // The coroutine finishes normally although the server answers with an error: the sheet catches
    // it and keeps the server's message in error().
    test::await(sheet.envoyer());
    EXPECT_EQ(sheet.error(), "Envoi refusé.");
    EXPECT_EQ(last("remindDebtors").value("template"), "relance");
    EXPECT_EQ(last("remindDebtors").value("conversationId"), "243");
}

TEST(DebtTakeOver, ArticlesAsTyped)
{
    struct Case {
        QString name, qte, pv;
        bool added;
        double q;
    };
    const QList<Case> cases{
        {" Riz ", "", "10", true, 1}, {"", "2", "10", false, 0}, {"Riz", "2", "0", false, 0},
        {"Riz", "2,5", "4", true, 2.5}, {"Riz", "abc", "4", false, 0}, {"Riz", "1e5", "4", false, 0},
        {"Riz", "inf", "4", false, 0},  {"Riz", "1,000", "4", false, 0}, {"Riz", "-3", "4", false, 0},
        {"Riz", "1 250,5", "4", true, 1250.5},
    };
    for (const Case& c : cases) {
        const auto article = ui::ImportDebtSheet::lireArticle(c.name, c.qte, c.pv);
        ASSERT_EQ(article.has_value(), c.added) << c.name.toStdString() << c.qte.toStdString();
        if (article) {
            EXPECT_EQ(article->name, "Riz");
            EXPECT_DOUBLE_EQ(article->qte, c.q);
        }
    }
    // The quantity comes first, then the price, and the message opens with the name of the field
    // at fault.
    EXPECT_EQ(ui::ImportDebtSheet::refusArticle("1e5", "4"),
              "Quantité : Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    EXPECT_EQ(ui::ImportDebtSheet::refusArticle("2", "1,000"),
              "Prix unitaire : Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des "
              "décimales, pas plus de 2 chiffres après la virgule.");
    // An empty quantity is no refusal, in line with lireArticle, which reads it as 1.
    EXPECT_EQ(ui::ImportDebtSheet::refusArticle("", "4"), "");
}

TEST_F(DebtSheetsTest, TakeOverReadinessAndTheRequest)
{
    server.on("importClientDebt", [](const auto&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"invoiceNumber", "FA-7"}, {"reste", 70}});
    });
    // Captured by reference in deps.fiche, so it is declared before the sheet and outlives it.
    QStringList fiches;
    ui::ImportDebtSheet::Deps deps;
    deps.user = debtSheetsUser();
    deps.client = client();
    deps.chercher = [](QString, int) -> QCoro::Task<QList<models::Conversation>> { co_return {}; };
    deps.fiche = [&](QString entreprise, QString, QString chiffres, QString) -> QCoro::Task<void> {
        fiches.append(entreprise + "/" + chiffres);
        co_return;
    };
    deps.catalogue = []() -> QCoro::Task<QList<models::CatalogItem>> { co_return {}; };
    ui::ImportDebtSheet sheet(deps, nullptr, &host);
    const QDateTime opened = QDateTime::currentDateTime();
    // The sale date starts about 30 days back. The one-day margin covers midnight passing between
    // the building of the sheet and the reading of the clock.
    EXPECT_LE(std::abs(sheet.dateVente().daysTo(opened) - 30), 1);
    auto* save = sheet.findChild<QPushButton*>("importSave");
    auto* total = sheet.findChild<QLineEdit*>("importTotal");
    auto* paid = sheet.findChild<QLineEdit*>("importPaid");
    auto* phone = sheet.findChild<QLineEdit*>("importPhone");
    auto* reste = sheet.findChild<QLabel*>("importReste");

    struct Case {
        QString total, paid, phone;
        bool ready;
        QString box;
    };
    // The first two rows leave 0 and -50, and both count as settled. The last two both leave 70
    // and differ just in the phone: 8 digits are enough, 7 are not, and the remainder is shown
    // either way.
    const QList<Case> cases{
        {"100", "100", "24381234", false, "Rien ne resterait dû : cette créance est soldée, il n'y a pas lieu de la reprendre."},
        {"100", "150", "24381234", false, "Rien ne resterait dû : cette créance est soldée, il n'y a pas lieu de la reprendre."},
        {"100", "30", "24381234", true, "Reste à devoir : 70 USD"},
        {"100", "30", "2438123", false, "Reste à devoir : 70 USD"},
    };
    for (const Case& c : cases) {
        total->setText(c.total);
        paid->setText(c.paid);
        phone->setText(c.phone);
        // Read straight after setText with no wait, so the sheet has to update the button and the
        // label synchronously.
        EXPECT_EQ(save->isEnabled(), c.ready) << c.paid.toStdString() << " " << c.phone.toStdString();
        EXPECT_TRUE(reste->text().contains(c.box)) << reste->text().toStdString();
    }
    // The last row left a phone that is too short. Total 100 and paid 30 stay in their fields from
    // the loop and are what gets sent below.
    phone->setText("24381234");
    // The article is worth 20, yet "du" must still go out as the 100 that was typed: the lines do
    // not replace the total.
    sheet.ajouter({"Riz", 10, 2});
    // Changed after the article was added, to check that the line is sent with the currency in
    // force at saving time.
    sheet.findChild<QComboBox*>("importCurrency")->setCurrentText("CDF");
    test::await(sheet.enregistrer());
    EXPECT_EQ(fiches, QStringList{"/24381234"}); // no chosen client: the record is created
    const QVariantMap sent = last("importClientDebt");
    EXPECT_EQ(sent.value("conversationId"), "24381234");
    EXPECT_EQ(sent.value("devise"), "CDF");
    EXPECT_EQ(sent.value("du").toDouble(), 100);
    EXPECT_EQ(sent.value("paye").toDouble(), 30);
    EXPECT_EQ(sent.value("libelle"), "");
    // A due date and an invoice number that were not entered are left out of the request, while an
    // empty label is sent as such.
    EXPECT_FALSE(sent.contains("dueDate"));
    EXPECT_FALSE(sent.contains("invoiceNumber"));
    EXPECT_EQ(sent.value("lines").toList().first().toMap().value("devise"), "CDF");
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "Dette inscrite (FA-7) — 70 CDF à recouvrer.");
}

TEST_F(DebtSheetsTest, TakeOverOfAChosenClientKeepsItsRecord)
{
    server.on("importClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    int fiches = 0;
    int searches = 0;
    ui::ImportDebtSheet::Deps deps;
    deps.user = debtSheetsUser();
    deps.client = client();
    deps.chercher = [&](QString text, int limit) -> QCoro::Task<QList<models::Conversation>> {
        ++searches;
        EXPECT_EQ(limit, 20);
        // The searched text comes back as the contact name, so the contact field checked further
        // down also proves which text was searched.
        co_return QList<models::Conversation>{debtSheetsConversation("24381234", "", text)};
    };
    deps.fiche = [&](QString, QString, QString, QString) -> QCoro::Task<void> {
        ++fiches;
        co_return;
    };
    ui::ImportDebtSheet sheet(deps, nullptr, &host);
    auto* field = sheet.findChild<QLineEdit*>("importClient");
    field->setFocus();
    QTest::keyClicks(field, "A");
    test::drainEvents();
    EXPECT_EQ(searches, 0);
    QTest::keyClicks(field, "wa");
    ASSERT_TRUE(waitUntil([&] { return sheet.suggestions().size() == 1; }));
    // The "w" and the "a" are two separate edits, yet they lead to a single search, made with the
    // whole "Awa".
    EXPECT_EQ(searches, 1);
    sheet.findChild<QPushButton*>("importSuggestion")->click();
    ASSERT_TRUE(sheet.client().has_value());
    EXPECT_EQ(sheet.findChild<QLineEdit*>("importPhone")->text(), "24381234");
    EXPECT_EQ(sheet.findChild<QLineEdit*>("importContact")->text(), "Awa");
    sheet.findChild<QLineEdit*>("importTotal")->setText("50");
    test::await(sheet.enregistrer());
    // The phone still matches the chosen client, so its record is used as it is and the creation
    // callback is not called.
    EXPECT_EQ(fiches, 0);
    EXPECT_EQ(last("importClientDebt").value("conversationId"), "24381234");

    // Another number than the chosen client's makes a new record.
    sheet.findChild<QLineEdit*>("importPhone")->setText("24399999999");
    EXPECT_FALSE(sheet.memeFiche());
}

// The take-over keys a client as the counter sale does, so the debt lands on
// the record a sale made for the same number.
TEST_F(DebtSheetsTest, TakeOverKeysANationalNumberAsTheCounterSaleDoes)
{
    server.on("importClientDebt", [](const auto&) { return FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    QStringList fiches;
    ui::ImportDebtSheet::Deps deps;
    deps.user = debtSheetsUser();
    deps.client = client();
    deps.chercher = [](QString, int) -> QCoro::Task<QList<models::Conversation>> {
        co_return QList<models::Conversation>{debtSheetsConversation("243812345678", "Kab SARL", "Jean")};
    };
    deps.fiche = [&](QString, QString, QString chiffres, QString) -> QCoro::Task<void> {
        fiches.append(chiffres);
        co_return;
    };
    deps.catalogue = []() -> QCoro::Task<QList<models::CatalogItem>> { co_return {}; };
    // A leading 0 is dropped and 243 put in front, a bare national number just gets 243, and a
    // full number is unchanged: all three end as 243812345678. That key must be the same for the
    // created record and for the debt, or the debt would hang on another client.
    for (const QString typed : {"0812345678", "812345678", "243812345678"}) {
        fiches.clear();
        ui::ImportDebtSheet sheet(deps, nullptr, &host);
        sheet.findChild<QLineEdit*>("importTotal")->setText("50");
        sheet.findChild<QLineEdit*>("importPhone")->setText(typed);
        test::await(sheet.enregistrer());
        EXPECT_EQ(fiches, QStringList{"243812345678"}) << typed.toStdString();
        EXPECT_EQ(last("importClientDebt").value("conversationId"), "243812345678") << typed.toStdString();
    }

    // The record a sale made is the same client, typed either way.
    ui::ImportDebtSheet sheet(deps, nullptr, &host);
    QTest::keyClicks(sheet.findChild<QLineEdit*>("importClient"), "Ka");
    ASSERT_TRUE(waitUntil([&] { return sheet.suggestions().size() == 1; }));
    sheet.findChild<QPushButton*>("importSuggestion")->click();
    // memeFiche has to normalise the typed number before comparing it; as raw text, 0812345678
    // differs from the client's 243812345678.
    sheet.findChild<QLineEdit*>("importPhone")->setText("0812345678");
    EXPECT_TRUE(sheet.memeFiche());
}

TEST_F(DebtSheetsTest, PickerSearchesAndCreates)
{
    QStringList asked;
    const ui::DebtClientPicker::Recherche chercher = [&](QString text, int limit) -> QCoro::Task<QList<models::Conversation>> {
        asked.append(text);
        EXPECT_EQ(limit, 30);
        co_return QList<models::Conversation>{debtSheetsConversation("24381", "Acme", "Awa"),
                                              debtSheetsConversation("24399", "", "")};
    };
    QStringList created;
    const ui::DebtClientPicker::Creation creer = [&](QString entreprise, QString nom, QString chiffres) -> QCoro::Task<void> {
        created.append(entreprise + "/" + nom + "/" + chiffres);
        co_return;
    };
    std::optional<ui::DebtClientPicker::NouveauClient> answer;
    ui::DebtClientPicker::NouveauClient initial;
    bool focusNumero = false;
    // Stands in for the dialog the picker would open. It notes what the picker prefilled and
    // whether the number field gets the focus, then returns answer, which the test sets before
    // each call to creer().
    const ui::DebtClientPicker::Dialogue dialogue =
        [&](QWidget*, ui::DebtClientPicker::NouveauClient start, bool focus)
        -> QCoro::Task<std::optional<ui::DebtClientPicker::NouveauClient>> {
        initial = start;
        focusNumero = focus;
        const auto copy = answer;
        co_return copy;
    };

    {
        // A blank query is trimmed to nothing, so the prompt is shown and no search starts. The
        // scope ends this picker before the next one uses the same host and log.
        ui::DebtClientPicker empty(chercher, creer, "  ", nullptr, &host, dialogue);
        EXPECT_EQ(empty.findChild<QLabel*>("pickerEmpty")->text(), "Tapez un nom, une entreprise ou un numéro.");
        test::drainEvents();
        EXPECT_TRUE(asked.isEmpty());
    }

    ui::DebtClientPicker picker(chercher, creer, " acme ", nullptr, &host, dialogue);
    EXPECT_EQ(picker.findChild<QLineEdit*>("pickerSearch")->text(), "acme");
    ASSERT_TRUE(waitUntil([&] { return picker.results().size() == 2; }));
    // The initial text is trimmed before the search, which starts without any typing.
    EXPECT_EQ(asked, QStringList{"acme"});
    EXPECT_EQ(ui::DebtClientPicker::titre(picker.results()[0]), "Acme");
    // The subtitle joins the contact and the number with a dot; when the contact is empty, as in
    // the second result, the number stands alone with no separator.
    EXPECT_EQ(ui::DebtClientPicker::sousTitre(picker.results()[0]), "Awa · +24381");
    EXPECT_EQ(ui::DebtClientPicker::titre(picker.results()[1]), "");
    EXPECT_EQ(ui::DebtClientPicker::sousTitre(picker.results()[1]), "+24399");

    picker.findChild<QLineEdit*>("pickerSearch")->clear();
    // Clearing the field drops the results at once, without waiting for a search.
    EXPECT_TRUE(picker.results().isEmpty());
    EXPECT_FALSE(picker.loading());

    // Text that is not a number prefills the name, and the focus goes to the number, which is
    // still to be entered.
    picker.saisie("Jean Kabila");
    answer = ui::DebtClientPicker::NouveauClient{"2438123", "Jean", ""};
    test::await(picker.creer());
    EXPECT_EQ(initial.nom, "Jean Kabila");
    EXPECT_TRUE(focusNumero);
    // Seven digits are too few, so the creation callback is not reached and the user is told why.
    EXPECT_TRUE(created.isEmpty());
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), "Numéro incomplet : indicatif du pays compris.");

    // Text that is a number prefills the number field instead, reduced to its digits, and the
    // focus is not sent there.
    picker.saisie("+243 812 345 678");
    answer = ui::DebtClientPicker::NouveauClient{"243812345678", "Jean", "Kab SARL"};
    test::await(picker.creer());
    EXPECT_EQ(initial.numero, "243812345678");
    EXPECT_FALSE(focusNumero);
    // NouveauClient is written number, name, company, while the creation callback receives
    // company, name, number.
    EXPECT_EQ(created, QStringList{"Kab SARL/Jean/243812345678"});

    // A national number creates the record under the identifier a sale gives it.
    created.clear();
    picker.saisie("Marie");
    answer = ui::DebtClientPicker::NouveauClient{"0823456789", "Marie", ""};
    test::await(picker.creer());
    // 0823456789 loses its 0 and gains 243 before the callback sees it; the leading slash is the
    // empty company.
    EXPECT_EQ(created, QStringList{"/Marie/243823456789"});

    // The number serves both as the identifier and as the WhatsApp number, and the new
    // conversation starts open.
    const models::Conversation c = ui::DebtClientPicker::nouvelleConversation("243812345678", "Jean", "Kab SARL");
    EXPECT_EQ(c.conversationId, "243812345678");
    EXPECT_EQ(c.business.telWhatsapp, "243812345678");
    EXPECT_EQ(c.status, "open");
}
