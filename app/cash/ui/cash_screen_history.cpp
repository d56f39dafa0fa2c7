// The cash book's history of the period and the user's own expense requests.

#include "cash/ui/cash_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "cash/state/cash_book.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "sync/argent_en_file.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace zerya::ui {

using models::CashEntry;

namespace {

// The colour comes in by const reference, so the alpha is set on a copy. setAlphaF takes 0 to 1:
// the 0.10 passed for waiting requests and queued lines gives the accent colour at a tenth of its
// strength as a background.
QColor cashHistoryTint(const QColor& colour, qreal alpha)
{
    QColor c = colour;
    c.setAlphaF(alpha);
    return c;
}

// A one-line label ignores its own text width (QSizePolicy::Ignored), so a long beneficiary or
// label is cut at the room the row gives it instead of forcing the row wider. Any maxLines above 1
// turns on wrapping and sets no height limit: a caller that wants one sets it itself.
QLabel* cashHistoryLine(const QString& text, QWidget* parent, const QString& name, int maxLines = 1)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(maxLines > 1);
    if (maxLines == 1)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A wrapped text of a history line. A layout pass asks a label's height at
// a width many times over, through each box it sits in, and a word-wrapped
// QLabel lays its text out anew at each ask: a page of lines paid that
// shaping several times per label. The heights are kept per width until the
// font or the margins change (the text of a line never does).
class CashHistoryText final : public QLabel {
public:
    CashHistoryText(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        // The text comes from what users typed; as plain text, a label holding angle brackets is
        // shown as written and not read as rich text.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    // Looks for the width among the four kept pairs before asking QLabel. Asked for 300, 280, then
    // 300 again, the third ask is answered from the first slot without laying the text out.
    int heightForWidth(int width) const override
    {
        for (const auto& [w, h] : m_heights)
            if (w == width)
                return h;
        const int h = QLabel::heightForWidth(width);
        m_heights[m_next] = {width, h};
        // The slots are filled in a ring: after the fourth, m_next returns to 0 and a fifth
        // distinct width replaces the oldest pair.
        m_next = (m_next + 1) % int(std::size(m_heights));
        return h;
    }

protected:
    // The heights are dropped before the base class handles the event, because QLabel may ask for
    // a new layout from there and must not be answered with a height measured under the old font.
    void changeEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            forget();
            break;
        default:
            break;
        }
        QLabel::changeEvent(event);
    }

private:
    // A width of -1 marks a free slot. m_next may stay where it is, since with every slot free it
    // does not matter which one is filled next.
    void forget()
    {
        for (auto& entry : m_heights)
            entry = {-1, 0};
    }

    // Mutable because heightForWidth is const in QWidget's interface, while filling the cache is
    // what it does here.
    mutable std::pair<int, int> m_heights[4] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    mutable int m_next = 0;
};

// Converted to the device's time zone before formatting: an entry stamped 23:30 UTC reads 01:30 of
// the next day on a device at UTC+2.
QString cashHistoryTime(const QDateTime& at)
{
    return models::jourMoisHeureTexte(at.toLocalTime());
}

// A question with a "no" and a "yes" button; true only on yes.
QCoro::Task<bool> cashHistoryAsk(QWidget* from, QString name, QString title, QString text, QString no, QString yes,
                                 bool filledYes)
{
    // The strings are taken by value because this is a coroutine: the copies live in its frame,
    // whereas references to a caller's temporaries could be gone once the dialog is awaited.
    QDialog* dialog = alertDialog(from, name + QStringLiteral("Dialog"), title);
    // The cast is unchecked: it relies on alertDialog giving the dialog a QVBoxLayout as its top
    // layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* label = new QLabel(text, dialog);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    lay->addWidget(label);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, name + QStringLiteral("Cancel"), no);
    auto* confirm = addDialogAction(actions, dialog, name + QStringLiteral("Confirm"), yes);
    if (filledYes)
        theme::ZeryaTheme::makeFilled(confirm);
    else
        confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // An empty callback, held in a named local so that it lives in the coroutine's frame for the
    // whole wait.
    const std::function<void(int)> cashNoRead;
    const int answer = co_await runAlertDialog(dialog, cashNoRead);
    // Only accept() counts as yes. The cancel button goes through reject(), and any result other
    // than Accepted is likewise taken as a no.
    co_return answer == QDialog::Accepted;
}

} // namespace

