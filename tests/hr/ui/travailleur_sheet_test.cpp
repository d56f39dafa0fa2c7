/*
 * Exercises the worker form from opening to what is stored, against a test cloud and a repository
 * for tenant t1. The fixture replaces the sheet's outside services (pay items, file choice,
 * drawing, upload, account creation) with lambdas that read its fields, so a test scripts an
 * answer or a failure by setting a field. A test writes its documents first, opens the sheet,
 * which loads its lists, then acts on the named widgets. Saving or deleting ends the sheet's task;
 * the result is then read back from the server rather than from the form. Refusals are checked by
 * their snack message and by the task still being pending.
 */
#include "hr/ui/travailleur_sheet.h"

#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using models::AffectationRubrique;
using models::RubriquePaie;
using models::Travailleur;
using test::await;
using ui::SnackBar;
using ui::TravailleurSheet;

namespace {

// The fields left out keep the model's defaults. In the tests sens is "retenue" or "gain" and mode
// is "pct" or "abs"; an item with actif false gets no row in the form.
RubriquePaie rubrique(const QString& id, const QString& nom, const QString& sens, const QString& mode,
                      bool actif = true)
{
    RubriquePaie r;
    r.id = id;
    r.nom = nom;
    r.sens = sens;
    r.modeDefaut = mode;
    r.actif = actif;
    return r;
}

// Values captured through this are read when the sheet calls a service, so fichier, echecDepot and
// the like can be changed while it is open. The services object itself is handed over on opening,
// so replacing one of its functions has to come before ouvrir.
class TravailleurSheetTest : public ::testing::Test {
protected:
    TravailleurSheetTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        // The cloud services are installed before any sheet is opened and taken away in the
        // destructor after the last one is gone.
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // A QCoro task starts running as soon as it is called, and these bodies have no suspension
        // point, so the captured fields are read during the call itself. The result is a copy,
        // which later changes to the field do not touch.
        services.lireRubriques = [this](QString) -> QCoro::Task<QList<RubriquePaie>> { const auto copy = rubriques; co_return copy; };
        services.choisirFichier = [this](QWidget*) -> QCoro::Task<std::optional<TravailleurSheet::FichierChoisi>> {
            // An exception thrown in a coroutine is held by its task and comes out where the sheet
            // awaits it, as a real dialog failure would.
            if (!echecDialogue.isEmpty())
                throw UserFacingError(echecDialogue);
            const auto copy = fichier;
            co_return copy;
        };
        services.dessiner = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> {
            co_return QByteArray("dessin-png");
        };
        services.televerser = [this](QByteArray png, QString nom, QString tenantId) -> QCoro::Task<QString> {
            // The name is noted before the failure is raised, so a refused upload still appears in
            // the list. An empty list therefore means that the sheet never tried.
            televersements << nom;
            Q_UNUSED(png);
            if (!echecDepot.isEmpty())
                throw UserFacingError(echecDepot);
            // The address contains the tenant and the file name, which lets a test check both from
            // the signature the sheet keeps.
            co_return QStringLiteral("https://stockage.test/") + tenantId + QStringLiteral("/") + nom;
        };
        services.ouvrirCompte = [this](QWidget*, QString email, QString nom)
            -> QCoro::Task<std::optional<ui::CompteAgentCree>> {
            // Email and name are joined by a bar, so an empty email remains visible as a leading
            // bar.
            demandesCompte << (email + QStringLiteral("|") + nom);
            const auto copy = compteCree;
            co_return copy;
        };
    }

    // The sheets close first, then the task is dropped and the remaining events run; the cloud
    // goes last because closing sheets may still have work that uses it.
    ~TravailleurSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Signs in; an agent holds the HR right without being an administrator.
    models::AppUser signIn(const QString& role)
    {
        // The administrator is given no explicit right, whereas any other role gets canHr. The
        // tenant is t1, the one that repo, put and stored work on.
        const QStringList rights = role == u"tenant_admin" ? QStringList() : QStringList{QStringLiteral("canHr")};
        const test::TestUser u = cloud.signInAs(role, QStringLiteral("t1"), rights);
        return models::AppUser(u.uid, QStringLiteral("Moi"), u.email, u.tenantId, u.role);
    }

    TravailleurSheet* ouvrir(std::optional<models::AppUser> user, std::optional<Travailleur> t = std::nullopt)
    {
        // The new task replaces the one held before, so a test that opens a second sheet first
        // waits for the former one to finish.
        opened.emplace(TravailleurSheet::show(&host.host, repo, std::move(user), std::move(t), services));
        TravailleurSheet* sheet = host.openedSheet<TravailleurSheet>();
        // The sheet loads its posts, accounts and pay items after it appears. Waiting here means
        // that the lists are filled and a test can read them or choose an entry by index.
        if (sheet)
            test::waitUntil([sheet] { return !sheet->chargement(); });
        return sheet;
    }

