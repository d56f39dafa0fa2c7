#pragma once

// The thin strips under the conversation's top bar (the client's Dosra
// subscription, the ad the contact came from, a template sent from outside,
// the follow-up sequence) and the bar that stands in for the composer when
// the workspace has WhatsApp switched off. What each says is worked out by
// the free functions below, so that it can be checked without a window.

#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "session/app_context.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QToolButton;

namespace zerya::ui {

// "2025-03-07…" rewritten "07/03/2025"; a text of fewer than 10 characters
// comes back as it is.
QString frDate(const QString& text);

// A date-time as the subscription and similar fields are typed: year-month-day
// (dashes optional), then optionally a time after "T" or a space and a zone;
// out-of-range days and months roll over. None when it does not parse.
std::optional<QDateTime> parseLooseDateTime(const QString& text);

// The reminder chosen for the client, as the relaunch dialogs name it.
inline constexpr char kRelanceExpireSoon[] = "expireSoon";
inline constexpr char kRelanceExpired[] = "expired";
inline constexpr char kRelanceLongExpired[] = "longExpired";

// The screens that write the reminder.
inline constexpr char kRelanceEmailScreen[] = "RelanceEmailDialog";
inline constexpr char kRelanceWhatsappScreen[] = "RelanceWhatsappDialog";

struct SubscriptionState {
    int days = 0; // from today to the end; negative once past
    QColor color;
    QString text;
    QString relanceKind;
};

// None when the end does not parse (the banner is not shown).
std::optional<SubscriptionState> subscriptionState(const QString& finAbonnement, QDate today);
// Whether "Relancer" is offered: the user may send reminders and the client
// has a Dosra identifier.
bool mayRelaunch(const models::AppUser* user, const QString& idmClient);

// "Publicité — title" and the free-entry mention.
QString adReferralText(const models::AdReferral& referral, const std::optional<QDateTime>& freeUntil);
QString adReferralTooltip(const models::AdReferral& referral);

QString externalOriginLabel(const models::ExternalOrigin& origin);
QString externalOriginText(const models::ExternalOrigin& origin);
QString externalOriginTooltip(const models::ExternalOrigin& origin);

// Days between follow-ups at each stage: 1, 3, 7, then 14.
int followUpOffsetDays(int stage);
// Due before today's local midnight.
bool followUpIsOverdue(const std::optional<QDateTime>& dueAt, const QDateTime& now);
QColor followUpColor(bool overdue);
QString followUpText(const models::Conversation& conversation, const QDateTime& now);

inline constexpr char kWhatsappOffText[] =
    "WhatsApp est désactivé pour votre entreprise. Cette fiche reste utilisable : étape de vente, "
    "encaissement et relances. Les factures partent par e-mail.";

// The strip all four banners share: tinted with the colour, an icon and one
// line of text cut with an ellipsis, and an optional control at the end.
class BannerStrip : public QFrame {
    Q_OBJECT
public:
    BannerStrip(const QColor& color, const QString& icon, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    QString text() const { return m_text; }
    void setText(const QString& text, const QString& tooltip = {});
    // Takes the control placed after the text.
    void addTrailing(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elide();

    QColor m_color;
    QString m_text;
    QLabel* m_label = nullptr;
};

class SubscriptionBanner : public BannerStrip {
    Q_OBJECT
public:
    // Null when the end does not parse: such a client has no banner.
    // user: the signed-in user (null: nobody); today: none for the clock's.
    static SubscriptionBanner* create(const models::Conversation& conversation, const models::AppUser* user,
                                      QWidget* parent = nullptr, std::optional<QDate> today = {});

    const SubscriptionState& state() const { return m_state; }
    // Null when the user may not send reminders to this client.
    QToolButton* relaunchButton() const { return m_relaunch; }

    // The sheet "Relancer ce client", then the chosen reminder's screen,
    // which reads the signed-in user from this context.
    QCoro::Task<void> relancer(QString kind);
    void setContext(state::AppContext context) { m_context = std::move(context); }

private:
    SubscriptionBanner(SubscriptionState state, QString conversationId, bool relaunch, QWidget* parent);

    SubscriptionState m_state;
    QString m_conversationId;
    QToolButton* m_relaunch = nullptr;
    state::AppContext m_context;
};

class AdReferralBanner : public BannerStrip {
    Q_OBJECT
public:
    AdReferralBanner(models::AdReferral referral, std::optional<QDateTime> freeUntil, QWidget* parent = nullptr);

    // Null without an ad identifier.
    QToolButton* copyButton() const { return m_copy; }
    void copyId();

private:
    models::AdReferral m_referral;
    QToolButton* m_copy = nullptr;
};

class ExternalOriginBanner : public BannerStrip {
    Q_OBJECT
public:
    explicit ExternalOriginBanner(const models::ExternalOrigin& origin, QWidget* parent = nullptr);
};

class FollowUpBanner : public BannerStrip {
    Q_OBJECT
public:
    // now: none for the clock's.
    explicit FollowUpBanner(const models::Conversation& conversation, QWidget* parent = nullptr,
                            std::optional<QDateTime> now = {});
};

class WhatsappOffBar : public QFrame {
    Q_OBJECT
public:
    explicit WhatsappOffBar(QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label = nullptr;
};

} // namespace zerya::ui
