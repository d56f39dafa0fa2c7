/*
 * Reads the workspace's notification sound with a fallback for each missing part, and writes it
 * back by merges into the workspace document. watch() passes every snapshot through
 * NotificationSound::fromTenant, which fills gaps from a default address shared by the whole
 * process and guarded by a mutex. Uploading only stores the file and returns its address; setSound
 * must then be called with that address to make it the current sound.
 */
#include "automations/data/notification_sound_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/storage.h"

#include <QMutex>

namespace zerya::data {

namespace {

const QString kField = QStringLiteral("notifySound");
const QString kBuiltInSound = QStringLiteral("qrc:/sound/zerya_goutte.wav");

// A static inside a function is built at its first use, and that is thread-safe, so callers do not
// depend on the order in which globals are initialized.
QMutex& defaultUrlMutex()
{
    static QMutex mutex;
    return mutex;
}

// Hold defaultUrlMutex() while using the reference. Empty means the built-in sound.
QString& configuredDefaultUrl()
{
    static QString url;
    return url;
}

// MP4 and AAC audio share the extension .m4a.
const QHash<QString, QString>& soundExtensions()
{
    static const QHash<QString, QString> byType{
        {QStringLiteral("audio/mpeg"), QStringLiteral(".mp3")}, {QStringLiteral("audio/mp4"), QStringLiteral(".m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral(".m4a")},  {QStringLiteral("audio/ogg"), QStringLiteral(".ogg")},
        {QStringLiteral("audio/wav"), QStringLiteral(".wav")},
    };
    return byType;
}

} // namespace

NotificationSound NotificationSound::fromTenant(const QVariantMap& tenant)
{
    // The answer when the field is absent or is not a map: default sound, switched on. The default
    // address is read at each call, so a changed default shows at the next snapshot.
    NotificationSound sound{true, NotificationSoundRepository::defaultSoundName(),
                            NotificationSoundRepository::defaultSoundUrl()};
    const QVariant field = tenant.value(kField);
    if (field.typeId() != QMetaType::QVariantMap)
        return sound;
    const QVariantMap map = field.toMap();
    // Address and name fall back separately: a map with only an address gives that sound under the
    // default name.
    const QString url = values::text(map, QStringLiteral("url"));
    if (!url.isEmpty())
        sound.url = url;
    const QString name = values::text(map, QStringLiteral("name"));
    if (!name.isEmpty())
        sound.name = name;
    // Inside an existing map a missing switch means off, the opposite of a missing field. {url:
    // "a.mp3"} alone reads as disabled.
    sound.enabled = values::flag(map, QStringLiteral("enabled"), false);
    return sound;
}

NotificationSoundRepository::NotificationSoundRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> db)
    : m_tenantId(std::move(tenantId)), m_db(std::move(db))
{
}

QString NotificationSoundRepository::defaultSoundName()
{
    return QStringLiteral("Son Zerya (par défaut)");
}

QString NotificationSoundRepository::defaultSoundUrl()
{
    QMutexLocker lock(&defaultUrlMutex());
    // The returned string is copied before the lock is released, so the caller never holds a
    // reference to the shared one.
    return configuredDefaultUrl().isEmpty() ? kBuiltInSound : configuredDefaultUrl();
}

void NotificationSoundRepository::setDefaultSoundUrl(const QString& url)
{
    QMutexLocker lock(&defaultUrlMutex());
    // Trimmed, so an address made of blanks also brings back the built-in sound.
    configuredDefaultUrl() = url.trimmed();
}

Stream<NotificationSound> NotificationSoundRepository::watch() const
{
    const cloud::DocumentReference tenant = m_db->doc(cloudpath::tenant(m_tenantId));
    return services::SafeDocSnapshots::safeSnapshots(tenant).map([](const cloud::DocumentSnapshot& snapshot) { return NotificationSound::fromTenant(snapshot.data); });
}

QCoro::Task<void> NotificationSoundRepository::setSound(QString name, QString url) const
{
    QVariantMap sound;
    sound.insert(QStringLiteral("url"), url);
    sound.insert(QStringLiteral("name"), name);
    // Written each time, since fromTenant reads a map without this key as switched off.
    sound.insert(QStringLiteral("enabled"), true);
    QVariantMap data;
    data.insert(kField, sound);
    const cloud::DocumentReference tenant = m_db->doc(cloudpath::tenant(m_tenantId));
    co_await tenant.set(std::move(data), true);
}

// Sends a nested map with the switch alone and relies on the merge going into it key by key to
// keep the address and name.
QCoro::Task<void> NotificationSoundRepository::setEnabled(bool enabled) const
{
    QVariantMap sound;
    sound.insert(QStringLiteral("enabled"), enabled);
    QVariantMap data;
    data.insert(kField, sound);
    const cloud::DocumentReference tenant = m_db->doc(cloudpath::tenant(m_tenantId));
    co_await tenant.set(std::move(data), true);
}

QCoro::Task<void> NotificationSoundRepository::clear() const
{
    QVariantMap data;
    // Removes the whole field instead of emptying it, so fromTenant takes its early return; an
    // empty map would read as disabled.
    data.insert(kField, cloud::FieldValue::deleteField());
    const cloud::DocumentReference tenant = m_db->doc(cloudpath::tenant(m_tenantId));
    co_await tenant.set(std::move(data), true);
}

QCoro::Task<QString> NotificationSoundRepository::uploadSound(QByteArray bytes, QString fileName,
                                                               QString contentType) const
{
    const QString extension = services::extensionFor(fileName, contentType, soundExtensions());
    co_return co_await services::uploadConfigFile(std::move(bytes), extension, QStringLiteral("sound"), contentType,
                                                  m_tenantId);
}

} // namespace zerya::data
