/*
 * Edits the workspace's invoice settings and keeps the logo files in storage in step with the
 * record. A load() must succeed before uploadLogo() or save() does anything. A logo is uploaded
 * ahead of the save, so the controller follows separately the URL shown, the one the record holds,
 * the one uploaded but unsaved and the one a running save is writing. A file is deleted once none
 * of these needs it, and the deletions hang on an owner other than the controller, so that they
 * can outlive it.
 */
#include "catalogue/state/invoice_settings_controller.h"

#include "base/background.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "templates/data/template_repository.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <utility>

namespace zerya::state {

namespace {

const QString kInvoiceLogoFolder = QStringLiteral("branding");

QString invoiceFailure(const std::exception_ptr& error)
{
    return errorText(error);
}

// The upload's URL. When `owner` is gone by its end, nobody will ever save
// the file: it is deleted there and then, and OwnerGone ends the caller.
QCoro::Task<QString> uploadFor(const QObject* owner, QPointer<QObject> cleanup, InvoiceSettingsController::LogoFile logo,
                               QString tenantId)
{
    // Watched from before the upload starts, so that the owner's end during the wait is noticed.
    const QPointer<const QObject> watch(owner);
    const QString url = co_await services::uploadConfigMedia(logo.bytes, logo.fileName, kInvoiceLogoFolder,
                                                             services::mimeForFileName(logo.fileName), tenantId);
    if (!watch) {
        // Started but not awaited: the throw below ends this coroutine, not the deletion.
        // `cleanup` may have died too, in which case the application object is the context.
        QCoro::connect(services::deleteStorageByUrl(url), cleanup ? cleanup.data() : QCoreApplication::instance(),
                       [] {});
        throw OwnerGone{};
    }
    co_return url;
}

} // namespace

bool InvoiceSettingsController::hasDocumentHeader(const models::WhatsAppTemplate& t)
{
    // Both values must sit on the same component, in upper or lower case. A missing key reads as
    // an empty string and does not match.
    for (const QVariantMap& component : t.components()) {
        if (component.value(QStringLiteral("type")).toString().toUpper() == u"HEADER"
            && component.value(QStringLiteral("format")).toString().toUpper() == u"DOCUMENT")
            return true;
    }
    return false;
}

QList<models::WhatsAppTemplate> InvoiceSettingsController::approvedTemplates(const QList<models::WhatsAppTemplate>& all)
{
    QList<models::WhatsAppTemplate> approved;
    for (const models::WhatsAppTemplate& t : all)
        if (t.status().toUpper() == u"APPROVED")
            approved << t;
    // Templates with a document header come first, then names in order: b (document), a (text), c
    // (document) gives b, c, a. The stable sort leaves templates of the same name in the order
    // received.
    std::stable_sort(approved.begin(), approved.end(),
                     [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                         const bool da = hasDocumentHeader(a);
                         const bool db = hasDocumentHeader(b);
                         if (da != db)
                             return da;
                         return a.name() < b.name();
                     });
    return approved;
}

InvoiceSettingsController::LogoFile InvoiceSettingsController::prepareLogo(const QByteArray& bytes, const QString& fileName)
{
    // The format is recognised from the bytes, so a misleading file extension does no harm.
    QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw UserFacingError(QStringLiteral("ce fichier n'est pas une image lisible."));
    // Only shrinks, keeping the proportions: an image twice the limit wide and exactly the limit
    // high comes out at the limit wide and half as high.
    if (image.width() > kLogoMaxSide || image.height() > kLogoMaxSide)
        image = image.scaled(kLogoMaxSide, kLogoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A transparent background is what the page asks for: JPEG would lose it.
    const bool transparent = image.hasAlphaChannel();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // The choice rests on the pixel format having an alpha channel, so a fully opaque image that
    // carries one still becomes PNG. A quality of -1 is Qt's default setting.
    if (!image.save(&buffer, transparent ? "PNG" : "JPG", transparent ? -1 : kLogoQuality))
        throw UserFacingError(QStringLiteral("l'image n'a pas pu être préparée."));
    // Only the last extension is dropped: an opaque "logo.v2.webp" becomes "logo.v2.jpg". A name
    // such as ".png" has no base, hence the fallback. The new extension must match the encoding,
    // because uploadFor() derives the MIME type from it.
    QString base = QFileInfo(fileName).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("logo");
    return {base + (transparent ? QStringLiteral(".png") : QStringLiteral(".jpg")), encoded};
}

InvoiceSettingsController::InvoiceSettingsController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                                     QObject* cleanupOwner, QObject* parent)
    : QObject(parent), m_documents(std::move(documents)), m_cleanupOwner(cleanupOwner)
{
    // With no workspace there is no repository, and load(), uploadLogo() and save() return at
    // once.
    if (!tenantId.isEmpty())
        m_repository.emplace(std::move(tenantId), m_documents);
}

InvoiceSettingsController::~InvoiceSettingsController()
{
    // An upload nobody saved would stay in storage for ever. One that a
    // save still running may store is left alone.
    if (!m_pendingUpload.isEmpty() && m_pendingUpload != m_savedLogo
        && (!m_savingLogo || *m_savingLogo != m_pendingUpload))
        deleteFile(m_pendingUpload);
}

QCoro::Task<bool> InvoiceSettingsController::load()
{
    if (!m_repository)
        co_return false;
    const data::CatalogRepository repository = *m_repository;
    m_readError.clear();
    emit changed();
    auto read = co_await attempt(this, repository.fetchInvoice());
    // A record read earlier is kept, so a failed reload does not block uploads or saves.
    if (!read) {
        m_readError = QStringLiteral("Lecture impossible : ") + invoiceFailure(read.error());
        emit changed();
        co_return false;
    }
    m_logoUrl = read->logoUrl;
    // Trimmed, unlike the URL shown, because the comparisons that decide on deletions use trimmed
    // URLs. Both are taken before the record is moved from.
    m_savedLogo = read->logoUrl.trimmed();
    m_record = std::move(*read);
    emit changed();
    co_return true;
}

QCoro::Task<QString> InvoiceSettingsController::uploadLogo(QString path)
{
    // One upload at a time, and only on a loaded record. A refused call answers an empty string,
    // just as a success does.
    if (!m_repository || m_uploading || !m_record)
        co_return QString();
    const QString tenantId = m_repository->tenantId();
    m_uploading = true;
    emit changed();
    // The whole file is read, and the image decoded, on the thread pool.
    auto prepare = [path] {
        // Runs off the controller's thread, so it captures the path by value and not `this`. What
        // it throws comes back through attempt() below.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw UserFacingError(QStringLiteral("le fichier ne s'ouvre pas (") + fileErrorText(file) + QLatin1Char(')'));
        return prepareLogo(file.readAll(), QFileInfo(path).fileName());
    };
    auto logo = co_await attempt(this, inBackground(std::move(prepare)));
    QString failure;
    if (logo) {
        // The guarded pointer itself is passed, not cleanupOwner()'s answer, so that it is tested
        // when the upload ends.
        auto url = co_await attempt(this, uploadFor(this, m_cleanupOwner, std::move(*logo), tenantId));
        if (url) {
            documents::clearLogoCache();
            replaceLogo(*url);
        } else {
            failure = invoiceFailure(url.error());
        }
    } else {
        failure = invoiceFailure(logo.error());
    }
    // Reached after a failure at either stage too, so that another upload can start.
    m_uploading = false;
    emit changed();
    co_return failure.isEmpty() ? QString() : QStringLiteral("Téléversement impossible : ") + failure;
}

void InvoiceSettingsController::replaceLogo(const QString& url)
{
    // Read before it is overwritten. With A stored, uploading B keeps A and marks B as pending;
    // uploading C next discards B; removing the logo then discards C. A stays until a save
    // succeeds.
    const QString previous = m_logoUrl.trimmed();
    m_logoUrl = url;
    m_pendingUpload = url.trimmed() == m_savedLogo ? QString() : url.trimmed();
    // The stored logo stays until a save replaces it; an unsaved upload goes now.
    if (!previous.isEmpty() && previous != m_savedLogo && previous != url.trimmed())
        discardUpload(previous);
    emit changed();
}

void InvoiceSettingsController::removeLogo()
{
    // An upload still running would put its own URL back after the removal.
    if (m_uploading)
        return;
    replaceLogo(QString());
}

void InvoiceSettingsController::discardUpload(const QString& url)
{
    if (m_savingLogo && *m_savingLogo == url) {
        // The save in progress may still store it: decided when it ends.
        m_droppedDuringSave << url;
        return;
    }
    deleteFile(url);
}

void InvoiceSettingsController::deleteFile(const QString& url) const
{
    // Tied to the clean-up owner and not to `this`, since the destructor calls this method as
    // well.
    QCoro::connect(services::deleteStorageByUrl(url), cleanupOwner(), [] {});
}

QObject* InvoiceSettingsController::cleanupOwner() const
{
    return m_cleanupOwner ? m_cleanupOwner.data() : QCoreApplication::instance();
}

QCoro::Task<InvoiceSettingsController::Templates> InvoiceSettingsController::listTemplates()
{
    Templates out;
    // A call made during another gets neither templates nor failure text, and must not be read as
    // an empty list.
    if (m_loadingTemplates)
        co_return out;
    m_loadingTemplates = true;
    emit changed();
    const data::TemplateRepository repository(data::CallableClient(), m_documents);
    const auto all = co_await attempt(this, repository.list());
    // Lowered before the result is looked at, so a failed read can be tried again.
    m_loadingTemplates = false;
    emit changed();
    if (all)
        out.approved = approvedTemplates(*all);
    else
        out.failure = QStringLiteral("Liste des modèles indisponible : ") + invoiceFailure(all.error());
    co_return out;
}

QCoro::Task<std::optional<QString>> InvoiceSettingsController::save(models::InvoiceSettings settings)
{
    // Three answers: no value when the save is refused, an empty string when it succeeded, a text
    // when it failed.
    if (!m_repository || m_saving || !m_record)
        co_return std::nullopt;
    const data::CatalogRepository repository = *m_repository;
    const QString logo = settings.logoUrl.trimmed();
    m_saving = true;
    // Set before the wait, so that discardUpload() and the destructor spare a file the record may
    // be about to point to.
    m_savingLogo = logo;
    emit changed();
    const auto saved = co_await attempt(this, repository.saveInvoice(settings));
    // Takes the list and empties it for the next save. With m_savingLogo reset as well, later
    // discards delete at once.
    const QStringList dropped = std::exchange(m_droppedDuringSave, {});
    m_savingLogo.reset();
    if (saved) {
        // The record now points at the new logo: the old file serves nobody.
        if (!m_savedLogo.isEmpty() && m_savedLogo != logo)
            deleteFile(m_savedLogo);
        // Changed after the old file's deletion and before the loop below, which compares with the
        // new value.
        m_savedLogo = logo;
        if (m_pendingUpload == logo)
            m_pendingUpload.clear();
        m_record = settings;
    }
    // With A stored and B being saved, uploading C drops B into this list. If the save succeeds, A
    // has gone, B is the stored logo and is spared, and C stays pending. If it fails, A is still
    // the stored logo and B is deleted.
    for (const QString& url : dropped)
        if (url != m_savedLogo)
            deleteFile(url);
    m_saving = false;
    emit changed();
    if (saved)
        co_return QString();
    co_return QStringLiteral("Échec : ") + invoiceFailure(saved.error());
}

} // namespace zerya::state
