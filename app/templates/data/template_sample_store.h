#pragma once

// Where a new template's media sample is put before the creation call: the
// cloud builds the template's header from its download address.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace zerya::data {

// Uploads to "tenants/{tenantId}/template-samples/{uuid}{ext}" with the
// content type as metadata and returns the download address. The extension
// is the file name's own (case kept) when it is a plain one, else none.
// Storage failures reach the caller.
QCoro::Task<QString> uploadTemplateSample(QByteArray bytes, QString fileName, QString contentType, QString tenantId);

} // namespace zerya::data
