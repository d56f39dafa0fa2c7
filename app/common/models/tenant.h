#pragma once

// A workspace (tenant): one business using the application, as the shell,
// the theme and the top bars need it.

#include "common/models/palette.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zerya::models {

// The channels switched on for a workspace.
struct TenantModules {
    bool whatsapp = false;
    bool email = false;

    // `modules` is the workspace's `modules` map. WhatsApp without a stored
    // value is on only for the platform operator's own workspace, whose
    // identifier is the setting `operatorTenantId` (empty: no such workspace).
    static TenantModules fromMap(const QString& tenantId, const QVariantMap& modules,
                                 const QString& operatorTenantId);

    bool operator==(const TenantModules&) const = default;
};

struct Tenant {
    // Opaque red E4322B: the colour of a workspace without a readable one.
    static constexpr QRgb kDefaultBrandColor = palette::kBrandRed;

    QString id;
    QString displayName;
    QColor brandColor = QColor::fromRgba(kDefaultBrandColor);
    QString sectorId;
    QString verifiedName; // the WhatsApp verified name
    TenantModules modules;
    QStringList defaultTabs; // tab keys of the workspace's default bar

    // From the document `tenants/{id}`; never fails.
    static Tenant fromMap(const QString& id, const QVariantMap& data, const QString& operatorTenantId);

    // "RRGGBB" (opaque) or "AARRGGBB", with or without '#', in either case;
    // "RGB" is widened to "RRGGBB". Anything else gives opaque red E4322B.
    static QColor parseColor(const QString& text);

    // The name in the top bars: businessName(), else "Zerya Business".
    QString headerName() const;
    // The business as its documents name it: the display name, else the
    // WhatsApp verified name; empty when it has neither.
    QString businessName() const;

    bool operator==(const Tenant&) const = default;
};

} // namespace zerya::models