    // The path is relative to tenant t1. The write is awaited, so a document put before ouvrir is
    // there when the sheet loads.
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }
    // As the server has it: it answers after the writes handed to it before.
    cloud::DocumentSnapshot stored(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    // The id comes from the path and not from the document's data, hence the separate argument.
    Travailleur enregistre(const QString& id) { return Travailleur::fromMap(id, stored("rhTravailleurs/" + id).data); }

    // Hidden widgets are found too, so a null result means that the widget was never built.
    // Whether it shows is a separate question, put with isVisibleTo.
    template<class W>
    static W* child(QWidget* parent, const QString& name)
    {
        return parent->findChild<W*>(name);
    }
    // An empty text means that no message is showing. An earlier message may still be up, so tests
    // expecting a second one wait for its first word rather than for any text.
    static QString snack(QWidget* sheet)
    {
        SnackBar* s = SnackBar::current(sheet);
        return s ? s->message() : QString();
    }
    static QStringList entrees(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Closes once the sheet it stood in has popped.
    void attendreFermeture() { test::waitUntil([this] { return opened && opened->isReady(); }); }

    // Declared before repo, whose initializer takes its documents from here; members are built in
    // declaration order and destroyed in the reverse order.
    test::CloudFixture cloud;
    data::RhRepository repo{QStringLiteral("t1"), cloud.documents()};
    test::SheetHost host;
    TravailleurSheet::Services services;
    QList<RubriquePaie> rubriques;
    std::optional<TravailleurSheet::FichierChoisi> fichier;
    QString echecDialogue;
    QString echecDepot;
    QStringList televersements;
    QStringList demandesCompte;
    std::optional<ui::CompteAgentCree> compteCree;
    // Ready once the sheet has closed, whether by saving, deleting or dismissal. While it is not
    // ready the sheet is still open, which is how the refusals are checked.
    std::optional<QCoro::Task<void>> opened;
};

} // namespace

// Seven digits still show the guide and eight show the number. A leading 0 gives way to 243, so
// 0812345678 becomes +243812345678; a number already carrying the prefix just loses its blanks,
// and 12345678, with no leading 0, only gains the plus sign.
TEST_F(TravailleurSheetTest, TheLineUnderTheNumberShowsWhatWillBeStoredFromEightDigits)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<ui::SheetHeader>(sheet, QStringLiteral("travailleurEntete"))->title(), "Nouveau travailleur");
    const QString guide = QStringLiteral("C'est par ce numéro que l'agent IA le reconnaîtra comme un collègue.");
    const struct {
        const char* tape;
        QString ligne;
    } cas[] = {
        {"", guide},
        {"0812", guide},
        {"1234567", guide},
        {"12345678", QStringLiteral("Retenu : +12345678")},
        {"0812345678", QStringLiteral("Retenu : +243812345678")},
        {"+243 81 234 5678", QStringLiteral("Retenu : +243812345678")},
    };
    auto* tel = child<QLineEdit>(sheet, QStringLiteral("travailleurTel"));
    auto* aide = child<QLabel>(sheet, QStringLiteral("travailleurTelAide"));
    for (const auto& c : cas) {
        tel->setText(QString::fromUtf8(c.tape));
        EXPECT_EQ(aide->text(), c.ligne) << c.tape;
    }
}

// Blanks around the number are dropped, but one inside it, as in "1 500", makes it unreadable, and
// unreadable text gives 0 rather than an error. In the other direction 0 becomes an empty field,
// and a whole number keeps one decimal, as in "5000.0". The salary field follows other rules: it
// accepts "2 000".
TEST_F(TravailleurSheetTest, ANumberTypedIsReadWithADecimalCommaAndNothingElse)
{
    const struct {
        const char* tape;
        double valeur;
    } cas[] = {{"1500,50", 1500.5}, {"1500.5", 1500.5}, {" 12 ", 12}, {"1 500", 0}, {"abc", 0}, {"", 0}, {"1,2,3", 0}};
    for (const auto& c : cas)
        EXPECT_EQ(TravailleurSheet::nombreSaisi(QString::fromUtf8(c.tape)), c.valeur) << c.tape;
    EXPECT_EQ(TravailleurSheet::texteNombre(5000), "5000.0");
    EXPECT_EQ(TravailleurSheet::texteNombre(1500.5), "1500.5");
    EXPECT_EQ(TravailleurSheet::texteNombre(0), "");
}

