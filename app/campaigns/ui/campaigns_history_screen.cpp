/*
 * Shows the campaigns of a workspace as cards that follow a live query. The screen's constructor
 * builds the loading, error, empty and list pages in one stack, then listens to the repository; a
 * list received rebuilds the cards and picks the page, while an error brings up the error page. A
 * card works out its chips and texts from the campaign it is given and leaves navigation to the
 * screen, which opens the detail or the composer by page name. Without a repository only the bar
 * and a message are built, and the stack and card layout stay null.
 */
#include "campaigns/ui/campaigns_history_screen.h"

#include "base/errors.h"
#include "campaigns/ui/studio_parts.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// The chips' shades, as the campaign screens have always shown them.

QString historyCount(qint64 value)
{
    // Plain digits without grouping: 12500 gives "12500".
    return QString::number(value);
}

// Plain text, so that a title or name holding tags shows as typed. Wrapping is on by default;
// one-line labels switch it off afterwards.
QLabel* historyLabel(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Grey text of `px` pixels, in the grey of the theme of the moment.
QLabel* historyGrey(QLabel* label, int px)
{
    // This size has a ready role in the theme; any other size needs the style function below. The
    // same label comes back either way, so calls can be nested.
    if (px == theme::text::hint) {
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        return label;
    }
    theme::ZeryaTheme::styleWith(label, [px](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(t.hint)).arg(px);
    });
    return label;
}

QLabel* historyCentred(const QString& text, QWidget* parent)
{
    QLabel* label = historyLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* historyStatChip(const CampaignCard::Stat& stat, QWidget* parent)
{
    auto* chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("campaignStat"));
    // Lets a chip be told from its neighbours, which share its object name.
    chip->setProperty("label", stat.label);
    // The background is the figure's own colour at a tenth of full opacity. The selector names the
    // frame, so the two labels inside do not take the background and radius too.
    chip->setStyleSheet(
        QStringLiteral("QFrame#campaignStat { background: %1; border-radius: %2px; }")
            .arg(theme::css(QColor::fromRgbF(stat.colour.redF(), stat.colour.greenF(), stat.colour.blueF(), 0.10)))
            .arg(theme::radius::m));
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    column->setSpacing(0);
    QLabel* value = historyLabel(stat.value, chip,
                                 QStringLiteral("color: %1; font-weight: 800; font-size: %2px;")
                                     .arg(theme::css(stat.colour))
                                     .arg(theme::text::body));
    value->setObjectName(QStringLiteral("campaignStatValue"));
    value->setWordWrap(false);
    column->addWidget(value);
    QLabel* label = historyLabel(
        stat.label, chip,
        QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(stat.colour)).arg(theme::text::caption));
    label->setWordWrap(false);
    column->addWidget(label);
    return chip;
}

} // namespace

// ---- card -----------------------------------------------------------------------

QList<CampaignCard::Stat> CampaignCard::stats(const models::Campaign& c)
{
    // The order here is the order on the card. Targeted and sent always show, even at zero;
    // reactions, missing addresses and failures show only above zero, to keep the card short.
    QList<Stat> out;
    out << Stat{QStringLiteral("Ciblés"), historyCount(c.recipients), theme::neutralBlueGrey()};
    out << Stat{QStringLiteral("Envoyés"), historyCount(c.sent), theme::blueAccent()};
    // Delivered, read and reaction counts belong to WhatsApp; a campaign of the other channel may
    // show its contacts without an address instead.
    if (c.isWhatsApp()) {
        out << Stat{QStringLiteral("Délivrés"), historyCount(c.delivered), theme::surplusTeal()};
        out << Stat{QStringLiteral("Lus"), historyCount(c.read), theme::settledGreen()};
        if (c.reactions > 0)
            out << Stat{QStringLiteral("Réactions"), historyCount(c.reactions), theme::warningOrange()};
    } else if (c.noEmail > 0) {
        out << Stat{QStringLiteral("Sans e-mail"), historyCount(c.noEmail), theme::warningOrange()};
    }
    if (c.failed > 0)
        out << Stat{QStringLiteral("Échecs"), historyCount(c.failed), theme::brandRed()};
    // Also keeps the division below from a zero divisor.
    if (c.delivered >= 1) {
        // Halves away from zero, as std::llround does.
        const qint64 rate = std::llround(static_cast<double>(c.read) / static_cast<double>(c.delivered) * 100.0);
        out << Stat{QStringLiteral("Taux de lecture"), historyCount(rate) + QStringLiteral(" %"),
                    theme::settledGreen()};
    }
    return out;
}

QString CampaignCard::dateText(const QDateTime& at)
{
    // Converted before both texts are made, so that day and hour agree: 23:30 UTC on 5 March reads
    // as 6 March, 00h30, one hour east.
    const QDateTime local = at.toLocalTime();
    return models::jourMoisTexte(local) + QLatin1Char(' ') + models::heureHTexte(local);
}

QString CampaignCard::remainingText(const models::Campaign& campaign)
{
    // A negative count is treated like zero: no text.
    if (campaign.remaining <= 0)
        return {};
    return QStringLiteral("En cours — %1 destinataire(s) restant(s).").arg(campaign.remaining);
}

