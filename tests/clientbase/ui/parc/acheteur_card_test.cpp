/*
 * Checks the buyer cards, the mark cards and the sheets they lead to, for rating a buyer and
 * completing an imported sale. The fixture fills one CartesSuivi with the product, the clock, the
 * repository and the reload callback; tests change it or a buyer before building a card from it. A
 * click then leads to the recorded browser opener or to a sheet whose answer goes to the fake
 * functions server. Results are read back through widget object names, the snack bar, the recorded
 * requests and the reload counter. Sheets and calls run as coroutines, so a test waits for a bar,
 * a flag or a count before it checks what was sent.
 */
#include "clientbase/ui/parc/acheteur_card.h"

#include "clientbase/ui/client_card_actions.h"
#include "clientbase/ui/parc/completer_vente_sheet.h"
#include "clientbase/ui/parc/notation_sheet.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/texte_borne.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace zerya;
using models::AcheteurProduit;
using models::EtatSuivi;
using models::ParcFiche;
using models::SuiviProduit;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;
using ui::parc::CartesSuivi;

namespace {

// The product follow-up screen as the cards see it: a widget that takes on
// the card actions.
class BctEcran : public QWidget, public ui::ClientCardActions {
public:
    explicit BctEcran(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("suiviProduitEcran")); }

protected:
    QWidget* ecranActions() override { return this; }
    // An empty context is enough here: the card actions clicked in these tests end in the recorded
    // opener or in a sheet that works from etat.
    state::AppContext contexteActions() const override { return {}; }
    QString tenantId() const override { return QStringLiteral("t1"); }
    QString sujetEmail() const override { return ui::parc::sujetEmailProduit(ui::parc::ProduitChoisi{"p1", "Caisse"}); }
};

// Every relative date is counted from this fixed clock, so the wording stays the same whatever day
// the tests run. Three days before it is 2026-03-07, the purchase day expected in the calls.
const QDateTime kBctMaintenant(QDate(2026, 3, 10), QTime(10, 0));

// A buyer linked to conversation c1. Tests clear conversationId to get an imported sale with no
// client file behind it. callPhone is left unset, so calls fall back to phone unless a test fills
// it.
AcheteurProduit bctAcheteur()
{
    AcheteurProduit a;
    a.conversationId = QStringLiteral("c1");
    a.operationId = QStringLiteral("op1");
    a.name = QStringLiteral("Boutique Kanza");
    a.city = QStringLiteral("Gombe");
    a.phone = QStringLiteral("243810000001");
    a.email = QStringLiteral("kanza@kin.cd");
    a.boughtAt = kBctMaintenant.addDays(-3);
    a.idmClient = QStringLiteral("idm9");
    return a;
}

// A mark on the same conversation as bctAcheteur, so that both meet under the key c1__p1. Its type
// is "visite" because the rating sheet starts on "appel" when it has no mark: a prefilled sheet
// can be told from a blank one.
SuiviProduit bctSuivi(EtatSuivi etat = EtatSuivi::difficulte)
{
    SuiviProduit s;
    s.conversationId = QStringLiteral("c1");
    s.etat = etat;
    s.type = QStringLiteral("visite");
    s.note = QStringLiteral("Attend le caissier");
    s.by = QStringLiteral("Awa");
    // One day before the fixed clock, which the badge words as "hier".
    s.at = kBctMaintenant.addDays(-1);
    s.clientName = QStringLiteral("Boutique Kanza");
    s.jourAchat = QStringLiteral("2026-03-07");
    return s;
}

