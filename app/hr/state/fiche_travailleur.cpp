/*
 * Loads the lists a worker's record is edited with, and takes a signature from a picked picture to
 * a stored address. The picture enters by deposer, which reads and measures it, goes through the
 * background removal, then to televerser, which keeps the address in m_signature and has
 * lireLaSignature fetch the picture back. m_televersement is up from the reading to the end of the
 * upload, and deposer ignores another picture meanwhile. Saving checks and hands over the record
 * it is given, without adding the signature held here.
 */
#include "hr/state/fiche_travailleur.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/documents/logo_cache.h"
#include "common/models/message_echec.h"
#include "common/models/montant_saisi.h"
#include "common/services/file_export.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace zerya::hr {

namespace {

using CompteRh = data::RhRepository::CompteRh;

const QString kFicheTropLourde =
    QStringLiteral("Image trop lourde (2 Mo maximum). Une signature en fait quelques dizaines de Ko.");

// Only the posts tell a failed read from an empty list, because charger gives up without them; the
// other two lists may simply be empty.
struct ListesFiche {
    std::optional<QList<models::Poste>> postes; // none: not read
    QList<CompteRh> comptes;
    QList<models::RubriquePaie> rubriques;
};

// A read whose failure leaves an empty list.
template<class T>
QCoro::Task<QList<T>> ficheOuVide(QCoro::Task<QList<T>> lecture, const char* quoi)
{
    // The exception ends here, logged under the name given in `quoi`, so one unread list doesn't
    // stop the loading. `quoi` is used after the wait and must still be valid then; the callers
    // pass literals.
    try {
        co_return co_await std::move(lecture);
    } catch (...) {
        zlog("[RH]", QString::fromLatin1(quoi) + QStringLiteral(" non lus — ") + errorText(std::current_exception()));
    }
    co_return QList<T>();
}

QCoro::Task<ListesFiche> ficheLireLesListes(data::RhRepository repo, FicheTravailleur::Services services)
{
    // The three reads run at once.
    QCoro::Task<QList<models::Poste>> postes = repo.fetchPostes();
    QCoro::Task<QList<CompteRh>> comptes = ficheOuVide(repo.fetchComptes(), "comptes");
    QCoro::Task<QList<models::RubriquePaie>> rubriques =
        ficheOuVide(services.lireRubriques(repo.tenantId()), "rubriques de paie");
    ListesFiche listes;
    std::exception_ptr echecPostes;
    try {
        listes.postes = co_await std::move(postes);
    } catch (...) {
        // Kept rather than rethrown, so that the two other reads, already under way, are still
        // awaited before the failure is logged.
        echecPostes = std::current_exception();
    }
    listes.comptes = co_await std::move(comptes);
    listes.rubriques = co_await std::move(rubriques);
    if (echecPostes) {
        zlog("[RH]", QStringLiteral("postes non lus — ") + errorText(echecPostes));
        listes.postes.reset();
    }
    co_return listes;
}

} // namespace