TEST_F(TravailleurSheetTest, ANewWorkerIsSavedThroughTheRepositoryAndTheSheetCloses)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    child<QLineEdit>(sheet, QStringLiteral("travailleurNom"))->setText(QStringLiteral("  Awa Diop "));
    child<QLineEdit>(sheet, QStringLiteral("travailleurTel"))->setText(QStringLiteral("0812345678"));
    child<QLineEdit>(sheet, QStringLiteral("travailleurVille"))->setText(QStringLiteral(" Goma "));
    child<QLineEdit>(sheet, QStringLiteral("travailleurSalaire"))->setText(QStringLiteral("1500,50"));
    auto* devise = child<QComboBox>(sheet, QStringLiteral("travailleurDevise"));
    devise->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which QComboBox keeps for a user's
    // choice. The test emits it by hand so that the form takes the currency.
    emit devise->activated(1);
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();

    // The new worker's id is not known in advance, so it is taken from the list and the document
    // is then read again from the server.
    const QList<Travailleur> gens = await(repo.fetchTravailleurs());
    ASSERT_EQ(gens.size(), 1);
    const Travailleur t = enregistre(gens.at(0).id);
    EXPECT_EQ(t.nom, "Awa Diop");
    // The stored number has the country prefix without the plus sign that the line under the field
    // displays.
    EXPECT_EQ(t.telephone, "243812345678");
    EXPECT_EQ(t.ville, "Goma");
    EXPECT_EQ(t.salaire, 1500.5);
    EXPECT_EQ(t.devise, "CDF");
    EXPECT_TRUE(t.actif);
    EXPECT_TRUE(stored("rhTravailleurs/" + t.id).data.contains("createdAt"));
}

// The text promises that finished months, and months with an advance already paid, keep their
// amounts. This test checks the wording and that it is shown to an agent with the HR right; it
// computes no pay.
TEST_F(TravailleurSheetTest, TheSalarySaysMonthsPaidKeepTheirAmounts)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("agent")), Travailleur::fromMap("w1", {{"nom", "Awa"}}));
    ASSERT_TRUE(sheet);
    const QLabel* aide = child<QLabel>(sheet, QStringLiteral("travailleurSalairePeriodes"));
    ASSERT_NE(aide, nullptr);
    EXPECT_EQ(aide->text(), QStringLiteral("Un changement de salaire ou de rubriques s'applique aux mois encore "
                                           "ouverts : un mois terminé, ou sur lequel une avance a déjà été versée, "
                                           "garde ses montants."));
    // isHidden reports an explicit hide on the label itself, so this holds whether or not the
    // window is on screen.
    EXPECT_FALSE(aide->isHidden());
}

TEST_F(TravailleurSheetTest, WithoutANameNothingIsSavedAndTheSheetStays)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    // Three blanks are not an empty field, but the name is trimmed before it is checked.
    child<QLineEdit>(sheet, QStringLiteral("travailleurNom"))->setText(QStringLiteral("   "));
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    test::drainEvents();
    EXPECT_EQ(snack(sheet), "Le nom est nécessaire.");
    EXPECT_FALSE(opened->isReady());
    EXPECT_TRUE(await(repo.fetchTravailleurs()).isEmpty());
}

TEST_F(TravailleurSheetTest, ANameIsBoundedTo120Characters)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    auto* nom = child<QLineEdit>(sheet, QStringLiteral("travailleurNom"));
    // The field itself accepts the long text; the limit is applied when saving, which is why a
    // message is expected and not a shortened name.
    nom->setText(QString(5000, u'A'));
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    test::drainEvents();
    EXPECT_EQ(snack(sheet), "Le nom est trop long : 120 caractères au plus.");
    EXPECT_FALSE(opened->isReady());
    EXPECT_TRUE(await(repo.fetchTravailleurs()).isEmpty());

    // 120 characters, the blanks around them aside, are taken.
    nom->setText(QStringLiteral("  ") + QString(120, u'B') + QStringLiteral("  "));
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    const QList<Travailleur> gens = await(repo.fetchTravailleurs());
    ASSERT_EQ(gens.size(), 1);
    EXPECT_EQ(gens.first().nom, QString(120, u'B'));
}