class BuyerCardTest : public ::testing::Test {
protected:
    BuyerCardTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // The host owns the screen through the Qt parent link, so the raw pointer kept in the
        // fixture needs no delete.
        ecran = new BctEcran(&sheets.host);
        ecran->resize(sheets.host.size());
        // carte() adds each card to this layout; without it layout() would return null there.
        ecran->setLayout(new QVBoxLayout);
        ecran->show();
        // The opener is set for the whole process and captures this fixture. It records the URL in
        // click order, so no test starts a real browser or dialler.
        ui::InAppBrowser::setOpener([this](const QUrl& url) {
            ouverts << url;
            return true;
        });
        models::AppUser admin(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                              QStringLiteral("t1"), QStringLiteral("tenant_admin"));
        etat.actions = ecran;
        etat.ecran = ecran;
        // The repository works for the same tenant as the admin, and its callable client points at
        // the fake server, where markProductFollowup calls can be answered and read.
        etat.depot = std::make_shared<const data::ProductFollowupRepository>(
            QStringLiteral("t1"), admin, nullptr, data::CallableClient(server.url(), nullptr));
        etat.produit = ui::parc::ProduitChoisi{QStringLiteral("p1"), QStringLiteral("Caisse Brevlo")};
        // This milestone code shows in the rating sheet's subtitle and goes out as "jalon" when
        // the rating starts from a buyer card. A rating started from a mark shows no code.
        etat.codeJalon = QStringLiteral("J+3");
        etat.maintenant = kBctMaintenant;
        // Counts the reload requests, so tests can tell a completed sale, which asks for one, from
        // a refused or cancelled one.
        etat.recharger = [this] { ++rechargements; };
    }
    ~BuyerCardTest() override
    {
        // The opener still holds this fixture's address, so it must be dropped before the fixture
        // goes; a later URL would otherwise be written into a dead list.
        ui::InAppBrowser::setOpener(nullptr);
        // Runs before the members are destroyed, while the server and etat that an open sheet may
        // still use are alive.
        sheets.closeSheets();
    }

    // Builds the card from etat as it stands at the call, so changes to etat must come first. The
    // card stays on the screen until the test deletes it or the host goes.
    QWidget* carte(const AcheteurProduit& a)
    {
        QWidget* w = ui::parc::carteAcheteur(etat, a, ecran);
        ecran->layout()->addWidget(w);
        return w;
    }

    // Matches the start of the tooltip because a greyed button keeps its name and adds " — non
    // renseigné" after it. Returns null when the card has no such button, which tests use to tell
    // absent from greyed.
    static QToolButton* bouton(QWidget* carte, const QString& tooltip)
    {
        for (QToolButton* b : carte->findChildren<QToolButton*>(QStringLiteral("rondAction")))
            if (b->toolTip().startsWith(tooltip))
                return b;
        return nullptr;
    }
    // False stands for a greyed button as well as for a missing one; tests that care about the
    // difference also look at bouton().
    static bool actif(QWidget* carte, const QString& tooltip)
    {
        QToolButton* b = bouton(carte, tooltip);
        return b && b->property("actif").toBool();
    }
    // The "<absent>" marker keeps a missing label apart from one that is there with an empty text,
    // as the "nothing to show" case needs.
    static QString texte(QWidget* carte, const QString& nom)
    {
        if (auto* l = carte->findChild<QLabel*>(nom))
            return l->text();
        return QStringLiteral("<absent>");
    }

    std::pair<ui::SnackKind, QString> snack() const
    {
        ui::SnackBar* bar = ui::SnackBar::current(ecran);
        // With no bar the result is Info and an empty text, so a wait for Success or Failure
        // cannot end before a bar is really shown.
        return bar ? std::pair(bar->kind(), bar->message()) : std::pair(ui::SnackKind::Info, QString());
    }

    // Goes through the requests in order and keeps overwriting, so the latest call to the function
    // wins, for instance the accepted one after a refusal. The map is empty when the function was
    // not called.
    QVariantMap dernierAppel(const QString& fonction) const
    {
        QVariantMap data;
        for (const auto& r : server.requests())
            if (r.function == fonction)
                data = r.data.toMap();
        return data;
    }

    test::SheetHost sheets;
    FakeFunctionsServer server;
    BctEcran* ecran = nullptr;
    CartesSuivi etat;
    QList<QUrl> ouverts;
    int rechargements = 0;
};

} // namespace

TEST(BuyerCardTexts, SubjectAndPurchaseDay)
{
    EXPECT_EQ(ui::parc::sujetEmailProduit(std::nullopt), QStringLiteral("Votre commande"));
    EXPECT_EQ(ui::parc::sujetEmailProduit(ui::parc::ProduitChoisi{"p1", "Caisse"}), QStringLiteral("Votre Caisse"));
    AcheteurProduit a;
    EXPECT_EQ(ui::parc::jourAchatDe(a), QString());
    // Late in the evening on purpose: turning the time into UTC in a zone behind it would move the
    // purchase to 8 March. The expected day is the local one.
    a.boughtAt = QDateTime(QDate(2026, 3, 7), QTime(23, 30));
    EXPECT_EQ(ui::parc::jourAchatDe(a), QStringLiteral("2026-03-07"));
}