// Rebuilt whole each time. The old block is cleared before the checks, so when the user signs out
// or the last request goes, the early return leaves the place empty and not showing stale
// requests.
void CashScreen::buildRequests()
{
    clearLayout(m_requests);
    const auto* auth = m_deps.context.auth;
    const bool hasUid = auth && auth->user() && !auth->user()->uid.isEmpty();
    if (m_book->villes().isEmpty() || !hasUid || !m_book->repository() || m_book->mine().isEmpty())
        return;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("cashMine"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setPixmap(icons::pixmap(u"hourglass_top", theme::warningOrange(), 20));
    head->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Mes dépenses en attente (%1)").arg(m_book->mine().size()), box);
    title->setObjectName(QStringLiteral("cashMineTitle"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    head->addWidget(title, 1);
    lay->addLayout(head);
    auto* note = new QLabel(QStringLiteral("Elles ne sont pas encore dans la caisse et ne changent aucun solde tant "
                                           "qu'un administrateur ne les a pas validées."),
                            box);
    note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    lay->addWidget(note);
    for (const auto& r : m_book->mine())
        lay->addWidget(ligneDemande(r));
    m_requests->addWidget(box);
}

// Only the status "rejected" gives the red, refused look with its dismiss button; a request with
// any other status is drawn in orange as still waiting.
QWidget* CashScreen::ligneDemande(const data::PendingExpense& request)
{
    const bool refused = request.status == QLatin1String("rejected");
    const QColor colour = refused ? theme::brandRed() : theme::warningOrange();
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("cashMineRow"));
    row->setStyleSheet(QStringLiteral("#cashMineRow{background:%1;border-radius:%2px;}")
                           .arg(theme::css(cashHistoryTint(colour, 0.10)))
                           .arg(theme::radius::m));
    auto* lay = new QVBoxLayout(row);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    lay->setSpacing(theme::space::xxs);
    const QString colourCss = QStringLiteral("color:%1;").arg(theme::css(colour));

    auto* first = new QHBoxLayout;
    const QString label = request.label().isEmpty() ? QStringLiteral("Dépense") : request.label();
    first->addWidget(cashHistoryLine(label, row, QStringLiteral("cashMineLabel")), 1);
    auto* amount = new QLabel(QStringLiteral("\u2212") + models::montantTexte(request.amount) + QLatin1Char(' ') + request.devise, row);
    amount->setObjectName(QStringLiteral("cashMineAmount"));
    QFont bold = amount->font();
    bold.setBold(true);
    amount->setFont(bold);
    amount->setStyleSheet(colourCss);
    first->addWidget(amount);
    if (refused) {
        auto* close = new QToolButton(row);
        close->setObjectName(QStringLiteral("cashMineDismiss"));
        close->setAutoRaise(true);
        close->setIcon(icons::icon(u"close", colour, 16));
        close->setToolTip(QStringLiteral("Retirer de mon écran"));
        // The request is captured by value: the click may come long after the list it was read
        // from has been replaced.
        connect(close, &QToolButton::clicked, this, [this, request] { startTask(ecarterDemande(request)); });
        first->addWidget(close);
    }
    lay->addLayout(first);

    // The status always comes first and the optional details are added only when filled in, so the
    // joined text never shows two separators in a row.
    QStringList parts{refused ? QStringLiteral("Refusée") : QStringLiteral("En attente de validation")};
    if (!request.city.isEmpty())
        parts << request.city;
    if (!request.beneficiary.isEmpty())
        parts << request.beneficiary;
    if (!request.pieceNumber.isEmpty())
        parts << QStringLiteral("pièce ") + request.pieceNumber;
    if (request.at)
        parts << models::jourMoisAHeureTexte(request.at->toLocalTime());
    auto* second = new QHBoxLayout;
    auto* icon = new QLabel(row);
    icon->setPixmap(icons::pixmap(refused ? u"cancel" : u"schedule", colour, 14));
    second->addWidget(icon);
    auto* status = cashHistoryLine(parts.join(QStringLiteral(" · ")), row, QStringLiteral("cashMineStatus"));
    status->setStyleSheet(colourCss);
    second->addWidget(status, 1);
    lay->addLayout(second);

    // Trimmed before the test, so a reason made only of spaces adds no empty quotation marks. The
    // reviewer's name is shown only along with a reason.
    const QString reason = request.reviewReason.trimmed();
    if (refused && !reason.isEmpty()) {
        QString text = QStringLiteral("« ") + reason + QStringLiteral(" »");
        if (!request.reviewedByName.isEmpty())
            text += QStringLiteral(" — ") + request.reviewedByName;
        auto* why = new QLabel(text, row);
        why->setObjectName(QStringLiteral("cashMineReason"));
        why->setWordWrap(true);
        lay->addWidget(why);
    }
    return row;
}

QCoro::Task<void> CashScreen::ecarterDemande(data::PendingExpense request)
{
    const QString text = QStringLiteral("« ") + request.label()
                         + QStringLiteral(" » ne s'affichera plus chez vous. La demande et son motif de refus "
                                          "restent enregistrés pour l'entreprise.");
    const bool yes = co_await guarded(this, cashHistoryAsk(this, QStringLiteral("cashDismiss"),
                                                           QStringLiteral("Retirer de votre écran ?"), text,
                                                           QStringLiteral("Annuler"), QStringLiteral("Retirer"), true));
    // The repository is tested after the answer, not before the question, because the book's state
    // can change while the dialog is open.
    if (!yes || !m_book->repository())
        co_return;
    // The book is this screen's: it ends the wait when the screen goes.
    const QString failure = co_await m_book->dismissMine(request.id);
    if (!failure.isEmpty())
        SnackBar::failure(this, failure);
}

// Full rebuild in three moves: the built rows are set aside in m_historyPrevious, the reading
// positions are reset and set again from the book, then ligneHistorique takes back the rows whose
// entry is unchanged. What it leaves behind is deleted by dropPrevious, so every way out of this
// method has to go through that call.
void CashScreen::buildHistory()
{
    // The rows of entries that did not change wait to be placed again.
    m_historyPrevious = std::exchange(m_historyRows, {});
    // Rows that may be used again are taken out of the layout first, so that clearLayout meets
    // only what is really to be cleared, such as a progress ring or a message.
    for (const BuiltLine& built : std::as_const(m_historyPrevious))
        if (built.row)
            m_rows->removeWidget(built.row);
    clearLayout(m_rows);
    // As far down as the reader had scrolled, at least a page.
    const int rows = std::max(m_historyBuilt, int(kRowsPerPage));
    // Reset before the early returns: with both positions at -1, a call to addHistoryRows from
    // elsewhere finds nothing to read while the ring or an error is shown. With m_historyWanted at
    // 0, a completerPage still queued from the previous build returns at once.
    m_historyBuilt = 0;
    m_historyWanted = 0;
    m_historyNextRecorded = -1;
    m_historyNextQueued = -1;
    const auto dropPrevious = [this] {
        for (const BuiltLine& built : std::as_const(m_historyPrevious)) {
            if (!built.row)
                continue;
            // Hidden before it loses its parent, since a parentless widget is a window of its own.
            // Deletion waits for the event loop because the rebuild may have been started from one
            // of the row's own buttons.
            built.row->hide();
            built.row->setParent(nullptr);
            built.row->deleteLater();
        }
        m_historyPrevious.clear();
    };
    m_filter->setEnabled(!m_book->isLoading());
    if (m_periode == cash::Periode::plage && m_plage)
        m_periodText->setText(QStringLiteral("Du ") + cash::jour(m_plage->start.date()) + QStringLiteral(" au ")
                              + cash::jour(m_plage->end.date()));
    else
        m_periodText->setText(cash::periodeLabel(m_periode));
    // isVisibleTo(this) tells whether the history would show if the screen did, so the test also
    // holds while the whole screen is hidden. A user who may not see the totals gets no lines at
    // all.
    if ((!m_history->isVisibleTo(this) && m_book->villes().isEmpty()) || !m_book->seesTotals())
        return dropPrevious();
    // Tested before the error, so that a reading in progress shows the ring even if an error text
    // is set.
    if (m_book->isLoading()) {
        auto* ring = new ProgressRing(20, 2);
        ring->setObjectName(QStringLiteral("cashHistoryLoading"));
        m_rows->addWidget(ring, 0, Qt::AlignHCenter);
        return dropPrevious();
    }
    if (!m_book->erreur().isEmpty()) {
        auto* text = new QLabel(QStringLiteral("Caisse illisible : ") + m_book->erreur());
        text->setObjectName(QStringLiteral("cashHistoryError"));
        text->setWordWrap(true);
        m_rows->addWidget(text);
        return dropPrevious();
    }
    // Shared with the live view, not copied: only the rows built are read.
    m_historyRecorded = m_book->entrees();
    // This is a list kept by the screen: the positions index into it, and suivreHistorique later
    // compares it with a fresh one to see whether the queue has changed.
    m_historyQueued = lignesEnFile();
    // Both lists are oldest first, so reading starts at the last index and counts down. Three
    // recorded entries start at 2; an empty list gives -1, which already means nothing left to
    // read.
    m_historyNextRecorded = m_historyRecorded.size() - 1;
    m_historyNextQueued = m_historyQueued.size() - 1;
    // Rows kept from the previous value cost nothing: they are all placed again.
    if (m_historyPrevious.isEmpty())
        addFirstHistoryRows(rows);
    else
        addHistoryRows(rows);
    dropPrevious();
    // Nothing built means either that the period is empty or that the agent filter and the search
    // kept no line; both show the same note.
    if (m_historyBuilt == 0) {
        auto* text = new QLabel(QStringLiteral("Aucun mouvement sur cette période."));
        text->setObjectName(QStringLiteral("cashHistoryEmpty"));
        m_rows->addWidget(text);
    }
}

bool CashScreen::ligneRetenue(const CashEntry& e) const
{
    // A queued line passes the agent filter whoever is chosen; only recorded entries are compared
    // by author.
    if (!m_agentUid.isEmpty() && !e.queued && e.byUid != m_agentUid)
        return false;
    if (m_recherche.isEmpty())
        return true;
    // Each field is lowered here but m_recherche is compared as it stands, so it must already hold
    // lower-case text: "loyer" finds "Loyer mars", "Loyer" would find nothing. Amounts and
    // currencies are not searched.
    for (const QString* field : {&e.label, &e.category, &e.beneficiary, &e.motif, &e.pieceNumber, &e.byName})
        if (field->toLower().contains(m_recherche))
            return true;
    return false;
}

// Merges the two lists from their ends and appends at most `count` rows. The positions are kept in
// members, so the next call goes on where this one stopped, whether it comes from a new page or
// from a gap to fill.
void CashScreen::addHistoryRows(int count)
{
    for (int added = 0; added < count && (m_historyNextRecorded >= 0 || m_historyNextQueued >= 0);) {
        // Newest first; at one instant the book puts a queued line after
        // the recorded entries, so it comes first here.
        const bool queued = m_historyNextQueued >= 0
                            && (m_historyNextRecorded < 0
                                || m_historyQueued.at(m_historyNextQueued).at.toMSecsSinceEpoch()
                                       >= m_historyRecorded.at(m_historyNextRecorded).at.toMSecsSinceEpoch());
        // Reading a line moves its list's position down, whether or not the line is kept. With
        // recorded entries at 10:00 and 10:05 and a queued line at 10:05, the order is queued
        // 10:05, recorded 10:05, recorded 10:00.
        const CashEntry& e = queued ? m_historyQueued.at(m_historyNextQueued--)
                                    : m_historyRecorded.at(m_historyNextRecorded--);
        // A line turned away does not count towards `count`, so a search with few matches may read
        // the book to its end in one call.
        if (!ligneRetenue(e))
            continue;
        QWidget* row = ligneHistorique(e);
        m_rows->addWidget(row);
        // Children in the order of the rows, as a new list would have them.
        row->raise();
        ++added;
        ++m_historyBuilt;
    }
}

namespace {

// Runs `then` in `context` once, after the next paint of the window it
// watches.
class CashAfterPaint final : public QObject {
public:
    // Owned by the watched window, so it goes with it if no paint ever comes. The context may go
    // sooner: it is held by a QPointer and tested before use.
    CashAfterPaint(QWidget* watched, QObject* context, std::function<void()> then)
        : QObject(watched), m_context(context), m_then(std::move(then))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Either event may come first, and the test on m_then keeps a second one from scheduling
        // the work again before this object is deleted.
        if ((event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) && m_then) {
            watched->removeEventFilter(this);
            // Queued: it runs once the window has drawn.
            if (m_context)
                QMetaObject::invokeMethod(m_context, std::exchange(m_then, {}), Qt::QueuedConnection);
            // Not a plain delete: this object's own event filter is still running.
            deleteLater();
        }
        // The event is only observed; returning true would keep the window from painting.
        return false;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_then;
};

} // namespace

void CashScreen::addFirstHistoryRows(int count)
{
    // Stored before any row is built, because completerPage works out from it how many rows are
    // still missing.
    m_historyWanted = count;
    auto* scroll = qobject_cast<QScrollArea*>(m_scroll);
    QWidget* box = m_rows->parentWidget();
    // Not shown, or never laid out: no room to measure.
    if (!scroll || !isVisible() || !box->testAttribute(Qt::WA_Resized)) {
        // Without a measure of the visible room the whole page is built at once, and nothing is
        // left for after the paint.
        addHistoryRows(count);
        return;
    }
    // The room the rows may show in: from where they started at the last
    // layout to the viewport's end, and what is above it once scrolled. The
    // blocks above them only grow as the value fills them (the cards, the
    // warning), which leaves rows to spare.
    const int top = box->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    // With a viewport 600 high and rows starting at 250, the room is 350. Scrolled so that they
    // start at -400, it is 1000, which covers the rows above the view as well.
    int room = scroll->viewport()->height() - top;
    const int width = box->width();
    // One row at least, even below the fold: the history is not empty.
    while (m_historyBuilt < count && (room > 0 || m_historyBuilt == 0)) {
        const int before = m_historyBuilt;
        addHistoryRows(1);
        // A call that adds no row has read both lists to their end, as lines filtered out do not
        // stop it. Without this return the loop would never finish on a history shorter than the
        // room.
        if (m_historyBuilt == before)
            return; // the book has no more lines
        QWidget* row = m_rows->itemAt(m_rows->count() - 1)->widget();
        // The new row has not been laid out yet, so its height is asked for and not read: by width
        // when its texts wrap, by size hint otherwise. With 350 of room and rows taking 68 each,
        // spacing included, 10 is left after five rows and the sixth ends the loop.
        room -= (row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height()) + m_rows->spacing();
    }
    if (m_historyBuilt < count)
        new CashAfterPaint(window(), this, [this] { completerPage(); });
}

// The missing number is worked out when this runs, not when it was scheduled, since scrolling or a
// rebuild may have added rows in between: 50 wanted and 7 built gives 43, and nothing is done if
// the page is already full.
void CashScreen::completerPage()
{
    if (m_historyBuilt >= m_historyWanted)
        return;
    addHistoryRows(m_historyWanted - m_historyBuilt);
    // These rows came after the redraw that scheduled them, so listeners are told once more.
    emit redrawn();
}

namespace {

// The separator keeps the two ids apart: "ab" with no queue id and "a" with queue id "b" give
// different keys. A recorded entry with no queue id has its id followed by a bare line break as
// key, the form suivreHistorique builds by hand.
QString cashHistoryKey(const CashEntry& e)
{
    return e.id + u'\n' + e.queueId;
}

} // namespace

// An entry without a row, such as one the filter turned away, is simply not found and leaves the
// count as it was.
void CashScreen::retirerLigne(const QString& key)
{
    const BuiltLine built = m_historyRows.take(key);
    if (!built.row)
        return;
    m_rows->removeWidget(built.row);
    built.row->hide();
    built.row->setParent(nullptr);
    built.row->deleteLater();
    --m_historyBuilt;
}

// Works in two halves. The first only reads and fills locals, so any return of false there leaves
// the screen as it was and the caller can rebuild. The second removes the departed rows, adopts
// the new list, inserts the arrivals in place and tops the page up. A new check that returns false
// belongs in the first half.
bool CashScreen::suivreHistorique(const QList<data::CashEntryStep>& steps)
{
    // Rows are built for a prefix of the book read newest first: the
    // recorded entries past m_historyNextRecorded, the queued lines past
    // m_historyNextQueued. A step below the prefix only moves its edge.
    if (m_historyBuilt == 0 || !m_history->isVisibleTo(this))
        return false;
    qsizetype removed = 0;
    for (const data::CashEntryStep& step : steps)
        removed += step.arrived ? 0 : 1;
    // The steps must lead exactly from the list shown to the book's present one. With 100 entries,
    // one departure and two arrivals, 100 - 1 + 2 has to give 101; any other size means the steps
    // do not start from what is on screen.
    if (m_historyRecorded.size() - removed + (steps.size() - removed) != m_book->entrees().size())
        return false;
    // A recorded entry that books a queued sale takes that line away: read again.
    if (lignesEnFile() != m_historyQueued)
        return false;

    // The newest queued line not yet built, or null when all are. It decides the case of an entry
    // arriving right at the edge.
    const CashEntry* queuedEdge = m_historyNextQueued >= 0 ? &m_historyQueued.at(m_historyNextQueued) : nullptr;
    // Index of the newest recorded entry not yet built, followed step by step in a local. From 9,
    // a departure at 4 brings it to 8, then an arrival at 3 back to 9: the same entries remain
    // unbuilt under shifted numbers.
    qsizetype edge = m_historyNextRecorded;
    QStringList gone;       // the entries whose rows go
    QList<qsizetype> built; // the places of the entries come into the prefix
    for (const data::CashEntryStep& step : steps) {
        if (!step.arrived) {
            if (step.at <= edge)
                --edge;
            else
                gone << step.id;
            continue;
        }
        // Below the edge, or just above it but after a queued line not yet
        // built (at one instant the queued line comes first): not built.
        const CashEntry& e = m_book->entrees().at(step.at);
        const bool behindQueued =
            queuedEdge && queuedEdge->at.toMSecsSinceEpoch() >= e.at.toMSecsSinceEpoch();
        // With the edge at 9, an entry arriving at 10 for 10:00 while an unbuilt queued line is
        // also at 10:00 stays unbuilt and the edge becomes 10. Building it would put it above a
        // line that must be read before it.
        if (step.at <= edge || (step.at == edge + 1 && behindQueued)) {
            ++edge;
            continue;
        }
        built << step.at;
    }
    // Many at once (a device back online): a page built again costs less
    // than their rows.
    if (built.size() > kRowsPerPage)
        return false;
    // Changes to the screen start here. Departures go before arrivals, so that if one id both
    // leaves and comes back in these steps, the old row is taken away and not the new one.
    for (const QString& id : std::as_const(gone))
        retirerLigne(id + u'\n');
    m_historyRecorded = m_book->entrees();
    // The position is an index into the list just replaced, so the two must change together, and
    // before addHistoryRows reads either of them.
    m_historyNextRecorded = edge;

    // Newest first, so that the rows above an entry's are in place when its
    // own is placed: its row goes under those of the lines before it.
    std::sort(built.begin(), built.end(), std::greater<>());
    for (const qsizetype at : std::as_const(built)) {
        const CashEntry& e = m_historyRecorded.at(at);
        if (!ligneRetenue(e))
            continue;
        // Counts the rows standing above this entry by walking the merged book from its newest
        // line down to it. With a queued line at 10:10 that has a row, an entry at 10:08 the
        // filter hid, and this one at 10:05, the count is 1 and the row goes in at place 1.
        int above = 0;
        qsizetype r = m_historyRecorded.size() - 1;
        qsizetype q = m_historyQueued.size() - 1;
        while (true) {
            const bool queued = q >= 0 && m_historyQueued.at(q).at.toMSecsSinceEpoch()
                                              >= m_historyRecorded.at(r).at.toMSecsSinceEpoch();
            // The entry is reached only once no queued line of the same instant or later remains
            // before it. As the walk stops here, r never goes below `at`, so it needs no test
            // against zero.
            if (!queued && r == at)
                break;
            const CashEntry& before = queued ? m_historyQueued.at(q--) : m_historyRecorded.at(r--);
            above += m_historyRows.contains(cashHistoryKey(before)) ? 1 : 0;
        }
        QWidget* row = ligneHistorique(e);
        m_rows->insertWidget(above, row);
        // Children in the order of the rows, as a new list would have them.
        if (QLayoutItem* next = m_rows->itemAt(above + 1); next && next->widget())
            row->stackUnder(next->widget());
        else
            row->raise();
        ++m_historyBuilt;
    }
    // At least a page stays built.
    if (m_historyBuilt < kRowsPerPage)
        addHistoryRows(kRowsPerPage - m_historyBuilt);
    // The last row went and the filter keeps nothing more: a full build puts the "no movement"
    // note in place. The result is still true, since the history is then up to date.
    if (m_historyBuilt == 0)
        buildHistory();
    return true;
}

// Taking the row out of m_historyPrevious is what saves it from dropPrevious. A row is used again
// only if its entry compares equal; otherwise it is discarded and a new one is made under the same
// key.
QWidget* CashScreen::ligneHistorique(const CashEntry& e)
{
    const QString key = cashHistoryKey(e);
    BuiltLine built = m_historyPrevious.take(key);
    if (!built.row || !(built.entry == e)) {
        if (built.row) {
            built.row->hide();
            built.row->setParent(nullptr);
            built.row->deleteLater();
        }
        built = BuiltLine{e, nouvelleLigne(e)};
    }
    // The pointer is read before `built` is moved into the table.
    QWidget* row = built.row;
    m_historyRows.insert(key, std::move(built));
    return row;
}

// Builds the row from left to right: texts, amount, then actions. The buttons depend on the user's
// rights at this moment, and a row used again for an unchanged entry keeps the ones it was made
// with.
QWidget* CashScreen::nouvelleLigne(const CashEntry& e)
{
    // Made in the rows' widget: a row built apart and moved there would
    // have its style worked out a second time, with all its labels.
    auto* row = new QFrame(m_rows->parentWidget());
    row->setObjectName(QStringLiteral("cashLine"));
    row->setProperty("entryId", e.id);
    row->setProperty("queueId", e.queueId);
    if (e.queued)
        row->setStyleSheet(QStringLiteral("#cashLine{background:%1;border:1px solid %2;border-radius:%3px;}")
                               .arg(theme::css(cashHistoryTint(theme::warningOrange(), 0.10)),
                                    theme::css(theme::warningOrange()))
                               .arg(theme::radius::m));
    else
        theme::ZeryaTheme::styleWith(row, [](const theme::ThemeData& t) {
            return QStringLiteral("#cashLine{border:1px solid %1;border-radius:%2px;}")
                .arg(theme::css(t.divider))
                .arg(theme::radius::m);
        });
    auto* outer = new QHBoxLayout(row);
    outer->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    auto* lay = new QVBoxLayout;
    lay->setSpacing(theme::space::xxs);
    outer->addLayout(lay, 1);

    if (e.queued) {
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(row);
        icon->setPixmap(icons::pixmap(u"schedule", theme::warningOrange(), 14));
        top->addWidget(icon);
        auto* note = cashHistoryLine(QStringLiteral("Sur cet appareil — part dès le retour du réseau"), row,
                                     QStringLiteral("cashLineQueued"));
        note->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(theme::css(theme::warningOrange())));
        top->addWidget(note, 1);
        if (m_book->isAdmin()) {
            auto* cancel = new QPushButton(QStringLiteral("Annuler"), row);
            cancel->setObjectName(QStringLiteral("cashLineWithdraw"));
            theme::ZeryaTheme::makeTextButton(cancel);
            // The entry is captured by value, as in the other buttons of the row, because the row
            // may outlive the list it was read from.
            connect(cancel, &QPushButton::clicked, this, [this, e] { startTask(retirer(e)); });
            top->addWidget(cancel);
        }
        lay->addLayout(top);
    }

    auto* title = new CashHistoryText(e.label.isEmpty() ? models::label(e.kind) : e.label, row);
    title->setObjectName(QStringLiteral("cashLineTitle"));
    // Two lines of text and 2 pixels to spare: with a line spacing of 17 the limit is 36, and a
    // longer title is cut there.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    if (e.annule) {
        QFont f = title->font();
        f.setStrikeOut(true);
        title->setFont(f);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::muted);
    }
    lay->addWidget(title);

    QStringList parts{models::label(e.kind)};
    if (!e.category.isEmpty())
        parts << e.category;
    if (!e.beneficiary.isEmpty())
        parts << e.beneficiary;
    if (!e.pieceNumber.isEmpty())
        parts << QStringLiteral("pièce ") + e.pieceNumber;
    parts << e.modeLabel << cashHistoryTime(e.at);
    if (!e.byName.isEmpty())
        parts << QStringLiteral("par ") + e.byName;
    if (!e.approvedByName.isEmpty())
        parts << QStringLiteral("validé par ") + e.approvedByName;
    auto* detail = new CashHistoryText(parts.join(QStringLiteral(" · ")), row);
    detail->setObjectName(QStringLiteral("cashLineDetail"));
    theme::ZeryaTheme::setTextRole(detail, theme::TextRole::hint);
    lay->addWidget(detail);

    QString amountText;
    QString colour;
    // Both amounts above zero make an exchange, written with what left and then what came in, for
    // example -100 USD → +280000 CDF, and without colour since it is neither gain nor loss. An
    // income alone is green, and the rest is shown as money going out, in red.
    if (e.amountIn > 0 && e.amountOut > 0) {
        amountText = QStringLiteral("-") + models::montantTexte(e.amountOut) + QLatin1Char(' ') + e.deviseOut + QStringLiteral("  →  +")
                     + models::montantTexte(e.amountIn) + QLatin1Char(' ') + e.deviseIn;
    } else if (e.amountIn > 0) {
        amountText = QStringLiteral("+") + models::montantTexte(e.amountIn) + QLatin1Char(' ') + e.deviseIn;
        colour = theme::css(theme::successGreen());
    } else {
        amountText = QStringLiteral("-") + models::montantTexte(e.amountOut) + QLatin1Char(' ') + e.deviseOut;
        colour = theme::css(theme::brandRed());
    }
    auto* amount = new QLabel(amountText, row);
    amount->setObjectName(QStringLiteral("cashLineAmount"));
    amount->setStyleSheet(colour.isEmpty() ? QStringLiteral("font-weight:bold;")
                                           : QStringLiteral("font-weight:bold;color:%1;").arg(colour));
    // The amount in a column of its own, so that a list of lines reads as a
    // table: what, then how much, then what can be done.
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Bold is set on a copy of the font for measuring, because the label's weight comes from its
    // style sheet and its own font may not carry it yet. The sample text gives a minimum only: a
    // wider amount still gets its room.
    QFont amountFont = amount->font();
    amountFont.setBold(true);
    amount->setMinimumWidth(QFontMetrics(amountFont).horizontalAdvance(QStringLiteral("+0 000 000,00 USD")));
    outer->addSpacing(theme::space::m);
    outer->addWidget(amount, 0, Qt::AlignVCenter);

    // Deletion needs the cloud and an administrator; a counter-entry needs
    // neither, and the wrong entry stays to explain the correction.
    const bool ownWrite = e.kind == models::CashKind::entree || e.kind == models::CashKind::depense ||
                          e.kind == models::CashKind::change;
    // Offered for recorded incomes, expenses and exchanges with no operationId, to an
    // administrator or the entry's author. The test for an empty uid matters: without it, an entry
    // with no author would match a user who is not signed in.
    if (!e.queued && ownWrite && e.operationId.isEmpty() && (m_book->isAdmin() || (!m_book->uid().isEmpty() && e.byUid == m_book->uid()))) {
        auto* undo = new QToolButton(row);
        undo->setObjectName(QStringLiteral("cashLineCorrect"));
        undo->setAutoRaise(true);
        theme::ZeryaTheme::follow(undo, [undo] {
            undo->setIcon(icons::icon(u"undo", theme::ZeryaTheme::current().hint, 20));
        });
        undo->setToolTip(QStringLiteral("Corriger par une contre-écriture"));
        connect(undo, &QToolButton::clicked, this, [this, e] { startTask(corriger(e)); });
        outer->addWidget(undo, 0, Qt::AlignTop);
    }

    // A queued line is not in the cash book yet: its "Annuler" link withdraws it.
    if (m_book->isAdmin() && !e.queued) {
        auto* bin = new QToolButton(row);
        bin->setObjectName(QStringLiteral("cashLineDelete"));
        bin->setAutoRaise(true);
        bin->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 20));
        bin->setToolTip(QStringLiteral("Supprimer"));
        connect(bin, &QToolButton::clicked, this, [this, e] { startTask(supprimer(e)); });
        outer->addWidget(bin, 0, Qt::AlignTop);
    }
    // Every line keeps room for all the actions a line of this screen can
    // have, so that the amounts stand in one column.
    const int actionsShown = int(row->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size());
    const int actionSlots = m_book->isAdmin() ? 2 : 1;
    if (actionsShown < actionSlots) {
        // Measured once: every line's button has the same size.
        if (m_actionRoom < 0) {
            // A button that is never shown, made only for its size hint; the width is then kept
            // for the rows to come.
            QToolButton probe;
            probe.setAutoRaise(true);
            probe.setIcon(icons::icon(u"undo", theme::ZeryaTheme::current().hint, 20));
            m_actionRoom = probe.sizeHint().width();
        }
        // For an administrator, a queued line shows none of the two actions and gets two blanks,
        // and a sale's entry, which can only be deleted, gets one. The blanks go right after the
        // amount, so the real buttons stay at the right edge.
        for (int missing = actionsShown; missing < actionSlots; ++missing) {
            auto* room = new QWidget(row);
            room->setFixedSize(m_actionRoom, 1);
            outer->insertWidget(outer->indexOf(amount) + 1, room);
        }
    }
    return row;
}