// The label is computed by a static function from the account alone, so no fixture is needed. An
// empty or unknown role leaves just the name, without the separator.
TEST(TravailleurComptes, AnAccountShowsItsRoleInFrench)
{
    const struct {
        const char* role;
        const char* libelle;
    } cas[] = {
        {"tenant_admin", "Awa · Administrateur"},
        {"presence", "Awa · Poste de pointage (appareil)"},
        {"commercial", "Awa · Commercial (porte-à-porte)"},
        {"technicien", "Awa · Technicien (discussions seules)"},
        {"agent", "Awa · Agent"},
        {"super_admin", "Awa · Super admin"},
        {"", "Awa"},
        {"role_inconnu", "Awa"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TravailleurSheet::libelleCompte({QStringLiteral("Awa"), QString::fromUtf8(c.role), QStringLiteral("u1")}),
                  QString::fromUtf8(c.libelle))
            << c.role;
}

// Nothing chosen yet, the post's list still drops right under its field.
TEST_F(TravailleurSheetTest, ThePickersListsDropUnderTheirField)
{
    // Posts and accounts are written before the sheet opens, because its lists are filled while it
    // loads.
    put("rhPostes/p1", {{"titre", "Caissier"}});
    put("rhPostes/p2", {{"titre", "Gardien de nuit"}});
    put("users/u9", {{"displayName", "Awa Diop"}, {"role", "commercial"}});
    put("users/u8", {{"displayName", "Borne d'entrée"}, {"role", "presence"}});
    put("users/u7", {{"displayName", "Chef"}, {"role", "tenant_admin"}});
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    const QStringList comptes = entrees(child<QComboBox>(sheet, QStringLiteral("travailleurCompte")));
    for (const char* attendu : {"Awa Diop · Commercial (porte-à-porte)", "Borne d'entrée · Poste de pointage (appareil)",
                                "Chef · Administrateur"})
        EXPECT_TRUE(comptes.contains(QString::fromUtf8(attendu))) << attendu;
    for (const char* nom : {"travailleurPoste", "travailleurCompte", "travailleurDevise"}) {
        auto* box = child<QComboBox>(sheet, QString::fromLatin1(nom));
        ASSERT_TRUE(box) << nom;
        box->showPopup();
        test::drainEvents();
        // The field is converted to screen coordinates, since the list is a window of its own and
        // its geometry is given in those.
        const QRect champ(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QRect liste = box->view()->window()->geometry();
        EXPECT_EQ(liste.left(), champ.left()) << nom;
        // QRect::bottom() is the last row inside the field, so a list touching it starts at
        // bottom() + 1. The two bounds allow one pixel either way and reject a list that covers
        // the field or floats away from it.
        EXPECT_GE(liste.top(), champ.bottom()) << nom;
        EXPECT_LE(liste.top(), champ.bottom() + 2) << nom;
        // The picture is taken only when the variable names a folder. It grabs the screen rather
        // than the widget, because the field and its list are separate windows.
        if (!qEnvironmentVariableIsEmpty("ZERYA_TEST_SHOTS")) {
            // The field and its open list, as the screen shows them.
            const QRect zone = champ.united(liste).adjusted(-40, -60, 40, 40);
            QGuiApplication::primaryScreen()
                ->grabWindow(0, zone.x(), zone.y(), zone.width(), zone.height())
                .save(qEnvironmentVariable("ZERYA_TEST_SHOTS") + QStringLiteral("/%1-liste.png").arg(nom));
        }
        // The list is closed before the next field is tried, so that one popup does not stand over
        // another.
        box->hidePopup();
    }
}

TEST_F(TravailleurSheetTest, PayItemRowsEditTheWorkersValues)
{
    // Two items are active and one is not. The worker below also has a value for "disparue", which
    // is in no list, so the test covers both an inactive item and a missing one.
    rubriques = {rubrique("cnss", "CNSS", "retenue", "pct"), rubrique("prime", "Prime", "gain", "abs"),
                 rubrique("ancienne", "Ancienne", "gain", "pct", false)};
    put("rhTravailleurs/w1", {{"nom", "Awa"},
                              {"devise", "USD"},
                              {"rubriques", QVariantMap{{"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 5}}},
                                                        {"ancienne", QVariantMap{{"mode", "pct"}, {"valeur", 2}}},
                                                        {"disparue", QVariantMap{{"mode", "abs"},
                                                                                 {"valeur", 10},
                                                                                 {"devise", "CDF"}}}}}});
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")), enregistre("w1"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<ui::SheetHeader>(sheet, QStringLiteral("travailleurEntete"))->title(), "Travailleur");

    // The inactive item has no row; the worker's value for it stays.
    EXPECT_TRUE(child<QWidget>(sheet, QStringLiteral("rubrique_cnss")));
    EXPECT_TRUE(child<QWidget>(sheet, QStringLiteral("rubrique_prime")));
    EXPECT_FALSE(child<QWidget>(sheet, QStringLiteral("rubrique_ancienne")));
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("rubriqueSens_cnss"))->text(), "diminue le net");
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("rubriqueSens_prime"))->text(), "augmente le net");
    auto* cnss = child<QLineEdit>(sheet, QStringLiteral("rubriqueValeur_cnss"));
    auto* prime = child<QLineEdit>(sheet, QStringLiteral("rubriqueValeur_prime"));
    EXPECT_EQ(cnss->text(), "5.0");
    EXPECT_EQ(prime->text(), ""); // no value: the default is not shown
    auto* primeDevise = child<QComboBox>(sheet, QStringLiteral("rubriqueDevise_prime"));
    auto* cnssDevise = child<QComboBox>(sheet, QStringLiteral("rubriqueDevise_cnss"));
    EXPECT_TRUE(primeDevise->isVisibleTo(sheet)); // its default mode is an amount
    EXPECT_FALSE(cnssDevise->isVisibleTo(sheet));

    // A mode chosen before any value changes nothing: the row keeps its default.
    child<QPushButton>(sheet, QStringLiteral("rubriquePct_prime"))->click();
    // The three entries are the ones loaded: ancienne, cnss and disparue. Clicking the percentage
    // button adds none for prime, and its amount button stays checked.
    EXPECT_EQ(sheet->rubriques().size(), 3);
    for (const auto& paire : sheet->rubriques())
        EXPECT_NE(paire.first, "prime");
    EXPECT_TRUE(child<QPushButton>(sheet, QStringLiteral("rubriqueAbs_prime"))->isChecked());

    // Typed in the row's mode, in the salary's currency; a currency chosen after.
    prime->setText(QStringLiteral("20"));
    EXPECT_EQ(primeDevise->currentText(), "USD");
    // The new value starts in the salary's currency, USD. Index 1 is CDF, and the signal is
    // emitted by hand because a change from code does not count as a choice.
    primeDevise->setCurrentIndex(1);
    emit primeDevise->activated(1);

    // Cleared: removed. Typed again, then switched to an amount.
    cnss->setText(QString());
    // Typing 20 for prime made four entries and clearing cnss takes one away: ancienne, disparue
    // and prime remain.
    EXPECT_EQ(sheet->rubriques().size(), 3);
    // The field reads a decimal comma, so this is 3.5. Switching the mode keeps the number and
    // gives it a currency, which a percentage does not have.
    cnss->setText(QStringLiteral("3,5"));
    child<QPushButton>(sheet, QStringLiteral("rubriqueAbs_cnss"))->click();
    EXPECT_TRUE(cnssDevise->isVisibleTo(sheet));
    EXPECT_EQ(cnssDevise->currentText(), "USD");

    // The order is part of the check: entries that were not removed keep their place, and cnss,
    // cleared then typed again, comes back at the end after prime.
    const QList<QPair<QString, AffectationRubrique>> attendu = {
        {"ancienne", {"pct", 2, ""}},
        {"disparue", {"abs", 10, "CDF"}},
        {"prime", {"abs", 20, "CDF"}},
        {"cnss", {"abs", 3.5, "USD"}},
    };
    EXPECT_EQ(sheet->rubriques(), attendu);

    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    const Travailleur apres = enregistre("w1");
    ASSERT_EQ(apres.rubriques.size(), 4);
    // Entries are looked up by id and not by position, as the stored map does not keep the order
    // they had in the form. The two without a row must come back unchanged, so saving does not
    // lose them.
    for (const auto& [id, valeur] : attendu) {
        const auto trouve = std::find_if(apres.rubriques.cbegin(), apres.rubriques.cend(),
                                         [&](const auto& p) { return p.first == id; });
        ASSERT_NE(trouve, apres.rubriques.cend()) << id.toStdString();
        EXPECT_EQ(trouve->second, valeur) << id.toStdString();
    }
}

