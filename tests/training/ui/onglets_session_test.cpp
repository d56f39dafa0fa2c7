#include "training/ui/onglet_finances.h"
#include "training/ui/onglet_inscrits.h"

#include "common/models/field_operation.h"
#include "common/services/print_service.h"
#include "operations/register.h"
#include "operations/ui/document_delivery_sheet.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/stream_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <tuple>

using namespace zerya;
using data::FormationRepository;
using models::DepenseFormation;
using models::Inscription;
using models::SessionFormation;
using models::StatutInscription;
using test::await;
using test::FakeFunctionsServer;
using test::SheetHost;
using Reply = FakeFunctionsServer::Reply;

namespace {

// What the delivery sheet was opened with.
struct OngletsRemise {
    models::FieldOperation operation;
    // True when the sheet may print but not send, which is the case for a sale made offline.
    bool impressionSeule = false;
    QString titre;
};

// Record shared by the fixture and the callbacks it hands out. They hold it by shared_ptr, so it
// stays valid for as long as one of them does.
struct OngletsVu {
    QList<OngletsRemise> remises;
    QStringList enFile; // kinds handed to the offline queue
    // Filled in step with enFile: the request at an index belongs to the kind at the same index.
    QList<QVariantMap> requetes;
};

// Stands in for the delivery sheet: notes its arguments and finishes at once, as if the sheet had
// been closed without a result. Both parameters are taken by value, so the coroutine owns its
// copies.
QCoro::Task<QVariant> ongletsRemettre(std::shared_ptr<OngletsVu> vu, ui::ScreenArgs args)
{
    OngletsRemise r;
    // A missing or differently typed entry would give a default FieldOperation instead of an
    // error, so the tests check its fields.
    r.operation = args.params.value(QStringLiteral("operation")).value<models::FieldOperation>();
    r.impressionSeule = args.params.value(QStringLiteral("impressionSeule")).toBool();
    r.titre = args.params.value(QStringLiteral("titre")).toString();
    vu->remises << r;
    co_return QVariant();
}

// Stands in for the offline queue. It answers true to whatever it is given and keeps the request
// so that its content can be compared with the invoice.
QCoro::Task<bool> ongletsEnFile(std::shared_ptr<OngletsVu> vu, QString kind, QVariantMap request)
{
    vu->enFile << kind;
    vu->requetes << request;
    co_return true;
}

// Gives each test a stored session, "Couture", with a price of 200 and 10 places, in an otherwise
// empty training. Members are built in the order they are declared, and several take earlier ones,
// so that order matters.
class OngletsSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // The fake server's address has to be in the settings before they are installed, since
        // that is how callable functions are pointed at it.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
        // Default answer for a sale; a test that needs a refusal registers its own handler under
        // the same name.
        server.on("registerOperation", [](const auto&) { return Reply::ok(QVariantMap{{"id", "op-1"}}); });
        // The opener captures a copy of the shared record and not the fixture, because the
        // registration is not tied to the fixture's lifetime.
        ui::registerSheet(QStringLiteral("DocumentDeliverySheet"),
                          [vu = vu](QWidget*, const ui::ScreenArgs& args) { return ongletsRemettre(vu, args); });
        SessionFormation s;
        s.titre = QStringLiteral("Couture");
        s.prix = 200;
        s.capacite = 10;
        s.formateur = QStringLiteral("Mme Kanku");
        s.lieu = QStringLiteral("Salle B");
        s.ville = QStringLiteral("Gombe");
        // Awaited here, so a test body starts with a session that exists and an id it can use.
        sessionId = await(repo->creerSession(s));
    }
    // Open sheets go first, while the cloud they use is still installed. The recording opener is
    // then replaced so that it does not carry over to a later test.
    void TearDown() override
    {
        host.closeSheets();
        ui::registerSheet(QStringLiteral("DocumentDeliverySheet"), ui::SheetOpener());
        cloud::resetCloudApp();
    }

    // Each call opens new streams on the repository, so a tab built from it receives what is
    // really stored, including writes made by the test behind its back.
    ui::DetailSession deps(state::AppContext contexte = {}) const
    {
        ui::DetailSession d;
        d.context = contexte;
        d.repository = repo;
        d.sessionId = sessionId;
        d.session = repo->session(sessionId);
        d.inscriptions = repo->inscriptions(sessionId);
        d.user = models::AppUser("u1", "Awa", "awa@exemple.cd", "t1", "tenant_admin");
        // The branch is set on the user after construction; the payment test finds it again as the
        // invoice's idSuc.
        d.user->idSuc = QStringLiteral("S1");
        return d;
    }

    // Builds the trainees tab and returns it once its header exists. The operations factory
    // captures the fixture, so the tab must not outlive it; a unique_ptr local to the test body is
    // released before TearDown. The wait uses EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<ui::OngletInscrits> ongletInscrits(state::AppContext contexte = {})
    {
        auto onglet = std::make_unique<ui::OngletInscrits>(deps(contexte), &host.host);
        onglet->setOperations([this] {
            return data::OperationRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(),
                                             [v = vu](QString kind, QVariantMap request) {
                                                 return ongletsEnFile(v, std::move(kind), std::move(request));
                                             });
        });
        onglet->resize(900, 700);
        onglet->show();
        // The session has arrived once the header shows.
        EXPECT_TRUE(test::waitUntil([&] { return onglet->findChild<QWidget*>("inscritsEnTete") != nullptr; }));
        return onglet;
    }

    // Reads the list through a subscription of its own, so the result does not depend on what the
    // tab has drawn so far.
    QList<Inscription> inscrits() const { return test::firstValue(repo->inscriptions(sessionId)); }
    // Returns the counter kept on the session, not the length of the list, so the two can be
    // checked against each other. A missing session gives -1, which cannot be taken for a session
    // with nobody enrolled.
    qint64 compte() const
    {
        const std::optional<SessionFormation> s = test::firstValue(repo->session(sessionId));
        return s ? s->inscrits : -1;
    }
    static int cartes(const QWidget* onglet) { return int(onglet->findChildren<QFrame*>("inscritCarte").size()); }

    // The form filled and saved.
    static void remplir(const QString& nom, const QString& tel, const QString& montant)
    {
        QDialog* dialog = SheetHost::shownDialog(QStringLiteral("inscritDialog"));
        // A failed ASSERT leaves this helper alone; the calling test goes on and fails at its next
        // wait.
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("inscritNomChamp")->setText(nom);
        auto* champTel = dialog->findChild<QLineEdit*>("inscritTelChamp");
        // The number is locked when a trainee is edited. setText would still change a disabled
        // field, so the check keeps the test to what a user can do.
        if (champTel->isEnabled())
            champTel->setText(tel);
        // The amount goes in as raw text, so forms such as "12,5" or "-50" reach the dialog's own
        // parser.
        dialog->findChild<QLineEdit*>("inscritMontantChamp")->setText(montant);
        dialog->findChild<QPushButton*>("inscritEnregistrer")->click();
    }

    void inscrireParLOnglet(QWidget* onglet, const QString& nom, const QString& tel, const QString& montant)
    {
        onglet->findChild<QPushButton*>("inscritsInscrire")->click();
        remplir(nom, tel, montant);
    }

    // Opens the payment of the card's trainee and saves `montant`.
    static void encaisserSurCarte(QWidget* carte, const QString& montant, bool facture = true)
    {
        // The round buttons of a card share one object name and are told apart by their tooltip.
        // If none matches, no dialog opens and the ASSERT below reports it.
        for (QToolButton* b : carte->findChildren<QToolButton*>("rondAction"))
            if (b->toolTip() == QLatin1String("Encaisser"))
                b->click();
        QDialog* dialog = SheetHost::shownDialog(QStringLiteral("encaisserDialog"));
        ASSERT_NE(dialog, nullptr);
        // A null string keeps the amount the dialog proposes. The test is on null and not on
        // empty, so blank input can still be typed in on purpose.
        if (!montant.isNull())
            dialog->findChild<QLineEdit*>("encaisserMontant")->setText(montant);
        // Set in both directions, so the helper does not depend on the box's initial state.
        dialog->findChild<QCheckBox*>("encaisserFacture")->setChecked(facture);
        dialog->findChild<QPushButton*>("encaisserEnregistrer")->click();
    }

    SheetHost host;
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Shared with the network service, which lets a test cut the connection by reporting a new
    // link state here.
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    // Declared after network, so it is destroyed before the service it refers to.
    test::ScopedNetworkService networkScope{network};
    std::shared_ptr<const FormationRepository> repo =
        std::make_shared<FormationRepository>(QStringLiteral("t1"), cloud.documents());
    std::shared_ptr<OngletsVu> vu = std::make_shared<OngletsVu>();
    QString sessionId;
};

} // namespace