QString sansExtension(const QString& nom)
{
    // Anchored at the end, so one extension goes at most: "scan.png.JPG" becomes "scan.png", and
    // "scan.pdf" stays whole.
    static const QRegularExpression extension(QStringLiteral("\\.(jpe?g|png)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString sans = nom;
    sans.remove(extension);
    return sans;
}

FicheTravailleur::FicheTravailleur(data::RhRepository repo, bool admin, std::optional<models::Travailleur> travailleur,
                                   Services services, QObject* parent)
    : QObject(parent),
      m_repo(std::move(repo)),
      m_admin(admin),
      m_travailleur(std::move(travailleur)),
      m_services(std::move(services))
{
    // From here on the address lives apart from the record: removing or uploading a signature
    // changes m_signature and leaves m_travailleur as it was.
    if (m_travailleur)
        m_signature = m_travailleur->signatureUrl;
}

void FicheTravailleur::retirerLaSignature()
{
    m_signature.clear();
    emit changed();
}

void FicheTravailleur::ajouterCompte(CompteRh compte)
{
    // Runs before the move below, since it still reads the uid of `compte`. A replaced account
    // goes to the end of the list, and no signal is emitted.
    m_comptes.removeIf([&](const CompteRh& c) { return c.uid == compte.uid; });
    m_comptes << std::move(compte);
}

QCoro::Task<void> FicheTravailleur::charger()
{
    QCoro::Task<ListesFiche> lecture = ficheLireLesListes(m_repo, m_services);
    const ListesFiche listes = co_await guarded(this, std::move(lecture));
    // Leaving here keeps m_chargement true and the former lists in place, and emits nothing, even
    // if accounts and pay items were read.
    if (!listes.postes)
        co_return;
    QString posteId;
    if (m_travailleur)
        posteId = m_travailleur->posteId;
    m_postes.clear();
    // With posts A (active), B and C (both inactive) and a record on B, the list is A and B:
    // without B, the sheet could not show the record's current post.
    for (const models::Poste& p : *listes.postes)
        if (p.actif || p.id == posteId)
            m_postes << p;
    m_comptes = listes.comptes;
    m_rubriquesActives.clear();
    for (const models::RubriquePaie& r : listes.rubriques)
        if (r.actif)
            m_rubriquesActives << r;
    // Lowered before the signals, so a receiver of charge() already sees the loading as done and
    // the lists filled.
    m_chargement = false;
    emit charge();
    emit changed();
}

QCoro::Task<void> FicheTravailleur::lireLaSignature()
{
    const QString url = m_signature;
    if (url.isEmpty())
        co_return;
    QCoro::Task<std::optional<QByteArray>> lecture = documents::fetchLogo(url);
    const std::optional<QByteArray> octets = co_await guarded(this, std::move(lecture));
    // The signature may have been removed or replaced during the fetch; showing these bytes would
    // bring the old picture back.
    if (url != m_signature)
        co_return;
    emit signatureLue(octets);
}

// Ends every upload, failed or not. The flag falls before changed(), and the failure text follows,
// so the sheet is usable again by the time it is told. An empty text means there is nothing to
// tell.
void FicheTravailleur::finirLeTeleversement(const QString& texte)
{
    m_televersement = false;
    emit changed();
    if (!texte.isEmpty())
        emit echec(texte);
}

QCoro::Task<void> FicheTravailleur::televerser(QByteArray png, QString nomFichier)
{
    // The flag is raised without being tested, because deposer arrives here with it already up.
    m_televersement = true;
    emit changed();
    // Its own copy: the call runs on it while this waits.
    const auto envoyer = m_services.televerser;
    QCoro::Task<QString> envoi = envoyer(std::move(png), std::move(nomFichier), m_repo.tenantId());
    const Attempt<QString> url = co_await attempt(this, std::move(envoi));
    if (!url) {
        finirLeTeleversement(QStringLiteral("Dépôt impossible : ") + models::messageEchec(url.error()));
        co_return;
    }
    // Set before the flag is lowered, so that a single changed() shows the new address and the end
    // of the upload together. A failed upload returns above and keeps the former signature.
    m_signature = *url;
    finirLeTeleversement(QString());
    QCoro::Task<void> apercu = lireLaSignature();
    co_await std::move(apercu);
}

QCoro::Task<void> FicheTravailleur::deposer(QString nom, QByteArray octets, QString chemin)
{
    if (m_televersement)
        co_return;
    // A path takes precedence: the bytes read from it replace those passed in. A file that doesn't
    // exist measures 0, passes the size test and fails at the reading, which reports it.
    if (!chemin.isEmpty()) {
        // Measured before it is read: a file far above the limit is never read at all.
        if (QFileInfo(chemin).size() > kSignatureMax) {
            emit echec(kFicheTropLourde);
            co_return;
        }
        m_televersement = true;
        emit changed();
        const Attempt<QByteArray> lu = co_await attempt(this, services::lireFichier(chemin));
        if (!lu) {
            finirLeTeleversement(QStringLiteral("Impossible d'ouvrir vos fichiers : ") +
                                 models::messageEchec(lu.error()));
            co_return;
        }
        octets = *lu;
    }
    if (octets.isEmpty()) {
        // The flag is up here only when a file has just been read. Bytes handed over directly have
        // not raised it, so there is nothing to undo or announce.
        if (m_televersement)
            finirLeTeleversement(QString());
        co_return;
    }
    // Grown past the limit since it was measured: refused as well.
    if (octets.size() > kSignatureMax) {
        if (m_televersement)
            finirLeTeleversement(kFicheTropLourde);
        else
            emit echec(kFicheTropLourde);
        co_return;
    }
    m_televersement = true;
    emit changed();
    const auto detourer = m_services.detourer;
    QCoro::Task<QByteArray> travail = detourer(std::move(octets));
    QByteArray detoure = co_await guarded(this, std::move(travail));
    // The extension is replaced because the cut-out picture is a PNG whatever was picked:
    // "scan.JPG" is uploaded as "scan.png".
    QCoro::Task<void> envoi = televerser(std::move(detoure), sansExtension(nom) + QStringLiteral(".png"));
    co_await std::move(envoi);
}

QString FicheTravailleur::enregistrer(const models::Travailleur& fiche, const QString& salaireSaisi)
{
    // The checks stop at the first refusal, so one message is returned at a time. A name of
    // exactly kNomMax characters passes.
    if (fiche.nom.isEmpty())
        return QStringLiteral("Le nom est nécessaire.");
    if (fiche.nom.size() > models::Travailleur::kNomMax)
        return QStringLiteral("Le nom est trop long : %1 caractères au plus.").arg(models::Travailleur::kNomMax);
    // Read as every amount is; a refused salary is said and nothing is written.
    const models::MontantSaisi salaire = models::lireMontantSaisi(salaireSaisi);
    // The amount read here serves for the check alone; the record is stored with the salary it
    // already carries, so the caller has to fill it in beforehand.
    if (!salaire.ok())
        return QStringLiteral("Salaire mensuel : ") + salaire.erreur;
    // Handed to the store: nothing to wait for, offline included.
    m_repo.saveTravailleur(fiche, m_admin);
    return {};
}

QCoro::Task<void> FicheTravailleur::supprimer()
{
    // A new record has nothing stored to delete, and supprime() is not emitted for it.
    if (!m_travailleur)
        co_return;
    const data::RhRepository repo = m_repo;
    QCoro::Task<void> suppression = repo.deleteTravailleur(m_travailleur->id);
    const Attempt<void> fait = co_await attempt(this, std::move(suppression));
    if (!fait) {
        // A refused deletion leaves the sheet open.
        zlog("[RH]", QStringLiteral("fiche non supprimée — ") + errorText(fait.error()));
        co_return;
    }
    emit supprime();
}

} // namespace zerya::hr
