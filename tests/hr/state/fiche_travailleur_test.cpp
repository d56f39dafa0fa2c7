/*
 * Checks how a FicheTravailleur loads its posts and pay items and how it takes in a signature
 * file, against a local cloud and fake services. The fixture owns the cloud, the repository and
 * the answers those services give, and the sheets built by fiche() record in its lists what they
 * upload. A test sets these members, awaits the sheet's task, then reads its state, its signals
 * and the lists. A deposit is measured, read, converted and uploaded in that order, and a held
 * file lets the test step in while the reading is pending.
 */
#include "hr/state/fiche_travailleur.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/held_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace zerya;
using hr::FicheTravailleur;
using models::RubriquePaie;
using test::await;

namespace {

const QString kTropLourde =
    QStringLiteral("Image trop lourde (2 Mo maximum). Une signature en fait quelques dizaines de Ko.");

class FicheTravailleurTest : public ::testing::Test {
protected:
    FicheTravailleurTest()
    {
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t1"));
    }
    ~FicheTravailleurTest() override { cloud::resetCloudApp(); }

    std::unique_ptr<FicheTravailleur> fiche(std::optional<models::Travailleur> t = std::nullopt)
    {
        FicheTravailleur::Services services;
        // Reads the fixture when called, not when the sheet is built. A non-empty echecRubriques
        // makes the task fail instead of answering.
        services.lireRubriques = [this](QString) -> QCoro::Task<QList<RubriquePaie>> {
            if (!echecRubriques.isEmpty())
                throw UserFacingError(echecRubriques);
            const auto copy = rubriques;
            co_return copy;
        };
        // Records the name and the bytes, then builds the link from the tenant and the name, so
        // one comparison checks both: t1 and Ma.Signature.png end up as /t1/Ma.Signature.png.
        services.televerser = [this](QByteArray png, QString nom, QString tenantId) -> QCoro::Task<QString> {
            televersements << nom;
            envoyes << png;
            co_return QStringLiteral("https://stockage.test/") + tenantId + QStringLiteral("/") + nom;
        };
        services.detourer = [](QByteArray octets) -> QCoro::Task<QByteArray> {
            // Marks its output and keeps 8 bytes: the 9 of "signature" come out as "png:signatur",
            // which shows that the upload got the converted bytes and not the file's own.
            co_return QByteArray("png:") + octets.left(8);
        };
        return std::make_unique<FicheTravailleur>(repo, true, std::move(t), services);
    }
    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }

    test::CloudFixture cloud;
    // Takes its documents from cloud, which must therefore stay declared above it.
    data::RhRepository repo{QStringLiteral("t1"), cloud.documents()};
    QList<RubriquePaie> rubriques;
    QString echecRubriques;
    QStringList televersements;
    QList<QByteArray> envoyes;
    QTemporaryDir dossier;
};

RubriquePaie rubrique(const QString& id, bool actif)
{
    RubriquePaie r;
    r.id = id;
    r.nom = id;
    r.actif = actif;
    return r;
}

} // namespace

TEST_F(FicheTravailleurTest, TheLoadOffersActivePostsTheRecordsOwnAndActivePayItems)
{
    put("rhPostes/p1", {{"titre", "Caissier"}});
    put("rhPostes/p2", {{"titre", "Gardien"}, {"actif", false}});
    put("rhPostes/p3", {{"titre", "Ancien"}, {"actif", false}});
    rubriques = {rubrique("prime", true), rubrique("vieille", false)};
    models::Travailleur t;
    t.id = QStringLiteral("w1");
    t.nom = QStringLiteral("Awa");
    // p3 is inactive like p2, yet stays on offer because this record holds it; p1 has no actif
    // field and counts as active.
    t.posteId = QStringLiteral("p3");
    auto f = fiche(t);
    // The sheet is loading from its construction on, before charger() is called.
    EXPECT_TRUE(f->chargement());
    QSignalSpy charge(f.get(), &FicheTravailleur::charge);
    await(f->charger());
    EXPECT_FALSE(f->chargement());
    EXPECT_EQ(charge.count(), 1);
    QStringList postes;
    for (const models::Poste& p : f->postes())
        postes << p.id;
    postes.sort();
    EXPECT_EQ(postes, (QStringList{"p1", "p3"}));
    ASSERT_EQ(f->rubriquesActives().size(), 1);
    EXPECT_EQ(f->rubriquesActives().first().id, "prime");

    // The pay items unread: none offered, the sheet usable all the same.
    echecRubriques = QStringLiteral("hors ligne");
    auto g = fiche();
    await(g->charger());
    EXPECT_FALSE(g->chargement());
    EXPECT_TRUE(g->rubriquesActives().isEmpty());
}

