/*
 * Searches message contents over a chosen number of days and lists the hits as cards that open
 * their conversation. A search reads the device's copy first and shows it, then, when online, asks
 * the server and merges its answer in. For a sales agent both results are filtered by conversation
 * assignee before they are stored. The search steps only set state such as the result, error, note
 * and pending flags; refresh() then rebuilds the whole body from that state. A generation counter
 * lets a newer search silence an older one that is still waiting.
 */
#include "inbox/ui/message_search_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/inbox_matching.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Both colours are read once at start-up, so unlike hintColor() they do not follow a change of
// look.
const QColor kSearchAccent = theme::brandRed();
const QColor kIncoming = theme::successGreen();

QColor hintColor()
{
    return theme::ZeryaTheme::current().hint;
}

// A glyph in the theme's hint grey, redrawn when the look changes.
void messageSearchHintGlyph(QLabel* label, QStringView name, int size)
{
    // The callback outlives this call, so it keeps its own copy of the name; the view could point
    // to text that is gone by then.
    const QString glyph = name.toString();
    theme::ZeryaTheme::follow(label, [label, glyph, size] { icons::setGlyph(label, glyph, hintColor(), size); });
}

// A card that reports a click.
class HitCard : public QFrame {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release also arrives when the pointer has slid off the card after the press, and that
        // must not count as a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
        QFrame::mouseReleaseEvent(event);
    }
};


} // namespace

// Keeps the hits whose conversation the agent scope allows. The scanned count and the truncated
// and partial flags pass through unchanged, so they still describe the whole search.
data::MessageSearchResult restrictHitsToAgent(data::MessageSearchResult result, const QString& agentUid,
                                              const QHash<QString, QString>& assignees)
{
    QList<data::MessageHit> kept;
    QSet<QString> conversations;
    const state::inbox::AgentScope scope{true, agentUid};
    for (const data::MessageHit& hit : result.hits) {
        const auto found = assignees.constFind(hit.conversationId);
        // A conversation missing from the map is put to the scope as "no value", which differs
        // from a known assignee that is an empty string.
        if (scope.allows(found == assignees.cend() ? std::nullopt : std::optional<QString>(*found))) {
            kept.append(hit);
            conversations.insert(hit.conversationId);
        }
    }
    // The conversation count is redone only if something was dropped; otherwise the source's own
    // figure stands. For example, 5 hits in 3 conversations, less the 2 hits of one conversation,
    // become 3 hits in 2.
    if (kept.size() != result.hits.size())
        result.conversations = int(conversations.size());
    result.hits = kept;
    return result;
}