// Trainees ---------------------------------------------------------------------------------

TEST_F(OngletsSessionTest, EnrollingANumberAgainKeepsItsPaymentsAndCountsOnce)
{
    auto onglet = ongletInscrits();
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa Mbuyi"), QStringLiteral("+243 810 000 001"),
                       QStringLiteral("200"));
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    // value(0) gives a default Inscription when the list is empty, where an index would assert;
    // the comparisons then fail in the ordinary way.
    const QString id = inscrits().value(0).id;
    // Paid directly through the repository, to have a sum that the second enrolment could wrongly
    // reset.
    await(repo->encaisser(id, 80));

    // The same number without plus sign and spaces. It has to lead to the same enrolment: name and
    // agreed amount are replaced, while the id and the 80 paid stay.
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa M."), QStringLiteral("243810000001"), QStringLiteral("250"));
    ASSERT_TRUE(test::waitUntil([&] { return inscrits().value(0).nom == QLatin1String("Awa M."); }));
    const QList<Inscription> liste = inscrits();
    ASSERT_EQ(liste.size(), 1);
    EXPECT_EQ(liste[0].id, id);
    EXPECT_EQ(liste[0].phone, QStringLiteral("243810000001"));
    EXPECT_EQ(liste[0].montantPaye, 80);
    EXPECT_EQ(liste[0].montantConvenu, 250);
    EXPECT_EQ(liste[0].source, QStringLiteral("manuel"));
    // The session's counter must not rise for a number it already counted.
    EXPECT_EQ(compte(), 1);
    EXPECT_EQ(cartes(onglet.get()), 1);
    const auto* ligne = onglet->findChild<QLabel*>("inscritMontants");
    ASSERT_TRUE(test::waitUntil([&] { return ligne && ligne->text().contains(u"250"); }));
    // 250 agreed less 80 paid leaves 170. The places count the person once: 10 less 1 is 9.
    EXPECT_EQ(ligne->text(), QStringLiteral("Payé 80 / 250 USD — reste 170"));
    EXPECT_EQ(onglet->findChild<QLabel*>("inscritsCompte")->text(),
              QStringLiteral("1 inscrits actifs sur 10 places — 9 restantes"));
}