TEST_F(FicheTravailleurTest, APickedFileIsMeasuredThenReadOffTheUiThreadAndMeasuredAgain)
{
    auto f = fiche();
    QSignalSpy echec(f.get(), &FicheTravailleur::echec);

    // Far above the limit on disk: refused at once, never read.
    const QString lourde = dossier.filePath(QStringLiteral("photo.jpg"));
    {
        QFile fichier(lourde);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(QByteArray(3'000'000, 'x'));
    }
    QCoro::Task<void> refus = f->deposer(QStringLiteral("photo.jpg"), QByteArray(), lourde);
    // Ready without waiting for any event: the size on disk settles it. The takeFirst() below
    // empties the spy, so the next count starts from zero.
    EXPECT_TRUE(refus.isReady());
    ASSERT_EQ(echec.count(), 1);
    EXPECT_EQ(echec.takeFirst().first().toString(), kTropLourde);
    EXPECT_FALSE(f->televersement());

    // Read on this thread, the held file would never let the test write it.
    {
        test::HeldFile tenu(dossier.filePath(QStringLiteral("Ma.Signature.JPEG")));
        ASSERT_TRUE(tenu.made());
        QCoro::Task<void> depot = f->deposer(QStringLiteral("Ma.Signature.JPEG"), QByteArray(), tenu.path());
        EXPECT_TRUE(f->televersement());
        ASSERT_TRUE(tenu.release(QByteArray("signature")));
        await(std::move(depot));
    }
    // Only the last suffix gives way to png; the dot inside the name stays.
    EXPECT_EQ(televersements, QStringList{"Ma.Signature.png"});
    EXPECT_EQ(envoyes, QList<QByteArray>{"png:signatur"});
    EXPECT_EQ(f->signature(), "https://stockage.test/t1/Ma.Signature.png");
    EXPECT_FALSE(f->televersement());
    EXPECT_TRUE(echec.isEmpty());

    // Grown past the limit once measured: refused as well, nothing sent.
    {
        test::HeldFile tenu(dossier.filePath(QStringLiteral("grandie.png")));
        // The file is still within the limit when first measured. The one byte over kSignatureMax
        // arrives with release(), so only the second measure can refuse it.
        QCoro::Task<void> depot = f->deposer(QStringLiteral("grandie.png"), QByteArray(), tenu.path());
        ASSERT_TRUE(tenu.release(QByteArray(FicheTravailleur::kSignatureMax + 1, 'y')));
        await(std::move(depot));
    }
    ASSERT_EQ(echec.count(), 1);
    EXPECT_EQ(echec.takeFirst().first().toString(), kTropLourde);
    EXPECT_EQ(televersements.size(), 1);
    EXPECT_FALSE(f->televersement());

    // A file that cannot be read says so.
    await(f->deposer(QStringLiteral("absente.png"), QByteArray(), dossier.filePath(QStringLiteral("absente.png"))));
    ASSERT_EQ(echec.count(), 1);
    // Only the start is compared; what follows the colon is left free.
    EXPECT_TRUE(echec.first().first().toString().startsWith("Impossible d'ouvrir vos fichiers : "));
    EXPECT_FALSE(f->televersement());
}

TEST_F(FicheTravailleurTest, GoneWhileTheFileIsReadItUploadsNothing)
{
    auto f = fiche();
    test::HeldFile tenu(dossier.filePath(QStringLiteral("signature.png")));
    ASSERT_TRUE(tenu.made());
    QCoro::Task<void> depot = f->deposer(QStringLiteral("signature.png"), QByteArray(), tenu.path());
    // Destroys the sheet while its task waits for the file. The task outlives it and must end in
    // OwnerGone once the read completes, before the upload.
    f.reset();
    ASSERT_TRUE(tenu.release(QByteArray("signature")));
    EXPECT_THROW(await(std::move(depot)), OwnerGone);
    EXPECT_TRUE(televersements.isEmpty());
}