// Runs one table of cases through the same card: each case changes the standard buyer or etat,
// then the labels are compared. The name and the purchase age must stay the same in all of them.
TEST_F(BuyerCardTest, CardTextsFollowTheBuyer)
{
    struct Cas {
        const char* nom;
        // Receives both the buyer and etat, since a line of the card can depend on either, such as
        // the town, which gives way to the branch filter.
        std::function<void(AcheteurProduit&, CartesSuivi&)> preparer;
        QString infos;
        QString echeance; // "<absent>" when no line
        bool proche;
        QString parc;
    };
    const QString absent = QStringLiteral("<absent>");
    const Cas cas[] = {
        {"plain", [](AcheteurProduit&, CartesSuivi&) {},
         "Gombe · +243810000001 · kanza@kin.cd", absent, false, absent},
        {"three units, branch filter set",
         [](AcheteurProduit& a, CartesSuivi& e) {
             // The town is left out when it equals the branch filter, as every buyer listed would
             // repeat it, and the quantity takes its place. Without the filter both show, as in
             // Shots with "Gombe · 2 unités".
             a.qte = 3;
             e.ville = QStringLiteral("Gombe");
         },
         "3 unités · +243810000001 · kanza@kin.cd", absent, false, absent},
        {"nothing to show",
         [](AcheteurProduit& a, CartesSuivi&) {
             a.city.clear();
             a.phone.clear();
             a.email.clear();
             // A quantity of one is not worth a mention: the line must come out empty, not as "1
             // unité".
             a.qte = 1;
         },
         "", absent, false, absent},
        {"end in 16 days",
         [](AcheteurProduit& a, CartesSuivi&) { a.subscriptionEnd = QStringLiteral("2026-03-26"); },
         "Gombe · +243810000001 · kanza@kin.cd", "abonnement expire dans 16 jours", false, absent},
        {"end in 15 days",
         [](AcheteurProduit& a, CartesSuivi&) { a.subscriptionEnd = QStringLiteral("2026-03-25"); },
         "Gombe · +243810000001 · kanza@kin.cd", "abonnement expire dans 15 jours", true, absent},
        {"ended yesterday",
         [](AcheteurProduit& a, CartesSuivi&) { a.subscriptionEnd = QStringLiteral("2026-03-09"); },
         "Gombe · +243810000001 · kanza@kin.cd", "abonnement expiré hier", true, absent},
        {"end not a date",
         [](AcheteurProduit& a, CartesSuivi&) { a.subscriptionEnd = QStringLiteral("bientôt"); },
         "Gombe · +243810000001 · kanza@kin.cd", absent, false, absent},
        {"file two years old",
         [](AcheteurProduit&, CartesSuivi& e) {
             // The file is found through its key, which equals the buyer's conversationId c1. 730
             // days before the clock gives "client depuis 2 ans", and 3 days gives the last
             // activity.
             ParcFiche f;
             f.id = QStringLiteral("c1");
             f.creation = kBctMaintenant.addDays(-730);
             f.activite = kBctMaintenant.addDays(-3);
             e.fiches.insert(f.id, f);
         },
         "Gombe · +243810000001 · kanza@kin.cd", absent, false,
         "client depuis 2 ans · dernière activité il y a 3 jours"},
        {"a file without conversation matches no unlinked buyer",
         [](AcheteurProduit& a, CartesSuivi& e) {
             a.conversationId.clear();
             ParcFiche f;
             f.creation = kBctMaintenant.addDays(-730);
             // Stored under the empty key, which a plain lookup with the buyer's empty
             // conversationId would find. The card must still show no file line.
             e.fiches.insert(QString(), f);
         },
         "Gombe · +243810000001 · kanza@kin.cd", absent, false, absent},
    };
    for (const Cas& c : cas) {
        AcheteurProduit a = bctAcheteur();
        // The cases write into the shared etat, so it is copied first and put back at the end of
        // the loop; a filter or file from one case would otherwise show up in the next.
        CartesSuivi sauve = etat;
        c.preparer(a, etat);
        QWidget* w = carte(a);
        EXPECT_EQ(texte(w, "acheteurNom"), QStringLiteral("Boutique Kanza")) << c.nom;
        EXPECT_EQ(texte(w, "acheteurAchete"), QStringLiteral("acheté il y a 3 jours")) << c.nom;
        EXPECT_EQ(texte(w, "acheteurInfos"), c.infos) << c.nom;
        EXPECT_EQ(texte(w, "acheteurEcheance"), c.echeance) << c.nom;
        // The near-end property exists only with the line itself, so it is checked only there. The
        // limit falls between the cases: from 10 March, the 26th is 16 days away and not near,
        // while the 25th is 15 days away and near.
        if (auto* l = w->findChild<QLabel*>("acheteurEcheance")) {
            EXPECT_EQ(l->property("proche").toBool(), c.proche) << c.nom;
        }
        EXPECT_EQ(texte(w, "acheteurParc"), c.parc) << c.nom;
        // Deleting the card takes it off the screen and its layout, so the next case starts
        // without it.
        delete w;
        etat = sauve;
    }
}