// A post with actif false is left out for a new worker but added for the worker who holds it, so
// that opening the form does not make the current post vanish.
TEST_F(TravailleurSheetTest, AClosedPostIsOfferedToItsHolderOnly)
{
    const models::AppUser admin = signIn(QStringLiteral("tenant_admin"));
    put("rhPostes/p1", {{"titre", "Caissier"}});
    put("rhPostes/p2", {{"titre", "Gardien"}, {"actif", false}});
    put("rhTravailleurs/w1", {{"nom", "Awa"}, {"posteId", "p2"}, {"posteNom", "Gardien"}});

    TravailleurSheet* sheet = ouvrir(admin);
    ASSERT_TRUE(sheet);
    auto* poste = child<QComboBox>(sheet, QStringLiteral("travailleurPoste"));
    EXPECT_EQ(entrees(poste), (QStringList{"Aucun", "Caissier"}));
    // Nothing is selected for a new worker, which is not the same as the first entry, "Aucun",
    // being chosen.
    EXPECT_EQ(poste->currentIndex(), -1);
    // Dismissing the sheet also ends its task; waiting for that lets the second ouvrir replace it.
    host.closeSheets();
    attendreFermeture();

    sheet = ouvrir(admin, enregistre("w1"));
    ASSERT_TRUE(sheet);
    poste = child<QComboBox>(sheet, QStringLiteral("travailleurPoste"));
    EXPECT_EQ(entrees(poste), (QStringList{"Aucun", "Caissier", "Gardien"}));
    EXPECT_EQ(poste->currentText(), "Gardien");
    // The form acts on the index carried by the signal: 1 is "Caissier". The displayed entry is
    // not changed here, and the checks below read the stored document.
    emit poste->activated(1);
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    const Travailleur apres = enregistre("w1");
    EXPECT_EQ(apres.posteId, "p1");
    // The worker's document holds both the post's id and its title, so a change of post has to
    // write the two together.
    EXPECT_EQ(apres.posteNom, "Caissier");
}

// A non-administrator sees which account is linked but cannot change it: the box is disabled, the
// button that opens an account is hidden, and saving leaves the uid alone.
TEST_F(TravailleurSheetTest, OnlyAnAdministratorChangesTheLinkedAccount)
{
    const models::AppUser agent = signIn(QStringLiteral("agent"));
    put("users/u9", {{"displayName", "Awa Diop"}, {"role", "agent"}});
    // An account with an empty role is still listed, under its name alone.
    put("users/u8", {{"displayName", "Bob"}, {"role", ""}});
    put("rhTravailleurs/w1", {{"nom", "Awa"}, {"uid", "u9"}});

    TravailleurSheet* sheet = ouvrir(agent, enregistre("w1"));
    ASSERT_TRUE(sheet);
    auto* compte = child<QComboBox>(sheet, QStringLiteral("travailleurCompte"));
    EXPECT_TRUE(entrees(compte).contains("Awa Diop · Agent"));
    EXPECT_TRUE(entrees(compte).contains("Bob"));
    EXPECT_EQ(compte->currentText(), "Awa Diop · Agent");
    EXPECT_FALSE(compte->isEnabled());
    EXPECT_FALSE(child<QPushButton>(sheet, QStringLiteral("travailleurOuvrirCompte"))->isVisibleTo(sheet));

    // Even a choice forced past the disabled box is not written by a non-administrator.
    emit compte->activated(0);
    EXPECT_TRUE(child<QLabel>(sheet, QStringLiteral("travailleurSeuleAdmin"))->isVisibleTo(sheet));
    // Another field is changed as well, so the save has something to write. An unchanged uid then
    // shows that the link was left out, not that the save did nothing.
    child<QLineEdit>(sheet, QStringLiteral("travailleurVille"))->setText(QStringLiteral("Goma"));
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    const Travailleur apres = enregistre("w1");
    EXPECT_EQ(apres.ville, "Goma");
    EXPECT_EQ(apres.uid, "u9");
}

