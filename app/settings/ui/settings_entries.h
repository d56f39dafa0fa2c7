#pragma once

// The settings hub's rows: one fixed table, each row with its group, texts,
// icon, search words, who may see it and what a tap does. Which rows show is
// a pure function of a small record (SettingsCtx) built from the signed-in
// user, the workspace and its business sector.

#include "common/models/app_user.h"
#include "common/models/business_sector.h"
#include "common/models/tenant.h"
#include "common/theme/theme_mode.h"
#include "session/app_context.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace zerya::ui::settings {

// What the visibility rules read. Every field has a default for a missing
// user, workspace or sector.
struct SettingsCtx {
    bool terrain = false;
    bool isAdmin = false;
    bool isSuperAdmin = false;
    bool whatsapp = true;
    bool email = false;
    QString tenantId;
    bool fidelisation = false;
    bool viewOperations = false;
    bool registerSale = false;
    bool manageDebts = false;
    bool handoffs = false;
    bool comments = false;
    bool hr = false;
    bool commercialPay = false;
    bool aiStudio = false;
    bool salesTrend = false;
    bool aiSilence = false;
    bool parcUsage = false;
    bool productFollowup = false;
    QSet<QString> sectorModules;
    bool recovery = false;
    bool billing = false;
    bool manageStock = false;
    bool proforma = false;
    bool purchaseOrders = false;
    bool productCampaign = false;
    bool contracts = false;
    bool cash = false;
    bool editContact = false;
    bool presence = false;
    // The user's workspace is the platform operator's own one.
    bool operatorWorkspace = false;

    bool aModule(const QString& key) const { return sectorModules.contains(key); }

    // `operatorTenantId` empty: no workspace is the operator's.
    static SettingsCtx of(const models::AppUser* user, const models::Tenant* tenant,
                          const models::BusinessSector* sector, const QString& operatorTenantId);
    // From the controllers of the context and the process's operator setting.
    static SettingsCtx of(const state::AppContext& app);
};

// What ends a row.
struct TrailingMark {
    enum Kind { None, Chevron, Check, EmptyCircle, Dot, Pencil };
    Kind kind = None;
    QColor color; // Check and Dot
};

struct SettingEntry {
    using Live = std::function<std::optional<QString>(const state::AppContext&)>;
    using LiveColor = std::function<std::optional<QColor>(const state::AppContext&)>;
    using Trailing = std::function<TrailingMark(const state::AppContext&)>;
    using Visible = std::function<bool(const SettingsCtx&)>;
    // `hub`: the hub's page, from which pages and sheets open.
    using Action = std::function<void(QWidget* hub, const state::AppContext&)>;

    QString section; // empty: the closing group, without heading
    QString title;   // also the row's identity: of equal titles the first visible wins
    Live subtitle;   // null or no text: no second line
    QString icon;    // Material Icons name
    std::optional<QColor> iconColor;
    LiveColor iconColorOf; // wins over iconColor when it yields a colour
    std::optional<QColor> titleColor;
    Trailing trailing; // null: nothing
    Visible visible;
    Action onTap;         // null: the row cannot be tapped
    QStringList keywords; // lower case, without accents

    // The screen the row opens and its arguments; empty for the rows whose
    // action is carried out otherwise.
    QString screen;
    QVariantMap params;

    static bool always(const SettingsCtx&) { return true; }
};

// The 109 rows, in order; built on first use.
const QList<SettingEntry>& settingEntries();

// The rows this context may see, in table order, the first of each title only.
QList<const SettingEntry*> settingEntries(const SettingsCtx& ctx);

} // namespace zerya::ui::settings
