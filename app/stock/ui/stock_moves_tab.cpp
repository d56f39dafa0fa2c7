/*
 * Shows the stock journal of one branch as a list of rows under a strip of period chips, and lets
 * a permitted user cancel a move with a reason. A change of branch or period ends in ecouter,
 * which turns the period into time bounds and opens a live query; its answers replace m_moves, and
 * redraw rebuilds chips and rows from the members. The search text is applied in memory by
 * moves(), so typing does not reopen the query. No query is opened before setBranch has been
 * called. Picking a range and cancelling a move are coroutines, which the click handlers launch
 * through startTask.
 */
#include "stock/ui/stock_moves_tab.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Equals 86,400,000 ms. bornes uses it both to step back from today and to reach the end of a
// range's last day.
constexpr qint64 kJournalDayMs = 24LL * 60 * 60 * 1000;

QString journalWhen(const QDateTime& at)
{
    return models::jourMoisHeureTexte(at.toLocalTime());
}

// `selected` is only the starting state: the button is checkable, so Qt flips it on a click, and
// buildChips sets it again from m_period on the next redraw.
QToolButton* journalChip(const QString& text, bool selected, const QString& name, QWidget* parent)
{
    auto* chip = new QToolButton(parent);
    chip->setObjectName(name);
    chip->setText(text);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
        // The three-colour arg call fills %1 to %3 together; each later call fills the lowest
        // marker left, so pill lands in %4, xs in %5 and m in %6. Swapping the calls swaps the
        // sizes.
        return QStringLiteral("QToolButton{border:1px solid %1;border-radius:%4px;padding:%5px %6px;}"
                              "QToolButton:checked{background:%2;color:%3;}")
            .arg(theme::css(t.divider), theme::css(t.primaryContainer), theme::css(t.onPrimaryContainer))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}

// `icon` is a borrowed pointer. journalLookOf gives it string literals, which last as long as the
// program, so the struct can be copied freely.
struct JournalLook {
    const char16_t* icon;
    QColor colour;
};

// Maps a move type to its icon and colour. The grey is read from the current theme on each call,
// so ligne calls this inside its theme callback instead of keeping the result.
JournalLook journalLookOf(const QString& type)
{
    const QColor grey = theme::ZeryaTheme::current().hint;
    if (type == QLatin1String("entree"))
        return {u"download", theme::successGreen()};
    if (type == QLatin1String("sortie"))
        return {u"upload", theme::brandRed()};
    if (type == QLatin1String("inventaire"))
        return {u"checklist", theme::infoBlue()};
    if (type == QLatin1String("vente"))
        return {u"point_of_sale", theme::warningOrange()};
    if (type == QLatin1String("annulation"))
        return {u"undo", grey};
    if (type == QLatin1String("affectation"))
        return {u"handshake", theme::investmentTeal()};
    if (type == QLatin1String("retour_affectation"))
        return {u"assignment_return", theme::investmentTeal()};
    // A type that matches none of the above still gets a row, with a neutral grey icon.
    return {u"swap_vert", grey};
}

// Decides which rows get the cancel button. Counts, sales, cancellations and unknown types are
// left out, so a counter-move of type "annulation" offers no cancel button of its own. The type is
// tested only here, when the row is built; confirmerAnnulation takes it as given.
bool journalCancellable(const QString& type)
{
    return type == QLatin1String("entree") || type == QLatin1String("sortie") || type == QLatin1String("affectation")
           || type == QLatin1String("retour_affectation");
}

} // namespace

