/*
 * Shows one campaign in full: its description, progress, figures, rates, the platform's template
 * metrics and the contacts it failed to reach. The controller holds the data; its changed signal
 * calls refresh(), which throws the whole body away and has buildBody() make another from the
 * current state. Reloads start from the constructor, the menu, F5, the wheel or a retry button.
 * The chart is kept from body to body, so it has to be taken out before the old body goes.
 * figures() and rates() work from the campaign alone.
 */
#include "campaigns/ui/campaign_detail_screen.h"

#include "campaigns/ui/campaign_detail_chart.h"
#include "campaigns/ui/studio_parts.h"
#include "common/models/date_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAction>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace zerya::ui {

namespace {

// Qt reports 120 for one notch of an ordinary wheel, so two notches reach 240 and reload; a
// touchpad's smaller steps add up to the same total in m_pullTravel.
constexpr int kDetailPullThreshold = 240; // upward wheel travel at the top that pulls a reload

// The figures' colours, the same on the cards, the rate bars, the legend and the chart.
QColor detailDelivered() { return theme::successGreen(); }
QColor detailRead() { return theme::brandRed(); }
QColor detailReactions() { return theme::warningOrange(); }
// The chart's seriesColours() names accentPurple on its own for its fourth line, so a change here
// has to be made there too, or the click card and the click line would part. The same holds for
// the green and the red above.
QColor detailClicks() { return theme::accentPurple(); }
QColor detailSkipped() { return theme::warningOrange(); }

QColor detailTint(const QColor& colour, qreal opacity)
{
    QColor tint = colour;
    tint.setAlphaF(opacity);
    return tint;
}

QLabel* detailText(QWidget* parent, const QString& text, const QString& style = {},
                   Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    // Titles, contact labels and error messages are data, and QLabel's default format guesses: a
    // text that looks like HTML would be rendered as rich text. Plain text shows its characters as
    // they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(align);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Grey text of `px` pixels, in the grey of the theme of the moment.
QLabel* detailGrey(QLabel* label, int px)
{
    // The hint size has a text role in the theme; another size gets a style built by a function,
    // so that it can be worked out again with another theme's grey. px is captured by value
    // because that function outlives this call.
    if (px == theme::text::hint) {
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        return label;
    }
    theme::ZeryaTheme::styleWith(label, [px](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; color: %2;").arg(px).arg(theme::css(t.hint));
    });
    return label;
}

QLabel* detailIcon(QWidget* parent, QStringView name, const QColor& colour, int size)
{
    auto* icon = new QLabel(parent);
    icon->setProperty("symbole", name.toString());
    icons::setGlyph(icon, name, colour, size);
    return icon;
}

// In a colour of the theme, redrawn after a change of theme.
QLabel* detailIcon(QWidget* parent, QStringView name, QColor theme::ThemeData::*colour, int size)
{
    auto* icon = new QLabel(parent);
    icon->setProperty("symbole", name.toString());
    studioGlyph(icon, name, size, colour);
    return icon;
}

QFrame* detailBox(QWidget* parent, const QString& objectName, int radius = theme::radius::xl)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    // QLabel is itself a QFrame and style sheets reach down to children, so a rule on QFrame alone
    // would draw this border around each label in the box. The object name limits it to the box,
    // provided that no child frame carries the same name.
    theme::ZeryaTheme::styleWith(frame, [objectName, radius](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; }")
            .arg(objectName, theme::css(t.divider))
            .arg(radius);
    });
    return frame;
}

QLabel* detailSection(QWidget* parent, const QString& title)
{
    QLabel* label = detailText(parent, title,
                               QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                   .arg(theme::text::subtitle)
                                   .arg(theme::space::s));
    label->setObjectName(QStringLiteral("detailSection"));
    return label;
}

QString detailCount(qint64 value)
{
    // The locale is named outright so that the digits are grouped the French way on a computer set
    // to another language: 1234567 is shown as 1, 234 and 567 with the French separator between
    // them.
    return QLocale(QLocale::French, QLocale::France).toString(value);
}

QProgressBar* detailBar(QWidget* parent, double fraction, const QColor& colour, const QColor& track, int height)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 1000);
    // Steps of a thousandth, rounded by the added 0.5: 0.3337 gives 333.7, then 334.2, cut to 334.
    // The clamp matters because QProgressBar ignores a value outside its range: a ratio of 1.2
    // would leave the bar empty, and with the clamp it fills it.
    bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000 + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: %1px; background: %2; }"
                                      "QProgressBar::chunk { border-radius: %1px; background: %3; }")
                           .arg(height / 2)
                           .arg(theme::css(track), theme::css(colour)));
    return bar;
}

