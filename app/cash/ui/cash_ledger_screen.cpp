/*
 * Shows the base's loaded entries as a searchable list with totals per currency and an export.
 * refresh() puts the entries that pass the search into m_shown, writes the summary, then clears
 * the rows and builds the first batch. From there addRows() carries on from m_built whenever the
 * list is scrolled near its end, and a resize across the column width rebuilds the same number of
 * rows in the other layout. m_built is an index into m_shown, and m_columns holds for all rows
 * built since the last clearRows(), so replacing the entries or the layout has to go through
 * clearRows().
 */
#include "cash/ui/cash_ledger_screen.h"

#include "base/clock.h"
#include "base/text.h"
#include "cash/services/cash_ledger_pdf.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CashEntry;
using models::CashKind;

namespace {

// Rows are built by batches as the list scrolls down.
constexpr int kLedgerBatch = 80;
// Each row has its own layout, so only fixed widths make the meta and amount columns line up from
// one row to the next.
constexpr int kLedgerMetaWidth = 260;
constexpr int kLedgerAmountWidth = 150;

// U+2212, the true minus sign, followed by a space; it is wider than a hyphen and pairs with the
// "+ " put before incoming amounts.
QString ledgerMinus()
{
    return QStringLiteral("\u2212 ");
}

QLabel* ledgerLabel(const QString& text, const QString& objectName, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Labels show text entered by users. Qt's default format detection would render something like
    // "<b>x</b>" as markup; plain text shows it as typed.
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        label->setStyleSheet(QStringLiteral("QLabel{%1}").arg(style));
    return label;
}

QString ledgerColour(const QColor& c)
{
    return QStringLiteral("color:%1;").arg(theme::css(c));
}

// The empty style means no stylesheet is set here, so the look comes from the hint text role
// alone.
QLabel* ledgerHint(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = ledgerLabel(text, objectName, {}, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

} // namespace

// titre() and indice() are static because they are called here to build the base's argument,
// before this object's own members exist. The base constructor has to have created m_middle,
// m_stack and m_export, which the body uses straight away.
CashLedgerScreen::CashLedgerScreen(CashLedgerDeps deps, CashKind kind, QWidget* parent)
    : CashLedgerBase(std::move(deps), kind,
                     Texts{QStringLiteral("cashLedger"), titre(kind), indice(kind),
                           QStringLiteral("Période du journal"),
                           QStringLiteral("Période trop chargée : seules les premières écritures sont affichées, et les "
                                          "totaux ci-dessous ne portent que sur elles. Resserrez la période ou "
                                          "choisissez une succursale.")},
                     parent)
{
    m_summary = new QFrame(this);
    m_summary->setObjectName(QStringLiteral("cashLedgerSummary"));
    // The object name in the selector matters: QLabel derives from QFrame, so a bare QFrame rule
    // would also paint the tint behind the two labels inside.
    m_summary->setStyleSheet(QStringLiteral("QFrame#cashLedgerSummary{background:%1;}")
                                 .arg(theme::brandRed(0.07).name(QColor::HexArgb)));
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    summary->setSpacing(theme::space::xxs);
    m_totals = ledgerLabel({}, QStringLiteral("cashLedgerTotals"), QStringLiteral("font-weight:bold;"), m_summary);
    m_totals->setWordWrap(true);
    m_count = ledgerHint({}, QStringLiteral("cashLedgerCount"), m_summary);
    summary->addWidget(m_totals);
    summary->addWidget(m_count);
    m_summary->hide();
    m_middle->addWidget(m_summary);

    m_list = new QScrollArea(m_stack);
    m_list->setObjectName(QStringLiteral("cashLedgerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so rows have to fit it; with the horizontal bar off,
    // anything wider could not be reached.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(m_list);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    // The stretch sits after m_rows, outside it, so a short list stays at the top and clearRows()
    // never removes it.
    column->addStretch(1);
    m_list->setWidget(inner);
    // The viewport is watched rather than the screen because its width is what the rows really
    // get, without the vertical scroll bar.
    m_list->viewport()->installEventFilter(this);
    m_stack->addWidget(m_list);
    m_content = m_list;
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The scroll bar counts in pixels, so the next batch is built 400 px before the end: with
        // a maximum of 5000, from 4600 on. Once all of m_shown is built, addRows() does nothing.
        if (value >= m_list->verticalScrollBar()->maximum() - 400)
            addRows(kLedgerBatch);
    });

    connect(m_export, &QToolButton::clicked, this, [this] { exporter(); });
    // Has to stay last: a QCoro task runs at once up to its first suspension, and refresh() uses
    // the summary, list and row layout created above. The task is not awaited, since a constructor
    // cannot be a coroutine.
    start();
}

CashLedgerScreen::~CashLedgerScreen() = default;

bool CashLedgerScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Crossing the width of the columns lays the built rows out again.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize &&
        (m_list->viewport()->width() >= theme::kColumnsFromWidth) != m_columns) {
        // clearRows() resets m_built to 0, so the count is kept first; rebuilding as many rows
        // keeps what had already been scrolled into view.
        const int built = m_built;
        clearRows();
        addRows(built);
    }
    // The resize is only observed, and the event goes on to the base's handling.
    return CashLedgerBase::eventFilter(watched, event);
}