TEST_F(BuyerCardTest, BadgesAndButtonsOfLinkedAndUnlinkedBuyers)
{
    // Marks are keyed by conversation and product joined with two underscores, so the lookup needs
    // both parts.
    etat.suivis.insert(QStringLiteral("c1__p1"), bctSuivi());
    QWidget* lie = carte(bctAcheteur());
    EXPECT_EQ(texte(lie, "badgeSuiviLibelle"), QStringLiteral("🟠 Difficulté / en attente — Awa, hier"));
    EXPECT_EQ(texte(lie, "badgeSuiviNote"), QStringLiteral("« Attend le caissier »"));
    EXPECT_EQ(lie->findChild<QWidget*>("badgeNonRattache"), nullptr);
    // These seven buttons must be active on a linked buyer with a phone and an e-mail. An unlinked
    // buyer loses the three that depend on a conversation.
    for (const char* t : {"Ouvrir la discussion", "Écrire sur WhatsApp", "Appeler", "Envoyer un e-mail",
                          "Les 4 derniers échanges", "Noter ce que j'ai fait", "Tous les numéros de cette entreprise"})
        EXPECT_TRUE(actif(lie, QString::fromUtf8(t))) << t;
    EXPECT_EQ(lie->findChild<QPushButton*>("completerVente"), nullptr);

    // Without a product no buyer has a mark.
    etat.produit.reset();
    // The mark is still in etat.suivis; with no product there is no key to find it by, so the
    // badge goes.
    QWidget* sansProduit = carte(bctAcheteur());
    EXPECT_EQ(sansProduit->findChild<QWidget*>("badgeSuivi"), nullptr);

    AcheteurProduit importe = bctAcheteur();
    importe.conversationId.clear();
    QWidget* seul = carte(importe);
    EXPECT_EQ(seul->findChild<QWidget*>("badgeSuivi"), nullptr);
    EXPECT_NE(seul->findChild<QWidget*>("badgeNonRattache"), nullptr);
    // The conversation actions stay in their places but greyed, with the reason in the tooltip.
    // The button for all the company's numbers is left out altogether instead, hence the null
    // check after the loop.
    for (const char* t : {"Ouvrir la discussion", "Les 4 derniers échanges", "Noter ce que j'ai fait"}) {
        EXPECT_FALSE(actif(seul, QString::fromUtf8(t))) << t;
        EXPECT_TRUE(bouton(seul, QString::fromUtf8(t))->toolTip().endsWith(QStringLiteral(" — non renseigné")));
    }
    EXPECT_EQ(bouton(seul, QStringLiteral("Tous les numéros de cette entreprise")), nullptr);
    EXPECT_NE(seul->findChild<QPushButton*>("completerVente"), nullptr);
}

TEST_F(BuyerCardTest, CallUsesTheCallPhoneFirstAndGreysWhatIsMissing)
{
    AcheteurProduit appelSeul = bctAcheteur();
    // WhatsApp relies on phone alone: a number kept for calls does not make it active. Calling
    // still works from callPhone.
    appelSeul.phone.clear();
    // The spaces must be gone from the dialled address: "243 99 000 0002" becomes
    // tel:+243990000002.
    appelSeul.callPhone = QStringLiteral("243 99 000 0002");
    QWidget* w = carte(appelSeul);
    EXPECT_FALSE(actif(w, QStringLiteral("Écrire sur WhatsApp")));
    bouton(w, QStringLiteral("Appeler"))->click();

    AcheteurProduit deux = bctAcheteur();
    // phone is also set here, to 243810000001, so the second address recorded shows that callPhone
    // comes first.
    deux.callPhone = QStringLiteral("243990000003");
    bouton(carte(deux), QStringLiteral("Appeler"))->click();
    EXPECT_EQ(ouverts, (QList<QUrl>{QUrl(QStringLiteral("tel:+243990000002")), QUrl(QStringLiteral("tel:+243990000003"))}));

    // callPhone is unset too, so there is no number left to fall back on and all three contact
    // buttons turn grey.
    AcheteurProduit rien = bctAcheteur();
    rien.phone.clear();
    rien.email.clear();
    QWidget* vide = carte(rien);
    for (const char* t : {"Écrire sur WhatsApp", "Appeler", "Envoyer un e-mail"})
        EXPECT_EQ(bouton(vide, QString::fromUtf8(t))->toolTip(), QString::fromUtf8(t) + QStringLiteral(" — non renseigné"));
}