TEST_F(TravailleurSheetTest, AnAdministratorLinksAnAccountOrOpensOne)
{
    const models::AppUser admin = signIn(QStringLiteral("tenant_admin"));
    put("users/u9", {{"displayName", "Awa Diop"}, {"role", "agent"}});
    // This uid matches no account document, which is the case of a link the list cannot show.
    put("rhTravailleurs/w1", {{"nom", "Awa"}, {"uid", "absent"}});

    // A link to an account missing from the list shows none, keeps its uid and offers no new account.
    TravailleurSheet* sheet = ouvrir(admin, enregistre("w1"));
    ASSERT_TRUE(sheet);
    auto* compte = child<QComboBox>(sheet, QStringLiteral("travailleurCompte"));
    EXPECT_TRUE(compte->isEnabled());
    EXPECT_EQ(compte->currentText(), "Aucun compte lié");
    EXPECT_FALSE(child<QPushButton>(sheet, QStringLiteral("travailleurOuvrirCompte"))->isVisibleTo(sheet));
    EXPECT_EQ(sheet->uid(), "absent");

    // Unlinked: the button appears and the created account is added last and chosen.
    emit compte->activated(0);
    auto* ouvrirCompte = child<QPushButton>(sheet, QStringLiteral("travailleurOuvrirCompte"));
    ASSERT_TRUE(ouvrirCompte->isVisibleTo(sheet));
    EXPECT_FALSE(child<QLabel>(sheet, QStringLiteral("travailleurSeuleAdmin"))->isVisibleTo(sheet));
    // The created account has no name, so its email serves as its label in the list.
    compteCree = ui::CompteAgentCree{QStringLiteral("awa@boutique.cd"), QString(), QStringLiteral("nouveau")};
    ouvrirCompte->click();
    // The account arrives through a coroutine, so the test waits for the uid before looking at the
    // list, the selection and the email field.
    test::waitUntil([sheet] { return sheet->uid() == u"nouveau"; });
    EXPECT_EQ(demandesCompte, QStringList{"|Awa"});
    EXPECT_EQ(entrees(compte).last(), "awa@boutique.cd");
    EXPECT_EQ(compte->currentText(), "awa@boutique.cd");
    // The worker had no email, so the account's is copied into the field; the next test covers a
    // field already filled.
    EXPECT_EQ(child<QLineEdit>(sheet, QStringLiteral("travailleurEmail"))->text(), "awa@boutique.cd");
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    EXPECT_EQ(enregistre("w1").uid, "nouveau");
}

TEST_F(TravailleurSheetTest, AnEmailAlreadyTypedIsKeptWhenAnAccountIsOpened)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    child<QLineEdit>(sheet, QStringLiteral("travailleurNom"))->setText(QStringLiteral("Awa"));
    child<QLineEdit>(sheet, QStringLiteral("travailleurEmail"))->setText(QStringLiteral(" awa@ici.cd "));
    compteCree = ui::CompteAgentCree{QStringLiteral("autre@la.cd"), QStringLiteral("Awa D."), QStringLiteral("n1")};
    child<QPushButton>(sheet, QStringLiteral("travailleurOuvrirCompte"))->click();
    test::waitUntil([sheet] { return sheet->uid() == u"n1"; });
    // The request carries the typed email without its blanks, while the field keeps the text
    // exactly as typed. The different email returned with the account does not replace it.
    EXPECT_EQ(demandesCompte, QStringList{"awa@ici.cd|Awa"});
    EXPECT_EQ(child<QComboBox>(sheet, QStringLiteral("travailleurCompte"))->currentText(), "Awa D.");
    EXPECT_EQ(child<QLineEdit>(sheet, QStringLiteral("travailleurEmail"))->text(), " awa@ici.cd ");
}

