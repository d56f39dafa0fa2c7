/*
 * Holds the state of the AI ad studio and runs its requests: loading branches, storing a reference
 * file, writing or rewriting the texts, composing the images. Choices and results live in m_state,
 * and changed() tells the screen to read it again. generate and rewrite both end in request, which
 * keeps the copy's id; composeVisuals sends that id back. The uploading, generating and composing
 * flags each stop a second run of the same work, and are set before the first wait and cleared
 * after it. composerParams and videoParams then pass the result on to other screens.
 */
#include "campaigns/state/ad_copy_writer.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/services/file_export.h"
#include "contacts/city_repository.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace zerya::state {

namespace {

const QString kAdWriterMediaFolder = QStringLiteral("annonces");

} // namespace

// The middle column is the code that generate sends to the server, the last one the label to show.
// Changing a code changes the request.
const QList<AdObjectifInfo>& AdCopyWriter::objectifs()
{
    static const QList<AdObjectifInfo> all{
        {AdObjectif::Vendre, QStringLiteral("vendre"), QStringLiteral("Vendre maintenant")},
        {AdObjectif::Promotion, QStringLiteral("promotion"), QStringLiteral("Annoncer une promotion")},
        {AdObjectif::FaireConnaitre, QStringLiteral("faire_connaitre"), QStringLiteral("Faire connaître")},
        {AdObjectif::Relancer, QStringLiteral("relancer"), QStringLiteral("Relancer d'anciens clients")},
    };
    return all;
}

const AdObjectifInfo& AdCopyWriter::objectif(AdObjectif value)
{
    const auto& all = objectifs();
    const auto it = std::find_if(all.begin(), all.end(), [value](const AdObjectifInfo& o) { return o.value == value; });
    // A value outside the list falls back to the first entry, so the returned reference is always
    // valid.
    return it != all.end() ? *it : all.front();
}

const QList<AdLangue>& AdCopyWriter::langues()
{
    static const QList<AdLangue> all{
        {QStringLiteral("français"), QStringLiteral("Français")},
        {QStringLiteral("français et lingala"), QStringLiteral("Français + lingala")},
        {QStringLiteral("français et swahili"), QStringLiteral("Français + swahili")},
    };
    return all;
}

// An unknown format is shown under its own code rather than as an empty label.
QString AdCopyWriter::formatLabel(const QString& forme)
{
    if (forme == QLatin1String("carre"))
        return QStringLiteral("Carré — fil Facebook");
    if (forme == QLatin1String("portrait"))
        return QStringLiteral("Portrait — story et statut");
    if (forme == QLatin1String("paysage"))
        return QStringLiteral("Paysage — bannière");
    return forme;
}

// The first match wins. No match gives nullopt, which callers can tell apart from an image whose
// url is empty.
std::optional<QString> AdCopyWriter::imageOf(const models::AdVisuelsResultat& visuals, const QString& forme)
{
    for (const auto& [f, url] : visuals.images)
        if (f == forme)
            return url;
    return std::nullopt;
}

// Only the dependencies left empty get the real services, so a caller can replace any of them.
AdCopyWriter::AdCopyWriter(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps))
{
    if (!m_deps.loadBranches) {
        // Captured by value: the loader must not depend on the writer, which may be destroyed
        // while the fetch is under way.
        const QString tenantId = m_deps.tenantId;
        m_deps.loadBranches = [tenantId]() -> QCoro::Task<QList<models::City>> {
            const data::CityRepository repository(tenantId);
            co_return co_await repository.fetch();
        };
    }
    if (!m_deps.upload)
        m_deps.upload = services::uploadConfigMedia;
    if (!m_deps.deleteMedia)
        m_deps.deleteMedia = services::deleteStorageByUrl;
}

// ---- choices ----

void AdCopyWriter::setArticleMode(bool article)
{
    // Choices are frozen while a text is being generated. A refused change still emits changed(),
    // which lets the screen put its control back to the stored value.
    if (!m_state.generating)
        m_state.articleMode = article;
    emit changed();
}

void AdCopyWriter::setArticle(std::optional<AdArticle> article)
{
    // "Tous les produits" names no article: it clears the choice rather
    // than passing for one.
    if (article && article->id.isEmpty())
        article.reset();
    m_state.article = std::move(article);
    emit changed();
}

void AdCopyWriter::setObjectif(AdObjectif value)
{
    if (!m_state.generating)
        m_state.objectif = value;
    emit changed();
}

void AdCopyWriter::setBranch(const QString& branch)
{
    if (!m_state.generating)
        m_state.branch = branch;
    emit changed();
}

