/*
 * Follows the manual and its settings live and runs the imports, exports, sending and queue moves
 * as coroutines that shut each other out through m_occupe. A flow raises the flag with
 * marquerOccupe() and lowers it after a reported failure as after a success. The imports ask their
 * questions before raising it, so they look at it again once the answer is in. Outcomes go out
 * through message(), whereas the live data arrives on its own through articlesRecus() and
 * reglagesRecus().
 */
#include "hr/state/gestion_manuel.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "base/tasks.h"
#include "common/cloud/storage_media.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/models/message_echec.h"
#include "common/services/file_export.h"
#include "hr/services/manuel_pdf.h"
#include "session/tenant_controller.h"

#include <QFile>
#include <QFileInfo>

namespace zerya::hr {

namespace {

// The file's bytes, empty when it cannot be read.
QByteArray manuelLire(const QString& chemin)
{
    // An empty file and an unreadable one give the same result, and importer() stops on both.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return fichier.readAll();
}

// Both forms are passed in because the plural is not always a final s: "jour d'envoi" becomes
// "jours d'envoi".
QString manuelNombre(qint64 n, const QString& singulier, const QString& pluriel)
{
    return QString::number(n) + u' ' + (n > 1 ? pluriel : singulier);
}

} // namespace

QString nombreDArticles(qint64 n)
{
    return manuelNombre(n, QStringLiteral("article"), QStringLiteral("articles"));
}

QString nombreDeJoursDEnvoi(qint64 n)
{
    return manuelNombre(n, QStringLiteral("jour d'envoi"), QStringLiteral("jours d'envoi"));
}

GestionManuel::GestionManuel(data::RhRepository repo, data::CatalogRepository catalogue,
                             const state::TenantController* espace, QObject* parent)
    : QObject(parent), m_repo(std::move(repo)), m_catalogue(std::move(catalogue)), m_espace(espace)
{
}

GestionManuel::~GestionManuel() = default;

void GestionManuel::suivre()
{
    // Each stream has its own try block, so one that cannot start does not keep the other from
    // being followed. An error that comes later, on a running stream, goes to the empty handler
    // and the last values stay.
    try {
        m_fluxManuel = m_repo.watchManuel().listen(
            [this](const QList<models::ArticleProcedure>& articles) {
                m_articles = articles;
                emit articlesRecus();
            },
            [](std::exception_ptr) {});
    } catch (...) {
        zlog("[RH]", QStringLiteral("Manuel non suivi : ") + errorText(std::current_exception()));
    }
    try {
        m_fluxReglages = m_repo.watchReglages().listen(
            [this](const models::ReglagesRh& reglages) {
                m_reglages = reglages;
                // Tells settings that came from the store from the defaults m_reglages starts
                // with; ouvrirLOriginal() relies on it.
                m_reglagesRecus = true;
                emit reglagesRecus();
            },
            [](std::exception_ptr) {});
    } catch (...) {
        zlog("[RH]", QStringLiteral("Réglages non suivis : ") + errorText(std::current_exception()));
    }
}

void GestionManuel::marquerOccupe(bool occupe)
{
    // The signal goes out on every call, even when the value is the one already held.
    m_occupe = occupe;
    emit occupeChange(occupe);
}

void GestionManuel::finirComposition()
{
    // Lets exporterPdf() call this both before it speaks and again at its end: only the first call
    // after a start emits compositionFinie().
    if (!m_composition)
        return;
    m_composition = false;
    emit compositionFinie();
}

QCoro::Task<void> GestionManuel::importer(QString chemin)
{
    if (m_occupe || chemin.isEmpty())
        co_return;
    // The path is captured by value, so the background read depends neither on this object nor on
    // the coroutine's own parameter.
    std::function<QByteArray()> lecture = [chemin] { return manuelLire(chemin); };
    const QByteArray octets = co_await guarded(this, inBackground(std::move(lecture)));
    // Another flow may have taken the tab during the read, hence the second look at m_occupe.
    if (octets.isEmpty() || m_occupe)
        co_return;
    const QString nom = QFileInfo(chemin).fileName();
    // The import erases the manual there is, its corrections with it.
    if (const qsizetype avant = m_articles.size(); avant > 0) {
        // Without a way to ask, an existing manual is left alone. An empty list skips the whole
        // question.
        if (!m_demandes.confirmerRemplacement)
            co_return;
        QCoro::Task<bool> question = m_demandes.confirmerRemplacement(avant, nom);
        const bool oui = co_await guarded(this, std::move(question));
        // The flag is still down while the question is open, so a yes counts only if nothing else
        // has started since.
        if (!oui || m_occupe)
            co_return;
    }
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::ResultatImport> fait = co_await attempt(this, repo.importerWord(octets, nom));
    // For 12 articles, 1 section and 30 sendings the message reads "12 articles, 1 partie — 30
    // jours d'envoi."
    if (fait)
        emit message(nombreDArticles(fait->articles) + QStringLiteral(", ") +
                     manuelNombre(fait->sections, QStringLiteral("partie"), QStringLiteral("parties")) +
                     QStringLiteral(" — ") + nombreDeJoursDEnvoi(fait->envois) + u'.');
    else
        emit message(models::messageEchec(fait.error()));
    marquerOccupe(false);
}

QCoro::Task<void> GestionManuel::collerTexte()
{
    if (m_occupe || !m_demandes.texteAColler)
        co_return;
    QCoro::Task<std::optional<QString>> question = m_demandes.texteAColler();
    const std::optional<QString> texte = co_await guarded(this, std::move(question));
    // Trimming only serves the test for blank text; what is imported is the text as it was given.
    if (!texte || texte->trimmed().isEmpty() || m_occupe)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::ResultatImport> fait = co_await attempt(this, repo.importerTexte(*texte));
    if (fait)
        emit message(nombreDArticles(fait->articles) + QStringLiteral(" — ") + nombreDeJoursDEnvoi(fait->envois)
                     + u'.');
    else
        emit message(models::messageEchec(fait.error()));
    marquerOccupe(false);
}

QCoro::Task<void> GestionManuel::exporterWord()
{
    if (m_occupe)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::ExportWord> document = co_await attempt(this, repo.exporterWord());
    if (!document) {
        emit message(models::messageEchec(document.error()));
        // This early return has to free the tab itself, as it never reaches the last line.
        marquerOccupe(false);
        co_return;
    }
    const Attempt<services::RangementFichier> range =
        co_await attempt(this, services::rangerFichier(document->octets, document->nom));
    // Three outcomes: an error is told, a file put away is confirmed, and a result without ok
    // passes in silence.
    if (!range)
        emit message(models::messageEchec(range.error()));
    else if (range->ok)
        emit message(QStringLiteral("Manuel Word enregistré."));
    marquerOccupe(false);
}

QCoro::Task<void> GestionManuel::ouvrirLOriginal()
{
    // Works on a copy. When the subscription has delivered nothing yet, the first value of a new
    // stream is awaited instead; if that fails the copy stays as it was, and m_reglages is not
    // written in either case.
    models::ReglagesRh reglages = m_reglages;
    if (!m_reglagesRecus) {
        QCoro::Task<models::ReglagesRh> premiers = firstOf(m_repo.watchReglages());
        const Attempt<models::ReglagesRh> lu = co_await attempt(this, std::move(premiers));
        if (lu)
            reglages = *lu;
    }
    // Only a web address or one of the storage's own files leaves for an
    // outside application: the field comes from the store, and any other file
    // or program link has no business there.
    const QUrl lien(reglages.manuelOrigineUrl);
    // QUrl gives the scheme in lower case, so an address typed with HTTPS in capitals passes too.
    // A file: or mailto: link goes through only if estUrlDeStockage() accepts it.
    const bool web = lien.isValid() && (lien.scheme() == u"https" || lien.scheme() == u"http");
    if (!reglages.manuelOrigineUrl.isEmpty() && (web || services::estUrlDeStockage(reglages.manuelOrigineUrl))) {
        try {
            // A missing handler counts as a refusal. Both are only logged, and the return below
            // keeps the message about a lost document for the case where there is no usable link.
            if (!m_demandes.ouvrirAuDehors || !m_demandes.ouvrirAuDehors(lien))
                zlog("[RH]", QStringLiteral("Document d'origine non ouvert par le système"));
        } catch (...) {
            zlog("[RH]", QStringLiteral("Document d'origine non ouvert : ") + errorText(std::current_exception()));
        }
        co_return;
    }
    emit message(QStringLiteral("Le document d'origine n'a pas été conservé pour cet import. Réimportez le fichier : "
                                "il sera gardé cette fois."));
}

QCoro::Task<void> GestionManuel::envoyer(bool dry)
{
    if (m_occupe)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::ResultatEnvoi> envoi = co_await attempt(this, repo.envoyerMaintenant(dry));
    // The order of the tests matters: ok is looked at before dry, so a dry run that comes back
    // refused tells its reason instead of opening a preview.
    if (!envoi) {
        emit message(models::messageEchec(envoi.error()));
    } else if (!envoi->ok) {
        emit message(QStringLiteral("Rien n'est parti : ") + envoi->raison + QLatin1Char('.'));
    } else if (dry) {
        if (m_demandes.montrerApercu) {
            QCoro::Task<void> apercu = m_demandes.montrerApercu(*envoi);
            co_await guarded(this, std::move(apercu));
        }
    } else {
        emit message(QStringLiteral("« ") + envoi->titre + QStringLiteral(" » envoyé à ")
                     + QString::number(envoi->envoyes) + QStringLiteral(" personne(s) — ") + envoi->position
                     + QLatin1Char('.'));
    }
    marquerOccupe(false);
}

QCoro::Task<void> GestionManuel::replacer(models::ActionEnvoi action)
{
    if (m_occupe)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const Attempt<models::PositionEnvoi> place = co_await attempt(this, repo.replacer(action));
    // An empty next title is what marks the queue as back at its beginning, so it is tested before
    // the title is quoted.
    if (!place)
        emit message(models::messageEchec(place.error()));
    else if (!place->prochainTitre.isEmpty())
        emit message(QStringLiteral("Prochain envoi : « ") + place->prochainTitre + QStringLiteral(" » (")
                     + place->position + QStringLiteral(")."));
    else
        emit message(QStringLiteral("File remise au début."));
    marquerOccupe(false);
}

QCoro::Task<void> GestionManuel::exporterPdf()
{
    if (m_occupe)
        co_return;
    marquerOccupe(true);
    // Raised together with the signal, so that finirComposition() knows there is an end to
    // announce.
    m_composition = true;
    emit compositionCommencee();

    const data::RhRepository repo = m_repo;
    const data::CatalogRepository catalogue = m_catalogue;
    // The manual is read again from the repository, so the PDF does not depend on what the
    // subscription has delivered to m_articles.
    const Attempt<QList<models::ArticleProcedure>> articles = co_await attempt(this, repo.fetchManuel());
    if (!articles) {
        finirComposition();
        emit message(models::messageEchec(articles.error()));
    } else if (articles->isEmpty()) {
        finirComposition();
        emit message(QStringLiteral("Le manuel est vide."));
    } else {
        const Attempt<models::InvoiceSettings> reglages = co_await attempt(this, catalogue.fetchInvoice());
        // These two carry the outcome past finirComposition(), so that neither the viewer nor an
        // error message comes while the composition is still announced. A failure of the settings,
        // of the build or of the viewer ends in the same message below.
        std::optional<QByteArray> pdf;
        std::exception_ptr echec;
        if (!reglages) {
            echec = reglages.error();
        } else {
            const models::InvoiceSettings nommes =
                documents::nommerEntreprise(*reglages, m_espace ? m_espace->tenant() : std::nullopt);
            const Attempt<QByteArray> construit =
                co_await attempt(this, services::ManuelPdf::build(*articles, nommes));
            if (construit)
                pdf = *construit;
            else
                echec = construit.error();
        }
        // The veil goes before the viewer comes.
        finirComposition();
        if (pdf) {
            const Attempt<bool> vu =
                co_await attempt(this, services::ouvrirPdf(parent(), *pdf, services::ManuelPdf::fileName()));
            if (!vu)
                echec = vu.error();
        }
        if (echec)
            emit message(models::messageEchec(echec));
    }
    finirComposition();
    // The busy flag outlasts the composition: it stays up while the viewer is being opened.
    marquerOccupe(false);
}

} // namespace zerya::hr