TEST_F(TravailleurSheetTest, ASignatureFileIsCheckedThenUploadedAsPng)
{
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    auto* deposer = child<QPushButton>(sheet, QStringLiteral("travailleurDeposer"));
    EXPECT_EQ(deposer->text(), "Déposer");
    EXPECT_FALSE(child<QWidget>(sheet, QStringLiteral("travailleurSignatureContrat"))->isVisibleTo(sheet));

    // A photograph of 3 MB is refused before anything is sent.
    fichier = TravailleurSheet::FichierChoisi{QStringLiteral("photo.jpg"), QByteArray(3'000'000, 'x')};
    deposer->click();
    test::waitUntil([sheet] { return !snack(sheet).isEmpty(); });
    EXPECT_EQ(snack(sheet), "Image trop lourde (2 Mo maximum). Une signature en fait quelques dizaines de Ko.");
    EXPECT_TRUE(televersements.isEmpty());

    // The dialog's failure.
    fichier.reset();
    echecDialogue = QStringLiteral("dossier illisible");
    deposer->click();
    // The message about the size may still be showing, so the wait is for the beginning of the new
    // one.
    test::waitUntil([sheet] { return snack(sheet).startsWith("Impossible"); });
    EXPECT_EQ(snack(sheet), "Impossible d'ouvrir vos fichiers : dossier illisible");
    echecDialogue.clear();

    // Exactly 2 MiB passes; the name loses its extension whatever its case.
    fichier = TravailleurSheet::FichierChoisi{QStringLiteral("Ma.Signature.JPEG"),
                                              QByteArray(TravailleurSheet::kSignatureMax, 'x')};
    deposer->click();
    test::waitUntil([sheet] { return !sheet->signature().isEmpty(); });
    // One single entry confirms that the two earlier attempts sent nothing. The file name keeps
    // its inner dot: just the last extension is replaced by .png.
    EXPECT_EQ(televersements, QStringList{"Ma.Signature.png"});
    EXPECT_EQ(sheet->signature(), "https://stockage.test/t1/Ma.Signature.png");
    EXPECT_EQ(deposer->text(), "Remplacer");
    EXPECT_TRUE(child<QWidget>(sheet, QStringLiteral("travailleurSignatureContrat"))->isVisibleTo(sheet));

    // A failed upload keeps the picture there was.
    echecDepot = QStringLiteral("[storage/unauthorized] Accès refusé");
    child<QPushButton>(sheet, QStringLiteral("travailleurDessiner"))->click();
    test::waitUntil([sheet] { return snack(sheet).startsWith("Dépôt"); });
    // The code in square brackets is removed from the error, leaving the readable part after the
    // prefix.
    EXPECT_EQ(snack(sheet), "Dépôt impossible : Accès refusé");
    // A drawn signature has no file name of its own, so it is sent under a fixed one. The attempt
    // is listed even though it failed.
    EXPECT_EQ(televersements.last(), "signature.png");
    // The uploading state must end after a failure too, and the address kept is still that of the
    // earlier picture.
    EXPECT_FALSE(sheet->televersement());
    EXPECT_EQ(sheet->signature(), "https://stockage.test/t1/Ma.Signature.png");

    // Removing the signature clears the address in the form at once, and the button goes back to
    // its first label.
    child<QPushButton>(sheet, QStringLiteral("travailleurRetirer"))->click();
    EXPECT_TRUE(sheet->signature().isEmpty());
    EXPECT_EQ(deposer->text(), "Déposer");
}

// Only the end of the name counts, and only one extension is removed: "a.jpg.png" gives "a.jpg"
// and "a.png.txt" is unchanged. The case of the letters does not matter, "png" without a dot is a
// plain name, and .gif is not among the extensions removed.
TEST_F(TravailleurSheetTest, FileNamesLoseOnlyAPictureExtension)
{
    const struct {
        const char* nom;
        const char* sans;
    } cas[] = {{"a.png", "a"}, {"a.PNG", "a"}, {"a.jpg", "a"}, {"a.Jpeg", "a"}, {"a.gif", "a.gif"},
               {"a.png.txt", "a.png.txt"}, {"png", "png"}, {"a.jpg.png", "a.jpg"}};
    for (const auto& c : cas)
        EXPECT_EQ(TravailleurSheet::sansExtension(QString::fromUtf8(c.nom)), QString::fromUtf8(c.sans)) << c.nom;
}

TEST_F(TravailleurSheetTest, AttendanceStartsOnAChosenDayOrTheCompanys)
{
    // Set before ouvrir, which hands the services over. The calendar must open on today and run
    // from 1 January two years back to 1 January next year; the lambda checks these bounds itself,
    // then returns a fixed day.
    services.choisirDate = [](QWidget*, QDate initial, QDate premier, QDate dernier) -> std::optional<QDate> {
        EXPECT_EQ(initial, QDate::currentDate());
        EXPECT_EQ(premier, QDate(QDate::currentDate().year() - 2, 1, 1));
        EXPECT_EQ(dernier, QDate(QDate::currentDate().year() + 1, 1, 1));
        return QDate(2026, 3, 5);
    };
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(sheet);
    auto* depuis = child<QPushButton>(sheet, QStringLiteral("travailleurDepuis"));
    EXPECT_FALSE(depuis->isVisibleTo(sheet));
    // Looked up as QAbstractButton, so the test does not depend on which kind of switch or box the
    // form uses.
    child<QAbstractButton>(sheet, QStringLiteral("travailleurSuiviPresence"))->click();
    ASSERT_TRUE(depuis->isVisibleTo(sheet));
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("travailleurDepuisTexte"))->text(),
              "La date de l'entreprise s'applique");
    // choisirDate returns its value directly and not through a task, so the result can be read
    // right after the click.
    depuis->click();
    EXPECT_EQ(sheet->presenceDepuis(), "2026-03-05");
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("travailleurDepuisTexte"))->text(), "2026-03-05");
    child<QPushButton>(sheet, QStringLiteral("travailleurDepuisEffacer"))->click();
    // An empty text stands for no date of the worker's own, in which case the company's applies.
    EXPECT_EQ(sheet->presenceDepuis(), "");
}