// The entry is taken by value, since the list it came from can change during the two waits. After
// a successful deletion the book is read again; a failure leaves everything as shown.
QCoro::Task<void> CashScreen::supprimer(CashEntry entry)
{
    QString text = entry.label
                   + QStringLiteral("\n\nLe solde de la caisse sera recalculé sans elle. L'opération est définitive, "
                                    "mais une trace en est conservée pour pouvoir expliquer un écart plus tard.");
    // A non-empty operationId marks a line that comes from a sale, and the question then says that
    // the sale itself stays.
    if (!entry.operationId.isEmpty())
        text += QStringLiteral("\n\nCette ligne vient d'une vente : la supprimer ne supprime pas la vente, seulement "
                               "son entrée en caisse.");
    const bool yes = co_await guarded(this, cashHistoryAsk(this, QStringLiteral("cashDelete"),
                                                           QStringLiteral("Supprimer cette écriture"), text,
                                                           QStringLiteral("Annuler"), QStringLiteral("Supprimer"),
                                                           false));
    if (!yes || !m_book->repository())
        co_return;
    const QString failure = co_await m_book->deleteEntry(entry.id);
    if (!failure.isEmpty()) {
        SnackBar::failure(this, failure);
        co_return;
    }
    co_await load();
}

QCoro::Task<void> CashScreen::corriger(CashEntry entry)
{
    if (!m_book->repository())
        co_return;
    // The signs are turned round to show what will be written: an exchange that took out 100 USD
    // and brought in 280000 CDF is announced as -280000 CDF, +100 USD. An amount of zero is left
    // out.
    QStringList inverse;
    if (entry.amountIn > 0)
        inverse << QStringLiteral("-") + models::montantTexte(entry.amountIn) + QLatin1Char(' ') + entry.deviseIn;
    if (entry.amountOut > 0)
        inverse << QStringLiteral("+") + models::montantTexte(entry.amountOut) + QLatin1Char(' ') + entry.deviseOut;
    const QString label = entry.label.isEmpty() ? models::label(entry.kind) : entry.label;
    const QString text = QStringLiteral("« ") + label
                         + QStringLiteral(" » reste dans la caisse, et une écriture inverse (")
                         + inverse.join(QStringLiteral(", "))
                         + QStringLiteral(") la compense : le solde revient à ce qu'il était sans elle. Les deux lignes "
                                          "restent visibles pour expliquer la correction.");
    const bool yes = co_await guarded(this, cashHistoryAsk(this, QStringLiteral("cashCorrect"),
                                                           QStringLiteral("Corriger par une contre-écriture"), text,
                                                           QStringLiteral("Annuler"), QStringLiteral("Contre-passer"),
                                                           true));
    if (!yes || !m_book->repository())
        co_return;
    // The entry is moved only here, after the question's text has been made from it, and is not
    // read again below.
    const QString failure = co_await m_book->addCorrection(std::move(entry));
    if (!failure.isEmpty()) {
        SnackBar::failure(this, failure);
        co_return;
    }
    SnackBar::showMessage(this, QStringLiteral("Contre-écriture enregistrée : le solde est corrigé."),
                              SnackKind::Success, 4000);
}