TEST_F(BuyerCardTest, MarkCardDialsTheFileOrTheConversationAndNeverAnEmptyNumber)
{
    SuiviProduit s = bctSuivi();
    // The conversation identifier is itself a phone number. With no file and no client name, the
    // card uses it as its title, as the number to call and as the WhatsApp number.
    s.conversationId = QStringLiteral("243810000009");
    s.clientName.clear();
    QWidget* sansFiche = ui::parc::carteSuivi(etat, s, ecran);
    EXPECT_EQ(texte(sansFiche, "suiviNom"), QStringLiteral("243810000009"));
    EXPECT_EQ(texte(sansFiche, "suiviJourAchat"), QStringLiteral("acheté le 2026-03-07"));
    // One fewer than the seven of a linked buyer card: the e-mail button is missing here, not
    // greyed.
    EXPECT_EQ(sansFiche->findChildren<QToolButton*>("rondAction").size(), 6);
    EXPECT_EQ(bouton(sansFiche, QStringLiteral("Envoyer un e-mail")), nullptr);
    bouton(sansFiche, QStringLiteral("Appeler"))->click();
    bouton(sansFiche, QStringLiteral("Écrire sur WhatsApp"))->click();
    // The two addresses write the number differently: tel: takes a leading plus, wa.me takes the
    // bare digits.
    EXPECT_EQ(ouverts, (QList<QUrl>{QUrl(QStringLiteral("tel:+243810000009")),
                                    QUrl(QStringLiteral("https://wa.me/243810000009"))}));

    // A file whose phone is empty: nothing to dial.
    ParcFiche f;
    // Once a file exists for the conversation, its phone decides, even when empty: calling does
    // not fall back to the identifier. WhatsApp still uses the conversation and stays active.
    f.id = s.conversationId;
    etat.fiches.insert(f.id, f);
    QWidget* ficheVide = ui::parc::carteSuivi(etat, s, ecran);
    EXPECT_FALSE(actif(ficheVide, QStringLiteral("Appeler")));
    EXPECT_TRUE(actif(ficheVide, QStringLiteral("Écrire sur WhatsApp")));
}

TEST_F(BuyerCardTest, RatingSheetStartsFromTheMarkOrFromNothing)
{
    QCoro::Task<std::optional<ui::parc::ChoixNotation>> sans =
        ui::parc::demanderNotation(ecran, std::nullopt, QStringLiteral("Kanza"), QStringLiteral("Suivi Caisse"));
    bool fini = false;
    // The task is moved into connect, which hands its result to the callback once the sheet
    // closes. Dismissing the sheet must give no value, which the caller can tell from a withdrawn
    // mark.
    QCoro::connect(std::move(sans), ecran, [&fini](const std::optional<ui::parc::ChoixNotation>& r) {
        EXPECT_FALSE(r.has_value());
        fini = true;
    });
    auto* feuille = sheets.openedSheet<ui::parc::NotationSheet>();
    EXPECT_EQ(feuille->findChild<QWidget*>("retirerSuivi"), nullptr);
    EXPECT_EQ(feuille->findChild<QWidget*>("etatCoche"), nullptr);
    // With no mark the contact type starts on "appel", the note is empty and no state is ticked,
    // so there is nothing to withdraw either.
    EXPECT_EQ(feuille->type(), QStringLiteral("appel"));
    EXPECT_EQ(feuille->champNote()->text(), QString());
    EXPECT_EQ(feuille->champNote()->maxLength(), 200);
    ui::ZeryaSheet::of(feuille)->pop();
    // The callback writes to a local flag and holds the check on the result, so the test must see
    // it run before going on.
    ASSERT_TRUE(test::waitUntil([&] { return fini; }));

    QCoro::Task<std::optional<ui::parc::ChoixNotation>> avec =
        ui::parc::demanderNotation(ecran, bctSuivi(), QStringLiteral("Kanza"), QStringLiteral("Suivi Caisse"));
    // The answer does not matter here: the sheet stays open for the checks and the picture, and
    // the fixture closes it at the end.
    QCoro::connect(std::move(avec), ecran, [](const std::optional<ui::parc::ChoixNotation>&) {});
    feuille = sheets.openedSheet<ui::parc::NotationSheet>();
    EXPECT_NE(feuille->findChild<QWidget*>("retirerSuivi"), nullptr);
    EXPECT_EQ(feuille->type(), QStringLiteral("visite"));
    EXPECT_EQ(feuille->champNote()->text(), QStringLiteral("Attend le caissier"));
    QWidget* coche = feuille->findChild<QWidget*>("etatCoche");
    ASSERT_NE(coche, nullptr);
    // The tick sits inside the row of its state, so the parent's key tells which state is ticked.
    EXPECT_EQ(coche->parentWidget()->property("cle").toString(), QStringLiteral("difficulte"));
    test::shootWidget(ui::ZeryaSheet::of(feuille), QStringLiteral("buyer_rating_sheet"));
}