QFrame* detailFigureCard(QWidget* parent, const CampaignDetailScreen::Figure& figure)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("figureCard"));
    card->setProperty("title", figure.title);
    // Names the card in the rule for the same reason as detailBox(): the labels inside are QFrames
    // as well and would each get the tinted background and the round corners.
    card->setStyleSheet(QStringLiteral("QFrame#figureCard { background: %1; border-radius: %2px; }")
                            .arg(theme::css(detailTint(figure.colour, 0.10)))
                            .arg(theme::radius::xl));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    column->setSpacing(theme::space::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(theme::space::s);
    head->addWidget(detailIcon(card, figure.icon, figure.colour, 18));
    QLabel* title = detailText(card, figure.title,
                               QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                   .arg(theme::text::hint)
                                   .arg(theme::css(figure.colour)));
    head->addWidget(title, 1);
    column->addLayout(head);
    QLabel* number = detailText(card, detailCount(figure.value),
                                QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
    number->setObjectName(QStringLiteral("figureValue"));
    number->setWordWrap(false);
    column->addWidget(number);
    return card;
}

// Cards three to a row from 560 wide, else two, 12 apart.
class DetailFigureGrid : public QWidget {
public:
    explicit DetailFigureGrid(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
    {
        setObjectName(QStringLiteral("figureGrid"));
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(theme::space::m);
    }

    void addCard(QWidget* card)
    {
        // The grid takes the card over, then lays out all its cards again. width() may still be a
        // provisional size at this point; resizeEvent() corrects the columns once the real one is
        // known.
        card->setParent(this);
        m_cards << card;
        place(columnsFor(width()));
    }

    static int columnsFor(int width) { return width >= 560 ? 3 : 2; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Cards move only when the number of columns changes: dragging from 700 to 600 leaves them
        // where they are, and going from 560 to 559 lays them out again in two columns.
        if (columnsFor(event->size().width()) != m_columns)
            place(columnsFor(event->size().width()));
    }

private:
    void place(int columns)
    {
        // removeWidget() takes the card out of the layout and nothing more: it remains a child of
        // this widget, so it can be added again at its new cell.
        for (QWidget* card : std::as_const(m_cards))
            m_grid->removeWidget(card);
        // All three columns are set, even in the two-column case: a QGridLayout keeps the stretch
        // of a column that has been emptied, and a third one left at 1 would hold a third of the
        // width with nothing in it.
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        // Fills row by row: the fifth card, index 4, goes to row 1, column 1 with three columns,
        // and to row 2, column 0 with two.
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns);
        m_columns = columns;
    }

    QGridLayout* m_grid;
    QList<QWidget*> m_cards;
    int m_columns = 2;
};

// Bar and text come from the same rate.value, but detailBar() clamps its own share to 0..1. The
// title takes the spare width and may wrap; the value keeps to one line at the right edge.
void addDetailRate(QWidget* parent, QVBoxLayout* into, const CampaignDetailScreen::Rate& rate)
{
    auto* rowBox = new QWidget(parent);
    rowBox->setObjectName(QStringLiteral("rateRow"));
    rowBox->setProperty("title", rate.title);
    auto* column = new QVBoxLayout(rowBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::xs);
    auto* row = new QHBoxLayout;
    row->addWidget(
        detailText(rowBox, rate.title, QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body)), 1);
    QLabel* value = detailText(rowBox, CampaignDetailScreen::rateText(rate.value),
                               QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                                   .arg(theme::text::body)
                                   .arg(theme::css(rate.colour)),
                               Qt::AlignRight);
    value->setObjectName(QStringLiteral("rateValue"));
    value->setWordWrap(false);
    row->addWidget(value);
    column->addLayout(row);
    QProgressBar* bar = detailBar(rowBox, rate.value, rate.colour, detailTint(rate.colour, 0.12), 8);
    bar->setObjectName(QStringLiteral("rateBar"));
    column->addWidget(bar);
    if (!rate.detail.isEmpty()) {
        QLabel* detail = detailGrey(detailText(rowBox, rate.detail), theme::text::hint);
        detail->setObjectName(QStringLiteral("rateDetail"));
        column->addWidget(detail);
    }
    into->addWidget(rowBox);
}

