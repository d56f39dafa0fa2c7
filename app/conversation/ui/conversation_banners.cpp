/*
 * Builds the coloured strips that inform about a conversation (subscription, advertisement,
 * outside template, follow-up) and the grey bar shown when WhatsApp is off. Free functions turn
 * model data into wording, colours and dates; the widgets display the result. The strips derive
 * from BannerStrip, which keeps the full text and shortens it again when its label is resized. For
 * a subscription, the end date goes through parseLooseDateTime and subscriptionState, and the
 * relaunch kind found there is passed on to the page that relancer opens.
 */
#include "conversation/ui/conversation_banners.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/time_format.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

QFont bannerFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(theme::text::hint);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A choice of the relaunch sheet: a title over a grey subtitle.
QPushButton* relanceChoice(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, its labels being child widgets, so the title is given
    // separately for screen readers.
    button->setAccessibleName(title);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* glyph = new QLabel(button);
    // The colour is read inside the callback, so each run uses the theme in force at that moment.
    theme::ZeryaTheme::follow(
        glyph, [glyph, icon] { icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().onSurface, 24); });
    row->addWidget(glyph);
    auto* column = new QVBoxLayout;
    column->setSpacing(theme::space::xxs);
    auto* titleLabel = new QLabel(title, button);
    column->addWidget(titleLabel);
    column->addWidget(sheetHint(subtitle, button));
    row->addLayout(column, 1);
    // A QPushButton sizes itself from its own text and icon, both empty here, and not from the
    // layout inside it. Without this minimum the two lines of text would be squeezed.
    button->setMinimumHeight(64);
    return button;
}

} // namespace

// Cuts by position and checks nothing: "2025-03-09T10:00" gives "09/03/2025". A text under ten
// characters, such as "20250309", comes back unchanged.
QString frDate(const QString& text)
{
    if (text.size() < 10)
        return text;
    return text.mid(8, 2) + QLatin1Char('/') + text.mid(5, 2) + QLatin1Char('/') + text.left(4);
}

// Accepts "2025-03-09", "20250309", "2025-03-09 10:30" or "2025-03-09T10:30:05.250+02:00", and
// returns local time. A text without a zone is taken as local already; one that does not fit the
// pattern as a whole gives none.
std::optional<QDateTime> parseLooseDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 7 the time down to its fraction, 8 the zone. The zone sits
    // inside the optional time part, so a date alone cannot carry one.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?\s?(Z|z|[+-]\d\d(?::?\d\d)?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // For "2025-02-31" the date starts at 1 January, moves one month to 1 February, then 30 days
    // on to 3 March 2025.
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    // Day 0, day 31 of a short month and month 13 roll over like a calendar.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    // A group that did not take part in the match is an empty string, which toInt() reads as 0: a
    // date alone means midnight.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    // Cut or padded to three digits before conversion: ".5" gives 500 ms and ".123456" gives 123
    // ms.
    const int ms = match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Added to midnight as a duration, so a time beyond the day rolls over too: "24:00" is
    // midnight of the next day. The 64-bit type is set from the first product.
    const qint64 offsetMs = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + ms;
    const QString zone = match.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, QTime(0, 0)).addMSecs(offsetMs);
    int zoneSeconds = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        // "+02:00" becomes "0200", hence 7200 seconds. With "+02" the minutes part is empty and
        // counts as 0.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        zoneSeconds = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * 60;
        if (zone.startsWith(QLatin1Char('-')))
            zoneSeconds = -zoneSeconds;
    }
    // The text gives the clock time in its own zone, so the offset is subtracted to reach UTC:
    // 10:00+02:00 is 08:00 UTC.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(offsetMs).addSecs(-zoneSeconds).toLocalTime();
}

// None when the end date is empty or unreadable, and SubscriptionBanner::create then makes no
// banner. The day is a parameter, so the result does not depend on the clock.
std::optional<SubscriptionState> subscriptionState(const QString& finAbonnement, QDate today)
{
    const QString s = finAbonnement.trimmed();
    const std::optional<QDateTime> end = parseLooseDateTime(s);
    if (!end)
        return std::nullopt;
    SubscriptionState state;
    // Counts calendar days, not spans of 24 hours: an end date of today gives 0 whatever the hour,
    // and tomorrow gives 1.
    state.days = int(today.daysTo(end->toLocalTime().date()));
    const int d = state.days;
    const QString date = frDate(s);
    // With today at 10 March, an end on 26 March is 16 days away and green; 25 March is 15 days
    // away, orange and marked J-15. The last day itself is still orange, the day after turns red,
    // and beyond 90 days the strip is grey without a day count.
    if (d >= 16) {
        state.color = theme::greenFill();
        state.text = QStringLiteral("Abonnement actif jusqu'au ") + date;
    } else if (d >= 0) {
        state.color = theme::orangeFill();
        state.text = QStringLiteral("Abonnement : expire le %1 (J-%2)").arg(date).arg(d);
    } else if (d >= -90) {
        state.color = theme::brandRed();
        state.text = QStringLiteral("Abonnement expiré le %1 (depuis %2 j)").arg(date).arg(-d);
    } else {
        state.color = theme::neutralGrey();
        state.text = QStringLiteral("Abonnement expiré depuis le ") + date;
    }
    // The relaunch kind has fewer steps than the colours: green and orange share the "expire soon"
    // kind, -90 to -1 is expired, and -91 or less is long expired.
    state.relanceKind = QString::fromLatin1(d < -90 ? kRelanceLongExpired : d < 0 ? kRelanceExpired : kRelanceExpireSoon);
    return state;
}