MessageSearchScreen::MessageSearchScreen(QString initialQuery, std::function<void(QString)> onOpen,
                                         std::function<void()> onClose, Options options, QWidget* parent)
    : QWidget(parent)
    , m_onOpen(std::move(onOpen))
    , m_onClose(std::move(onClose))
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("MessageSearchScreen"));
    // Each source the caller left empty gets its default here, so runSearch() can call all four
    // without testing them.
    if (!m_options.search) {
        m_options.search = [](int days, QString query) -> QCoro::Task<data::MessageSearchResult> {
            // The repository lives in the coroutine's frame, so it stays alive until the awaited
            // answer is in.
            data::MessageSearchRepository repository{data::CallableClient()};
            co_return co_await repository.search(days, std::move(query));
        };
    }
    if (!m_options.searchLocal) {
        const QString tenant = m_options.tenantId;
        m_options.searchLocal = [tenant](int days, QString query) {
            return data::MessageSearchRepository::searchLocal(tenant, days, std::move(query));
        };
    }
    if (!m_options.isOnline)
        m_options.isOnline = [] { return services::NetworkService::instance().online(); };
    if (!m_options.assignees) {
        const QString tenant = m_options.tenantId;
        m_options.assignees = [tenant](QStringList ids) {
            return data::MessageSearchRepository::assignees(tenant, std::move(ids));
        };
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Rechercher dans les messages"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    layout->addWidget(bar);

    // The field and the periods keep to the column of the results below them.
    auto* head = new QWidget(this);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(0);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::xs);
    m_field = new QLineEdit(initialQuery, this);
    m_field->setObjectName(QStringLiteral("messageSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Un mot, une phrase, une adresse…"));
    QAction* searchIcon = m_field->addAction(QIcon(), QLineEdit::LeadingPosition);
    theme::ZeryaTheme::follow(searchIcon,
                              [searchIcon] { searchIcon->setIcon(icons::icon(u"search", hintColor(), 20)); });
    connect(m_field, &QLineEdit::returnPressed, this, &MessageSearchScreen::run);
    m_go = new QToolButton(this);
    m_go->setObjectName(QStringLiteral("messageSearchGo"));
    m_go->setToolTip(QStringLiteral("Chercher"));
    theme::ZeryaTheme::follow(m_go, [this] {
        m_go->setIcon(icons::icon(u"arrow_forward", theme::ZeryaTheme::current().onSurface, 22));
    });
    connect(m_go, &QToolButton::clicked, this, &MessageSearchScreen::run);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_go);
    headColumn->addLayout(fieldRow);

    auto* chipsRow = new QHBoxLayout;
    chipsRow->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    chipsRow->addWidget(new QLabel(QStringLiteral("Depuis"), this));
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    // The number of days doubles as the button id, so idClicked hands choosePeriod() the period
    // directly. 365 is labelled "1 an", the others like "7 j".
    for (int days : {7, 30, 90, 365}) {
        auto* chip = new QPushButton(days == 365 ? QStringLiteral("1 an") : QStringLiteral("%1 j").arg(days), this);
        chip->setObjectName(QStringLiteral("periodChip%1").arg(days));
        chip->setCheckable(true);
        chip->setChecked(days == m_period);
        m_chips->addButton(chip, days);
        chipsRow->addWidget(chip);
    }
    chipsRow->addStretch(1);
    connect(m_chips, &QButtonGroup::idClicked, this, &MessageSearchScreen::choosePeriod);
    headColumn->addLayout(chipsRow);
    layout->addWidget(readableColumn(head, this));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_body->setObjectName(QStringLiteral("messageSearchBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_bodyLayout->setSpacing(theme::space::s);
    scroll->setWidget(readableColumn(m_body, scroll));
    layout->addWidget(scroll, 1);
    // Has to come after the button, the chips and the body layout exist, since refresh() uses all
    // of them. With no result yet it shows the help text.
    refresh();

    // Waits for the event loop, so the search or the focus comes after construction is over. With
    // this as context, the callback is dropped if the screen goes first.
    QTimer::singleShot(0, this, [this] {
        if (m_field->text().trimmed().size() >= 2)
            run();
        else
            m_field->setFocus();
    });
}

void MessageSearchScreen::run()
{
    // Length is judged after trimming: " a " counts as one character and is refused. The refusal
    // keeps m_result and m_lastQuery, but its error is drawn in their place until the next search
    // clears it.
    const QString query = m_field->text().trimmed();
    if (query.size() < 2) {
        m_error = QStringLiteral("Cherchez au moins deux lettres.");
        refresh();
        return;
    }
    m_loading = true;
    m_error.clear();
    m_lastQuery = query;
    refresh();
    // The task is not awaited: it runs up to its first suspension and goes on from the event loop.
    // Return can start another search meanwhile, which the generation check in runSearch() sorts
    // out.
    runSearch(query, m_period);
}

QCoro::Task<void> MessageSearchScreen::runSearch(QString query, int days)
{
    // Guards every resumption: after a co_await the screen may have been destroyed, so no member
    // may be read before endIfGone().
    QPointer<MessageSearchScreen> self(this);
    // If search 1 is still waiting when search 2 raises the counter to 2, search 1 wakes with 1,
    // sees the difference and leaves without touching the flags or result of search 2.
    const quint64 generation = ++m_generation;
    // The options are copied into the coroutine before the first wait. The server step uses
    // search, lookup, restricted and uid between two waits, where the screen has not been checked
    // again.
    SearchFn search = m_options.search;
    LocalSearchFn searchLocal = m_options.searchLocal;
    AssigneeLookup lookup = m_options.assignees;
    const bool restricted = m_options.salesAgent;
    const QString uid = m_options.uid;
    const bool online = m_options.isOnline();
    m_serverPending = false;
    m_note.clear();

    // The device's own copy first: shown at once, whatever the network.
    data::LocalMessageSearch local;
    // The period is set even for an empty or failed read, because the "no hit" text prints it from
    // the result.
    local.result.days = days;
    try {
        local = co_await searchLocal(days, query);
    } catch (...) {
        // An unreadable local copy is not shown as an error; it counts as an empty result, and the
        // search goes on.
        zlog("[RECHERCHE]", QStringLiteral("copie locale illisible : ") + errorText(std::current_exception()));
        local = {};
        local.result.days = days;
    }
    endIfGone(self);
    if (generation != m_generation)
        co_return;
    // Filtered before it reaches m_result, so hits outside the agent's scope are not drawn even
    // briefly. Only local.result is moved from; local.assignees is needed again below.
    if (restricted)
        local.result = restrictHitsToAgent(std::move(local.result), uid, local.assignees);
    m_result = local.result;
    m_loading = false;
    // Offline, m_serverPending stays false, so an empty local result is shown as "no hit" rather
    // than as still loading.
    if (!online) {
        m_note = QStringLiteral("Hors connexion : seuls les messages gardés sur cet appareil ont été lus.");
        refresh();
        co_return;
    }
    m_serverPending = true;
    refresh();

    // Then the server, for the messages the device does not hold.
    std::optional<data::MessageSearchResult> server;
    QString failure;
    try {
        data::MessageSearchResult answer = co_await search(days, query);
        if (restricted) {
            // The assignees the device knows are not asked again.
            QHash<QString, QString> assignees = local.assignees;
            QStringList unknown;
            // Collects each unknown conversation once: hits in c1, c2, c2 with c1 already known
            // ask for c2 alone.
            for (const auto& hit : answer.hits)
                if (!assignees.contains(hit.conversationId) && !unknown.contains(hit.conversationId))
                    unknown.append(hit.conversationId);
            if (!unknown.isEmpty())
                assignees.insert(co_await lookup(unknown));
            // Conversations the lookup did not return remain absent from the map and go to the
            // scope as having no known assignee.
            answer = restrictHitsToAgent(std::move(answer), uid, assignees);
        }
        server = std::move(answer);
    } catch (...) {
        // A failed assignee lookup ends here too, so a restricted user's answer is dropped whole
        // instead of being merged unfiltered.
        failure = errorText(std::current_exception());
    }
    // The screen check comes first, because the generation test itself reads a member.
    endIfGone(self);
    if (generation != m_generation)
        co_return;
    m_serverPending = false;
    if (server) {
        // The generation still matches, so m_result is the local result stored above, and the
        // server's hits are added to it.
        m_result = data::mergeSearchResults(*m_result, *server);
    } else if (m_result->hits.isEmpty()) {
        // Nothing on the device either: the failure is all there is to show.
        m_error = failure;
        // Cuts the first "Exception: " (11 characters) and keeps what surrounds it: "Exception:
        // délai dépassé" becomes "délai dépassé".
        if (const qsizetype at = m_error.indexOf(QStringLiteral("Exception: ")); at >= 0)
            m_error.remove(at, 11);
    } else {
        // A note and not an error, since refresh() draws an error instead of the hits and would
        // hide the local ones.
        m_note = QStringLiteral("Le serveur n'a pas répondu : seuls les messages gardés sur cet appareil sont "
                                "montrés.");
    }
    refresh();
}

void MessageSearchScreen::choosePeriod(int days)
{
    // Tapping the chip already chosen unselects nothing and starts nothing.
    if (loading() || days == m_period)
        return;
    m_period = days;
    // m_lastQuery only tells whether a search was ever started; run() takes its text from the
    // field. Before the first search, the new period is just stored and shown.
    if (!m_lastQuery.isEmpty())
        run();
    else
        refresh();
}

QString MessageSearchScreen::hitTime(const QDateTime& at)
{
    return models::jourMoisHeureTexte(at.toLocalTime());
}

QString MessageSearchScreen::hitFooter(const data::MessageHit& hit)
{
    // Absent parts are skipped, so no empty separators appear: a sent hit with no city may read
    // "Envoyé par Awa · agent Awa · +123". The plus sign is put before the phone as it stands.
    QStringList parts;
    if (hit.fromClient())
        parts << QStringLiteral("Reçu");
    else
        parts << (hit.agentName.isEmpty() ? QStringLiteral("Envoyé") : QStringLiteral("Envoyé par ") + hit.agentName);
    if (!hit.city.isEmpty())
        parts << hit.city;
    if (!hit.assignedToName.isEmpty())
        parts << QStringLiteral("agent ") + hit.assignedToName;
    parts << QStringLiteral("+") + hit.phone;
    return parts.join(QStringLiteral(" · "));
}

QString MessageSearchScreen::summary(const data::MessageSearchResult& r)
{
    // Gives, for instance, "3 message(s) trouvé(s) dans 2 discussion(s) — 120 messages relus." The
    // two warnings below are independent and may both follow.
    QString text = QStringLiteral("%1 message(s) trouvé(s) dans %2 discussion(s) — %3 messages relus.")
                       .arg(r.hits.size())
                       .arg(r.conversations)
                       .arg(r.scanned);
    if (r.truncated)
        text += QStringLiteral(" Il y en a davantage : précisez votre recherche.");
    if (r.partial)
        text += QStringLiteral(" Toutes les discussions n'ont pas été ouvertes : réduisez la fenêtre.");
    return text;
}

// The card is created without a parent; the caller must add it to a layout, which then gives it
// one.
QWidget* MessageSearchScreen::card(const data::MessageHit& hit)
{
    auto* card = new HitCard;
    card->setObjectName(QStringLiteral("messageHit"));
    card->setCursor(Qt::PointingHandCursor);
    // The name selector keeps the border on the card; a bare rule would cascade to the labels
    // inside it.
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("#messageHit { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* top = new QHBoxLayout;
    auto* arrow = new QLabel(card);
    if (hit.fromClient())
        icons::setGlyph(arrow, u"south_west", kIncoming, 16);
    else
        messageSearchHintGlyph(arrow, u"north_east", 16);
    auto* who = new QLabel(card);
    who->setObjectName(QStringLiteral("hitWho"));
    QFont bold = who->font();
    bold.setBold(true);
    who->setFont(bold);
    // Measured with the bold font the label uses, as the regular one would give a wrong width.
    // Names over 240 pixels end in an ellipsis, and the tooltip holds the full name.
    who->setText(QFontMetrics(bold).elidedText(hit.who(), Qt::ElideRight, 240));
    who->setToolTip(hit.who());
    auto* time = new QLabel(hitTime(hit.at), card);
    top->addWidget(arrow);
    top->addWidget(who, 1);
    top->addWidget(time);
    v->addLayout(top);
    auto* text = new QLabel(hit.text, card);
    text->setWordWrap(true);
    v->addWidget(text);
    auto* footer = new QLabel(hitFooter(hit), card);
    footer->setObjectName(QStringLiteral("hitFooter"));
    theme::ZeryaTheme::setTextRole(footer, theme::TextRole::hint);
    v->addWidget(footer);
    const QString id = hit.conversationId;
    QPointer<MessageSearchScreen> self(this);
    // The search closes first and the conversation opens after it. The tap does nothing once the
    // screen is gone.
    card->onTap = [self, id] {
        if (!self)
            return;
        auto open = self->m_onOpen;
        if (self->m_onClose)
            self->m_onClose();
        if (open)
            open(id);
    };
    return card;
}

void MessageSearchScreen::refresh()
{
    m_go->setEnabled(!loading());
    for (QAbstractButton* chip : m_chips->buttons()) {
        chip->setEnabled(!loading());
        // setChecked() does not emit idClicked, so restoring the chip does not lead back into
        // choosePeriod().
        chip->setChecked(m_chips->id(chip) == m_period);
    }
    // takeAt() hands the item over, and deleting an item does not delete its widget, so the two
    // are disposed of separately. Stretches have no widget and need only the item deleted.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, so lookups see only the new body.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // No colour: the text's own; otherwise the hint grey or a fixed colour.
    enum class Tone { text, hint, accent };
    auto centred = [this](const QString& text, Tone tone, const QString& name) {
        auto* label = new QLabel(text, m_body);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        if (tone == Tone::hint)
            theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        else if (tone == Tone::accent)
            label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(kSearchAccent)));
        m_bodyLayout->addWidget(label);
        return label;
    };
    auto noteLine = [this](const QString& text, const QString& name) {
        auto* label = new QLabel(text, m_body);
        label->setObjectName(name);
        label->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        m_bodyLayout->addWidget(label);
    };
    // An empty local result proves nothing while the server is still reading, so the ring stays
    // instead of a premature "Aucun message".
    const bool nothingYet = m_result && m_result->hits.isEmpty() && m_serverPending;
    // The order of the branches sets what wins: loading, then an error, then the help text, then
    // no hit, then the list. A result from an earlier search may still be stored, which is why
    // loading and errors are tested before it.
    if (m_loading || nothingYet) {
        m_bodyLayout->addStretch(1);
        m_bodyLayout->addWidget(new ProgressRing(28, 2.5, m_body), 0, Qt::AlignHCenter);
        centred(QStringLiteral("Lecture des messages…"), Tone::hint, QStringLiteral("searchLoading"));
        m_bodyLayout->addStretch(1);
    } else if (!m_error.isEmpty()) {
        centred(m_error, Tone::hint, QStringLiteral("searchError"));
        m_bodyLayout->addStretch(1);
    } else if (!m_result) {
        centred(QStringLiteral("Tapez ce dont vous vous souvenez : une adresse, un prix, un mot de la phrase. "
                               "La recherche lit le contenu des messages, pas seulement les noms de contacts."),
                Tone::hint, QStringLiteral("searchHelp"));
        m_bodyLayout->addStretch(1);
    } else if (m_result->hits.isEmpty()) {
        auto* icon = new QLabel(m_body);
        messageSearchHintGlyph(icon, u"search_off", 40);
        m_bodyLayout->addWidget(icon, 0, Qt::AlignHCenter);
        // Joined, not formatted: the query may itself hold "%1".
        centred(QStringLiteral("Aucun message ne contient « ") + m_lastQuery + QStringLiteral(" » sur les ")
                    + QString::number(m_result->days) + QStringLiteral(" derniers jours."),
                Tone::text, QStringLiteral("searchNoHit"));
        // When not every conversation was opened, "no hit" is not conclusive, so the warning is
        // set in the accent colour.
        if (m_result->partial)
            centred(QStringLiteral("Beaucoup de discussions sur cette période : les plus anciennes n'ont pas été "
                                   "ouvertes. Réduisez la fenêtre pour être sûr."),
                    Tone::accent, QStringLiteral("searchPartial"));
        if (!m_note.isEmpty())
            centred(m_note, Tone::hint, QStringLiteral("searchNote"));
        m_bodyLayout->addStretch(1);
    } else {
        auto* head = new QLabel(summary(*m_result), m_body);
        head->setObjectName(QStringLiteral("searchSummary"));
        head->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(head, theme::TextRole::hint);
        m_bodyLayout->addWidget(head);
        // The pending line and the note do not compete: runSearch() clears the note before the
        // server step and sets one only when no answer is awaited.
        if (m_serverPending)
            noteLine(QStringLiteral("Recherche aussi sur le serveur…"), QStringLiteral("searchServerPending"));
        else if (!m_note.isEmpty())
            noteLine(m_note, QStringLiteral("searchNote"));
        for (const data::MessageHit& hit : m_result->hits)
            m_bodyLayout->addWidget(card(hit));
        m_bodyLayout->addStretch(1);
    }
}

} // namespace zerya::ui