// A full-width bordered box: a large grey icon, the centred text, then the
// action and the footer when given.
QFrame* detailNotice(QWidget* parent, const QString& objectName, QStringView icon, const QString& text,
                     QWidget* action = nullptr, const QString& footer = {})
{
    QFrame* box = detailBox(parent, objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    column->setSpacing(theme::space::m);
    column->addWidget(detailIcon(box, icon, &theme::ThemeData::hint, 40), 0, Qt::AlignHCenter);
    QLabel* message =
        detailText(box, text, QStringLiteral("font-size: %1px;").arg(theme::text::body), Qt::AlignHCenter);
    message->setObjectName(QStringLiteral("noticeText"));
    column->addWidget(message);
    // The action may arrive without a parent, as from retryButton(nullptr, false), or with another
    // one; from here the box owns it and deletes it along with itself.
    if (action) {
        action->setParent(box);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    if (!footer.isEmpty()) {
        QLabel* foot = detailGrey(detailText(box, footer, {}, Qt::AlignHCenter), theme::text::caption);
        foot->setObjectName(QStringLiteral("noticeFooter"));
        column->addWidget(foot);
    }
    return box;
}

QWidget* detailLegendEntry(QWidget* parent, const QString& text, const QColor& colour)
{
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("legendEntry"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, theme::space::m, 0);
    row->setSpacing(theme::space::xs);
    auto* square = new QFrame(entry);
    square->setFixedSize(10, 10);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(theme::css(colour)));
    row->addWidget(square);
    row->addWidget(detailText(entry, text, QStringLiteral("font-size: %1px;").arg(theme::text::hint)));
    return entry;
}

// A labelled line of the header card, with its small icon.
void addHeaderLine(QWidget* parent, QVBoxLayout* into, QStringView icon, const QString& text, const QString& objectName)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::s);
    row->addWidget(detailIcon(parent, icon, &theme::ThemeData::hint, 16), 0, Qt::AlignTop);
    QLabel* label = detailText(parent, text, QStringLiteral("font-size: %1px;").arg(theme::text::label));
    label->setObjectName(objectName);
    row->addWidget(label, 1);
    into->addLayout(row);
}

} // namespace

// ---- pure parts -------------------------------------------------------------------

QList<CampaignDetailScreen::Figure> CampaignDetailScreen::figures(const models::Campaign& c)
{
    // E-mail leaves out delivered, read and reactions, as that channel reports none of them, and
    // the skipped counts appear once they are above zero. An e-mail campaign with nothing skipped
    // thus has three cards; a WhatsApp one has six, and seven if noIdm is 2.
    QList<Figure> out;
    out << Figure{QStringLiteral("Ciblés"), QStringLiteral("groups"), c.recipients, theme::openBlueGrey()};
    out << Figure{QStringLiteral("Envoyés"), QStringLiteral("send"), c.sent, theme::neutralBlueGrey()};
    if (c.isWhatsApp()) {
        out << Figure{QStringLiteral("Délivrés"), QStringLiteral("done_all"), c.delivered, detailDelivered()};
        out << Figure{QStringLiteral("Lus"), QStringLiteral("visibility"), c.read, detailRead()};
        out << Figure{QStringLiteral("Réactions"), QStringLiteral("add_reaction"), c.reactions, detailReactions()};
    }
    out << Figure{QStringLiteral("Échecs"), QStringLiteral("error_outline"), c.failed, theme::deepRed()};
    if (c.noEmail > 0)
        out << Figure{QStringLiteral("Sans e-mail"), QStringLiteral("unsubscribe"), c.noEmail, detailSkipped()};
    if (c.noIdm > 0)
        out << Figure{QStringLiteral("Sans idm"), QStringLiteral("badge"), c.noIdm, detailSkipped()};
    if (c.noDate > 0)
        out << Figure{QStringLiteral("Sans date"), QStringLiteral("event_busy"), c.noDate, detailSkipped()};
    return out;
}

QList<CampaignDetailScreen::Rate> CampaignDetailScreen::rates(const models::Campaign& c)
{
    // The cast comes before the division, since 45 / 50 in whole numbers is 0 and not 0.9. A
    // campaign with nothing sent has a zero denominator and gets 0.0 in place of a NaN or an
    // infinity.
    const auto ratio = [](qint64 part, qint64 whole) {
        return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
    };
    // Sent is taken as excluding the failures: 190 sent and 10 failed make 200 attempts, a failure
    // rate of 0.05. Contacts passed over for want of an e-mail address, an idm or a date are left
    // out of the total.
    const qint64 attempts = c.sent + c.failed;
    if (!c.isWhatsApp())
        return {Rate{QStringLiteral("Taux d'échec"), ratio(c.failed, attempts), theme::deepRed(), {}}};
    // Each rate has its own base: delivery counts against what was sent, reading and reacting
    // against what was delivered. With 200 sent, 180 delivered, 90 read and 9 reactions the rates
    // are 0.9, 0.5 and 0.05. The detail line states both counts, so the base is visible.
    return {
        Rate{QStringLiteral("Taux de délivrance"), ratio(c.delivered, c.sent), detailDelivered(),
             QStringLiteral("%1 délivrés sur %2 envoyés").arg(c.delivered).arg(c.sent)},
        Rate{QStringLiteral("Taux de lecture"), ratio(c.read, c.delivered), detailRead(),
             QStringLiteral("%1 lus sur %2 délivrés").arg(c.read).arg(c.delivered)},
        Rate{QStringLiteral("Taux de réaction"), ratio(c.reactions, c.delivered), detailReactions(),
             QStringLiteral("%1 réactions sur %2 délivrés").arg(c.reactions).arg(c.delivered)},
        Rate{QStringLiteral("Taux d'échec"), ratio(c.failed, attempts), theme::deepRed(),
             QStringLiteral("%1 échecs sur %2 tentatives").arg(c.failed).arg(attempts)},
    };
}