// Keeps its own copy of the campaign, as the list it came from may be gone while the card is still
// shown. Everything is laid out here once; new figures come with a new card.
CampaignCard::CampaignCard(const models::Campaign& campaign, QWidget* parent) : TapFrame(parent), m_campaign(campaign)
{
    setObjectName(QStringLiteral("campaignCard"));
    setProperty("campaignId", campaign.id);
    setCursor(Qt::PointingHandCursor);
    // The colour is read from the theme passed in, not fixed when the card is made. Naming the
    // card in the selector keeps the border off its children.
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& look) {
        return QStringLiteral("QFrame#campaignCard { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(look.divider))
            .arg(theme::radius::xl);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    column->setSpacing(theme::space::s);

    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::s);
    auto* channel = new QLabel(this);
    channel->setObjectName(QStringLiteral("campaignChannelIcon"));
    channel->setProperty("symbole", campaign.isWhatsApp() ? QStringLiteral("chat_bubble") : QStringLiteral("alternate_email"));
    icons::setGlyph(channel, campaign.isWhatsApp() ? u"chat_bubble" : u"alternate_email",
                    campaign.isWhatsApp() ? theme::settledGreen() : theme::brandRed(), 18);
    top->addWidget(channel, 0, Qt::AlignTop);
    QLabel* title = historyLabel(campaign.title(), this,
                                 QStringLiteral("font-weight: 700; font-size: %1px;").arg(theme::text::body));
    title->setObjectName(QStringLiteral("campaignTitle"));
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + theme::space::s); // two lines at most
    top->addWidget(title, 1);
    // A campaign without a launch time gets no date label, and the title takes the room.
    if (campaign.at) {
        QLabel* when = historyGrey(historyLabel(dateText(*campaign.at), this), theme::text::hint);
        when->setObjectName(QStringLiteral("campaignDate"));
        when->setWordWrap(false);
        top->addWidget(when, 0, Qt::AlignTop);
    }
    auto* chevron = new QLabel(this);
    studioGlyph(chevron, u"chevron_right", 18, &theme::ThemeData::hint);
    top->addWidget(chevron, 0, Qt::AlignTop);
    column->addLayout(top);

    // An unknown audience shows as a dash, and the sender is added only when named: "Audience : —
    // · par Admin".
    QString audience = QStringLiteral("Audience : ")
                       + (campaign.audience.isEmpty() ? QStringLiteral("—") : campaign.audience);
    if (!campaign.byName.isEmpty())
        audience += QStringLiteral(" · par ") + campaign.byName;
    QLabel* audienceLine = historyGrey(historyLabel(audience, this), theme::text::hint);
    audienceLine->setObjectName(QStringLiteral("campaignAudience"));
    column->addWidget(audienceLine);

    auto* chipsBox = new QWidget(this);
    auto* chips = new FlowLayout(chipsBox, theme::space::s);
    chips->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    for (const Stat& stat : stats(campaign))
        chips->addWidget(historyStatChip(stat, chipsBox));
    column->addWidget(chipsBox);

    // The same condition as in remainingText, so the line is never empty here.
    if (campaign.remaining > 0) {
        auto* row = new QHBoxLayout;
        QLabel* remaining = historyGrey(historyLabel(remainingText(campaign), this), theme::text::hint);
        remaining->setObjectName(QStringLiteral("campaignRemaining"));
        row->addWidget(remaining, 1);
        auto* resume = new QPushButton(icons::icon(u"play_arrow", theme::brandRed(), 18),
                                       QStringLiteral("Reprendre l'envoi"), this);
        resume->setObjectName(QStringLiteral("resumeButton"));
        theme::ZeryaTheme::makeOutlined(resume);
        // The card only passes the click on; the screen holds the context needed to open the
        // composer.
        connect(resume, &QPushButton::clicked, this, &CampaignCard::resumeRequested);
        row->addWidget(resume, 0, Qt::AlignVCenter);
        column->addLayout(row);
    }
}

// ---- screen ---------------------------------------------------------------------