void AdCopyWriter::setLangue(const QString& code)
{
    if (!m_state.generating)
        m_state.langue = code;
    emit changed();
}

// ---- flows ----

QCoro::Task<void> AdCopyWriter::loadBranches()
{
    if (m_deps.tenantId.isEmpty())
        co_return;
    // The copy keeps the callable alive in this frame for the whole wait. A coroutine lambda reads
    // its captures through its closure, so the closure must outlive the call.
    const auto load = m_deps.loadBranches;
    Attempt<QList<models::City>> branches = co_await attempt(this, load());
    if (!branches)
        co_return; // without branches there is simply no branch to choose
    m_state.branches = std::move(*branches);
    emit branchesLoaded();
    emit changed();
}

// The file is taken by value because the coroutine still needs it after waiting, when a caller's
// reference could be dead.
QCoro::Task<void> AdCopyWriter::attach(PickedFile file)
{
    // Generation blocks this too: the request under way was built with the present media.
    if (m_deps.tenantId.isEmpty() || m_state.uploading || m_state.generating)
        co_return;
    const QString mimeType = services::mimeForFileName(file.name);
    // A file on disk is measured before it is read: one above the limit is never read.
    const qint64 measured = file.path.isEmpty() ? file.bytes.size() : QFileInfo(file.path).size();
    // A refusal here leaves the attached media as it was, because nothing has been stored or
    // replaced yet.
    const services::VerdictTaille verdict = services::verifierMedia(measured, mimeType);
    if (!verdict.accepte) {
        m_state.error = verdict.message;
        emit changed();
        co_return;
    }
    m_state.uploading = true;
    m_state.error.clear();
    emit changed();
    // Taken before any wait, so that both services stay at hand in this frame.
    const auto upload = m_deps.upload;
    const auto deleteMedia = m_deps.deleteMedia;
    QByteArray bytes = file.bytes;
    if (!file.path.isEmpty()) {
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(file.path));
        if (!read) {
            m_state.uploading = false; // unreadable: as a picker that gave nothing
            emit changed();
            co_return;
        }
        // Grown past the limit since it was measured.
        const services::VerdictTaille now = services::verifierMedia(read->size(), mimeType);
        if (!now.accepte) {
            m_state.uploading = false;
            m_state.error = now.message;
            emit changed();
            co_return;
        }
        bytes = std::move(*read);
    }
    // The type comes from the file's name, not its content, and the same value is stored below as
    // mediaType.
    const Attempt<QString> url =
        co_await attempt(this, upload(bytes, file.name, kAdWriterMediaFolder, mimeType, m_deps.tenantId));
    m_state.uploading = false;
    // On failure the earlier media stays attached, and its stored file is not deleted.
    if (!url) {
        m_state.error = failureText(url.error());
        emit changed();
        co_return;
    }
    // Remembered before it is overwritten, since it is the only record of which file to delete.
    // The deletion comes last, and its outcome does not touch the new media.
    const QString previous = m_state.mediaUrl;
    m_state.mediaUrl = *url;
    m_state.mediaType = mimeType;
    m_state.mediaSize = bytes.size();
    emit changed();
    // The earlier file goes only once the new one is stored.
    if (!previous.isEmpty())
        co_await guarded(this, deleteMedia(previous));
}

void AdCopyWriter::removeMedia()
{
    // An upload that finished afterwards would attach its file again and undo the removal.
    if (m_state.uploading)
        return;
    const QString previous = m_state.mediaUrl;
    m_state.mediaUrl.clear();
    m_state.mediaType.clear();
    m_state.mediaSize = 0;
    emit changed();
    // Dropped even when the screen closes meanwhile.
    if (!previous.isEmpty())
        QCoro::connect(m_deps.deleteMedia(previous), qApp, [] {});
}

QCoro::Task<void> AdCopyWriter::generate(QString description, QString mustSay)
{
    if (m_state.generating)
        co_return;
    // Checked before anything is sent; the article's id is read through the optional further down,
    // which is undefined when it is empty.
    if (m_state.articleMode && !m_state.article) {
        m_state.error = QStringLiteral("Choisissez un article, ou passez en « Décrire moi-même ».");
        emit changed();
        co_return;
    }
    if (!m_state.articleMode && description.isEmpty()) {
        m_state.error = QStringLiteral("Dites ce que vous voulez annoncer.");
        emit changed();
        co_return;
    }
    data::AdCopyRequest request;
    // Exactly one of article and articleId is filled. In article mode the id goes out and the
    // typed description is left out; otherwise the description goes into article. The request's
    // own description field carries mustSay in both modes.
    request.article = m_state.articleMode ? QString() : description;
    request.articleId = m_state.articleMode ? m_state.article->id : QString();
    request.description = mustSay;
    request.langue = m_state.langue;
    request.mediaSize = m_state.mediaSize;
    request.mediaType = m_state.mediaType;
    request.mediaUrl = m_state.mediaUrl;
    request.objectif = objectif(m_state.objectif).code;
    request.ville = m_state.branch;
    const data::AdCopyRepository repository = m_deps.repository; // outlives the writer while it waits
    co_await this->request(repository.generer(std::move(request)), false);
}

