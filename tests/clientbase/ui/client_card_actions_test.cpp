/*
 * Exercises the actions a client card offers: calling, chatting, writing an e-mail, and the sheets
 * with numbers and recent exchanges. A small host widget plays the screen and counts the
 * navigation asked of it, while a replaced browser opener records links instead of launching them.
 * Opening a conversation has two paths: select it in the chat controller when the host has one, or
 * leave its identifier with the notification service. The sheet tests add an embedded backend,
 * write documents first, then start the sheet as a task that ends when it closes. The opener and
 * the pending conversation are global, so the fixture sets and clears them around each test.
 */
#include "clientbase/ui/client_card_actions.h"

#include "base/errors.h"
#include "clientbase/ui/echanges_sheet.h"
#include "clientbase/ui/numeros_sheet.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "session/module.h"
#include "session/section_registry.h"
#include "templates/register.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <qcoro/qcorotask.h>

using namespace zerya;
using models::ClientCible;

namespace {

// A screen that takes on the card actions, as the hosts do.
class CarteHote : public QWidget, public ui::ClientCardActions {
public:
    explicit CarteHote(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("carteHote")); }

    QString tenant = QStringLiteral("t1");
    state::AppContext contexte;
    std::shared_ptr<cloud::DocumentStore> documents;
    // Counts of the two ways of leaving the screen: closing the page, and going back to the first
    // page.
    int fermetures = 0;
    int retours = 0;

protected:
    QWidget* ecranActions() override { return this; }
    state::AppContext contexteActions() const override { return contexte; }
    QString tenantId() const override { return tenant; }
    QString sujetEmail() const override { return QStringLiteral("Votre formation"); }
    void fermerPage() override { ++fermetures; }
    void revenirPremierePage() override { ++retours; }
    // Built anew at each call from the current tenant and store. The store is null until
    // ClientCardSheetsTest sets it, so the simpler tests keep to actions that need no documents.
    data::ContactClientRepository depotContacts() const override
    {
        return data::ContactClientRepository(tenant, documents);
    }
};

class ClientCardActionsTest : public ::testing::Test {
protected:
    ClientCardActionsTest()
    {
        // Applied before any widget is made, so colours and pictures do not depend on what another
        // test left behind.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // The sheet host is the Qt parent and owns the widget; the fixture keeps a plain pointer.
        hote = new CarteHote(&sheets.host);
        hote->resize(sheets.host.size());
        hote->show();
        ui::InAppBrowser::setOpener([this](const QUrl& url) {
            // The link is recorded before the outcome is chosen, so ouverts also holds links that
            // were refused or failed.
            ouverts << url;
            // A set echec wins over accepte, because the throw comes before the return. Its text
            // becomes the message shown.
            if (echec)
                throw UserFacingError(echec->isEmpty() ? QStringLiteral("erreur") : *echec);
            return accepte;
        });
        services::NotificationService::instance().setPendingConversationId(std::nullopt);
    }
    ~ClientCardActionsTest() override
    {
        // The opener captures this fixture and is held globally, so it must be removed before the
        // fixture goes away.
        ui::InAppBrowser::setOpener(nullptr);
        services::NotificationService::instance().setPendingConversationId(std::nullopt);
        sheets.closeSheets();
    }

    // Gives the text of a failure message alone. No bar, or a bar of another kind, gives an empty
    // string.
    QString snack() const
    {
        ui::SnackBar* bar = ui::SnackBar::current(hote);
        return bar && bar->kind() == ui::SnackKind::Failure ? bar->message() : QString();
    }

    test::SheetHost sheets;
    CarteHote* hote = nullptr;
    QList<QUrl> ouverts;
    bool accepte = true;
    std::optional<QString> echec;
};

} // namespace