// One click on the delete button is enough to end the sheet; no other button is pressed. The
// second worker is there to show that just the opened one is removed.
TEST_F(TravailleurSheetTest, DeletingHappensAtOnceWithoutAQuestion)
{
    const models::AppUser admin = signIn(QStringLiteral("tenant_admin"));
    put("rhTravailleurs/w1", {{"nom", "Awa"}});
    put("rhTravailleurs/w2", {{"nom", "Bob"}});
    TravailleurSheet* sheet = ouvrir(admin, enregistre("w1"));
    ASSERT_TRUE(sheet);
    child<QPushButton>(sheet, QStringLiteral("travailleurSupprimer"))->click();
    attendreFermeture();
    EXPECT_FALSE(stored("rhTravailleurs/w1").exists);
    EXPECT_TRUE(stored("rhTravailleurs/w2").exists);
    // A new worker has nothing to delete.
    sheet = ouvrir(admin);
    ASSERT_TRUE(sheet);
    // The lookup also finds hidden widgets, so the button is not built at all for a new worker.
    EXPECT_FALSE(child<QPushButton>(sheet, QStringLiteral("travailleurSupprimer")));
}

// Produces two pictures, the whole window and the sheet's content alone, of a form with most
// sections filled. It compares no pixels; the one check is that the sheet opens.
TEST_F(TravailleurSheetTest, Screenshots)
{
    rubriques = {rubrique("cnss", "CNSS", "retenue", "pct"), rubrique("prime", "Prime de transport", "gain", "abs")};
    put("rhPostes/p1", {{"titre", "Caissier"}});
    put("users/u9", {{"displayName", "Awa Diop"}, {"role", "agent"}});
    put("rhTravailleurs/w1", {{"nom", "Awa Diop"},
                              {"telephone", "243812345678"},
                              {"posteId", "p1"},
                              {"salaire", 450},
                              {"suiviPresence", true},
                              {"presenceDepuis", "2026-03-05"},
                              {"rubriques", QVariantMap{{"cnss", QVariantMap{{"mode", "pct"}, {"valeur", 5}}}}}});
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")), enregistre("w1"));
    ASSERT_TRUE(sheet);
    QWidget* fenetre = sheet->window();
    test::shootWidget(fenetre, QStringLiteral("travailleur-sheet"));
    test::shootWidget(sheet, QStringLiteral("travailleur-sheet-content"));
}


// The salary is read as every amount is: a negative or unreadable one is
// refused with its reason and nothing is written; it shows in money text.
TEST_F(TravailleurSheetTest, ARefusedSalaryIsSaidAndNothingIsWritten)
{
    // This worker is built in memory and never put in the store, so an empty list after a refusal
    // proves that nothing was written.
    TravailleurSheet* sheet = ouvrir(signIn(QStringLiteral("tenant_admin")),
                                     Travailleur::fromMap("w1", {{"nom", "Awa"}, {"salaire", 1500.5}}));
    ASSERT_TRUE(sheet);
    auto* salaire = child<QLineEdit>(sheet, QStringLiteral("travailleurSalaire"));
    // The amount is shown with a blank between thousands and a comma with two decimals, unlike
    // texteNombre, which gives "1500.5".
    EXPECT_EQ(salaire->text(), "1 500,50");
    for (const char* tape : {"-500", "abc"}) {
        salaire->setText(QString::fromLatin1(tape));
        child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
        test::drainEvents();
        // The reason is taken from lireMontantSaisi itself, so the check follows its wording and
        // fixes only the field's name in front.
        EXPECT_EQ(snack(sheet), "Salaire mensuel : " + models::lireMontantSaisi(QString::fromLatin1(tape)).erreur);
        EXPECT_FALSE(opened->isReady()) << tape;
        EXPECT_TRUE(await(repo.fetchTravailleurs()).isEmpty()) << tape;
    }
    // An amount typed with its thousands blank is accepted, so the form in which the salary is
    // displayed can be typed back.
    salaire->setText(QStringLiteral("2 000"));
    child<QPushButton>(sheet, QStringLiteral("travailleurEnregistrer"))->click();
    attendreFermeture();
    // Saving a worker that has an id writes the document under that id, even though none was
    // stored there before.
    EXPECT_EQ(enregistre("w1").salaire, 2000);
}
