#pragma once

// The workspace's brand colour: its text form and its write to the workspace
// document (merged: other fields of the document have other writers).

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// "#RRGGBB" in upper case; the alpha byte is dropped.
QString brandHex(const QColor& color);
// Six hexadecimal digits once every '#' is removed and the text trimmed:
// that opaque colour; anything else: none.
std::optional<QColor> parseBrandHex(const QString& text);

class BrandColorRepository {
public:
    // Null documents: the process's cloud connection.
    explicit BrandColorRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);

    // Merges "brandColor" = brandHex(color), opaque, into tenants/{tenantId}.
    QCoro::Task<void> save(QColor color) const;

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
};

} // namespace zerya::data