TEST_F(OngletsSessionTest, EditingSendsOnlyTheFormsFields)
{
    // Carries a conversation and a web origin, which the form has no fields for. Writing back a
    // whole record built from the form would lose them.
    Inscription i;
    i.sessionId = sessionId;
    i.nom = QStringLiteral("Jean");
    i.phone = QStringLiteral("243820000002");
    i.conversationId = QStringLiteral("conv-9");
    i.source = QStringLiteral("web");
    i.montantConvenu = 200;
    await(repo->inscrire(i));
    auto onglet = ongletInscrits();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    // The payment is made outside the form, so it also shows whether saving the form touches the
    // sum paid.
    await(repo->encaisser(inscrits()[0].id, 50));
    onglet->findChild<QToolButton*>("inscritModifier")->click();
    // The "999" is never typed, because remplir skips the locked number field; the comma in "12,5"
    // is read as a decimal mark.
    remplir(QStringLiteral("Jean K."), QStringLiteral("999"), QStringLiteral("12,5"));
    ASSERT_TRUE(test::waitUntil([&] { return inscrits().value(0).nom == QLatin1String("Jean K."); }));
    const Inscription apres = inscrits()[0];
    EXPECT_EQ(apres.phone, QStringLiteral("243820000002"));
    EXPECT_EQ(apres.montantConvenu, 12.5);
    EXPECT_EQ(apres.montantPaye, 50);
    EXPECT_EQ(apres.conversationId, QStringLiteral("conv-9"));
    EXPECT_EQ(apres.source, QStringLiteral("web"));
}

TEST_F(OngletsSessionTest, ANegativeAgreedAmountIsRefusedWithItsReasonAndNothingWritten)
{
    auto onglet = ongletInscrits();
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa"), QStringLiteral("243810000001"), QStringLiteral("-50"));
    QDialog* dialog = SheetHost::shownDialog(QStringLiteral("inscritDialog"));
    ASSERT_NE(dialog, nullptr);
    // The refusal appears in the dialog itself, which stays open with its fields filled in.
    auto* erreur = dialog->findChild<QLabel*>("inscritErreur");
    ASSERT_NE(erreur, nullptr);
    EXPECT_TRUE(erreur->isVisible());
    EXPECT_EQ(erreur->text(), QStringLiteral("Le montant ne peut pas être négatif."));
    if (!qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
        dialog->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/inscrit-montant-refus.png");

    // Corrected in the same dialog, what was typed is kept.
    dialog->findChild<QLineEdit*>("inscritMontantChamp")->setText(QStringLiteral("150"));
    dialog->findChild<QPushButton*>("inscritEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    EXPECT_EQ(inscrits().value(0).nom, QStringLiteral("Awa"));
    EXPECT_EQ(inscrits().value(0).montantConvenu, 150);
    // One enrolment after two presses of the save button: the refused one did not reach the
    // counter.
    EXPECT_EQ(compte(), 1);
}

TEST_F(OngletsSessionTest, RemovingATraineeDeletesItAndLowersTheCount)
{
    auto onglet = ongletInscrits();
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa"), QStringLiteral("243810000001"), QStringLiteral("200"));
    inscrireParLOnglet(onglet.get(), QStringLiteral("Bea"), QStringLiteral("243810000002"), QStringLiteral("200"));
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 2; }));
    ASSERT_EQ(compte(), 2);
    // The first card is Awa's, as the name in the confirmation text below confirms.
    QWidget* carte = onglet->findChildren<QFrame*>("inscritCarte").value(0);
    for (QToolButton* b : carte->findChildren<QToolButton*>("rondAction"))
        if (b->toolTip() == QLatin1String("Retirer de la promotion"))
            b->click();
    QDialog* dialog = SheetHost::shownDialog(QStringLiteral("retirerDialog"));
    ASSERT_NE(dialog, nullptr);
    // The confirmation names the trainee and the sum that goes with her, 0 USD here since nothing
    // was paid. The rest of the sentence is left unchecked.
    EXPECT_TRUE(dialog->findChild<QLabel*>("retirerTexte")->text().startsWith(
        QStringLiteral("Awa sortira de la liste, et les règlements déjà saisis (0 USD)")));
    dialog->findChild<QPushButton*>("retirerConfirmer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    EXPECT_EQ(inscrits().value(0).nom, QStringLiteral("Bea"));
    // The counter follows the deletion, from 2 to 1, so it keeps matching the list.
    EXPECT_EQ(compte(), 1);
}

TEST_F(OngletsSessionTest, ACardWithoutContactsOffersOnlyPaymentAndRemoval)
{
    Inscription i;
    i.sessionId = sessionId;
    i.nom = QStringLiteral("Sans contact");
    // More paid than agreed, to check that the card says "soldé" instead of showing a remainder of
    // -100.
    i.montantPaye = 300;
    i.montantConvenu = 200;
    await(repo->inscrire(i));
    auto onglet = ongletInscrits();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    // Collects the tooltips of the buttons marked actif. With no number, address or conversation,
    // the ones that would contact the trainee are left out.
    QStringList actifs;
    for (QToolButton* b : onglet->findChildren<QToolButton*>("rondAction"))
        if (b->property("actif").toBool())
            actifs << b->toolTip();
    EXPECT_EQ(actifs, (QStringList{"Encaisser", "Retirer de la promotion"}));
    const auto* ligne = onglet->findChild<QLabel*>("inscritMontants");
    EXPECT_EQ(ligne->text(), QStringLiteral("Payé 300 / 200 USD — soldé"));
    EXPECT_EQ(ligne->property("etat").toString(), QStringLiteral("solde"));
}

// Payment and invoice ----------------------------------------------------------------------