// Needs both the user's right and a client identifier that is not blank; a null user has no right.
bool mayRelaunch(const models::AppUser* user, const QString& idmClient)
{
    return user && user->mayFidelisation() && !idmClient.trimmed().isEmpty();
}

QString adReferralText(const models::AdReferral& referral, const std::optional<QDateTime>& freeUntil)
{
    const QString free = freeUntil ? QStringLiteral(" · gratuit jusqu'au ") + TimeFormat::dayHour(*freeUntil) : QString();
    return QStringLiteral("Publicité — ") + referral.title() + free;
}

QString adReferralTooltip(const models::AdReferral& referral)
{
    // The first two lines are fixed; the id and the body are added only when they hold something,
    // so the tooltip has no blank line in their place.
    QStringList lines{QStringLiteral("Contact venu d'une publicité"), referral.title()};
    const QString id = referral.sourceId.value_or(QString());
    if (!id.isEmpty())
        lines << QStringLiteral("Id : ") + id;
    const QString body = referral.body.trimmed();
    if (!body.isEmpty())
        lines << body;
    return lines.join(QLatin1Char('\n'));
}

// Without a template name, the label can only say that the message came from outside Zerya. The
// strip and its tooltip both start with this label.
QString externalOriginLabel(const models::ExternalOrigin& origin)
{
    return origin.templateName.isEmpty() ? QStringLiteral("Hors Zerya")
                                         : QStringLiteral("Modèle « ") + origin.templateName + QStringLiteral(" »");
}

QString externalOriginText(const models::ExternalOrigin& origin)
{
    return externalOriginLabel(origin) + QStringLiteral(" — ") + origin.description;
}

QString externalOriginTooltip(const models::ExternalOrigin& origin)
{
    return externalOriginLabel(origin) + QLatin1Char('\n') + origin.description;
}

// Stages 0, 1, 2 and 3 give 1, 3, 7 and 14 days. The clamp keeps the index inside the table: a
// stage of 5 gives 14, and -1 gives 1.
int followUpOffsetDays(int stage)
{
    static constexpr int kOffsets[] = {1, 3, 7, 14};
    return kOffsets[std::clamp(stage, 0, 3)];
}

// A follow-up becomes late only when its day is over. Due today at 09:00, it is still on time at
// 18:00; due yesterday at 23:59, it is late. Without a due date it is never late.
bool followUpIsOverdue(const std::optional<QDateTime>& dueAt, const QDateTime& now)
{
    if (!dueAt)
        return false;
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    return dueAt->toLocalTime() < midnight;
}

QColor followUpColor(bool overdue)
{
    return overdue ? theme::brandRed() : theme::neutralBlueGrey();
}

// For stage 1, due on 5 June and late, this gives "Relance en retard (J+3) · 05/06". Without a due
// date the text stops after the parenthesis.
QString followUpText(const models::Conversation& conversation, const QDateTime& now)
{
    const bool overdue = followUpIsOverdue(conversation.followUpDueAt, now);
    QString text = overdue ? QStringLiteral("Relance en retard") : QStringLiteral("Relance programmée");
    text += QStringLiteral(" (J+%1)").arg(followUpOffsetDays(conversation.followUpStage));
    if (conversation.followUpDueAt) {
        const QDate due = conversation.followUpDueAt->toLocalTime().date();
        text += QStringLiteral(" · ") + twoDigits(due.day()) + QLatin1Char('/') + twoDigits(due.month());
    }
    return text;
}

// ---- The strip

BannerStrip::BannerStrip(const QColor& color, const QString& icon, QWidget* parent) : QFrame(parent), m_color(color)
{
    QColor tint = color;
    tint.setAlphaF(0.10);
    setObjectName(QStringLiteral("bannerStrip"));
    setAutoFillBackground(true);
    // The selector carries the object name so that the fill applies to the strip and not to its
    // children. A subclass that renames the object loses the fill.
    setStyleSheet(QStringLiteral("QFrame#bannerStrip { background: %1; }").arg(theme::css(tint)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::xs, theme::space::s, theme::space::xs);
    row->setSpacing(theme::space::xs);
    auto* glyph = new QLabel(this);
    icons::setGlyph(glyph, icon, color, 16);
    row->addWidget(glyph);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("bannerText"));
    m_label->setFont(bannerFont(font()));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
    // With the Ignored policy and this minimum, the label's text has no say in the strip's width.
    // Otherwise a long text would push the strip wider instead of being shortened.
    m_label->setMinimumWidth(1);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    m_label->installEventFilter(this);
}

