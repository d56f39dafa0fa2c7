/*
 * Stores the given bytes under a fresh random name in the tenant's storage folder, waits for the
 * upload to end, then returns the download address of the stored object.
 */
#include "templates/data/template_sample_store.h"

#include "base/ids.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/storage_media.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/storage.h"

namespace zerya::data {

QCoro::Task<QString> uploadTemplateSample(QByteArray bytes, QString fileName, QString contentType, QString tenantId)
{
    const std::shared_ptr<cloud::Storage> storage = cloud::cloudServices().storage;
    // The picked name only ever adds a plain extension to the object's path.
    const QString path = cloudpath::tenant(tenantId) + QStringLiteral("/template-samples/") + newUuid()
                         + services::extensionSure(fileName);
    const std::shared_ptr<cloud::UploadTask> upload = storage->putData(path, std::move(bytes), contentType);
    // The address is asked for only once the upload has finished; an exception here leaves the
    // coroutine before that request.
    co_await upload->result();
    co_return co_await storage->downloadUrl(path);
}

} // namespace zerya::data
