/*
 * Keeps one working copy of the contract settings in memory, which the form edits and the save
 * writes back whole. Loading replaces that copy, then fetches the stamp's picture. A new picture
 * is read, fitted to size, passed through the caller's finish and uploaded, and only its address
 * enters the copy, so the settings record keeps the old one until the save. The user's actions
 * raise the busy flag before they wait and lower it once the wait is over.
 */
#include "contracts/state/contract_settings_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/storage_media.h"
#include "common/documents/logo_cache.h"
#include "common/services/file_export.h"
#include "contracts/data/contract_paths.h"
#include "contracts/state/contract_send_controller.h"

#include <QBuffer>
#include <QImage>

namespace zerya::state {

namespace {

constexpr int kContractStampSide = 800;

// The user's picture, fitted within 800 x 800 and re-encoded; none when it is no picture.
std::optional<QByteArray> contractSettingsFitStamp(const QByteArray& raw)
{
    // The format is found from the bytes, not from the file's extension; empty or unreadable data
    // gives a null image.
    QImage image = QImage::fromData(raw);
    if (image.isNull())
        return std::nullopt;
    // A smaller picture is never enlarged: 1600 x 400 becomes 800 x 200, while 300 x 200 keeps its
    // size.
    if (image.width() > kContractStampSide || image.height() > kContractStampSide)
        image = image.scaled(kContractStampSide, kContractStampSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 92);
    return out;
}

// The stamp's address once stored, none when it could not be; the failure is
// logged even once the sheet is gone.
QCoro::Task<std::optional<QString>> contractSettingsSendStamp(ContractSettingsControllerDeps deps, QByteArray png)
{
    // The dependencies and the bytes are taken by value: they live in the coroutine's frame, so
    // the upload does not need the controller to stay alive.
    std::optional<QString> url;
    try {
        url = co_await deps.upload(png, QStringLiteral("cachet.png"), cloudpath::kContractsStorageFolder,
                                   QStringLiteral("image/png"), deps.repository->tenantId());
    } catch (...) {
        zlog("[CONTRATS]", QStringLiteral("cachet non envoyé — ") + errorText(std::current_exception()));
    }
    co_return url;
}

} // namespace

ContractSettingsController::ContractSettingsController(ContractSettingsControllerDeps deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps))
{
    // Filled in once here, so the stamp's upload can call it without a test. The template listing
    // gets no such default here: it is handed on as it came.
    if (!m_deps.upload)
        m_deps.upload = [](QByteArray bytes, QString fileName, QString folder, QString contentType, QString tenantId) {
            return services::uploadConfigMedia(std::move(bytes), std::move(fileName), std::move(folder),
                                               std::move(contentType), std::move(tenantId));
        };
}

ContractSettingsController::~ContractSettingsController() = default;

// Emits even when the flag keeps its value, since listeners also learn from this signal that the
// settings changed.
void ContractSettingsController::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

QCoro::Task<void> ContractSettingsController::load()
{
    // This copy of the pointer holds the repository for the whole wait.
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto fetching = repository->fetchSettings();
    const Attempt<models::ContractSettings> read = co_await attempt(this, std::move(fetching));
    // After a failed read the former settings stay and `loaded` is not emitted, but loading still
    // ends below, so the form does not wait for ever.
    if (read) {
        m_settings = *read;
        emit loaded(read->signatoryName);
    }
    m_loading = false;
    emit changed();
    co_await showStamp();
}

QCoro::Task<void> ContractSettingsController::showStamp()
{
    // The address is copied before the wait, to be compared with the current one afterwards.
    const QString url = m_settings.stampUrl;
    std::optional<QByteArray> bytes;
    // With no address nothing is fetched, and the empty result clears the picture shown.
    if (!url.isEmpty()) {
        auto fetching = documents::fetchLogo(url);
        bytes = co_await guarded(this, std::move(fetching));
    }
    // A newer stamp took its place meanwhile.
    if (url != m_settings.stampUrl)
        co_return;
    m_stamp = bytes;
    emit stampChanged();
}

QCoro::Task<void> ContractSettingsController::uploadPicture(QString path, StampFinish finish)
{
    // Read on the pool: a slow disk or a large file leaves the window free; busy meanwhile.
    setBusy(true);
    auto reading = services::lireFichier(path);
    const Attempt<QByteArray> raw = co_await attempt(this, std::move(reading));
    // A file that cannot be read and a file that is no picture end alike: busy is lowered and the
    // stamp stays as it was.
    const std::optional<QByteArray> picked = raw ? contractSettingsFitStamp(*raw) : std::nullopt;
    if (!picked) {
        setBusy(false);
        co_return;
    }
    // The finish comes after the fitting, so it works on a PNG of at most 800 x 800.
    const QByteArray finished = finish ? finish(*picked) : *picked;
    co_await uploadStamp(finished);
}

QCoro::Task<void> ContractSettingsController::uploadStamp(QByteArray png)
{
    setBusy(true);
    auto sending = contractSettingsSendStamp(m_deps, png);
    const std::optional<QString> url = co_await guarded(this, std::move(sending));
    // A failed upload keeps the former address. The new one is set before busy is lowered, so
    // whoever hears `changed` already reads it.
    if (url)
        m_settings.stampUrl = *url;
    setBusy(false);
    co_await showStamp();
}

QCoro::Task<QList<models::WhatsAppTemplate>> ContractSettingsController::approvedTemplates()
{
    setBusy(true);
    auto listing = approvedWhatsAppTemplates(m_deps.listTemplates);
    const Attempt<QList<models::WhatsAppTemplate>> approved = co_await attempt(this, std::move(listing));
    setBusy(false);
    // A failed listing gives the same empty list as no approved template.
    if (!approved)
        co_return {};
    co_return *approved;
}

void ContractSettingsController::chooseTemplate(const models::WhatsAppTemplate& chosen)
{
    m_settings.templateName = chosen.name();
    // The language is never left empty: a template without one is saved as "fr".
    m_settings.templateLang = chosen.language().isEmpty() ? QStringLiteral("fr") : chosen.language();
    emit changed();
}

QCoro::Task<void> ContractSettingsController::save(QString signatoryName)
{
    setBusy(true);
    // The name goes into a copy, so a failed save leaves the working settings untouched.
    models::ContractSettings settings = m_settings;
    settings.signatoryName = signatoryName;
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto saving = repository->saveSettings(settings);
    const Attempt<void> done = co_await attempt(this, std::move(saving));
    if (done) {
        // The sheet closes on it: nothing is shown again.
        m_busy = false;
        emit saved();
        co_return;
    }
    emit failed(QStringLiteral("Échec : ") + errorText(done.error()));
    setBusy(false);
}

} // namespace zerya::state