CampaignsHistoryScreen::CampaignsHistoryScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("campaignsHistoryScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const bool back = m_deps.showBack;
    auto* bar = new ZeryaAppBar(m_deps.title, {}, nullptr, back, this);
    // The callback is optional, so it is tested at the click.
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    if (m_deps.context.auth)
        bar->addActionWidget(new AppNavMenu(NavContext::of(m_deps.context)));
    root->addWidget(bar);

    if (!m_deps.repository) {
        QLabel* none = historyCentred(QStringLiteral("Aucune entreprise."), this);
        none->setObjectName(QStringLiteral("campaignsNoWorkspace"));
        root->addWidget(none, 1);
        // From here on nothing is subscribed, so showCampaigns and showFailure, which need the
        // stack, are not reached through the query; cards() copes with the missing layout.
        return;
    }

    // The page set up here stays until the first list or error arrives, since only showCampaigns
    // and showFailure switch the stack.
    const PageBody page = pageBody(this, QStringLiteral("campaignsLoading"));
    m_stack = page.stack;
    root->addWidget(page.widget, 1);

    m_errorPage = new QWidget(m_stack);
    auto* errorColumn = new QVBoxLayout(m_errorPage);
    errorColumn->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    m_errorText = historyCentred({}, m_errorPage);
    m_errorText->setObjectName(QStringLiteral("campaignsError"));
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    errorColumn->addWidget(m_errorText, 1);
    m_stack->addWidget(m_errorPage);

    m_emptyPage = new QWidget(m_stack);
    auto* emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    QLabel* empty = historyCentred(QStringLiteral("Aucune campagne pour le moment.\nAppuyez sur « Nouvelle » pour en "
                                                  "préparer une : chaque diffusion apparaîtra ici avec ses statistiques."),
                                   m_emptyPage);
    empty->setObjectName(QStringLiteral("campaignsEmpty"));
    theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
    emptyColumn->addWidget(empty, 1);
    m_stack->addWidget(m_emptyPage);

    // The stack holds this scroll area, so it is m_listScroll that is made current; m_listPage
    // inside it only carries the cards.
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listScroll = scroll;
    m_listPage = new QWidget(scroll);
    m_listPage->setObjectName(QStringLiteral("campaignsList"));
    auto* listColumn = new QVBoxLayout(m_listPage);
    listColumn->setContentsMargins(theme::space::l, theme::space::m, theme::space::l,
                                   theme::space::fabRoom + theme::space::xxs); // room for the floating button
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(theme::space::m);
    listColumn->addLayout(m_cards);
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    listColumn->addStretch(1);
    scroll->setWidget(readableColumn(m_listPage, scroll));
    m_stack->addWidget(scroll);

    // Made for the body around the stack, not for one of its pages, so that changing page does not
    // take it away. The factory may return null, and then nothing is placed.
    if (m_deps.floatingButton) {
        if (QWidget* button = m_deps.floatingButton(page.widget))
            placeFloatingButton(page.grid, button);
    }

    // Opened once: later rebuilds of the list follow the same query.
    const QPointer<CampaignsHistoryScreen> self(this);
    // The callbacks hold a guarded pointer, so a list or error that comes after the screen is
    // destroyed does nothing.
    m_subscription = m_deps.repository->watchRecent().listen(
        [self](const QList<models::Campaign>& campaigns) {
            if (self)
                self->showCampaigns(campaigns);
        },
        [self](std::exception_ptr error) {
            if (self)
                self->showFailure(error);
        });
}

CampaignsHistoryScreen::~CampaignsHistoryScreen() = default;

QList<CampaignCard*> CampaignsHistoryScreen::cards() const
{
    QList<CampaignCard*> out;
    // Null when the screen was built without a repository.
    if (!m_cards)
        return out;
    for (int i = 0; i < m_cards->count(); ++i) {
        if (auto* card = qobject_cast<CampaignCard*>(m_cards->itemAt(i)->widget()))
            out << card;
    }
    return out;
}

// Leaves the cards as they are behind the error page; a later list would replace them and switch
// the page again.
void CampaignsHistoryScreen::showFailure(const std::exception_ptr& error)
{
    m_errorText->setText(QStringLiteral("Suivi illisible : ") + errorText(error));
    m_stack->setCurrentWidget(m_errorPage);
}

// Replaces every card at each list instead of comparing old and new, so pointers obtained from
// cards() must not be kept across an update.
void CampaignsHistoryScreen::showCampaigns(const QList<models::Campaign>& campaigns)
{
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The card being tapped may still be on the stack of calls.
            w->hide();
            // Detached at once, because the deletion waits for the event loop and a search among
            // the children of m_listPage would still find the old card.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands over the layout item but not its widget, so the two are released
        // separately.
        delete item;
    }
    if (campaigns.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    for (const models::Campaign& campaign : campaigns) {
        auto* card = new CampaignCard(campaign, m_listPage);
        const QString id = campaign.id;
        // The campaign is captured by value: the list passed in need not outlive this call, while
        // the tap may come much later.
        card->onTap = [this, campaign] { openDetail(campaign); };
        connect(card, &CampaignCard::resumeRequested, this, [this, id] { resume(id); });
        m_cards->addWidget(card);
    }
    m_stack->setCurrentWidget(m_listScroll);
}

void CampaignsHistoryScreen::openDetail(const models::Campaign& campaign)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // The id names the campaign to load; the whole record travels beside it, wrapped in a
    // QVariant.
    args.params = {{QStringLiteral("campaignId"), campaign.id},
                   {QStringLiteral("campaign"), QVariant::fromValue(campaign)}};
    openPage(QStringLiteral("CampaignDetailScreen"), args, this);
}

void CampaignsHistoryScreen::resume(const QString& campaignId)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // The id is what sets this opening apart from a blank composer, which gets no parameters.
    args.params = {{QStringLiteral("resumeCampaignId"), campaignId}};
    openPage(QStringLiteral("CampaignComposerScreen"), args, this);
}

} // namespace zerya::ui