TEST_F(OngletsSessionTest, APaymentIsRecordedThenSoldAndHandedOver)
{
    auto onglet = ongletInscrits();
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa"), QStringLiteral("243810000001"), QStringLiteral("200"));
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    // Created before the click, so the signal cannot be missed. It marks the end of a whole
    // payment, invoice included, which makes it the point to wait for before checking the server.
    QSignalSpy fini(onglet.get(), &ui::OngletInscrits::encaissementTermine);
    QWidget* carte = onglet->findChildren<QFrame*>("inscritCarte").value(0);
    // The remainder is offered first.
    for (QToolButton* b : carte->findChildren<QToolButton*>("rondAction"))
        if (b->toolTip() == QLatin1String("Encaisser"))
            b->click();
    QDialog* dialog = SheetHost::shownDialog(QStringLiteral("encaisserDialog"));
    ASSERT_NE(dialog, nullptr);
    // 200 agreed and nothing paid gives 200.00. The proposal is written with a point, while the
    // 20,5 typed next uses a comma, and the parser takes both.
    EXPECT_EQ(dialog->findChild<QLineEdit*>("encaisserMontant")->text(), QStringLiteral("200.00"));
    dialog->findChild<QLineEdit*>("encaisserMontant")->setText(QStringLiteral("20,5"));
    dialog->findChild<QPushButton*>("encaisserEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 1; }));

    EXPECT_EQ(inscrits().value(0).montantPaye, 20.5);
    ASSERT_EQ(server.callCount("registerOperation"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("kind").toString(), QStringLiteral("sale"));
    // Awa has no conversation yet, so her phone number, reduced to digits, is sent in its place.
    EXPECT_EQ(sent.value("conversationId").toString(), QStringLiteral("243810000001"));
    EXPECT_EQ(sent.value("paid").toDouble(), 20.5);
    // The invoice covers the sum just received and not the agreed price, so paid and due are both
    // 20.5 although 200 was agreed.
    EXPECT_EQ(sent.value("due").toDouble(), 20.5);
    EXPECT_EQ(sent.value("receiptChannel").toString(), QStringLiteral("email"));
    EXPECT_EQ(sent.value("note").toString(), QStringLiteral("Frais de formation — Couture"));
    const QVariantMap ligne = sent.value("lines").toList().value(0).toMap();
    EXPECT_EQ(ligne.value("name").toString(), QStringLiteral("Formation « Couture »"));
    EXPECT_EQ(ligne.value("nature").toString(), QStringLiteral("service"));
    EXPECT_EQ(ligne.value("pv").toDouble(), 20.5);
    EXPECT_EQ(sent.value("client").toMap().value("entreprise").toString(), QStringLiteral("Awa"));

    ASSERT_EQ(vu->remises.size(), 1);
    const OngletsRemise& r = vu->remises[0];
    EXPECT_FALSE(r.impressionSeule);
    EXPECT_EQ(r.titre, QStringLiteral("Facture de formation"));
    // The id comes from the server's answer, whereas the invoice number is already in the request;
    // the sheet must show the same number as the recorded sale.
    EXPECT_EQ(r.operation.id, QStringLiteral("op-1"));
    EXPECT_EQ(r.operation.invoiceNumber, sent.value("invoiceNumber").toString());
    // This is the signed-in user from deps, who happens to have the same name as the trainee.
    EXPECT_EQ(r.operation.userName, QStringLiteral("Awa"));
    EXPECT_EQ(r.operation.idSuc, QStringLiteral("S1"));

    // Box cleared: the enrolment alone changes.
    encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QStringLiteral("10"), false);
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 2; }));
    // 20.5 and 10 add up, which shows that a payment increases the sum and does not replace it.
    // With the box cleared there is no second sale and no second delivery sheet.
    EXPECT_EQ(inscrits().value(0).montantPaye, 30.5);
    EXPECT_EQ(server.callCount("registerOperation"), 1);
    EXPECT_EQ(vu->remises.size(), 1);

    // A refused amount keeps the dialog open with the parser's reason; nothing is recorded.
    const struct {
        const char* tape;
        const char* raison;
    } refus[] = {
        {"abc", "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
        {"-50", "Le montant ne peut pas être négatif."},
        {"0", "Indiquez un montant supérieur à 0."},
        {"  ", "Indiquez un montant supérieur à 0."},
    };
    // The card is looked up again on each turn, because the earlier payments may have redrawn the
    // list.
    for (const auto& r : refus) {
        SCOPED_TRACE(r.tape);
        encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QString::fromUtf8(r.tape));
        QDialog* refuse = SheetHost::shownDialog(QStringLiteral("encaisserDialog"));
        ASSERT_NE(refuse, nullptr);
        auto* erreur = refuse->findChild<QLabel*>("encaisserErreur");
        ASSERT_NE(erreur, nullptr);
        EXPECT_TRUE(erreur->isVisible());
        EXPECT_EQ(erreur->text(), QString::fromUtf8(r.raison));
        if (QByteArray(r.tape) == "-50" && !qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
            refuse->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/inscrit-encaisser-refus.png");
        // The dialog stays open after a refusal, so it is closed by hand before the next turn
        // looks for a dialog of the same name.
        refuse->findChild<QPushButton*>("encaisserAnnuler")->click();
    }
    // The signal is also emitted when a payment is cancelled: two recorded and four cancelled make
    // six.
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 2 + int(std::size(refus)); }));
    EXPECT_EQ(inscrits().value(0).montantPaye, 30.5);
    EXPECT_EQ(server.callCount("registerOperation"), 1);
}