// ---- screen -------------------------------------------------------------------------

void CampaignDetailScreen::open(QWidget* from, const state::AppContext& context, const QString& campaignId,
                                const std::optional<models::Campaign>& campaign)
{
    ScreenArgs args;
    args.showBack = true;
    args.context = context;
    args.params.insert(QStringLiteral("campaignId"), campaignId);
    if (campaign)
        args.params.insert(QStringLiteral("campaign"), QVariant::fromValue(*campaign));
    openPage(QStringLiteral("CampaignDetailScreen"), args, from);
}

CampaignDetailScreen::CampaignDetailScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("campaignDetailScreen"));
    m_controller = new state::CampaignDetailController(m_deps.campaignId, m_deps.campaign, m_deps.repository, this);
    connect(m_controller, &state::CampaignDetailController::changed, this, &CampaignDetailScreen::refresh);
    connect(m_controller, &state::CampaignDetailController::settled, this, &CampaignDetailScreen::settled);
    // Enabling ends in one of two signals rather than a return value: the enable button's handler
    // has an empty continuation, and the outcome is told by these two messages.
    connect(m_controller, &state::CampaignDetailController::insightsEnabled, this, [this] {
        SnackBar::showMessage(this, QStringLiteral("Statistiques activées ✅ Les données vont apparaître."),
                              SnackKind::Success, 4000);
    });
    connect(m_controller, &state::CampaignDetailController::insightsRefused, this,
            [this](const QString& refusal) { SnackBar::failure(this, refusal); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* options = new QToolButton(this);
    options->setObjectName(QStringLiteral("detailOptions"));
    options->setToolTip(QStringLiteral("Options"));
    options->setAutoRaise(true);
    options->setPopupMode(QToolButton::InstantPopup);
    studioIcon(options, u"more_vert", 22, &theme::ThemeData::appBarForeground);
    auto* menu = new QMenu(options);
    m_refreshAction = menu->addAction(QStringLiteral("Actualiser les chiffres"));
    studioIcon(m_refreshAction, u"refresh", 20, &theme::ThemeData::onSurface);
    m_refreshAction->setObjectName(QStringLiteral("refreshAction"));
    connect(m_refreshAction, &QAction::triggered, this, [this] {
        if (!isLoading())
            QCoro::connect(load(), this, [] {});
    });
    options->setMenu(menu);

    auto* bar = new ZeryaAppBar(QStringLiteral("Détail de la campagne"), {options}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    layout->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("detailContent"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_content->setSpacing(theme::space::m);
    // This stretch stays the last item: it pushes a short body to the top, and refresh() counts on
    // it when it inserts the new body at count() - 1.
    m_content->addStretch();
    m_scroll->setWidget(readableColumn(content, m_scroll));
    layout->addWidget(m_scroll, 1);

    // Made once and kept hidden until buildMeta() has a series to show; between bodies it belongs
    // to the screen itself.
    m_chart = new CampaignDetailChart(this);
    m_chart->hide();

    // Pull to refresh on a desktop: the wheel pulled upward at the top, or F5.
    m_scroll->viewport()->installEventFilter(this);
    // The context limits F5 to the times when the focus is in this screen or a child of it, so
    // another page in the same window with its own F5 does not clash with this one.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { QCoro::connect(load(), this, [] {}); });

    // Both calls come last: refresh() uses the menu action, the scroll area, the content layout
    // and the chart, and a QCoro task starts running at the call, so load() could report a change
    // before returning. This first refresh() draws from what the caller handed over.
    refresh();
    QCoro::connect(load(), this, [] {});
}

CampaignDetailScreen::~CampaignDetailScreen() = default;

void CampaignDetailScreen::copy(const QString& value, const QString& label)
{
    if (value.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(value);
    SnackBar::showMessage(this, label + QStringLiteral(" copié : ") + value);
}

void CampaignDetailScreen::resume()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    // The id is the only parameter given: the channel, the subject and the rest are left for the
    // composer to find again under that campaign.
    args.params = {{QStringLiteral("resumeCampaignId"), m_deps.campaignId}};
    openPage(QStringLiteral("CampaignComposerScreen"), args, this);
}

// Adds up the upward travel while the page is at its top. 120 then 120 reaches 240: the sum is
// cleared and a reload starts. 120 up, 120 down, 120 up leaves 120 and does nothing, as a downward
// step clears the sum; so does an upward one made away from the top. A purely sideways wheel has
// dy 0 and changes nothing.
bool CampaignDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched == m_scroll->viewport()) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        // A body shorter than the view has a bar with equal minimum and maximum, which counts as
        // being at the top, so pulling works there too.
        if (dy > 0 && bar->value() <= bar->minimum()) {
            m_pullTravel += dy;
            if (m_pullTravel >= kDetailPullThreshold) {
                m_pullTravel = 0;
                QCoro::connect(load(), this, [] {});
            }
        } else if (dy != 0) {
            m_pullTravel = 0;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CampaignDetailScreen::refresh()
{
    m_refreshAction->setEnabled(!isLoading());
    // Read before the old body goes, and put back at the end, so that a reload does not throw the
    // reader to the top of the page. setValue() holds the figure within the bar's range.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The chart outlives the bodies; the old body may hold the button being clicked.
    m_chart->hide();
    // After buildMeta() the chart may be a child of the old body, and Qt deletes children with
    // their parent: without this step m_chart would point at a deleted widget at the next
    // setSeries().
    m_chart->setParent(this);
    // Null the first time. Clearing the parent takes the old body out of the layout at once, while
    // deleteLater() waits for the event loop, when the click handler that led here has returned.
    // It is hidden first, since a widget without a parent is a window of its own.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = buildBody();
    m_body->setParent(m_scroll->widget());
    // The index is that of the final stretch, so the body lands in front of it. The layout also
    // makes the body a child of the content widget, which then owns it.
    m_content->insertWidget(m_content->count() - 1, m_body);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* CampaignDetailScreen::retryButton(QWidget* parent, bool withIcon)
{
    auto* retry = new QPushButton(QStringLiteral("Réessayer"), parent);
    retry->setObjectName(QStringLiteral("retryButton"));
    if (withIcon)
        retry->setIcon(icons::icon(u"refresh", theme::brandRed(), 18));
    theme::ZeryaTheme::makeOutlined(retry);
    connect(retry, &QPushButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
    return retry;
}

QWidget* CampaignDetailScreen::buildBody()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("detailBody"));
    auto* list = new QVBoxLayout(view);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(theme::space::m);
    // Without a campaign there is nothing to lay out, so the ring or one notice stands for the
    // whole body. Once a campaign is known, an error no longer replaces the page: buildMeta()
    // shows it in its own section and the figures stay readable.
    if (!campaign()) {
        if (isLoading()) {
            auto* ring = new ProgressRing(32, 3, view);
            ring->setObjectName(QStringLiteral("detailLoading"));
            list->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            const QString text = error() && !error()->isEmpty() ? *error() : QStringLiteral("Campagne introuvable.");
            list->addWidget(detailNotice(view, QStringLiteral("detailMissing"), u"error_outline", text,
                                         retryButton(view, true)));
        }
        return view;
    }
    const models::Campaign& c = *campaign();
    // The blocks are built without a parent and become children of view when its layout takes
    // them; refresh() later gets rid of them all by deleting the one widget.
    list->addWidget(buildHeader(c));
    // The card with the resume button is there only as long as contacts are left to serve;
    // buildProgress() relies on this and does not handle a finished campaign separately.
    if (c.remaining > 0)
        list->addWidget(buildProgress(c));
    list->addWidget(detailSection(view, QStringLiteral("Les chiffres")));
    list->addWidget(buildFigures(c));
    list->addWidget(detailSection(view, QStringLiteral("Les taux")));
    list->addWidget(buildRates(c));
    list->addWidget(detailSection(view, QStringLiteral("Métriques Meta (modèle)")));
    list->addWidget(buildMeta());
    list->addWidget(detailSection(view, QStringLiteral("Contacts en échec")));
    list->addWidget(buildFailures(c));
    return view;
}

QWidget* CampaignDetailScreen::buildHeader(const models::Campaign& c)
{
    QFrame* card = detailBox(nullptr, QStringLiteral("headerCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    column->setSpacing(theme::space::s);
    auto* channel = new QHBoxLayout;
    channel->setSpacing(theme::space::s);
    if (c.isWhatsApp()) {
        channel->addWidget(detailIcon(card, u"chat_bubble", theme::settledGreen(), 18));
        QLabel* text = detailText(card, QStringLiteral("Diffusion WhatsApp"),
                                  QStringLiteral("font-weight: 600; color: %1;").arg(theme::css(theme::settledGreen())));
        text->setObjectName(QStringLiteral("channelText"));
        channel->addWidget(text, 1);
    } else {
        channel->addWidget(detailIcon(card, u"alternate_email", theme::brandRed(), 18));
        QLabel* text = detailText(card, QStringLiteral("Campagne e-mail"),
                                  QStringLiteral("font-weight: 600; color: %1;").arg(theme::css(theme::brandRed())));
        text->setObjectName(QStringLiteral("channelText"));
        channel->addWidget(text, 1);
    }
    column->addLayout(channel);
    QLabel* title =
        detailText(card, c.title(), QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::title));
    title->setObjectName(QStringLiteral("campaignTitle"));
    column->addWidget(title);
    if (c.isWhatsApp() && !c.templateName.isEmpty()) {
        QLabel* model = detailGrey(detailText(card, QStringLiteral("Modèle : ") + c.templateName), theme::text::label);
        model->setObjectName(QStringLiteral("templateLine"));
        column->addWidget(model);
    }
    // The audience line is shown even when empty, with a dash; the branch and the author lines
    // below are left out instead.
    addHeaderLine(card, column, u"groups",
                  QStringLiteral("Audience : ") + (c.audience.isEmpty() ? QStringLiteral("—") : c.audience),
                  QStringLiteral("audienceLine"));
    if (!c.city.isEmpty())
        addHeaderLine(card, column, u"location_city", QStringLiteral("Succursale : ") + c.city,
                      QStringLiteral("branchLine"));
    addHeaderLine(card, column, u"event", launchText(c.at), QStringLiteral("dateLine"));
    if (!c.byName.isEmpty())
        addHeaderLine(card, column, u"person", QStringLiteral("Lancée par ") + c.byName, QStringLiteral("byLine"));
    return card;
}

QWidget* CampaignDetailScreen::buildProgress(const models::Campaign& c)
{
    // With 500 recipients and 120 remaining, 380 are served: the bar gets 0.76 and the text reads
    // 380 of 500.
    const qint64 r = c.remaining;
    const qint64 n = c.recipients;
    QFrame* card = detailBox(nullptr, QStringLiteral("progressCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    column->setSpacing(theme::space::s);
    auto* head = new QHBoxLayout;
    head->setSpacing(theme::space::s);
    head->addWidget(detailIcon(card, u"hourglass_top", theme::warningOrange(), 18));
    head->addWidget(detailText(card, QStringLiteral("Campagne en cours"), QStringLiteral("font-weight: 700;")), 1);
    // French takes the plural from 2 on: 1 gives "1 restant", 120 gives "120 restants".
    QLabel* left = detailText(card, QStringLiteral("%1 restant%2").arg(r).arg(r >= 2 ? QStringLiteral("s") : QString()),
                              QStringLiteral("font-weight: 600;"), Qt::AlignRight);
    left->setObjectName(QStringLiteral("remainingText"));
    left->setWordWrap(false);
    head->addWidget(left);
    column->addLayout(head);
    const double served = n == 0 ? 0.0 : static_cast<double>(n - r) / static_cast<double>(n);
    QProgressBar* bar = detailBar(card, served, theme::warningOrange(), detailTint(theme::warningOrange(), 0.12), 8);
    bar->setObjectName(QStringLiteral("progressBar"));
    column->addWidget(bar);
    // The composer sends the next batch under the same campaign.
    QLabel* text = detailText(card,
                              QStringLiteral("%1 sur %2 contacts servis. Envoyez les lots suivants avec « Reprendre "
                                             "l'envoi ».")
                                  .arg(n - r)
                                  .arg(n),
                              QStringLiteral("font-size: %1px;").arg(theme::text::label));
    text->setObjectName(QStringLiteral("progressText"));
    column->addWidget(text);
    auto* resumeButton = new QPushButton(icons::icon(u"play_arrow", theme::onBrandRed(), 18),
                                         QStringLiteral("Reprendre l'envoi"), card);
    resumeButton->setObjectName(QStringLiteral("resumeButton"));
    theme::ZeryaTheme::makeFilled(resumeButton);
    connect(resumeButton, &QPushButton::clicked, this, &CampaignDetailScreen::resume);
    column->addWidget(resumeButton, 0, Qt::AlignLeft);
    return card;
}

QWidget* CampaignDetailScreen::buildFigures(const models::Campaign& c)
{
    auto* grid = new DetailFigureGrid(nullptr);
    for (const Figure& figure : figures(c))
        grid->addCard(detailFigureCard(grid, figure));
    return grid;
}

QWidget* CampaignDetailScreen::buildRates(const models::Campaign& c)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ratesBlock"));
    auto* list = new QVBoxLayout(view);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(theme::space::m);
    for (const Rate& rate : rates(c))
        addDetailRate(view, list, rate);
    // E-mail stops here: the note explains why a single rate is shown, and the emoji chips and the
    // remark on reactions further down belong to WhatsApp.
    if (!c.isWhatsApp()) {
        list->addWidget(
            detailGrey(detailText(view, QStringLiteral("Le canal e-mail ne renvoie ni accusé de réception ni accusé de "
                                                       "lecture : seuls les refus du serveur d'envoi sont connus.")),
                       theme::text::hint));
        return view;
    }
    if (!c.reactionEmojis.isEmpty()) {
        auto* chipsBox = new QWidget(view);
        chipsBox->setObjectName(QStringLiteral("emojiChips"));
        auto* chips = new FlowLayout(chipsBox, theme::space::s);
        chips->setContentsMargins(0, 0, 0, 0);
        for (const auto& [emoji, count] : topEmojis(c.reactionEmojis)) {
            QLabel* chip = detailText(chipsBox, emoji + QStringLiteral(" ") + QString::number(count),
                                      QStringLiteral("background: %1; border-radius: %2px; padding: %3px %4px;")
                                          .arg(theme::css(detailTint(detailReactions(), 0.10)))
                                          .arg(theme::radius::xl)
                                          .arg(theme::space::xs)
                                          .arg(theme::space::m));
            chip->setObjectName(QStringLiteral("emojiChip"));
            chip->setWordWrap(false);
            chips->addWidget(chip);
        }
        list->addWidget(chipsBox);
    }
    list->addWidget(detailGrey(
        detailText(view, QStringLiteral("Le taux de réaction est calculé par Zerya : Meta ne le fournit pas — "
                                        "chaque emoji posé sur un message de cette campagne est compté ici, une "
                                        "seule fois par message.")),
        theme::text::hint));
    return view;
}

// The order of the tests decides what is seen. The ring shows while no detail has come yet; once
// there is one, a reload keeps it on screen instead of blinking. An error comes before the detail,
// even one loaded earlier; then the metrics; and last the notice saying why there are none.
QWidget* CampaignDetailScreen::buildMeta()
{
    if (isLoading() && !detail()) {
        auto* ring = new ProgressRing(24, 2);
        ring->setObjectName(QStringLiteral("metaLoading"));
        return ring;
    }
    if (error())
        return detailNotice(nullptr, QStringLiteral("metaError"), u"cloud_off", *error(), retryButton(nullptr, false));
    if (detail() && detail()->meta) {
        const models::CampaignMeta& meta = *detail()->meta;
        // Metrics that came back without a single point get a notice of their own, because cards
        // at zero and an empty chart would suggest that nothing was sent.
        if (meta.series.isEmpty())
            return detailNotice(nullptr, QStringLiteral("metaEmpty"), u"insights",
                                QStringLiteral("Meta n'a encore aucun point sur la fenêtre de cette campagne. Les "
                                               "statistiques de modèles accusent souvent quelques heures de retard."));
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("metaBlock"));
        auto* list = new QVBoxLayout(view);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(theme::space::m);
        auto* cards = new QHBoxLayout;
        cards->setSpacing(theme::space::m);
        cards->addWidget(detailFigureCard(view, {QStringLiteral("Envoyés (Meta)"), QStringLiteral("send"), meta.sent,
                                                 theme::neutralBlueGrey()}),
                         1);
        cards->addWidget(detailFigureCard(view, {QStringLiteral("Clics"), QStringLiteral("ads_click"), meta.clicked,
                                                 detailClicks()}),
                         1);
        list->addLayout(cards);
        auto* legend = new QHBoxLayout;
        // Names, colours and chart lines are matched by position alone: sent, delivered, read,
        // clicked. Adding or moving one here means doing the same in seriesColours() and in the
        // chart's linesOf(); a fifth name without a colour would read past the list.
        const QList<QColor> colours = CampaignDetailChart::seriesColours();
        const QStringList names{QStringLiteral("Envoyés"), QStringLiteral("Délivrés"), QStringLiteral("Lus"),
                                QStringLiteral("Clics")};
        for (int i = 0; i < names.size(); ++i)
            legend->addWidget(detailLegendEntry(view, names[i], colours[i]));
        legend->addStretch();
        list->addLayout(legend);
        // Given a list that shares its data with the last one, setSeries() returns at once, so a
        // rebuild caused by some other change does not work the lines out again.
        m_chart->setSeries(meta.series);
        m_chart->setParent(view);
        list->addWidget(m_chart);
        // refresh() hid the chart explicitly, and Qt keeps such a widget hidden when its parent is
        // shown, so it needs its own show(). It now belongs to this block, until the next
        // refresh() takes it back.
        m_chart->show();
        const QString templateName = campaign() ? campaign()->templateName : QString();
        QLabel* note = detailGrey(
            detailText(view, QStringLiteral("Données Meta pour le modèle « %1 », de la date d'envoi à 7 jours "
                                            "après. Elles couvrent TOUS les envois de ce modèle sur la période, "
                                            "campagne comprise — les chiffres ci-dessus, eux, ne comptent que "
                                            "cette campagne.")
                                 .arg(templateName)),
            theme::text::caption);
        note->setObjectName(QStringLiteral("metaNote"));
        list->addWidget(note);
        return view;
    }
    const QString text = detail() && !detail()->reason.isEmpty()
                             ? detail()->reason
                             : QStringLiteral("Métriques Meta indisponibles pour cette campagne.");
    QWidget* action = nullptr;
    // The action is offered when insights are off, and to an administrator alone; others get the
    // notice without a button. While the request runs the ring takes the button's place, which
    // leaves nothing to click a second time.
    if (detail() && detail()->insightsOff() && m_deps.isAdmin) {
        if (isEnabling()) {
            auto* ring = new ProgressRing(20, 2);
            ring->setObjectName(QStringLiteral("enablingRing"));
            action = ring;
        } else {
            auto* enable = new QPushButton(icons::icon(u"toggle_on", theme::onBrandRed(), 18),
                                           QStringLiteral("Activer les statistiques"));
            enable->setObjectName(QStringLiteral("enableButton"));
            theme::ZeryaTheme::makeFilled(enable);
            connect(enable, &QPushButton::clicked, this, [this] { QCoro::connect(enableInsights(), this, [] {}); });
            action = enable;
        }
    }
    const QString footer = detail() && detail()->insightsOff()
                               ? QStringLiteral("Les statistiques de modèles s'activent une seule fois pour ce compte "
                                                "WhatsApp Business. Sinon : WhatsApp Manager → Paramètres du compte → "
                                                "Insights.")
                               : QString();
    return detailNotice(nullptr, QStringLiteral("metaUnavailable"), u"insights", text, action, footer);
}

QWidget* CampaignDetailScreen::buildFailures(const models::Campaign& c)
{
    const qint64 rows = c.failures.size();
    // Two different situations have no rows. With failed at 0 nothing went wrong; with failed at
    // 12 the failures were counted without their contacts, and saying that there were none would
    // be false, so the notice gives the count.
    if (rows == 0) {
        if (c.failed < 1) {
            QLabel* none =
                detailGrey(detailText(nullptr, QStringLiteral("Aucun échec — tout est parti.")), theme::text::label);
            none->setObjectName(QStringLiteral("noFailures"));
            return none;
        }
        return detailNotice(nullptr, QStringLiteral("failuresUncounted"), u"history", uncountedFailuresText(c.failed));
    }
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("failuresBlock"));
    auto* list = new QVBoxLayout(view);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(theme::space::s);
    QFrame* box = detailBox(view, QStringLiteral("failuresBox"));
    auto* rowsColumn = new QVBoxLayout(box);
    rowsColumn->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    rowsColumn->setSpacing(0);
    const QString label = c.isWhatsApp() ? QStringLiteral("Numéro") : QStringLiteral("Adresse");
    for (qint64 i = 0; i < rows; ++i) {
        const models::CampaignFailure& failure = c.failures[i];
        // A divider precedes each row but the first: three rows get two, with none left hanging at
        // the end.
        if (i > 0)
            rowsColumn->addWidget(theme::ZeryaTheme::divider(box));
        auto* row = new TapFrame(box);
        row->setObjectName(QStringLiteral("failureRow"));
        row->setProperty("contact", failure.contact);
        row->setCursor(Qt::PointingHandCursor);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        line->setSpacing(theme::space::m);
        line->addWidget(detailIcon(row, u"person_off", theme::deepRed(), 20), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        QLabel* name = detailText(row, failure.label, QStringLiteral("font-weight: 700;"));
        name->setObjectName(QStringLiteral("failureLabel"));
        texts->addWidget(name);
        if (!failure.error.isEmpty()) {
            QLabel* why = detailGrey(detailText(row, failure.error), theme::text::hint);
            why->setObjectName(QStringLiteral("failureError"));
            texts->addWidget(why);
        }
        line->addLayout(texts, 1);
        line->addWidget(detailIcon(row, u"content_copy", &theme::ThemeData::hint, 18), 0, Qt::AlignVCenter);
        // Copied because failure refers into the campaign, which a reload may replace while the
        // row still exists. The row shows failure.label, whereas the tap copies the contact, so
        // the two can differ.
        const QString contact = failure.contact;
        row->onTap = [this, contact, label] { copy(contact, label); };
        rowsColumn->addWidget(row);
    }
    list->addWidget(box);
    list->addWidget(detailGrey(
        detailText(view, c.isWhatsApp()
                             ? QStringLiteral("Appuyez sur une ligne pour copier le numéro et rappeler le contact. "
                                              "Détail limité aux 200 premiers échecs.")
                             : QStringLiteral("Appuyez sur une ligne pour copier l'adresse. Détail limité aux 200 "
                                              "premiers échecs.")),
        theme::text::hint));
    // The list of rows may stop short of the count: 230 failed with 200 rows leaves 30 to mention.
    // Equal numbers, as for 12 and 12, add no line.
    if (c.failed > rows) {
        QLabel* beyond = detailGrey(
            detailText(view, QStringLiteral("%1 échec(s) supplémentaire(s) comptés au-delà du plafond de détail.")
                                 .arg(c.failed - rows)),
            theme::text::hint);
        beyond->setObjectName(QStringLiteral("failuresBeyond"));
        list->addWidget(beyond);
    }
    return view;
}

} // namespace zerya::ui