void CashLedgerScreen::clearRows()
{
    // takeAt() hands over the layout item but deleting that item does not delete its widget, so
    // both are deleted. Dividers are widgets in the same layout and go the same way.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_built = 0;
    // The only place the layout mode is set, while no row exists, so the list never mixes rows in
    // columns with stacked ones.
    m_columns = m_list->viewport()->width() >= theme::kColumnsFromWidth;
}

QString CashLedgerScreen::titre(CashKind kind)
{
    return cash::journalTitle(kind);
}

QString CashLedgerScreen::vide(CashKind kind)
{
    switch (kind) {
    case CashKind::depense:
        return QStringLiteral("Aucune dépense sur cette période.");
    case CashKind::entree:
        return QStringLiteral("Aucune entrée hors vente sur cette période.");
    case CashKind::change:
        return QStringLiteral("Aucun change sur cette période.");
    // CashKind::depense, entree and change have their own sentence; any other kind gets this
    // neutral one.
    default:
        return QStringLiteral("Aucune écriture sur cette période.");
    }
}

QString CashLedgerScreen::indice(CashKind kind)
{
    switch (kind) {
    case CashKind::depense:
        return QStringLiteral("Motif, bénéficiaire, catégorie, montant…");
    case CashKind::change:
        return QStringLiteral("Devise, montant, auteur…");
    // Unlike in vide(), CashKind::entree has no hint of its own and takes this one.
    default:
        return QStringLiteral("Libellé, motif, auteur, montant…");
    }
}

QString CashLedgerScreen::quand(const QDateTime& at, const QDateTime& now)
{
    const QDateTime local = at.toLocalTime();
    const QString time = models::heureTexte(local);
    // Compares calendar days in local time, not elapsed hours: an entry of 23:50 read at 00:10
    // already carries its date.
    if (local.date() == now.toLocalTime().date())
        return time;
    return cash::jourCourt(local.date()) + QLatin1Char(' ') + time;
}

QList<CashEntry> CashLedgerScreen::affichees() const
{
    // Empty while loading or after an error, whatever entries the base still holds; this is what
    // turns off the export and the summary in refresh().
    if (isLoading() || !errorText().isEmpty())
        return {};
    const QString& q = query();
    if (q.isEmpty())
        return entries();
    QList<CashEntry> out;
    for (const CashEntry& e : entries()) {
        // Amounts are compared as the text montantTexte() writes, so a search matches them in
        // their displayed form, not by value.
        const QString texts[] = {e.label,     e.category,   e.beneficiary, e.motif,
                                 e.byName,    e.city,       e.modeLabel,   e.deviseIn,
                                 e.deviseOut, models::montantTexte(e.amountIn), models::montantTexte(e.amountOut)};
        for (const QString& text : texts) {
            // The query is already trimmed and folded by the base, so only the entry's text is
            // folded here. The break keeps an entry that matches in several fields from being
            // listed twice.
            if (sansAccentNiCasse(text).contains(q)) {
                out << e;
                break;
            }
        }
    }
    return out;
}

QString CashLedgerScreen::perimetre() const
{
    QString period = cash::periodeLabel(periode());
    // Without a range, the plage period keeps its general caption, "Entre deux dates".
    if (periode() == cash::Periode::plage && range())
        period = cash::jour(range()->start.toLocalTime().date()) + QStringLiteral(" → ") +
                 cash::jour(range()->end.toLocalTime().date());
    return brancheTexte() + QStringLiteral(" · ") + period;
}