// elide() changes the label's text from inside its resize event. This does not loop, because the
// label's width does not depend on its text.
bool BannerStrip::eventFilter(QObject* watched, QEvent* event)
{
    // The label gets its width after the strip's own resize.
    if (watched == m_label && event->type() == QEvent::Resize)
        elide();
    return QFrame::eventFilter(watched, event);
}

// The label may show only a shortened text, so the full one is kept in m_text: later resizes start
// from it, and a widened strip gets its words back.
void BannerStrip::setText(const QString& text, const QString& tooltip)
{
    m_text = text;
    m_label->setToolTip(tooltip);
    elide();
}

void BannerStrip::addTrailing(QWidget* control)
{
    // The cast relies on the QHBoxLayout installed by the constructor, so a subclass must not
    // replace the layout. Controls line up to the right of the text in the order they are added.
    static_cast<QHBoxLayout*>(layout())->addWidget(control);
}

void BannerStrip::elide()
{
    // A width of 1 or less means that the label has no real room yet. The whole text is set, and
    // the next resize shortens it.
    const int width = m_label->width() > 1 ? m_label->width() : QWIDGETSIZE_MAX;
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, width));
}

// ---- Subscription

SubscriptionBanner* SubscriptionBanner::create(const models::Conversation& conversation, const models::AppUser* user,
                                               QWidget* parent, std::optional<QDate> today)
{
    const QDate day = today.value_or(zerya::now().toLocalTime().date());
    std::optional<SubscriptionState> state = subscriptionState(conversation.business.finAbonnement, day);
    // No readable end date, no banner: callers must expect null.
    if (!state)
        return nullptr;
    return new SubscriptionBanner(std::move(*state), conversation.conversationId,
                                  mayRelaunch(user, conversation.business.idmClient), parent);
}

SubscriptionBanner::SubscriptionBanner(SubscriptionState state, QString conversationId, bool relaunch,
                                       QWidget* parent)
    : BannerStrip(state.color, QStringLiteral("workspace_premium"), parent), m_state(std::move(state)),
      m_conversationId(std::move(conversationId))
{
    // The state parameter has been moved from by now, so the body must read m_state. The base
    // could still take its colour because bases are initialised before members.
    setText(m_state.text);
    // Without the right to relaunch, the strip is text only.
    if (!relaunch)
        return;
    m_relaunch = new QToolButton(this);
    m_relaunch->setObjectName(QStringLiteral("relancerButton"));
    m_relaunch->setText(QStringLiteral("Relancer"));
    m_relaunch->setAutoRaise(true);
    m_relaunch->setCursor(Qt::PointingHandCursor);
    m_relaunch->setFont(bannerFont(font()));
    m_relaunch->setStyleSheet(QStringLiteral("QToolButton { color: %1; padding: 0 %2px; }")
                                  .arg(theme::css(m_state.color))
                                  .arg(theme::space::xs));
    addTrailing(m_relaunch);
    // A slot cannot await, so the task is handed to QCoro::connect with an empty callback: nothing
    // is left to do when it ends.
    QPointer<SubscriptionBanner> self(this);
    connect(m_relaunch, &QToolButton::clicked, this, [self] {
        if (self)
            QCoro::connect(self->relancer(self->m_state.relanceKind), self.data(), [] {});
    });
}

// The kind is passed by value and so lives in the coroutine frame while the sheet is open.
QCoro::Task<void> SubscriptionBanner::relancer(QString kind)
{
    SheetBuilder builder = [](ZeryaSheet& sheet) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("relanceSheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Relancer ce client"), content);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(theme::ZeryaTheme::scaled(font, 1.15));
        column->addWidget(title);
        QPushButton* email = relanceChoice(QStringLiteral("email"), QStringLiteral("Par e-mail"),
                                           QStringLiteral("Rappel d'échéance nominatif, avec son lien de réabonnement"),
                                           content);
        email->setObjectName(QStringLiteral("relanceEmail"));
        QPushButton* whatsapp =
            relanceChoice(QStringLiteral("chat"), QStringLiteral("Par WhatsApp (modèle)"),
                          QStringLiteral("Modèle utilitaire approuvé, bouton « Se réabonner »"), content);
        whatsapp->setObjectName(QStringLiteral("relanceWhatsapp"));
        column->addWidget(email);
        column->addWidget(whatsapp);
        // Each choice closes the sheet with the name of the screen to open, which goes unchanged
        // to openPage below. A further choice therefore needs only a button and its screen name.
        QObject::connect(email, &QPushButton::clicked, content,
                         [&sheet] { sheet.pop(QString::fromLatin1(kRelanceEmailScreen)); });
        QObject::connect(whatsapp, &QPushButton::clicked, content,
                         [&sheet] { sheet.pop(QString::fromLatin1(kRelanceWhatsappScreen)); });
        return content;
    };
    const QVariant chosen = co_await guarded(this, showZeryaSheet(this, std::move(builder)));
    // An invalid result means that the sheet was closed without a choice, so no page opens.
    if (!chosen.isValid())
        co_return;
    ScreenArgs args;
    args.context = m_context;
    args.showBack = true;
    args.params = {{QStringLiteral("kind"), kind}, {QStringLiteral("conversationId"), m_conversationId}};
    openPage(chosen.toString(), args, this);
}

