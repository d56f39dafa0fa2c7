#pragma once

// One broadcast after its launch: who sent it, to whom and when, how far a
// campaign sent in batches has got (and the way to send its next batch),
// its counters and rates, the platform's daily figures for its template
// with a small chart, and the contacts it could not reach, each copied in
// one tap. An administrator may switch the template statistics on here.

#include "campaigns/data/campaign_repository.h"
#include "campaigns/models/campaign.h"
#include "campaigns/models/campaign_detail.h"
#include "campaigns/state/campaign_detail_controller.h"
#include "session/app_context.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAction;
class QScrollArea;
class QVBoxLayout;

namespace zerya::ui {

class CampaignDetailChart;

class CampaignDetailScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString campaignId;
        std::optional<models::Campaign> campaign;           // shown until the first load replaces it
        std::optional<data::CampaignRepository> repository; // none: the user has no workspace
        bool isAdmin = false;
        state::AppContext context; // handed to the pages it opens
        bool showBack = true;
        std::function<void()> onBack;
    };

    // One figure card.
    struct Figure {
        QString title;
        QString icon;
        qint64 value = 0;
        QColor colour;
    };
    // One rate row: x from 0 to 1 (drawn clamped), and its detail line.
    struct Rate {
        QString title;
        double value = 0;
        QColor colour;
        QString detail;
    };

    // Pushes the page of this campaign over `from`; the record, when given,
    // shows at once.
    static void open(QWidget* from, const state::AppContext& context, const QString& campaignId,
                     const std::optional<models::Campaign>& campaign = std::nullopt);

    explicit CampaignDetailScreen(Deps deps, QWidget* parent = nullptr);
    ~CampaignDetailScreen() override;

    // Asks the server for the detail; a load started meanwhile runs too, and
    // each applies its result as it ends (the controller's flows).
    QCoro::Task<void> load() { return m_controller->load(); }
    QCoro::Task<void> enableInsights() { return m_controller->enableInsights(); }
    // Puts the value on the clipboard and says so; nothing for an empty value.
    void copy(const QString& value, const QString& label);
    // Opens the composer on the campaign's next batch.
    void resume();

    bool isLoading() const { return m_controller->isLoading(); }
    bool isEnabling() const { return m_controller->isEnabling(); }
    const std::optional<QString>& error() const { return m_controller->error(); }
    const std::optional<models::Campaign>& campaign() const { return m_controller->campaign(); }
    const std::optional<models::CampaignDetail>& detail() const { return m_controller->detail(); }

    static QList<Figure> figures(const models::Campaign& campaign);
    static QList<Rate> rates(const models::Campaign& campaign);
    // 100 × x with one decimal and a point, then " %" ("87.5 %").
    static QString rateText(double value) { return state::CampaignDetailController::rateText(value); }
    // The reaction emojis, most used first, twelve at most.
    static QList<QPair<QString, qint64>> topEmojis(const QMap<QString, qint64>& emojis)
    {
        return state::CampaignDetailController::topEmojis(emojis);
    }
    // "5 mars 2025 à 14:30" in local time, or "—".
    static QString launchText(const std::optional<QDateTime>& at)
    {
        return state::CampaignDetailController::launchText(at);
    }
    // The notice for failures counted without their detail.
    static QString uncountedFailuresText(qint64 failed)
    {
        return state::CampaignDetailController::uncountedFailuresText(failed);
    }

signals:
    // A load or a switch-on request ended (tests wait on it).
    void settled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QWidget* buildBody();
    QWidget* buildHeader(const models::Campaign& c);
    QWidget* buildProgress(const models::Campaign& c);
    QWidget* buildFigures(const models::Campaign& c);
    QWidget* buildRates(const models::Campaign& c);
    QWidget* buildMeta();
    QWidget* buildFailures(const models::Campaign& c);
    QWidget* retryButton(QWidget* parent, bool withIcon);

    Deps m_deps;
    state::CampaignDetailController* m_controller = nullptr;
    int m_pullTravel = 0;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_body = nullptr;
    QAction* m_refreshAction = nullptr;
    CampaignDetailChart* m_chart = nullptr; // kept across rebuilds: it repaints only for another series
};

} // namespace zerya::ui