QCoro::Task<void> AdCopyWriter::rewrite(QString consigne, models::AdCopy current)
{
    if (m_state.generating)
        co_return;
    if (consigne.isEmpty()) {
        m_state.error = QStringLiteral("Dites ce qu'il faut changer.");
        emit changed();
        co_return;
    }
    // The current texts go back with the instruction, so the server reworks what the user has on
    // screen, edits included, and not the last reply.
    const data::AdCopyRepository repository = m_deps.repository;
    co_await request(repository.reprendre(std::move(consigne), m_state.langue, std::move(current)), true);
}

// Shared end of generate and rewrite. Both test generating first; it is set here before the wait,
// so a second click in the meantime returns at once.
QCoro::Task<void> AdCopyWriter::request(QCoro::Task<models::AdCopy> call, bool rewrite)
{
    m_state.generating = true;
    m_state.error.clear();
    emit changed();
    const Attempt<models::AdCopy> copy = co_await attempt(this, std::move(call));
    // Cleared before the outcome is looked at, so a failure also lets the user try again.
    m_state.generating = false;
    if (!copy) {
        m_state.error = failureText(copy.error());
        emit changed();
        co_return;
    }
    m_state.written = true;
    // A reply without an id keeps the previous one, so visuals asked for after such a rewrite
    // still refer to the known copy.
    if (!copy->id.isEmpty())
        m_state.copyId = copy->id;
    // Sent after the state is up to date, so a listener that reads m_state here finds the new
    // copyId and generating already false.
    emit copyReceived(*copy, rewrite);
    emit changed();
}

QCoro::Task<void> AdCopyWriter::composeVisuals(QString hook, QString description, QString scene)
{
    // Has its own flag, apart from generating: images can be composed while a text is being
    // rewritten.
    if (m_state.composing)
        co_return;
    m_state.composing = true;
    m_state.error.clear();
    emit changed();
    data::AdVisualsRequest request;
    request.accroche = hook;
    // Unlike generate, a missing article is no error here: an empty name is sent.
    request.article = m_state.articleMode ? (m_state.article ? m_state.article->name : QString()) : description;
    request.consigne = scene;
    request.copyId = m_state.copyId;
    // Only a picture can serve as reference. With a video attached, photoUrl keeps its default.
    if (m_state.mediaType.startsWith(QLatin1String("image/")))
        request.photoUrl = m_state.mediaUrl;
    const data::AdCopyRepository repository = m_deps.repository;
    Attempt<models::AdVisuelsResultat> result = co_await attempt(this, repository.visuels(std::move(request)));
    m_state.composing = false;
    // On failure the earlier images stay in the state and visualsChanged() is not sent; only the
    // error changes.
    if (!result) {
        m_state.error = failureText(result.error());
    } else {
        m_state.visuals = std::move(*result);
        emit visualsChanged();
    }
    emit changed();
}

QVariantMap AdCopyWriter::composerParams(const QString& channel, const QString& subject, const QString& body) const
{
    QVariantMap params{
        {QStringLiteral("channel"), channel},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("body"), body},
    };
    // The key is left out when there is no square image, rather than added with an empty url.
    if (m_state.visuals)
        if (const std::optional<QString> square = imageOf(*m_state.visuals, QStringLiteral("carre")))
            params.insert(QStringLiteral("imageUrl"), *square);
    return params;
}

QVariantMap AdCopyWriter::videoParams(const QString& hook) const
{
    QVariantMap params{{QStringLiteral("initialText"), hook}};
    if (m_state.visuals) {
        // Portrait first, square as the fallback: with "carre" and "paysage" alone, the square one
        // is sent. With only "paysage", no image is passed.
        std::optional<QString> image = imageOf(*m_state.visuals, QStringLiteral("portrait"));
        if (!image)
            image = imageOf(*m_state.visuals, QStringLiteral("carre"));
        if (image)
            params.insert(QStringLiteral("imageUrl"), *image);
    }
    return params;
}

} // namespace zerya::state