TEST_F(ClientCardActionsTest, ARoundButtonWithoutActionIsGreyedAndDoesNothing)
{
    int taps = 0;
    QToolButton* avec = hote->rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), theme::infoBlue(),
                                         [&taps] { ++taps; }, hote);
    // Same button as above except for the empty function, which is what marks the action as
    // missing.
    QToolButton* sans = hote->rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), theme::infoBlue(), {}, hote);

    EXPECT_EQ(avec->toolTip(), QStringLiteral("Appeler"));
    EXPECT_EQ(sans->toolTip(), QStringLiteral("Appeler — non renseigné"));
    avec->click();
    sans->click();
    // Both buttons were clicked and one tap was counted.
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(avec->property("actif").toBool());
    EXPECT_FALSE(sans->property("actif").toBool());
    EXPECT_NE(avec->styleSheet(), sans->styleSheet()); // the divider's grey, not the colour
    EXPECT_EQ(avec->size(), QSize(31, 31));
}

TEST_F(ClientCardActionsTest, CallsAndChatsWithThePhoneDigitsOnly)
{
    // Spaces, brackets and the dash are stripped. The call link puts a + back in front of the
    // digits, while the wa.me link takes them bare.
    const ClientCible cible{QStringLiteral("c1"), QStringLiteral("Awa"), QStringLiteral("+243 (99) 000-0001"), {}};
    hote->appelerNumero(cible.phone);
    hote->whatsappExterne(cible);
    EXPECT_EQ(ouverts, (QList<QUrl>{QUrl(QStringLiteral("tel:+243990000001")),
                                    QUrl(QStringLiteral("https://wa.me/243990000001"))}));
    EXPECT_EQ(snack(), QString());
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());
}

TEST_F(ClientCardActionsTest, WithoutDigitsWhatsappOpensTheConversationInstead)
{
    // No inbox controller in reach: the home shell is handed the conversation.
    hote->whatsappExterne({QStringLiteral("c9"), QStringLiteral("Awa"), QStringLiteral("+ ( )"), {}});
    EXPECT_TRUE(ouverts.isEmpty());
    EXPECT_EQ(services::NotificationService::instance().pendingConversationId(), std::optional(QStringLiteral("c9")));
    EXPECT_EQ(hote->retours, 1);
    EXPECT_EQ(hote->fermetures, 0);

    // Without a conversation either, nothing at all.
    services::NotificationService::instance().setPendingConversationId(std::nullopt);
    // The first client has neither number nor conversation. The second has a number, but opening a
    // discussion does not fall back to an outside chat. The count of returns therefore stays at 1
    // from the step above.
    hote->whatsappExterne({QString(), QStringLiteral("Awa"), QString(), {}});
    hote->ouvrirDiscussion({QString(), QStringLiteral("Awa"), QStringLiteral("243990000001"), {}});
    EXPECT_TRUE(ouverts.isEmpty());
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());
    EXPECT_EQ(hote->retours, 1);
}

TEST_F(ClientCardActionsTest, WithTheInboxAtHandTheConversationIsSelectedAndThePageCloses)
{
    test::LocalInboxWorld world;
    test::storeInboxRows(*world.db, {test::InboxRow{QStringLiteral("243990000001"), 1000, QStringLiteral("Awa")}});
    // Declared before the controller, which reaches it by reference through watchBranches, so it
    // lives longer.
    StreamController<QList<models::City>> branches;
    state::ChatControllerServices s;
    // The services are reduced to the least the controller is given here: online, a branch stream
    // on which nothing is sent, no cloud messages, and calls that answer with an empty map.
    s.isOnline = [] { return true; };
    s.watchBranches = [&branches](const QString&) { return branches.stream(); };
    s.watchCloudMessages = [](const QString&) {};
    s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
    auto chat = std::make_unique<state::ChatController>(world.repo, false, QStringLiteral("u1"), nullptr, s);
    hote->contexte.chat = chat.get();

    hote->ouvrirDiscussion({QStringLiteral("243990000001"), QStringLiteral("Awa"), QString(), {}});
    // With a controller at hand the conversation is selected directly. The page closes once, and
    // neither the return to the first page nor the notification service is used.
    EXPECT_EQ(chat->selectedId(), std::optional(QStringLiteral("243990000001")));
    EXPECT_EQ(hote->fermetures, 1);
    EXPECT_EQ(hote->retours, 0);
    EXPECT_FALSE(services::NotificationService::instance().pendingConversationId().has_value());
    // The context holds a plain pointer, so it is cleared before the controller is destroyed.
    hote->contexte.chat = nullptr;
    chat.reset();
}

