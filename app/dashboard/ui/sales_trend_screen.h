#pragma once

// "Tendance des ventes": the sales charts of the signed-in user's workspace
// in a page that reloads when pulled down (the wheel past the top). A
// refresh replaces the charts with fresh ones, every choice back to its
// default.

#include "common/models/app_user.h"
#include "dashboard/ui/sales_charts_section.h"
#include "session/app_context.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace zerya::ui {

struct ScreenArgs;
class ProgressRing;

class SalesTrendScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPullThreshold = 240;
    static constexpr int kRefreshMs = 450;

    struct Deps {
        std::optional<models::AppUser> user;
        state::AppContext context;
        bool showBack = false;
        std::function<void()> onBack;
        SalesChartsSection::Deps section; // handed to every new section
    };

    explicit SalesTrendScreen(Deps deps, QWidget* parent = nullptr);

    int refreshCounter() const { return m_counter; }
    SalesChartsSection* section() const { return m_section; }
    bool refreshing() const { return m_refreshing; }
    // What pulling the list down does.
    void rafraichir();

signals:
    void refreshEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSection();

    Deps m_deps;
    QString m_tenantId;
    int m_counter = 0;
    bool m_refreshing = false;
    int m_pullTravel = 0;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    ProgressRing* m_indicator = nullptr;
    SalesChartsSection* m_section = nullptr;
};

// Params: none; the back control follows `showBack`.
QWidget* creerSalesTrendScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