// Builds the fixed frame, a chip strip over a scrolling list. Chips and rows themselves come from
// redraw, which refills the two layouts kept in m_chips and m_list.
StockMovesTab::StockMovesTab(data::StockRepository repo, bool mayCancel, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_mayCancel(mayCancel)
{
    setObjectName(QStringLiteral("stockMovesTab"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(theme::space::xs);
    auto* strip = new QScrollArea(this);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setFixedHeight(44);
    auto* chips = new QWidget(strip);
    m_chips = new QHBoxLayout(chips);
    m_chips->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
    m_chips->setSpacing(theme::space::s);
    // QScrollArea needs the widget to have its layout before setWidget; a layout added later would
    // leave the chips invisible.
    strip->setWidget(chips);
    StripScroller::install(strip);
    root->addWidget(strip);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(readableColumn(content, scroll));
    // The stretch gives the list all the height that the fixed 44-pixel strip leaves.
    root->addWidget(scroll, 1);
    // No branch is known yet, so this first draw shows the chips and the empty text. It must come
    // last, because redraw uses m_chips and m_list without a null test.
    redraw();
}

// Lets a click handler, which cannot co_await, launch a coroutine. The tab is the context object,
// and the callback is empty because the tasks do their own redrawing and messages.
void StockMovesTab::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

StockMovesTab::Bounds StockMovesTab::bornes(const QString& period, const std::optional<DateRange>& range,
                                            const QDateTime& now)
{
    // The periods count back from the start of the day, not from `now`. Two calls on the same day
    // therefore give equal bounds, which is what lets ecouter recognise a query it already has.
    const QDateTime today = plageDuJour(now).start;
    if (period == QLatin1String("day"))
        return {today, std::nullopt};
    // Today is one of the seven days, hence 6: on 30 June the week starts on 24 June. The missing
    // upper bound leaves the period open to moves still to come.
    if (period == QLatin1String("week"))
        return {today.addMSecs(-6 * kJournalDayMs), std::nullopt};
    // Thirty days counting today, hence 29: on 30 June the month starts on 1 June.
    if (period == QLatin1String("month"))
        return {today.addMSecs(-29 * kJournalDayMs), std::nullopt};
    // An end of 12 May 00:00 plus 86,399,999 ms gives 12 May 23:59:59.999.
    if (period == QLatin1String("custom") && range)
        // The last day whole, and not the next midnight.
        return {range->start, range->end.addMSecs(kJournalDayMs - 1)};
    // "all" ends here, and so does "custom" without a range or an unknown key: with neither bound
    // set, time does not limit the journal.
    return {std::nullopt, std::nullopt};
}

// StockScreen calls this on each redraw that shows its tabs, so an unchanged branch must return at
// once and leave the list alone. m_hasBranch separates "not set yet" from an empty id, so the
// first call always goes through.
void StockMovesTab::setBranch(const QString& cityId)
{
    if (m_hasBranch && cityId == m_cityId)
        return;
    m_hasBranch = true;
    m_cityId = cityId;
    // ecouter compares only the bounds, and these are often the same for the new branch. Without
    // this reset it would keep the previous branch's query and moves.
    m_listened.reset();
    ecouter();
}

// Expects text already trimmed and lower-cased, as StockScreen's search field sends it, because
// moves() lowers only the fields it compares.
void StockMovesTab::setQuery(const QString& query)
{
    m_query = query;
    redraw();
}

// StockScreen calls this when the user switches to the journal tab. If "month" was already the
// period and the day has not changed, ecouter finds the same bounds and keeps its query and moves.
void StockMovesTab::reinitialiser()
{
    m_period = QStringLiteral("month");
    m_range.reset();
    ecouter();
}

// The key is not checked: an unknown one checks no chip and gives no bounds in bornes. m_range is
// left alone, so the picker can start from it next time.
void StockMovesTab::choisirPeriode(const QString& key)
{
    m_period = key;
    ecouter();
}

// Nothing is written until a range comes back, so dismissing the picker leaves period, range and
// query as they were.
QCoro::Task<void> StockMovesTab::choisirPlage()
{
    // The picker starts from the last range chosen, or from today's when there is none.
    const DateRange initial = m_range.value_or(plageDuJour());
    std::optional<DateRange> picked;
    if (m_picker) {
        QCoro::Task<std::optional<DateRange>> asking = m_picker(this, initial);
        picked = co_await guarded(this, std::move(asking));
    } else {
        const QDate today = zerya::now().toLocalTime().date();
        // Selectable dates run from 1 January three years back up to today: in 2025 that is 1
        // January 2022 onwards.
        QCoro::Task<std::optional<DateRange>> asking = DateRangeDialog::pick(
            this, QStringLiteral("Période du journal"), QDate(today.year() - 3, 1, 1), today, initial);
        picked = co_await guarded(this, std::move(asking));
    }
    if (!picked)
        co_return;
    // Range and period must both be set before ecouter runs, as bornes treats "custom" without a
    // range as the whole journal.
    m_range = picked;
    m_period = QStringLiteral("custom");
    ecouter();
}

// Brings the live query in line with branch and period, and redraws on each path because the chips
// may have changed even when the query has not.
void StockMovesTab::ecouter()
{
    if (!m_hasBranch) {
        redraw();
        return;
    }
    const Bounds bounds = bornes(m_period, m_range, zerya::now());
    // The same bounds mean the running query already serves this period, so its moves stay on
    // screen instead of blinking out and being asked for again.
    if (m_listened && *m_listened == bounds) {
        redraw();
        return;
    }
    m_listened = bounds;
    // The old moves belong to another period or branch. Dropping them now keeps them from showing
    // under the new chip while the answer is on its way.
    m_moves.clear();
    // Callbacks capture this tab, and the subscription is held in a member, so one query at a time
    // feeds m_moves.
    m_movesSub = m_repo.watchMoves(m_cityId, bounds.first, bounds.second)
                     .listen(
                         [this](const QList<models::StockMove>& moves) {
                             m_moves = moves;
                             redraw();
                         },
                         [this](std::exception_ptr) {
                             // Nothing shown until the live query answers again.
                             m_moves.clear();
                             redraw();
                         });
    redraw();
}

// Filters the last answer in memory. A move is kept when the query is part of the product, author,
// agent or invoice text, so "dup" finds an agent named "Dupont"; motif and type are not searched.
QList<models::StockMove> StockMovesTab::moves() const
{
    if (m_query.isEmpty())
        return m_moves;
    QList<models::StockMove> out;
    for (const models::StockMove& m : m_moves) {
        if (m.productName.toLower().contains(m_query) || m.byName.toLower().contains(m_query)
            || m.agentName.toLower().contains(m_query) || m.invoiceNumber.toLower().contains(m_query))
            out << m;
    }
    return out;
}

void StockMovesTab::buildChips()
{
    // A chip's click leads back here through choisirPeriode and redraw, so the chip being cleared
    // can still be inside its own clicked signal. Keep that in mind before changing how the layout
    // is cleared.
    clearLayout(m_chips);
    QWidget* host = m_chips->parentWidget();
    static const QList<std::pair<QString, QString>> fixed = {
        {QStringLiteral("day"), QStringLiteral("Aujourd'hui")},
        {QStringLiteral("week"), QStringLiteral("7 jours")},
        {QStringLiteral("month"), QStringLiteral("30 jours")},
        {QStringLiteral("all"), QStringLiteral("Tout")},
    };
    for (const auto& [key, label] : fixed) {
        auto* chip = journalChip(label, m_period == key, QStringLiteral("stockJournalChip_") + key, host);
        // `key` is a structured binding, which C++17 does not let a lambda capture by name, hence
        // the copy `k`.
        connect(chip, &QToolButton::clicked, this, [this, k = key] { choisirPeriode(k); });
        m_chips->addWidget(chip);
    }
    const bool custom = m_period == QLatin1String("custom");
    // The dates show only while "custom" is the period. A range remembered from earlier leaves the
    // label at "Période…" once another chip is chosen.
    const QString label = custom && m_range ? models::jourMoisTexte(m_range->start.toLocalTime())
                                                  + QStringLiteral(" → ")
                                                  + models::jourMoisTexte(m_range->end.toLocalTime())
                                            : QStringLiteral("Période…");
    auto* chip = journalChip(label, custom, QStringLiteral("stockJournalChip_custom"), host);
    connect(chip, &QToolButton::clicked, this, [this] { startTask(choisirPlage()); });
    m_chips->addWidget(chip);
    m_chips->addStretch(1);
}

// Throws away and rebuilds chips and rows on each call, so no widget made here may be kept across
// calls. redrawn goes out last, when the new list is complete.
void StockMovesTab::redraw()
{
    buildChips();
    clearLayout(m_list);
    QWidget* host = m_list->parentWidget();
    const QList<models::StockMove> shown = moves();
    // Covers several cases with one text: no branch yet, an answer still awaited, a failed query,
    // an empty period, or a search that matches nothing.
    if (shown.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Aucun mouvement sur cette période."), host);
        empty->setObjectName(QStringLiteral("stockJournalEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
        theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
        m_list->addWidget(empty);
    } else {
        bool first = true;
        for (const models::StockMove& move : shown) {
            // Dividers go between rows only: three moves give two dividers.
            if (!first)
                m_list->addWidget(theme::ZeryaTheme::divider(host));
            first = false;
            m_list->addWidget(ligne(move, host));
        }
    }
    // The stretch takes the spare height, so a short list stays at the top.
    m_list->addStretch(1);
    emit redrawn();
}

// `move` refers to an element of redraw's local list, which is gone when redraw returns. Callbacks
// made here must therefore copy what they need from it.
QWidget* StockMovesTab::ligne(const models::StockMove& move, QWidget* host)
{
    auto* row = new QWidget(host);
    row->setObjectName(QStringLiteral("stockMoveRow"));
    row->setProperty("moveId", move.id);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    h->setSpacing(theme::space::m);
    auto* icon = new QLabel(row);
    theme::ZeryaTheme::follow(icon, [icon, type = move.type] {
        const JournalLook lk = journalLookOf(type);
        icon->setPixmap(icons::pixmap(lk.icon, lk.colour, 22));
    });
    h->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    const QString titleText = move.typeLabel() + QStringLiteral(" · ") + move.productName + QStringLiteral(" — ")
                              + stockQte(move.qte);
    auto* title = new QLabel(row);
    title->setObjectName(QStringLiteral("stockMoveTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("fullText", titleText);
    // The title is cut to 520 pixels; the property and the tooltip keep the whole text.
    title->setText(title->fontMetrics().elidedText(titleText, Qt::ElideRight, 520));
    title->setToolTip(titleText);
    texts->addWidget(title);

    QStringList parts;
    if (!move.agentName.isEmpty())
        parts << QStringLiteral("→ ") + move.agentName;
    parts << QStringLiteral("par ") + move.byName;
    if (!move.approvedByName.isEmpty())
        parts << QStringLiteral("validé par ") + move.approvedByName;
    if (move.allocatedAt)
        parts << QStringLiteral("affecté le ") + journalWhen(*move.allocatedAt);
    // The reception date takes the place of the move's own date: `at` is shown only when
    // receivedAt is missing, while an allocation date is shown in addition to either.
    if (move.receivedAt)
        parts << QStringLiteral("reçu le ") + journalWhen(*move.receivedAt);
    else if (move.at)
        parts << journalWhen(*move.at);
    if (!move.motif.isEmpty())
        parts << QStringLiteral("Motif : ") + move.motif;
    const bool entry = move.type == QLatin1String("entree");
    const bool withoutInvoice = move.invoiceNumber.isEmpty();
    // A missing invoice is spelled out only for an "entree", which also turns the line to the
    // warning colour below; for other types the part is simply left out.
    if (!withoutInvoice)
        parts << QStringLiteral("Facture ") + move.invoiceNumber;
    else if (entry)
        parts << QStringLiteral("SANS FACTURE");
    parts << QStringLiteral("Reste : ") + stockQte(move.newQte);
    auto* sub = new QLabel(parts.join(QStringLiteral(" · ")), row);
    sub->setObjectName(QStringLiteral("stockMoveSubtitle"));
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    if (entry && withoutInvoice) {
        sub->setProperty("couleur", theme::warningOrange().name());
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::warning);
    } else {
        sub->setProperty("couleur", theme::ZeryaTheme::current().hint.name());
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
    }
    texts->addWidget(sub);
    h->addLayout(texts, 1);

    // Only these three types carry a mark for the copy to Dosra. When it is not synced, an empty
    // crmError reads as "not sent", and any other value is shown as the error.
    if (move.type == QLatin1String("entree") || move.type == QLatin1String("sortie")
        || move.type == QLatin1String("inventaire")) {
        auto* cloudMark = new QLabel(row);
        cloudMark->setObjectName(QStringLiteral("stockMoveCloud"));
        if (move.crmSynced) {
            cloudMark->setPixmap(icons::pixmap(u"cloud_done", theme::successGreen(), 18));
            cloudMark->setToolTip(QStringLiteral("Recopié dans Dosra"));
        } else {
            // The hint colour depends on the theme, so this icon is drawn in a theme callback,
            // unlike the fixed green one above.
            theme::ZeryaTheme::follow(cloudMark, [cloudMark] {
                cloudMark->setPixmap(icons::pixmap(u"cloud_off", theme::ZeryaTheme::current().hint, 18));
            });
            cloudMark->setToolTip(move.crmError.isEmpty()
                                      ? QStringLiteral("Pas envoyé à Dosra (succursale sans succursale, ou Dosra "
                                                       "non raccordé)")
                                      : QStringLiteral("Dosra : ") + move.crmError);
        }
        h->addWidget(cloudMark);
    }
    if (m_mayCancel && journalCancellable(move.type)) {
        auto* bin = new QToolButton(row);
        bin->setObjectName(QStringLiteral("stockMoveDelete"));
        bin->setAutoRaise(true);
        bin->setToolTip(QStringLiteral("Annuler (contre-partie au journal)"));
        bin->setIcon(icons::icon(u"delete", theme::brandRed(), 20));
        // The whole move is copied into the handler, since the list it came from no longer exists
        // when the user clicks.
        connect(bin, &QToolButton::clicked, this, [this, move] { startTask(confirmerAnnulation(move)); });
        h->addWidget(bin);
    }
    return row;
}

// Takes the move by value so that it lives in the coroutine frame: a reference could dangle while
// the dialog is open.
QCoro::Task<void> StockMovesTab::confirmerAnnulation(models::StockMove move)
{
    // The method is public, so the right is tested here as well as where the button is made.
    if (!m_mayCancel)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("stockCancelMoveDialog"), QStringLiteral("Annuler ce mouvement"));
    // The cast is unchecked and relies on alertDialog giving its dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    // The shortest form drops needless decimals: 2.0 reads "2" and 2.5 reads "2.5".
    const QString qte = QString::number(move.qte, 'g', QLocale::FloatingPointShortest);
    auto* text = new QLabel(move.typeLabel() + QStringLiteral(" de ") + qte + QStringLiteral(" × ") + move.productName
                                + QStringLiteral(" (") + move.cityName + QStringLiteral(").")
                                + QStringLiteral("\n\nLe stock reprend sa valeur d'avant, et la ligne Dosra est "
                                                 "annulée si elle y était partie. La ligne d'origine RESTE au "
                                                 "journal, barrée, avec la contre-partie en face."),
                            dialog);
    text->setObjectName(QStringLiteral("stockCancelMoveText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* label = new QLabel(QStringLiteral("Pourquoi ?"), dialog);
    lay->addWidget(label);
    auto* reason = new QLineEdit(dialog);
    reason->setObjectName(QStringLiteral("stockCancelMoveReason"));
    reason->setPlaceholderText(QStringLiteral("Erreur de saisie, retour fournisseur…"));
    lay->addWidget(reason);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* keep = addDialogAction(actions, dialog, QStringLiteral("stockCancelMoveKeep"), QStringLiteral("Garder"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("stockCancelMoveConfirm"),
                                    QStringLiteral("Annuler le mouvement"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    // The field starts empty, so the button starts disabled; textChanged then enables it only
    // while the trimmed reason is not empty, so spaces alone do not count.
    confirm->setEnabled(false);
    QObject::connect(reason, &QLineEdit::textChanged, confirm,
                     [confirm](const QString& t) { confirm->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    reason->setFocus();
    QString motif;
    // The reason is copied out by this callback, so nothing reads the field after the wait, when
    // the dialog may be gone. `motif` lives in the coroutine frame, so the reference holds while
    // the coroutine is suspended.
    std::function<void(int)> read = [reason, &motif](int) { motif = reason->text().trimmed(); };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    if (result != QDialog::Accepted || motif.isEmpty())
        co_return;
    // Copies in the coroutine frame, so the request does not lean on the tab's members once it is
    // suspended.
    const data::StockRepository repo = m_repo;
    const QString moveId = move.id;
    try {
        // The list is not touched here: the changed journal arrives through the live query opened
        // by ecouter.
        co_await guarded(this, repo.deleteMove(moveId, motif));
        SnackBar::showMessage(this, QStringLiteral("Mouvement annulé, stock rendu ✅"), SnackKind::Success, 4000);
    } catch (const models::StockException& e) {
        SnackBar::failure(this, e.message());
    }
}

} // namespace zerya::ui
