#pragma once

// The latest campaigns of the workspace, newest first, followed live: one
// card each with its audience and figures. A card opens the campaign's
// detail; an unfinished campaign's card also resumes its sending.

#include "base/subscription.h"
#include "campaigns/data/campaign_repository.h"
#include "campaigns/models/campaign.h"
#include "session/app_context.h"
#include "widgets/basics/tap_frame.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

// The card of one campaign; a tap anywhere but on its button opens the detail.
class CampaignCard : public TapFrame {
    Q_OBJECT
public:
    // One figure chip.
    struct Stat {
        QString label;
        QString value; // the number and its suffix
        QColor colour;
        bool operator==(const Stat&) const = default;
    };

    explicit CampaignCard(const models::Campaign& campaign, QWidget* parent = nullptr);

    const models::Campaign& campaign() const { return m_campaign; }

    // The figure chips the card shows, in order.
    static QList<Stat> stats(const models::Campaign& campaign);
    // The launch time as "05/03 14h07", in local time.
    static QString dateText(const QDateTime& at);
    // "En cours — 3 destinataire(s) restant(s)."; empty when nothing remains.
    static QString remainingText(const models::Campaign& campaign);

signals:
    void resumeRequested();

private:
    models::Campaign m_campaign;
};

class CampaignsHistoryScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString title = QStringLiteral("Campagnes");
        std::optional<data::CampaignRepository> repository; // none: the user has no workspace
        state::AppContext context; // handed to the pages it opens
        bool showBack = false;
        std::function<void()> onBack;
        // The floating button over the list's corner, made for the body it
        // is given (none: no button).
        std::function<QWidget*(QWidget* parent)> floatingButton;
    };

    explicit CampaignsHistoryScreen(Deps deps, QWidget* parent = nullptr);
    ~CampaignsHistoryScreen() override;

    // The cards shown, in order.
    QList<CampaignCard*> cards() const;

    // Opens the detail of the campaign, the record handed over so that it
    // shows at once.
    void openDetail(const models::Campaign& campaign);
    // Opens the composer on the campaign's next batch.
    void resume(const QString& campaignId);

private:
    void showCampaigns(const QList<models::Campaign>& campaigns);
    void showFailure(const std::exception_ptr& error);

    Deps m_deps;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_emptyPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_listScroll = nullptr;
    QVBoxLayout* m_cards = nullptr;
    Subscription m_subscription;
};

} // namespace zerya::ui