TEST_F(BuyerCardTest, ChoosingAStateRecordsTheMarkWithATrimmedNote)
{
    server.on(QStringLiteral("markProductFollowup"), [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    ecran->lancer(ui::parc::noter(etat, bctAcheteur()));
    auto* feuille = sheets.openedSheet<ui::parc::NotationSheet>();
    EXPECT_EQ(feuille->findChild<QLabel*>("notationSousTitre")->text(), QStringLiteral("Suivi Caisse Brevlo · J+3"));
    // The chips are told apart by their "cle" property, not by their text. Choosing one changes
    // the type but sends nothing yet.
    for (QPushButton* puce : feuille->findChildren<QPushButton*>("typeContact"))
        if (puce->property("cle") == QStringLiteral("whatsapp"))
            puce->click();
    // A note of spaces must be sent as an empty text, not as three spaces.
    feuille->champNote()->setText(QStringLiteral("   "));
    // Tapping a state is what records the mark; there is no separate confirm button. The type and
    // the note must therefore be set before this tap.
    for (auto* ligne : feuille->findChildren<ui::TapFrame*>("etatSuivi"))
        if (ligne->property("cle") == QStringLiteral("pas_demarre"))
            ligne->onTap();
    ASSERT_TRUE(test::waitUntil([&] { return snack().first == ui::SnackKind::Success; }));
    EXPECT_EQ(snack().second, QStringLiteral("C'est noté — et écrit dans les notes internes du client."));
    // Comparing the whole map also catches an extra or a missing key. The day comes from the
    // buyer's boughtAt and "jalon" from etat.codeJalon.
    EXPECT_EQ(dernierAppel(QStringLiteral("markProductFollowup")),
              (QVariantMap{{"clientName", "Boutique Kanza"}, {"conversationId", "c1"}, {"productId", "p1"},
                           {"productName", "Caisse Brevlo"}, {"etat", "pas_demarre"}, {"type", "whatsapp"},
                           {"note", ""}, {"jalon", "J+3"}, {"jourAchat", "2026-03-07"}}));
}

TEST_F(BuyerCardTest, WithdrawingTakesEffectAtOnceAndSendsEmptyFields)
{
    server.on(QStringLiteral("markProductFollowup"), [](const auto&) { return Reply::ok(QVariantMap{}); });
    ecran->lancer(ui::parc::noterDepuisSuivi(etat, bctSuivi()));
    auto* feuille = sheets.openedSheet<ui::parc::NotationSheet>();
    // No "· J+3" after the product, although etat still holds that code: a rating opened from an
    // existing mark does not take the current milestone.
    EXPECT_EQ(feuille->findChild<QLabel*>("notationSousTitre")->text(), QStringLiteral("Suivi Caisse Brevlo"));
    feuille->findChild<ui::TapFrame*>("retirerSuivi")->onTap();
    // No question asked: the call goes out straight away.
    ASSERT_TRUE(test::waitUntil([&] { return snack().first == ui::SnackKind::Success; }));
    EXPECT_EQ(snack().second, QStringLiteral("Suivi retiré."));
    // Withdrawing uses the same function as marking, with an empty "etat" as the signal. The
    // client, the product and the purchase day are still sent, as they tell which mark goes.
    EXPECT_EQ(dernierAppel(QStringLiteral("markProductFollowup")),
              (QVariantMap{{"clientName", "Boutique Kanza"}, {"conversationId", "c1"}, {"productId", "p1"},
                           {"productName", "Caisse Brevlo"}, {"etat", ""}, {"type", ""}, {"note", ""},
                           {"jalon", ""}, {"jourAchat", "2026-03-07"}}));
}

TEST_F(BuyerCardTest, RefusalShowsInRedAndDismissalSendsNothing)
{
    server.on(QStringLiteral("markProductFollowup"), [](const auto&) {
        return Reply::error(QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Suivi refusé."), 403);
    });
    ecran->lancer(ui::parc::noter(etat, bctAcheteur()));
    ui::ZeryaSheet::of(sheets.openedSheet<ui::parc::NotationSheet>())->pop();
    // Lets pending events run, so that a call wrongly started by the dismissal would have its
    // chance to reach the server before the count is read.
    test::drainEvents();
    EXPECT_EQ(server.callCount(QStringLiteral("markProductFollowup")), 0);
    EXPECT_EQ(snack().second, QString());

    ecran->lancer(ui::parc::noter(etat, bctAcheteur()));
    sheets.openedSheet<ui::parc::NotationSheet>()->findChildren<ui::TapFrame*>("etatSuivi").first()->onTap();
    ASSERT_TRUE(test::waitUntil([&] { return snack().first == ui::SnackKind::Failure; }));
    // The server's own message reaches the bar unchanged, not a general error text.
    EXPECT_EQ(snack().second, QStringLiteral("Suivi refusé."));

    // Without a product the sheet does not open.
    etat.produit.reset();
    // Even without a sheet the coroutine has to finish, or whoever awaits it would hang.
    bool fini = false;
    QCoro::connect(ui::parc::noter(etat, bctAcheteur()), ecran, [&fini] { fini = true; });
    ASSERT_TRUE(test::waitUntil([&] { return fini; }));
    EXPECT_EQ(ui::ZeryaSheet::of(ecran), nullptr);
}

TEST_F(BuyerCardTest, CompletionSendsTheTrimmedFieldsEvenEmptyAndReloadsOnSuccess)
{
    // Read by the handler on each call, so the same handler can refuse the first attempt and
    // accept the second once the test sets it to 0.
    int refus = 1;
    server.on(QStringLiteral("completeImportedSale"), [&refus](const auto&) {
        if (refus)
            return Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Numéro déjà pris."), 400);
        return Reply::ok(QVariantMap{{"conversationId", "c42"}});
    });
    AcheteurProduit importe = bctAcheteur();
    importe.conversationId.clear();
    QWidget* w = carte(importe);

    // Every field empty still goes to the server, which refuses it here.
    w->findChild<QPushButton*>("completerVente")->click();
    auto* form = sheets.openedSheet<ui::parc::CompleterVenteSheet>();
    EXPECT_EQ(form->findChild<QLineEdit*>("champEntreprise")->text(), QStringLiteral("Boutique Kanza"));
    // The name is the one prefilled field this test finds, and clearing it makes the form entirely
    // empty.
    form->findChild<QLineEdit*>("champEntreprise")->clear();
    test::shootWidget(ui::ZeryaSheet::of(form), QStringLiteral("buyer_completion_sheet"));
    form->findChild<QPushButton*>("rattacherVente")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack().first == ui::SnackKind::Failure; }));
    EXPECT_EQ(snack().second, QStringLiteral("Numéro déjà pris."));
    EXPECT_EQ(rechargements, 0);
    // The buyer's known phone and e-mail are not copied in on the user's behalf: the empty fields
    // go out empty. operationId names the sale, as there is no conversation yet, and idmClient
    // comes straight from the buyer.
    EXPECT_EQ(dernierAppel(QStringLiteral("completeImportedSale")),
              (QVariantMap{{"operationId", "op1"}, {"entreprise", ""}, {"telWhatsapp", ""}, {"telAppel", ""},
                           {"email", ""}, {"adresse", ""}, {"idmClient", "idm9"}, {"jourAchat", "2026-03-07"}}));

    // Reopened: from the buyer's name again, the typed values not kept.
    refus = 0;
    w->findChild<QPushButton*>("completerVente")->click();
    form = sheets.openedSheet<ui::parc::CompleterVenteSheet>();
    EXPECT_EQ(form->findChild<QLineEdit*>("champEntreprise")->text(), QStringLiteral("Boutique Kanza"));
    // Spaces around the typed values must not reach the server: " 243810000001 " is sent as
    // 243810000001, and the address loses its two trailing spaces.
    form->findChild<QLineEdit*>("champWhatsapp")->setText(QStringLiteral(" 243810000001 "));
    form->findChild<QLineEdit*>("champAdresse")->setText(QStringLiteral("12, avenue du Commerce  "));
    form->findChild<QPushButton*>("rattacherVente")->click();
    ASSERT_TRUE(test::waitUntil([&] { return rechargements == 1; }));
    // Read without another wait, so the success bar must be up by the time the reload has been
    // counted.
    EXPECT_EQ(snack(), std::pair(ui::SnackKind::Success, QStringLiteral("Vente rattachée. Le client est joignable.")));
    const QVariantMap envoye = dernierAppel(QStringLiteral("completeImportedSale"));
    EXPECT_EQ(envoye.value("entreprise"), QStringLiteral("Boutique Kanza"));
    EXPECT_EQ(envoye.value("telWhatsapp"), QStringLiteral("243810000001"));
    EXPECT_EQ(envoye.value("adresse"), QStringLiteral("12, avenue du Commerce"));

    // Cancelled: nothing sent.
    server.clear();
    w->findChild<QPushButton*>("completerVente")->click();
    sheets.openedSheet<ui::parc::CompleterVenteSheet>()->findChild<QPushButton*>("annulerCompletion")->click();
    test::drainEvents();
    EXPECT_EQ(server.callCount(QStringLiteral("completeImportedSale")), 0);
    EXPECT_EQ(rechargements, 1);
}