// ---- Ad

AdReferralBanner::AdReferralBanner(models::AdReferral referral, std::optional<QDateTime> freeUntil, QWidget* parent)
    : BannerStrip(theme::brandRed(), QStringLiteral("campaign"), parent), m_referral(std::move(referral))
{
    // Reads m_referral, because the parameter was moved into it above.
    setText(adReferralText(m_referral, freeUntil), adReferralTooltip(m_referral));
    // Without an advertisement id there is nothing to copy, so the button is not created.
    if (m_referral.sourceId.value_or(QString()).isEmpty())
        return;
    m_copy = new QToolButton(this);
    m_copy->setObjectName(QStringLiteral("copyAdId"));
    m_copy->setAutoRaise(true);
    m_copy->setIcon(icons::icon(QStringLiteral("content_copy"), theme::brandRed(), 14));
    m_copy->setIconSize(QSize(14, 14));
    m_copy->setToolTip(QStringLiteral("Copier l'id de la publicité"));
    m_copy->setCursor(Qt::PointingHandCursor);
    addTrailing(m_copy);
    connect(m_copy, &QToolButton::clicked, this, &AdReferralBanner::copyId);
}

void AdReferralBanner::copyId()
{
    const QString id = m_referral.sourceId.value_or(QString());
    if (id.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(id);
    SnackBar::showMessage(this, QStringLiteral("Id de la publicité copié ✅"), SnackKind::Info, 4000);
}

// ---- Outside template

ExternalOriginBanner::ExternalOriginBanner(const models::ExternalOrigin& origin, QWidget* parent)
    : BannerStrip(theme::blueAccent(), QStringLiteral("outbound"), parent)
{
    setText(externalOriginText(origin), externalOriginTooltip(origin));
}

// ---- Follow-up

FollowUpBanner::FollowUpBanner(const models::Conversation& conversation, QWidget* parent, std::optional<QDateTime> now)
    : BannerStrip(followUpColor(followUpIsOverdue(conversation.followUpDueAt, now.value_or(zerya::now()))),
                  QStringLiteral("notifications_active"), parent)
{
    // The wording here and the colour given to the base both rest on followUpIsOverdue, so red
    // goes with "en retard" and blue-grey with "programmée".
    setText(followUpText(conversation, now.value_or(zerya::now())));
}

// ---- WhatsApp switched off

WhatsappOffBar::WhatsappOffBar(QWidget* parent) : QFrame(parent)
{
    // A quiet grey bar: raised fill, secondary text (the text's own colour in the dark).
    const auto foreground = [](const theme::ThemeData& t) { return t.dark ? t.onSurface : t.hint; };
    // This bar does not derive from BannerStrip: its text wraps over several lines instead of
    // being shortened. The object name ties it to the style rule below.
    setObjectName(QStringLiteral("whatsappOffBar"));
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#whatsappOffBar { background: %1; }").arg(theme::css(t.surfaceHighest));
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    row->setSpacing(theme::space::s);
    auto* glyph = new QLabel(this);
    // The callback can run after the constructor has returned, so it captures the colour function
    // by value.
    theme::ZeryaTheme::follow(glyph, [glyph, foreground] {
        icons::setGlyph(glyph, QStringLiteral("speaker_notes_off"), foreground(theme::ZeryaTheme::current()), 20);
    });
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(glyph, 0, Qt::AlignTop);
    m_label = new QLabel(QString::fromUtf8(kWhatsappOffText), this);
    m_label->setWordWrap(true);
    theme::ZeryaTheme::styleWith(m_label, [foreground](const theme::ThemeData& t) {
        return QStringLiteral("color: %1;").arg(theme::css(foreground(t)));
    });
    row->addWidget(m_label, 1);
}

QString WhatsappOffBar::text() const
{
    return m_label->text();
}

} // namespace zerya::ui