TEST_F(ClientCardActionsTest, ALinkNothingOpensShowsARedSnackBar)
{
    struct Case {
        bool accepte;
        std::optional<QString> echec;
        const char* message;
    };
    // An opener can fail in two ways: by returning false, which gives a general message, or by
    // throwing, whose own text is shown.
    const Case cases[] = {
        {false, std::nullopt, "aucune application pour ouvrir ce lien"},
        {true, QStringLiteral("Le système refuse ce lien."), "Le système refuse ce lien."},
    };
    for (const Case& c : cases) {
        accepte = c.accepte;
        echec = c.echec;
        hote->appelerNumero(QStringLiteral("243990000001"));
        EXPECT_EQ(snack(), QString::fromUtf8(c.message));
        // The bar is taken down so that the next case cannot read the message of this one.
        if (ui::SnackBar* bar = ui::SnackBar::current(hote))
            bar->dismiss();
    }
    EXPECT_EQ(ui::SnackBar::colorFor(ui::SnackKind::Failure), theme::brandRed());
}

TEST_F(ClientCardActionsTest, WritesTheEmailThroughTheSharedWriterWithTheScreensSubject)
{
    QVariantMap recu;
    // Registers a writer that just notes its parameters and completes at once, so the await below
    // returns without any window.
    ui::registerSheet(QStringLiteral("EcrireEmail"), [&recu](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
        recu = args.params;
        co_return;
    });
    // The address is passed on with its blanks untouched, and the subject comes from the host's
    // sujetEmail.
    test::await(hote->ecrireAuClient({QStringLiteral("c1"), QStringLiteral("Awa"), {}, QStringLiteral(" a@b.cd ")}));
    EXPECT_EQ(recu, (QVariantMap{{"address", " a@b.cd "},
                                 {"clientName", "Awa"},
                                 {"conversationId", "c1"},
                                 {"sujet", "Votre formation"}}));
}

TEST_F(ClientCardActionsTest, TheSharedWriterIsOpenedByTheNameItIsRegisteredUnder)
{
    // The card actions and the template module agree on a plain string for the name. A difference
    // would compile and would show up as an action that finds no sheet, so the real registration
    // is checked here.
    templatesModule().declare();
    ASSERT_TRUE(bool(ui::sheetOpener(QStringLiteral("EcrireEmail"))));
    // An address of blanks: the writer does nothing and completes.
    test::await(hote->ecrireAuClient({QStringLiteral("c1"), QStringLiteral("Awa"), {}, QStringLiteral("   ")}));
    EXPECT_TRUE(ouverts.isEmpty());
    EXPECT_EQ(ui::SnackBar::current(hote), nullptr);
}

TEST_F(ClientCardActionsTest, ShotOfARowOfActions)
{
    // On a card, as the hosts show them.
    auto* rangee = new QFrame(hote);
    rangee->setObjectName(QStringLiteral("carte"));
    // The selector names the frame, so the background is not inherited by the buttons placed on
    // it.
    rangee->setStyleSheet(QStringLiteral("QFrame#carte{background:%1;}").arg(
        theme::css(theme::ZeryaTheme::current().surface)));
    auto* layout = new QHBoxLayout(rangee);
    // An action that does nothing is still an action: buttons given rien count as active, those
    // given {} do not.
    const auto rien = [] {};
    layout->addWidget(hote->rondAction(QStringLiteral("forum"), QStringLiteral("Discussion"), theme::brandRed(), rien));
    layout->addWidget(hote->rondAction(QStringLiteral("chat"), QStringLiteral("WhatsApp"), theme::successGreen(), rien));
    layout->addWidget(hote->rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), theme::infoBlue(), rien));
    layout->addWidget(hote->rondAction(QStringLiteral("mail"), QStringLiteral("E-mail"), theme::accentPurple(), {}));
    layout->addWidget(hote->rondAction(QStringLiteral("history"), QStringLiteral("Échanges"), theme::warningOrange(), {}));
    // Takes up the width left over, so the buttons stay together at the left.
    layout->addStretch(1);
    rangee->show();
    test::shootWidget(rangee, QStringLiteral("client_card_actions_row"));
    // One row, in the order given, none over another; those without an
    // action say what is missing.
    const QList<QToolButton*> boutons = rangee->findChildren<QToolButton*>(QStringLiteral("rondAction"));
    ASSERT_EQ(boutons.size(), 5);
    QStringList bulles;
    for (QToolButton* b : boutons)
        bulles << b->toolTip();
    EXPECT_EQ(bulles, (QStringList{"Discussion", "WhatsApp", "Appeler", "E-mail — non renseigné",
                                   "Échanges — non renseigné"}));
    for (qsizetype i = 1; i < boutons.size(); ++i) {
        EXPECT_EQ(boutons[i]->y(), boutons[0]->y()) << i;
        // QRect::right() is x + width - 1, so buttons that touch pass and an overlap of a single
        // pixel fails.
        EXPECT_GT(boutons[i]->x(), boutons[i - 1]->geometry().right()) << i;
    }
    EXPECT_TRUE(rangee->rect().contains(boutons.last()->geometry()));
}