void CashLedgerScreen::refresh()
{
    // Taken once per refresh, so that the totals, the count and all later batches of rows come
    // from the same list.
    m_shown = affichees();
    // Set before the early returns, so the button and the summary also follow the loading, error
    // and empty states.
    m_export->setEnabled(!m_shown.isEmpty());
    m_summary->setVisible(!m_shown.isEmpty());
    if (isLoading() || !errorText().isEmpty())
        return;
    // Tested before the empty list: without a branch nothing can be shown, and a message about the
    // period or the search would hide the reason.
    if (noBranch()) {
        showMessage(QStringLiteral("Aucune succursale ne vous est rattachée. Votre administrateur doit vous en "
                                   "attribuer une dans Paramètres → Utilisateurs."));
        return;
    }
    if (m_shown.isEmpty()) {
        showMessage(query().isEmpty() ? vide(m_kind)
                                      : QStringLiteral("Aucun résultat pour « ") + typedSearch() + QStringLiteral(" »."));
        return;
    }

    // Totals are kept by currency and never added across currencies: outgoing sums come first,
    // then incoming ones, each followed by its currency. They cover the entries kept by the
    // search, not all those loaded.
    const cash::TotauxDevise totaux = cash::totauxParDevise(m_shown);
    QStringList parts;
    for (const QString& devise : totaux.sorties.keys())
        parts << ledgerMinus() + models::montantTexte(totaux.sorties.value(devise)) + QLatin1Char(' ') + devise;
    for (const QString& devise : totaux.entrees.keys())
        parts << QStringLiteral("+ ") + models::montantTexte(totaux.entrees.value(devise)) + QLatin1Char(' ') + devise;
    m_totals->setText(parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral("   ·   ")));
    const qsizetype n = m_shown.size();
    m_count->setText(perimetre() + QStringLiteral("  ·  ") + QString::number(n) + QLatin1Char(' ') +
                     (n < 2 ? QStringLiteral("écriture") : QStringLiteral("écritures")) +
                     (query().isEmpty() ? QString() : QStringLiteral(" trouvées")));

    // The old rows were built from the previous m_shown, so they go before the first batch is
    // built, and the list returns to the top.
    clearRows();
    addRows(kLedgerBatch);
    m_list->verticalScrollBar()->setValue(0);
    m_stack->setCurrentWidget(m_list);
}

void CashLedgerScreen::addRows(int count)
{
    QWidget* parent = m_list->widget();
    // Stops at the last entry: with 200 entries and batches of 80, successive calls end at 80, 160
    // and 200.
    const int end = std::min<int>(int(m_shown.size()), m_built + count);
    for (; m_built < end; ++m_built) {
        // Tested on the overall index, not per batch, so a divider also separates the last row of
        // one batch from the first of the next.
        if (m_built > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider(parent));
        m_rows->addWidget(ligne(m_shown.at(m_built), parent));
    }
}