// Follows a payment to the printed page. Here registerOperations puts the real delivery sheet in
// place of the recording one set up by the fixture, so vu is not used.
TEST_F(OngletsSessionTest, TheTrainingReceiptNamesTheBusiness)
{
    // The delivery sheet itself, printing on a recorded channel.
    registerOperations();
    channel::LocalMessenger messenger;
    QList<QByteArray> imprimes;
    services::PrintService::instance().setMessenger(&messenger);
    // The channel object is a temporary; the handler stays with the messenger, which has to live
    // until printing is over.
    channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
        .setMethodCallHandler([&imprimes](const channel::MethodCall& call, channel::MethodResponder r) {
            // Keeps the document's bytes as they were sent to the printer, so the PDF can be read
            // back below.
            imprimes << call.arguments.toMap().value(QStringLiteral("bytes")).toByteArray();
            r.success(true);
        });
    await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set({{"displayName", "Centre Awa"}}, true));
    // Declared before the tab, and so destroyed after it: the context carries a plain pointer to
    // this controller.
    state::TenantController entreprise;
    entreprise.load(QStringLiteral("t1"));
    ASSERT_TRUE(test::waitUntil([&] { return entreprise.tenant().has_value(); }));
    state::AppContext contexte;
    contexte.tenant = &entreprise;
    auto onglet = ongletInscrits(contexte);
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa"), QStringLiteral("243810000001"), QStringLiteral("200"));
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));

    // The tenant's displayName prints until the invoice settings carry a company name; the second
    // case sets one and it takes precedence.
    const struct {
        const char* reglage; // the invoice settings' company name
        const char* attendu;
    } cases[] = {{"", "Centre Awa"}, {"Institut Awa SARL", "Institut Awa SARL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attendu);
        await(cloud.documents()
                  ->doc(QStringLiteral("tenants/t1/automations/invoice"))
                  .set({{"companyName", QString::fromUtf8(c.reglage)}}, true));
        // Emptied on each turn, so that the wait for one document cannot be met by the previous
        // one.
        imprimes.clear();
        encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QStringLiteral("20"));
        auto* remise = host.openedSheet<ui::DocumentDeliveryContent>();
        ASSERT_NE(remise, nullptr);
        // The company name comes from settings the sheet reads after it has opened; printing
        // earlier could miss them.
        ASSERT_TRUE(test::waitUntil([&] { return remise->settingsRead(); }));
        remise->findChild<QPushButton*>(QStringLiteral("deliveryA4"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return imprimes.size() == 1; }));
        const test::PdfReadBack pdf(imprimes.first());
        EXPECT_TRUE(pdf.has(QString::fromUtf8(c.attendu))) << pdf.flat().toStdString();
        EXPECT_FALSE(pdf.has(QStringLiteral("Votre entreprise")));
        // The window may be deleted when it closes. A QPointer turns null in that case, so the
        // wait below accepts both a hidden and a deleted window.
        const QPointer<QWidget> fenetre(remise->window());
        remise->findChild<QPushButton*>(QStringLiteral("deliveryClose"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return !fenetre || !fenetre->isVisible(); }));
    }
    // The print service is shared by the process and was given the address of a local messenger,
    // so it is detached before that object goes away.
    services::PrintService::instance().setMessenger(nullptr);
}

TEST_F(OngletsSessionTest, OfflineTheSaleIsQueuedAndTheSheetOnlyPrints)
{
    auto onglet = ongletInscrits();
    inscrireParLOnglet(onglet.get(), QStringLiteral("Awa"), QStringLiteral("243810000001"), QStringLiteral("200"));
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    connectivity->report({network::LinkKind::None});
    // The report takes effect through the network service; paying before it says offline could
    // still send the sale to the server.
    ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    QSignalSpy fini(onglet.get(), &ui::OngletInscrits::encaissementTermine);
    encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QStringLiteral("50"));
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 1; }));

    EXPECT_EQ(server.callCount("registerOperation"), 0);
    // The sale is queued once, and no call reaches the server.
    ASSERT_EQ(vu->enFile, QStringList{"register_operation"});
    ASSERT_EQ(vu->remises.size(), 1);
    const OngletsRemise& r = vu->remises[0];
    EXPECT_TRUE(r.impressionSeule);
    EXPECT_EQ(r.titre, QStringLiteral("Facture éditée — envoi impossible sans réseau"));
    // The id is given by the server, so an offline sale has none yet.
    EXPECT_TRUE(r.operation.id.isEmpty());
    // The number on the printed invoice is the one in the queued request, so the paper and the
    // later sale agree.
    EXPECT_EQ(r.operation.invoiceNumber, vu->requetes[0].value("invoiceNumber").toString());
    EXPECT_EQ(inscrits().value(0).montantPaye, 50);
}

TEST_F(OngletsSessionTest, AFailedSaleSaysThePaymentIsKept)
{
    // Replaces the fixture's accepting handler with one that refuses the sale.
    server.on("registerOperation",
              [](const auto&) { return Reply::error("FAILED_PRECONDITION", "Caisse fermée.", 400); });
    Inscription i;
    i.sessionId = sessionId;
    i.nom = QStringLiteral("Awa");
    i.conversationId = QStringLiteral("conv-1");
    i.montantConvenu = 100;
    await(repo->inscrire(i));
    auto onglet = ongletInscrits();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    QSignalSpy fini(onglet.get(), &ui::OngletInscrits::encaissementTermine);
    // The null amount keeps the proposed remainder, here the full 100.
    encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QString());
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 1; }));
    // The payment is written before the sale is tried and is not taken back when the sale fails.
    EXPECT_EQ(inscrits().value(0).montantPaye, 100);
    // This trainee has a conversation and no phone, so the conversation's own id is sent.
    EXPECT_EQ(server.requests().last().data.toMap().value("conversationId").toString(), QStringLiteral("conv-1"));
    const ui::SnackBar* bar = ui::SnackBar::current(onglet.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(bar->message().startsWith(QStringLiteral("Paiement enregistré, facture impossible : ")));
    // The server's reason is passed on after the fixed opening words, so the user learns both that
    // the money is recorded and why there is no invoice.
    EXPECT_TRUE(bar->message().contains(QStringLiteral("Caisse fermée.")));
    EXPECT_TRUE(vu->remises.isEmpty());
}