// The sheets, over the embedded backend.
class ClientCardSheetsTest : public ClientCardActionsTest {
protected:
    ClientCardSheetsTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // The base constructor has already made the host, so it can be given the store here,
        // before a test opens a sheet.
        hote->documents = cloud.documents();
    }

    void ecrire(const QString& path, const QVariantMap& data)
    {
        // Waits for the write to finish, so the document is in place when the sheet reads it. This
        // is the same store the host hands to its repository.
        test::await(cloud.documents()->doc(path).set(data));
    }

    // Starts the sheet's task; it ends when the sheet closes.
    void lancer(QCoro::Task<void> task) { runner = test::awaitToTheEnd(std::move(task), &fini); }

    test::CloudFixture cloud;
    // Must stay above runner: members are destroyed in reverse order, and the task holds a pointer
    // to this flag.
    bool fini = false;
    std::optional<QCoro::Task<void>> runner;
};

TEST_F(ClientCardSheetsTest, NumbersSheetShowsTheMainAndExtraNumbersAndStaysOpen)
{
    // The extra numbers come in four shapes: a map with a name, a bare string, a map without a
    // phone, and a map whose phone is an integer. The two maps with a phone give lines; the string
    // and the map without a number are skipped.
    ecrire(QStringLiteral("tenants/t1/conversations/243990000001"),
           {{"phone", "243990000001"},
            {"digestExtra", QVariantList{QVariantMap{{"phone", "+243 99 000 0002"}, {"nom", " Comptable "}},
                                         QStringLiteral("243990000003"), QVariantMap{{"nom", "Sans numéro"}},
                                         QVariantMap{{"phone", qint64(243990000001)}}}}});
    // No phone on the card: the conversation's identifier is the main number.
    lancer(hote->tousLesNumeros({QStringLiteral("243990000001"), QStringLiteral("Awa Sarl"), QString(), {}}));
    auto* sheet = sheets.openedSheet<ui::NumerosSheet>();
    ASSERT_NE(sheet, nullptr);
    QStringList numeros;
    for (QLabel* l : sheet->findChildren<QLabel*>(QStringLiteral("ligneChiffres")))
        numeros << l->text();
    // The integer is read like text, and an extra number equal to the main one is still listed, so
    // the first number appears twice.
    EXPECT_EQ(numeros, (QStringList{"+243990000001", "+243990000002", "+243990000001"}));
    QStringList libelles;
    for (QLabel* l : sheet->findChildren<QLabel*>(QStringLiteral("ligneLibelle")))
        libelles << l->text();
    // The blanks around " Comptable " are trimmed. An extra number without a name gets the general
    // label.
    EXPECT_EQ(libelles, (QStringList{"Numéro principal", "Comptable", "Numéro supplémentaire"}));
    EXPECT_NE(sheet->findChild<QFrame*>(QStringLiteral("lignePrincipale")), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("numerosVide")), nullptr);
    test::shootWidget(sheet->window(), QStringLiteral("client_card_numeros"));

    const auto whatsapp = sheet->findChildren<QToolButton*>(QStringLiteral("ligneWhatsapp"));
    const auto appeler = sheet->findChildren<QToolButton*>(QStringLiteral("ligneAppeler"));
    ASSERT_EQ(whatsapp.size(), 3);
    // Index 1 is the accountant's line and index 0 the main number, so the links show that a
    // button acts on its own line.
    whatsapp.at(1)->click();
    appeler.at(0)->click();
    EXPECT_EQ(ouverts, (QList<QUrl>{QUrl(QStringLiteral("https://wa.me/243990000002")),
                                    QUrl(QStringLiteral("tel:+243990000001"))}));
    // Using a number leaves the sheet open, so its task is still running. Closing the sheet is
    // what ends it.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(fini);
    sheets.closeSheets();
    EXPECT_TRUE(test::waitUntil([this] { return fini; }));
}