TEST_F(BuyerCardTest, Shots)
{
    // Builds the cards on a page of their own, without the fixture's screen, so that one picture
    // shows a linked buyer, an unlinked one, a mark and the empty-list message together.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("buyerCardsPage"));
    auto* liste = new QVBoxLayout(page);
    etat.suivis.insert(QStringLiteral("c1__p1"), bctSuivi());
    ParcFiche f;
    f.id = QStringLiteral("c1");
    f.creation = kBctMaintenant.addDays(-730);
    f.activite = kBctMaintenant.addDays(-3);
    etat.fiches.insert(f.id, f);
    AcheteurProduit a = bctAcheteur();
    a.qte = 2;
    // Ten days after the fixed clock, so within the 15 days that count as near.
    a.subscriptionEnd = QStringLiteral("2026-03-20");
    liste->addWidget(ui::parc::carteAcheteur(etat, a, page));
    AcheteurProduit importe = bctAcheteur();
    importe.conversationId.clear();
    importe.name = QStringLiteral("Pharmacie du Fleuve, succursale de Limete, avec un nom très long qui doit se couper");
    liste->addWidget(ui::parc::carteAcheteur(etat, importe, page));
    liste->addWidget(ui::parc::carteSuivi(etat, bctSuivi(EtatSuivi::injoignable), page));
    liste->addWidget(ui::parc::messageCentre(theme::ZeryaTheme::current().hint,
                                             QStringLiteral("Personne n'a acheté Caisse Brevlo ce jour-là."),
                                             QStringLiteral("event_available"), theme::ZeryaTheme::current().hint, page),
                     1);
    page->setStyleSheet(QStringLiteral("QFrame#carteAcheteur, QFrame#carteSuivi { border-bottom: 1px solid #DDD; }"));
    test::shootWidget(page, QStringLiteral("buyer_cards"));
    // Takes the page over before the first ASSERT, which leaves the function on failure; the page,
    // having no parent, would otherwise be lost.
    std::unique_ptr<QWidget> owned(page);

    // The children come back in the order they were added: the linked buyer first, then the
    // imported one. The size is asserted before either is indexed.
    const QList<QWidget*> cartes = page->findChildren<QWidget*>(QStringLiteral("carteAcheteur"));
    ASSERT_EQ(cartes.size(), 2);
    QWidget* lie = cartes[0];
    EXPECT_EQ(texte(lie, "acheteurNom"), QStringLiteral("Boutique Kanza"));
    EXPECT_EQ(texte(lie, "acheteurInfos"), QStringLiteral("Gombe · 2 unités · +243810000001 · kanza@kin.cd"));
    EXPECT_EQ(texte(lie, "acheteurEcheance"), QStringLiteral("abonnement expire dans 10 jours"));
    EXPECT_TRUE(lie->findChild<QLabel*>(QStringLiteral("acheteurEcheance"))->property("proche").toBool());
    EXPECT_EQ(texte(lie, "acheteurParc"), QStringLiteral("client depuis 2 ans · dernière activité il y a 3 jours"));
    EXPECT_EQ(texte(lie, "badgeSuiviLibelle"), QStringLiteral("🟠 Difficulté / en attente — Awa, hier"));
    EXPECT_EQ(lie->findChild<QWidget*>(QStringLiteral("badgeNonRattache")), nullptr);
    QWidget* seul = cartes[1];
    EXPECT_EQ(seul->findChild<QWidget*>(QStringLiteral("badgeSuivi")), nullptr);
    EXPECT_NE(seul->findChild<QWidget*>(QStringLiteral("badgeNonRattache")), nullptr);
    auto* suivi = page->findChild<QWidget*>(QStringLiteral("carteSuivi"));
    ASSERT_NE(suivi, nullptr);
    EXPECT_EQ(texte(suivi, "suiviNom"), QStringLiteral("Boutique Kanza"));
    EXPECT_EQ(texte(suivi, "suiviJourAchat"), QStringLiteral("acheté le 2026-03-07"));
    EXPECT_EQ(texte(suivi, "badgeSuiviLibelle"), QStringLiteral("🔴 Injoignable — Awa, hier"));
    EXPECT_TRUE(texte(page, "messageTexte").contains(QStringLiteral("Personne n'a acheté Caisse Brevlo ce jour-là.")))
        << texte(page, "messageTexte").toStdString();

    // At both widths pictured, the long name holds in its two lines, the
    // last cut with "…" when it runs over.
    page->show();
    auto* nom = seul->findChild<ui::TexteBorne*>(QStringLiteral("acheteurNom"));
    ASSERT_NE(nom, nullptr);
    for (const int width : {1400, 700}) {
        page->resize(width, 900);
        // The new size reaches the label when the layout events have run; before that nom->width()
        // would still give the old width.
        test::drainEvents();
        const QStringList lignes = nom->lignesPour(nom->width());
        ASSERT_FALSE(lignes.isEmpty()) << width;
        EXPECT_LE(lignes.size(), 2) << width;
        const QString montre = lignes.join(u' ');
        // Either the full name fits, or the text ends in "…" and what comes before it is a true
        // start of the name. For "Pharmacie du …", chopped(1) drops the "…" and trimmed() the
        // space left before it, leaving "Pharmacie du" to compare.
        EXPECT_TRUE(montre == importe.name
                    || (montre.endsWith(QChar(0x2026)) && importe.name.startsWith(montre.chopped(1).trimmed())))
            << width << " " << montre.toStdString();
    }
}