TEST_F(OngletsSessionTest, ATraineeWithoutNumberNorConversationIsPaidButNotInvoiced)
{
    Inscription i;
    i.sessionId = sessionId;
    i.nom = QStringLiteral("Zoé");
    i.montantConvenu = 100;
    await(repo->inscrire(i));
    auto onglet = ongletInscrits();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 1; }));
    QSignalSpy fini(onglet.get(), &ui::OngletInscrits::encaissementTermine);
    encaisserSurCarte(onglet->findChildren<QFrame*>("inscritCarte").value(0), QStringLiteral("40"));
    ASSERT_TRUE(test::waitUntil([&] { return fini.count() == 1; }));
    EXPECT_EQ(inscrits().value(0).montantPaye, 40);
    EXPECT_EQ(server.callCount("registerOperation"), 0);
    // The sale is not queued either: without a number or a conversation it would have nobody to be
    // addressed to.
    EXPECT_TRUE(vu->enFile.isEmpty());
    const ui::SnackBar* bar = ui::SnackBar::current(onglet.get());
    ASSERT_NE(bar, nullptr);
    // Partial and not Failure, since the payment went through and the invoice alone is missing.
    EXPECT_EQ(bar->kind(), ui::SnackKind::Partial);
    EXPECT_EQ(bar->message(), QStringLiteral("Paiement enregistré. Facture impossible : Zoé n’a ni numéro WhatsApp ni "
                                             "discussion. Ajoutez son numéro dans sa fiche."));
}