TEST_F(ClientCardSheetsTest, NumbersSheetSaysWhyNoOtherNumberShows)
{
    struct Case {
        QString conversationId;
        const char* texte;
    };
    ecrire(QStringLiteral("tenants/t1/conversations/c1"), {{"phone", "243990000001"}});
    const Case cases[] = {
        {QStringLiteral("c1"),
         "Aucun autre numéro pour cette entreprise. On les ajoute depuis sa fiche, « 📞 Autres numéros du résumé »."},
        {QStringLiteral("a/b"), "Numéros illisibles : "}, // the identifier cannot name a document
    };
    for (const Case& c : cases) {
        // Put back before each run. Left true from the case before, it would let the wait at the
        // end return at once.
        fini = false;
        lancer(hote->tousLesNumeros({c.conversationId, QString(), QStringLiteral("+243 99 000 0001"), {}}));
        auto* sheet = sheets.openedSheet<ui::NumerosSheet>();
        ASSERT_NE(sheet, nullptr);
        // The card has no name, so the title falls back to the phone number, cleaned to + and
        // digits.
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("numerosTitre"))->text(), QStringLiteral("+243990000001"));
        const QString vide = sheet->findChild<QLabel*>(QStringLiteral("numerosVide"))->text();
        // Compared by its start because the reason for a failed reading follows the fixed words.
        // The size check below makes sure that there is a reason.
        EXPECT_TRUE(vide.startsWith(QString::fromUtf8(c.texte))) << vide.toStdString();
        if (c.conversationId.contains(u'/')) {
            EXPECT_GT(vide.size(), QString::fromUtf8(c.texte).size());
            test::shootWidget(sheet->window(), QStringLiteral("client_card_numeros_illisibles"));
        }
        EXPECT_EQ(sheet->findChildren<QFrame*>(QStringLiteral("ligneNumero")).size(), 0);
        sheets.closeSheets();
        ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    }
}

