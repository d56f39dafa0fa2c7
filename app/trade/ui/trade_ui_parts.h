#pragma once

// What the trade screens share: how they are built, and the small pieces
// of their pages.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "trade/data/trade_repository.h"

#include <QColor>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

struct TradeDeps {
    std::optional<models::AppUser> user;             // none: nobody signed in
    std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
    std::optional<data::CallableClient> client;      // none: the process's functions host
    state::TenantController* tenant = nullptr;       // the workspace's name in the bar
    bool showBack = true;
    std::function<void()> onBack;

    QString tenantId() const { return user ? user->tenantId : QString(); }
    bool isAdmin() const { return user && user->isAdmin(); }
    // Each screen or sheet builds its own.
    data::TradeRepository repository(const QString& tenantId) const;
};

namespace tradeparts {

void addAppBar(QVBoxLayout* root, QWidget* screen, const QString& title, const TradeDeps& deps);
QLabel* centredText(const QString& text, const QString& objectName, QWidget* parent, bool grey = false);
// Rows go here; clearRows empties it before a redraw.
void clearRows(QVBoxLayout* rows);
QPushButton* floatingAdd(QGridLayout* grid, QWidget* parent, const QString& label, const QString& objectName);
QToolButton* rowButton(QStringView glyph, const QColor& colour, const QString& objectName, QWidget* parent);
// In the theme's primary colour, through every change of theme.
QToolButton* primaryRowButton(QStringView glyph, const QString& objectName, QWidget* parent);
QLabel* roundBadge(QStringView glyph, const QColor& foreground, const QColor& background, QWidget* parent,
                   int size = 40);

} // namespace tradeparts

} // namespace zerya::ui
