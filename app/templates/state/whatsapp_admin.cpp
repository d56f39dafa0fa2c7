#include "templates/state/whatsapp_admin.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "common/services/picture_work.h"

#include <QFileInfo>

#include <exception>
#include <functional>

namespace zerya::state {

namespace {

// A refusal's words; any other failure goes on to the caller.
QString refusalOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const data::WhatsappAdminException& e) {
        return e.message();
    }
    return {};
}

} // namespace

WhatsappAdmin::WhatsappAdmin(QString tenantId, std::optional<data::AccusesLectureRepository> accuses,
                             QObject* parent)
    : QObject(parent), m_tenantId(std::move(tenantId)), m_accusesRepository(std::move(accuses))
{
}

std::optional<data::AccusesLectureRepository> WhatsappAdmin::accusesRepository() const
{
    if (m_tenantId.isEmpty())
        return std::nullopt;
    return m_accusesRepository ? *m_accusesRepository : data::AccusesLectureRepository(m_tenantId);
}

QCoro::Task<bool> WhatsappAdmin::charger()
{
    if (!m_repository)
        co_return false;
    m_loading = true;
    m_error.reset();
    emit loadingStarted();
    const data::WhatsappAdminRepository repository = *m_repository;
    Attempt<models::EtatWhatsApp> etat = co_await attempt(this, repository.etat());
    m_loading = false;
    if (!etat) {
        m_error = refusalOf(etat.error());
        co_return false;
    }
    m_etat = std::move(*etat);
    co_return true;
}

QCoro::Task<std::optional<QString>> WhatsappAdmin::enregistrer(ProfilSaisi profil, std::optional<QByteArray> logo,
                                                               QString logoType)
{
    if (!m_repository || m_busy)
        co_return std::nullopt;
    m_busy = true;
    emit busyStarted();
    const data::WhatsappAdminRepository repository = *m_repository;
    const Attempt<void> saved = co_await attempt(
        this, repository.enregistrerProfil(profil.about, profil.adresse, profil.description, profil.email,
                                           profil.categorie, profil.sites));
    std::optional<QString> failure;
    if (!saved) {
        failure = refusalOf(saved.error());
    } else if (logo) {
        const QString base64 = QString::fromLatin1(logo->toBase64());
        const Attempt<void> sent = co_await attempt(this, repository.enregistrerLogo(base64, logoType));
        if (!sent)
            failure = refusalOf(sent.error());
    }
    m_busy = false;
    co_return failure;
}

QCoro::Task<bool> WhatsappAdmin::lireLesAccuses()
{
    const std::optional<data::AccusesLectureRepository> repository = accusesRepository();
    if (!repository)
        co_return false;
    const Attempt<bool> actifs = co_await attempt(this, repository->lire());
    if (!actifs)
        co_return false;
    m_accuses = *actifs;
    co_return true;
}

QCoro::Task<std::optional<QString>> WhatsappAdmin::changerLesAccuses(bool actifs)
{
    if (m_tenantId.isEmpty() || m_accusesBusy)
        co_return std::nullopt;
    m_accusesBusy = true;
    emit accusesBusyStarted();
    const std::optional<data::AccusesLectureRepository> repository = accusesRepository();
    const Attempt<void> written = co_await attempt(this, repository->ecrire(actifs));
    m_accusesBusy = false;
    if (!written)
        co_return QStringLiteral("Enregistrement impossible : ") + failureText(written.error());
    m_accuses = actifs;
    co_return std::nullopt;
}

QCoro::Task<Deliaison> WhatsappAdmin::delier(QString confirmation)
{
    Deliaison out;
    if (!m_repository)
        co_return out;
    m_busy = true;
    emit busyStarted();
    const data::WhatsappAdminRepository repository = *m_repository;
    Attempt<data::ResultatDeliaison> result = co_await attempt(this, repository.delier(confirmation));
    if (result) {
        out.resultat = std::move(*result);
    } else {
        m_busy = false;
        out.failure = refusalOf(result.error());
    }
    co_return out;
}

QCoro::Task<LogoLu> WhatsappAdmin::lireLogo(QString path, QByteArray bytes, int side)
{
    LogoLu out;
    if (m_logoEnLecture)
        co_return out;
    // One above the limit is never read; an empty one is found empty once read.
    const qint64 size = path.isEmpty() ? bytes.size() : QFileInfo(path).size();
    if (path.isEmpty() && size <= 0)
        co_return out;
    if (size > kLogoMaxBytes) {
        out.tropLourd = true;
        co_return out;
    }
    m_logoEnLecture = true;
    if (!path.isEmpty()) {
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(path));
        if (!read || read->isEmpty() || read->size() > kLogoMaxBytes) {
            m_logoEnLecture = false;
            out.tropLourd = read && read->size() > kLogoMaxBytes;
            co_return out;
        }
        bytes = std::move(*read);
    }
    // Decoded once, no larger than the discs need; every redraw takes it as it is.
    std::function<QImage()> decode = [bytes, side] {
        const QImage whole = QImage::fromData(bytes);
        if (whole.isNull() || (whole.width() <= side && whole.height() <= side))
            return whole;
        return whole.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    };
    auto decoding = services::inPicturePool(this, std::move(decode));
    out.image = co_await guarded(this, std::move(decoding));
    m_logoEnLecture = false;
    out.bytes = std::move(bytes);
    co_return out;
}

} // namespace zerya::state