TEST_F(OngletsSessionTest, ShotsOfTheTraineesTab)
{
    Inscription a;
    a.sessionId = sessionId;
    a.nom = QStringLiteral("Awa Mbuyi");
    a.phone = QStringLiteral("243810000001");
    a.email = QStringLiteral("awa@exemple.cd");
    a.conversationId = QStringLiteral("conv-1");
    a.source = QStringLiteral("web");
    a.statut = StatutInscription::inscrit;
    a.montantConvenu = 200;
    a.note = QStringLiteral("Vient le samedi seulement");
    // Copied from the first trainee, so it also keeps the web origin; this is why the header
    // counts 2 from the public link.
    Inscription b = a;
    b.nom = QStringLiteral("Bea Tshala");
    b.phone = QStringLiteral("243810000002");
    b.email.clear();
    b.conversationId.clear();
    b.note.clear();
    b.montantConvenu = 0;
    await(repo->inscrire(a));
    await(repo->inscrire(b));
    // The id follows from the session and the phone number, so the payment can be made without
    // reading the list first.
    await(repo->encaisser(Inscription::identifiant(sessionId, a.phone), 80));
    auto onglet = ongletInscrits();
    ASSERT_TRUE(test::waitUntil([&] { return cartes(onglet.get()) == 2; }));
    EXPECT_EQ(onglet->findChild<QLabel*>("inscritsWeb")->text(),
              QStringLiteral("dont 2 venus du lien public — c’est ce que rapporte votre publicité"));
    EXPECT_EQ(onglet->findChild<QLabel*>("inscritsLieu")->text(), QStringLiteral("Mme Kanku · Salle B · Gombe"));
    test::shootWidget(onglet.get(), QStringLiteral("onglet-inscrits"));

    QWidget* carte = onglet->findChildren<QFrame*>("inscritCarte").value(0);
    carte->findChild<QToolButton*>("inscritModifier")->click();
    QDialog* form = SheetHost::shownDialog(QStringLiteral("inscritDialog"));
    ASSERT_NE(form, nullptr);
    // The number is part of the enrolment's id, so the form does not let it be changed.
    EXPECT_FALSE(form->findChild<QLineEdit*>("inscritTelChamp")->isEnabled());
    EXPECT_EQ(form->findChild<QLineEdit*>("inscritMontantChamp")->text(), QStringLiteral("200"));
    test::drainEvents();
    if (!qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
        form->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/inscrit-formulaire.png");
    form->reject();
    for (QToolButton* b : carte->findChildren<QToolButton*>("rondAction"))
        if (b->toolTip() == QLatin1String("Encaisser"))
            b->click();
    QDialog* paiement = SheetHost::shownDialog(QStringLiteral("encaisserDialog"));
    ASSERT_NE(paiement, nullptr);
    EXPECT_EQ(paiement->findChild<QLabel*>("encaisserResume")->text(),
              QStringLiteral("Awa Mbuyi — convenu 200 USD, déjà payé 80 USD."));
    // 200 agreed less 80 paid leaves 120. This field shows two decimals, unlike the agreed amount
    // in the form, which reads 200.
    EXPECT_EQ(paiement->findChild<QLineEdit*>("encaisserMontant")->text(), QStringLiteral("120.00"));
    test::drainEvents();
    if (!qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
        paiement->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/inscrit-encaisser.png");
    paiement->reject();
}

// Finances ---------------------------------------------------------------------------------

namespace {

// Text of the amount in one named row of a currency card. A missing row gives an empty string, so
// a wait can call this while the card is still being built.
QString ongletsMontant(const QWidget* carte, const char* ligne)
{
    const QWidget* l = carte->findChild<QWidget*>(QString::fromLatin1(ligne));
    return l ? l->findChild<QLabel*>("montant")->text() : QString();
}

} // namespace

// Checks that USD and CDF are added up separately and that a trainee's status decides what is
// still expected. The four trainees and two expenses are chosen so that the margin is negative in
// one currency and positive in the other.
TEST_F(OngletsSessionTest, FinancesAreSummedPerCurrency)
{
    // This array hides the fixture's inscrits() inside the test. The phone numbers differ because
    // the enrolment's id is built from them.
    const struct {
        const char* nom;
        const char* phone;
        StatutInscription statut;
        double convenu;
        double paye;
        const char* devise;
    } inscrits[] = {
        {"A", "1", StatutInscription::inscrit, 1000, 600, "USD"},
        {"B", "2", StatutInscription::abandonne, 300, 100, "USD"},
        {"C", "3", StatutInscription::diplome, 300, 300, "USD"},
        {"D", "4", StatutInscription::inscrit, 50000, 20000, "CDF"},
    };
    for (const auto& c : inscrits) {
        Inscription i;
        i.sessionId = sessionId;
        i.nom = QString::fromLatin1(c.nom);
        i.phone = QString::fromLatin1(c.phone);
        i.statut = c.statut;
        i.montantConvenu = c.convenu;
        i.devise = QString::fromLatin1(c.devise);
        await(repo->inscrire(i));
        // Paid in a second step, after the enrolment it refers to exists.
        await(repo->encaisser(Inscription::identifiant(sessionId, i.phone), c.paye));
    }
    for (const auto& [libelle, montant, devise, categorie] :
         {std::tuple{"Formateur", 1200.0, "USD", "formateur"}, std::tuple{"Affiches", 5000.0, "CDF", "imprimerie"}}) {
        DepenseFormation d;
        d.sessionId = sessionId;
        d.libelle = QString::fromLatin1(libelle);
        d.montant = montant;
        d.devise = QString::fromLatin1(devise);
        d.categorie = QString::fromLatin1(categorie);
        d.date = QStringLiteral("2026-12-01");
        d.par = QStringLiteral("Awa");
        await(repo->ajouterDepense(d));
    }
    ui::OngletFinances onglet(deps(), &host.host);
    onglet.resize(900, 800);
    onglet.show();
    // Trainees and expenses arrive on separate streams, and the payments behind the totals one
    // after another, so the wait asks for cards, expense rows and a final amount together. The
    // sizes are tested first, which keeps the index [1] within the list.
    ASSERT_TRUE(test::waitUntil([&] {
        return onglet.findChildren<QFrame*>("financesCarte").size() == 2 &&
               onglet.findChildren<QWidget*>("depenseLigne").size() == 2 &&
               ongletsMontant(onglet.findChildren<QFrame*>("financesCarte")[1], "financesEncaisse") == "20 000 CDF";
    }));
    const QList<QFrame*> cartesDevises = onglet.findChildren<QFrame*>("financesCarte");
    const QWidget* usd = cartesDevises[0];
    const QWidget* cdf = cartesDevises[1];
    EXPECT_EQ(usd->property("devise").toString(), QStringLiteral("USD"));
    // 600, 100 and 300: what a trainee who dropped out has paid still counts as received.
    EXPECT_EQ(ongletsMontant(usd, "financesEncaisse"), QStringLiteral("1 000 USD"));
    // A still owes 400. B's unpaid 200 is left out because B dropped out, and C has paid in full.
    EXPECT_EQ(ongletsMontant(usd, "financesReste"), QStringLiteral("400 USD"));
    EXPECT_EQ(ongletsMontant(usd, "financesDepense"), QStringLiteral("1 200 USD"));
    EXPECT_EQ(ongletsMontant(usd, "financesMarge"), QStringLiteral("-200 USD"));
    // The margin is 1 000 less 1 200, so -200, which is -20 % of the 1 000 received.
    EXPECT_EQ(usd->findChild<QLabel*>("financesTaux")->text(),
              QStringLiteral("-20 % de ce qui est entré reste après les dépenses."));
    // Adding the 400 still owed to the margin of -200 gives 200.
    EXPECT_EQ(usd->findChild<QLabel*>("financesSiSolde")->text(),
              QStringLiteral("Si tout le monde solde, la marge monterait à 200 USD. Tant que l’argent n’est pas "
                             "entré, elle ne compte pas."));
    EXPECT_EQ(ongletsMontant(cdf, "financesEncaisse"), QStringLiteral("20 000 CDF"));
    EXPECT_EQ(ongletsMontant(cdf, "financesReste"), QStringLiteral("30 000 CDF"));
    EXPECT_EQ(ongletsMontant(cdf, "financesDepense"), QStringLiteral("5 000 CDF"));
    EXPECT_EQ(ongletsMontant(cdf, "financesMarge"), QStringLiteral("15 000 CDF"));
    // The detail line begins with the category and not the label, as the second expense shows: its
    // label is Affiches. The category formateur is displayed with a capital, whereas imprimerie
    // appears as it was stored. Order among the rows is not checked.
    QStringList details;
    for (const QWidget* l : onglet.findChildren<QWidget*>("depenseLigne"))
        details << l->findChild<QLabel*>("depenseDetail")->text() + " | " +
                       l->findChild<QLabel*>("depenseMontant")->text();
    EXPECT_TRUE(details.contains("Formateur · 2026-12-01 · Awa | 1 200 USD")) << details.join('\n').toStdString();
    EXPECT_TRUE(details.contains("imprimerie · 2026-12-01 · Awa | 5 000 CDF")) << details.join('\n').toStdString();
    test::shootWidget(&onglet, QStringLiteral("onglet-finances"));
}

TEST_F(OngletsSessionTest, AnEmptySessionShowsZerosAndTheEmptyText)
{
    ui::OngletFinances onglet(deps(), &host.host);
    onglet.show();
    ASSERT_TRUE(test::waitUntil([&] { return onglet.findChild<QLabel*>("financesAucuneDepense") != nullptr; }));
    const QList<QFrame*> cartesDevises = onglet.findChildren<QFrame*>("financesCarte");
    // With no trainee and no expense there is still one card, in USD, so the tab is not blank.
    ASSERT_EQ(cartesDevises.size(), 1);
    for (const char* ligne : {"financesEncaisse", "financesReste", "financesDepense", "financesMarge"})
        EXPECT_EQ(ongletsMontant(cartesDevises[0], ligne), QStringLiteral("0 USD")) << ligne;
    // Nothing has been received, so there is no base for a percentage, and nothing is owed that
    // could raise the margin.
    EXPECT_EQ(onglet.findChild<QLabel*>("financesTaux"), nullptr);
    EXPECT_EQ(onglet.findChild<QLabel*>("financesSiSolde"), nullptr);
}

TEST_F(OngletsSessionTest, ExpensesAreAddedFromTheDialogAndDeletedAtOnce)
{
    ui::OngletFinances onglet(deps(), &host.host);
    onglet.show();
    ASSERT_TRUE(test::waitUntil([&] { return onglet.findChild<QLabel*>("financesAucuneDepense") != nullptr; }));
    // Fills in and confirms the expense dialog, then waits until it has closed. It therefore suits
    // input that closes the dialog; refused amounts have their own loop below.
    const auto ajouter = [&](const QString& libelle, const QString& montant, const char* categorie) {
        onglet.findChild<QPushButton*>("financesAjouter")->click();
        QDialog* dialog = SheetHost::shownDialog(QStringLiteral("depenseDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("depenseLibelleChamp")->setText(libelle);
        test::drainEvents();
        if (!qEnvironmentVariable("ZERYA_TEST_SHOTS").isEmpty())
            dialog->grab().save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + "/depense-dialogue.png");
        dialog->findChild<QLineEdit*>("depenseMontantChamp")->setText(montant);
        // Each category button carries its key at the end of its object name, so the key passed in
        // chooses the button.
        dialog->findChild<QPushButton*>(QStringLiteral("depenseCategorie_") + QLatin1String(categorie))->click();
        dialog->findChild<QPushButton*>("depenseValider")->click();
        // The dialog may be deleted on closing, so the lambda holds a QPointer instead of the raw
        // pointer.
        ASSERT_TRUE(test::waitUntil([dialog = QPointer<QDialog>(dialog)] { return !dialog || !dialog->isVisible(); }));
    };
    // Nothing is written for an empty label; a zero, negative or unreadable
    // amount keeps the dialog open with its reason.
    ajouter(QString(), QStringLiteral("10"), "salle");
    const struct {
        const char* tape;
        const char* raison;
    } refus[] = {
        {"0", "Indiquez un montant supérieur à 0."},
        {"-5", "Le montant ne peut pas être négatif."},
        {"dix", "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
    };
    for (const auto& r : refus) {
        SCOPED_TRACE(r.tape);
        onglet.findChild<QPushButton*>("financesAjouter")->click();
        QDialog* dialog = SheetHost::shownDialog(QStringLiteral("depenseDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("depenseLibelleChamp")->setText(QStringLiteral("Salle"));
        dialog->findChild<QLineEdit*>("depenseMontantChamp")->setText(QString::fromUtf8(r.tape));
        dialog->findChild<QPushButton*>("depenseValider")->click();
        // Checked right after the click and without a wait: the refusal is shown at once and
        // leaves the dialog open. The label is filled in, so the amount alone is at fault.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->findChild<QLabel*>("depenseErreur")->text(), QString::fromUtf8(r.raison));
        dialog->findChild<QPushButton*>("depenseAnnuler")->click();
        // The closed dialog must be gone before the next turn, which looks up a dialog by the same
        // name.
        ASSERT_TRUE(test::waitUntil([dialog = QPointer<QDialog>(dialog)] { return !dialog || !dialog->isVisible(); }));
    }
    // Spaces around the amount are ignored and the comma is a decimal mark, so this is stored as
    // 12.5 and displayed as 12,50 USD.
    ajouter(QStringLiteral("Salle"), QStringLiteral(" 12,5 "), "salle");
    ASSERT_TRUE(test::waitUntil([&] { return onglet.findChildren<QWidget*>("depenseLigne").size() == 1; }));
    const QList<DepenseFormation> depenses = test::firstValue(repo->depenses(sessionId));
    // One expense after five attempts, so the one without a label and the three refused amounts
    // wrote nothing.
    ASSERT_EQ(depenses.size(), 1);
    EXPECT_EQ(depenses[0].montant, 12.5);
    EXPECT_EQ(depenses[0].categorie, QStringLiteral("salle"));
    EXPECT_EQ(depenses[0].devise, QStringLiteral("USD"));
    // Neither the author nor the currency and date were typed in: the name is that of the user
    // given by deps.
    EXPECT_EQ(depenses[0].par, QStringLiteral("Awa"));
    EXPECT_EQ(depenses[0].date, QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_EQ(onglet.findChild<QLabel*>("depenseMontant")->text(), QStringLiteral("12,50 USD"));

    // Deletion has no confirmation step, unlike the removal of a trainee.
    onglet.findChild<QToolButton*>("depenseSupprimer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return onglet.findChildren<QWidget*>("depenseLigne").isEmpty(); }));
    // The row has left the tab; reading the repository shows that the stored expense is gone too.
    EXPECT_TRUE(test::firstValue(repo->depenses(sessionId)).isEmpty());
}