TEST_F(ClientCardSheetsTest, ExchangesSheetShowsTheLastFourOldestFirst)
{
    // The ages are measured against the real clock when the sheet opens. Each leaves room for a
    // slow run: the message 60 s old reads as 1 min until it is 120 s old.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString base = QStringLiteral("tenants/t1/conversations/c1/messages/");
    // The fifth message counting back from the newest. Since four are shown, it must not appear.
    ecrire(base + "m1", {{"direction", "incoming"}, {"text", "Le plus ancien"}, {"timestamp", now.addDays(-9)}});
    ecrire(base + "m2", {{"direction", "incoming"}, {"text", "Bonjour, le logiciel ne démarre plus."},
                         {"timestamp", now.addDays(-3)}});
    // A text of blanks counts as none, so the type is shown in brackets instead. The agent's name
    // is trimmed.
    ecrire(base + "m3", {{"direction", "outgoing"}, {"text", "  "}, {"type", "image"}, {"agentName", " Marie "},
                         {"timestamp", now.addSecs(-2 * 3600)}});
    // With neither text nor type the bubble says "(vide)", and without an agent's name an outgoing
    // message is signed "nous".
    ecrire(base + "m4", {{"direction", "outgoing"}, {"timestamp", now.addSecs(-3600)}});
    ecrire(base + "m5", {{"direction", "incoming"}, {"text", "Merci, ça marche !"}, {"timestamp", now.addSecs(-60)}});

    lancer(hote->derniersEchanges({QStringLiteral("c1"), QStringLiteral("Awa Sarl"), QString(), {}}));
    auto* sheet = sheets.openedSheet<ui::EchangesSheet>();
    ASSERT_NE(sheet, nullptr);
    QStringList textes;
    for (QLabel* l : sheet->findChildren<QLabel*>(QStringLiteral("bulleTexte")))
        textes << l->text();
    EXPECT_EQ(textes, (QStringList{"Bonjour, le logiciel ne démarre plus.", "(image)", "(vide)", "Merci, ça marche !"}));
    QStringList qui;
    for (QLabel* l : sheet->findChildren<QLabel*>(QStringLiteral("bulleQui")))
        qui << l->text();
    EXPECT_EQ(qui, (QStringList{"le client · il y a 3 jours", "Marie · il y a 2 h", "nous · il y a 1 h",
                                "le client · il y a 1 min"}));
    EXPECT_EQ(sheet->findChildren<QFrame*>(QStringLiteral("bulleSortante")).size(), 2);
    test::shootWidget(sheet->window(), QStringLiteral("client_card_echanges"));

    // The button closes the sheet, then opens the conversation.
    auto* ouvrir = sheet->findChild<QPushButton*>(QStringLiteral("echangesOuvrirDiscussion"));
    ASSERT_NE(ouvrir, nullptr);
    ouvrir->click();
    // Waiting for the task matters here, since the conversation is opened after the sheet has
    // closed. The host has no chat controller, so the identifier goes to the notification service.
    ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    EXPECT_EQ(services::NotificationService::instance().pendingConversationId(), std::optional(QStringLiteral("c1")));
    EXPECT_EQ(hote->retours, 1);
}

TEST_F(ClientCardSheetsTest, ExchangesSheetWithoutConversationOrReadableMessages)
{
    // The timestamp is stored as text instead of a date. That makes the reading fail, and the
    // sheet shows an error instead of an empty list.
    ecrire(QStringLiteral("tenants/t1/conversations/c2/messages/m1"),
           {{"direction", "incoming"}, {"text", "x"}, {"timestamp", "2026-03-05T10:30:00Z"}});
    struct Case {
        QString conversationId;
        const char* vide;
        bool bouton;
    };
    // A card without a conversation and a conversation without messages show the same words. The
    // difference is the button, which needs a conversation to open and stays even when the
    // messages cannot be read.
    const Case cases[] = {
        {QString(), "Aucun échange avec cette entreprise pour l'instant.", false},
        {QStringLiteral("c3"), "Aucun échange avec cette entreprise pour l'instant.", true},
        {QStringLiteral("c2"), "Échanges illisibles : Fiche illisible", true},
    };
    for (const Case& c : cases) {
        fini = false;
        lancer(hote->derniersEchanges({c.conversationId, QString(), QStringLiteral("243990000001"), {}}));
        auto* sheet = sheets.openedSheet<ui::EchangesSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("echangesTitre"))->text(), QStringLiteral("+243990000001"));
        const QString vide = sheet->findChild<QLabel*>(QStringLiteral("echangesVide"))->text();
        EXPECT_TRUE(vide.startsWith(QString::fromUtf8(c.vide))) << vide.toStdString();
        EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("echangesOuvrirDiscussion")) != nullptr, c.bouton);
        if (c.conversationId == QLatin1String("c2"))
            test::shootWidget(sheet->window(), QStringLiteral("client_card_echanges_illisibles"));
        sheets.closeSheets();
        ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    }
}

TEST_F(ClientCardSheetsTest, NoSheetOpensOnceTheScreenIsGone)
{
    lancer(hote->derniersEchanges({QStringLiteral("c1"), QStringLiteral("Awa"), QString(), {}}));
    // The screen is destroyed while the reading is still under way. Deleting a child also takes it
    // off its Qt parent, so the sheet host will not delete it again.
    delete hote;
    hote = nullptr;
    // The task has to end by itself although its screen is gone; otherwise this wait fails.
    ASSERT_TRUE(test::waitUntil([this] { return fini; }));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->findChild<ui::EchangesSheet*>()) << "a sheet opened";
}