QCoro::Task<void> CashScreen::retirer(CashEntry entry)
{
    // The queue id is what the withdrawal works by, so a line without one has nothing to withdraw,
    // and no question is asked.
    if (entry.queueId.isEmpty())
        co_return;
    const QString text = QStringLiteral("Cette pièce de ") + models::montantTexte(entry.amountIn) + QLatin1Char(' ') + entry.deviseIn
            + QStringLiteral(" n'est jamais partie au serveur : aucun stock n'a bougé, aucune recette n'a été écrite. "
                             "La retirer l'empêche simplement d'avoir lieu, et le solde revient à ce qu'il était.\n\n"
                             "C'est définitif : elle ne pourra pas être renvoyée.");
    const bool yes = co_await guarded(this, cashHistoryAsk(this, QStringLiteral("cashWithdraw"),
                                                           QStringLiteral("Retirer de la file"), text,
                                                           QStringLiteral("Garder"), QStringLiteral("Retirer"), false));
    if (!yes)
        co_return;
    // No repository is asked for here, unlike the deletion and the counter-entry: the piece is
    // still waiting on this device.
    const QString failure = co_await m_book->withdrawQueued(entry.queueId);
    if (!failure.isEmpty()) {
        SnackBar::failure(this, QStringLiteral("Retrait impossible : ") + failure);
        co_return;
    }
    SnackBar::showMessage(this, QStringLiteral("Pièce retirée. Elle ne partira pas."), SnackKind::Info, 4000);
}

} // namespace zerya::ui