QWidget* CashLedgerScreen::ligne(const CashEntry& e, QWidget* parent) const
{
    // The direction comes from the amount, not the kind: without a positive amountOut, the row is
    // drawn as incoming. An exchange has both sides, so it is tested first wherever it matters.
    const bool outgoing = e.amountOut > 0;
    const bool exchange = e.kind == CashKind::change;
    const QColor red = theme::brandRed();
    const QColor green = theme::successGreen();

    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("cashLedgerRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::m);

    auto* badge = new QLabel(row);
    badge->setObjectName(QStringLiteral("cashLedgerBadge"));
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    // An exchange is drawn in the hint colour of the look of the moment.
    theme::ZeryaTheme::follow(badge, [badge, exchange, outgoing, red, green] {
        // Looked up inside the callback so that it follows the current theme; the callback
        // captures by value because it can run after ligne() has returned.
        const QColor accent = exchange ? theme::ZeryaTheme::current().hint : (outgoing ? red : green);
        QColor disc = accent;
        disc.setAlphaF(0.15);
        badge->setPixmap(icons::pixmap(exchange ? u"swap_horiz" : (outgoing ? u"arrow_upward" : u"arrow_downward"),
                                       accent, 18));
        badge->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:%2px;}")
                                 .arg(disc.name(QColor::HexArgb))
                                 .arg(badge->width() / 2));
    });
    h->addWidget(badge, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    const QString title = e.label.isEmpty() ? models::label(e.kind) : e.label;
    texts->addWidget(ledgerLabel(title, QStringLiteral("cashLedgerRowTitle"), QStringLiteral("font-weight:600;"), row));
    QStringList detail;
    for (const QString& part : {e.category, e.beneficiary, e.motif}) {
        if (!part.isEmpty())
            detail << part;
    }
    if (!detail.isEmpty())
        texts->addWidget(ledgerLabel(detail.join(QStringLiteral(" · ")), QStringLiteral("cashLedgerRowDetail"), {}, row));
    QStringList meta{quand(e.at, zerya::now())};
    // The city is only useful when all branches are mixed; with one selected, the summary already
    // names it.
    if (selectedBranch().isEmpty() && !e.city.isEmpty())
        meta << e.city;
    if (!e.byName.isEmpty())
        meta << e.byName;
    if (!exchange)
        meta << e.modeLabel;
    // What, then when and who, then the amounts: in columns at the same
    // places on every row of a wide list, stacked on a narrow one.
    QLabel* metaLabel = ledgerHint(meta.join(QStringLiteral(" · ")), QStringLiteral("cashLedgerRowMeta"), row);
    if (!m_columns)
        texts->addWidget(metaLabel);
    for (int i = 0; i < texts->count(); ++i) {
        // With an ignored width hint, a long text cannot push the row wider than the viewport. In
        // columns metaLabel is not in this layout and keeps its fixed width.
        if (auto* label = qobject_cast<QLabel*>(texts->itemAt(i)->widget()))
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // one line, cut by the row
    }
    h->addLayout(texts, 1);
    if (m_columns) {
        metaLabel->setFixedWidth(kLedgerMetaWidth);
        h->addWidget(metaLabel, 0, Qt::AlignVCenter);
    }

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(theme::space::xxs);
    const QString out = ledgerMinus() + models::montantTexte(e.amountOut) + QLatin1Char(' ') + e.deviseOut;
    const QString in = QStringLiteral("+ ") + models::montantTexte(e.amountIn) + QLatin1Char(' ') + e.deviseIn;
    const QString bold = QStringLiteral("font-weight:bold;");
    if (exchange) {
        trailing->addWidget(ledgerLabel(out, QStringLiteral("cashLedgerRowOut"), ledgerColour(red) + bold, row));
        trailing->addWidget(ledgerLabel(in, QStringLiteral("cashLedgerRowIn"), ledgerColour(green) + bold, row));
        // The rate line appears only for a positive rate, so an exchange without one shows just
        // its two amounts.
        if (e.rate > 0)
            trailing->addWidget(ledgerHint(QStringLiteral("taux ") + models::montantTexte(e.rate),
                                           QStringLiteral("cashLedgerRowRate"), row));
    } else if (outgoing) {
        trailing->addWidget(ledgerLabel(out, QStringLiteral("cashLedgerRowOut"), ledgerColour(red) + bold, row));
    } else {
        trailing->addWidget(ledgerLabel(in, QStringLiteral("cashLedgerRowIn"), ledgerColour(green) + bold, row));
    }
    for (int i = 0; i < trailing->count(); ++i)
        trailing->itemAt(i)->setAlignment(Qt::AlignRight);
    if (m_columns) {
        auto* amounts = new QWidget(row);
        amounts->setObjectName(QStringLiteral("cashLedgerRowAmounts"));
        amounts->setFixedWidth(kLedgerAmountWidth);
        // A layout set on a widget takes the style's default margins, unlike one nested in another
        // layout; zero leaves the amounts the full column width.
        trailing->setContentsMargins(0, 0, 0, 0);
        amounts->setLayout(trailing);
        h->addWidget(amounts, 0, Qt::AlignVCenter);
    } else {
        h->addLayout(trailing);
    }
    return row;
}

QCoro::Task<void> CashLedgerScreen::exporter()
{
    // Filters again at the time of the click. The local copy lives in the coroutine's frame, so it
    // remains valid across the suspension below even if the live entries change.
    const QList<CashEntry> shown = affichees();
    if (shown.isEmpty())
        co_return;
    // The first argument is true when the journal covers all branches. The task is handed on
    // unawaited, so that openDocument() waits for it and can show its failure.
    QCoro::Task<QString> building =
        cash::journalPdf(selectedBranch().isEmpty(), m_kind, shown, brancheTexte(), periodeDocument(), isTruncated());
    co_await openDocument(std::move(building));
}

} // namespace zerya::ui
