/*
 * Shows one kind of trade document as a live list whose rows can be searched, sent and, for
 * administrators, deleted. The constructor builds the pages and subscribes to the repository. Each
 * list that arrives replaces m_docs, and redraw rebuilds the rows from m_docs and m_query, the two
 * values that decide what is seen. Taps, holds and the add button start coroutines that run on
 * their own, each with its own copy of the document. A deletion removes no row by itself: the row
 * goes when a live list arrives without it.
 */
#include "trade/ui/trade_docs_screen.h"

#include "base/guarded_await.h"

#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "trade/ui/send_trade_doc_sheet.h"
#include "trade/ui/trade_doc_editor_screen.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

using models::TradeDocType;

namespace {

// A row that acts on a tap, and on a long press (or the context menu, the
// desktop's long press).
class TradeDocRow : public TapFrame {
public:
    // Used twice: rowFor draws the badge and the mark at these sizes, and resizeEvent takes them
    // off the width, so a change here moves both.
    static constexpr int kBadge = 40;
    static constexpr int kMark = 22;

    std::function<void()> onLongPress;
    // The same facts in two forms: one wrapped subtitle under the title, or one label per fact.
    // resizeEvent shows one form and hides the other.
    QWidget* stacked = nullptr;
    QList<QWidget*> columns;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TapFrame::resizeEvent(event);
        // Width left for the texts: badge 40 and mark 22 come off, then the two side margins and
        // the gaps on either side of the texts, as rowFor sets them.
        const int facts = width() - kBadge - kMark - 2 * theme::space::xs - 2 * theme::space::m;
        const bool wide = facts >= theme::kColumnsFromWidth;
        // isHidden reads the label's own flag, which holds even before the window is shown. When
        // it already matches, nothing is touched, so the layout pass that setVisible sets off does
        // not toggle the labels again.
        if (stacked && stacked->isHidden() == wide)
            return;
        if (stacked)
            stacked->setVisible(!wide);
        for (QWidget* w : columns)
            w->setVisible(wide);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A hold of 500 ms counts as a long press. m_long is cleared on the next press because the
        // release still has to read it.
        m_pressed.start(500);
        m_long = false;
        TapFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_pressed.stop();
        // After a long press the release is kept from TapFrame, so one gesture does not do both
        // actions. This holds also when onLongPress is empty.
        if (m_long)
            return;
        TapFrame::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        event->accept();
        if (onLongPress)
            onLongPress();
    }

public:
    TradeDocRow()
    {
        m_pressed.setSingleShot(true);
        QObject::connect(&m_pressed, &QTimer::timeout, this, [this] {
            m_long = true;
            if (onLongPress)
                onLongPress();
        });
    }

private:
    QTimer m_pressed;
    bool m_long = false;
};

} // namespace

TradeDocsScreen::TradeDocsScreen(TradeDeps deps, TradeDocType type, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_type(type), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("tradeDocsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tradeparts::addAppBar(root, this,
                          type == TradeDocType::po ? QStringLiteral("Bons de commande")
                                                   : QStringLiteral("Factures proforma"),
                          m_deps);
    // Without a workspace the screen stops at this message: m_repository stays empty, and the
    // search field, the stack and the list are not built. newPurchaseOrder and confirmDelete then
    // return at once, and redraw does too because m_docs is never filled.
    if (m_deps.tenantId().isEmpty()) {
        root->addWidget(
            tradeparts::centredText(ui::texts::aucuneEntreprise(), QStringLiteral("tradeDocsNoWorkspace"), this),
            1);
        return;
    }
    m_repository.emplace(m_deps.repository(m_deps.tenantId()));

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Rechercher un numéro, un destinataire…"),
                                    ZeryaSearchField::standardInsets(), {}, this);
    m_search->setObjectName(QStringLiteral("tradeDocsSearch"));
    root->addWidget(m_search);

    const PageBody body = pageBody(this, QStringLiteral("tradeDocsLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;

    m_emptyPage = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    m_emptyText = tradeparts::centredText({}, QStringLiteral("tradeDocsEmpty"), m_emptyPage, true);
    emptyLayout->addWidget(m_emptyText);
    m_stack->addWidget(m_emptyPage);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("tradeDocsList"));
    auto* column = new QVBoxLayout(inner);
    // Room for the floating button.
    column->setContentsMargins(theme::space::s, 0, theme::space::s, theme::space::fabRoom + theme::space::xxs);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    scroll->setWidget(readableColumn(inner, scroll));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    if (type == TradeDocType::po) {
        QPushButton* add = tradeparts::floatingAdd(body.grid, body.widget, QStringLiteral("Nouveau bon"),
                                                   QStringLiteral("tradeDocsNew"));
        connect(add, &QPushButton::clicked, this, [this] { newPurchaseOrder(); });
    }

    QPointer<TradeDocsScreen> self(this);
    // Each event carries the whole list, so it replaces m_docs instead of being merged in. m_sub
    // is the last member declared and so the first destroyed, before the members the callback
    // uses.
    m_sub = m_repository->watchDocs(type).listen([self](const QList<models::TradeDoc>& docs) {
        if (!self)
            return;
        self->m_docs = docs;
        self->redraw();
    });
}

TradeDocsScreen::~TradeDocsScreen() = default;

bool TradeDocsScreen::matches(const models::TradeDoc& doc, const QString& query)
{
    // Normalises again although setQuery has done so, since callers may pass raw text: " bc-12 "
    // finds the number "BC-120".
    const QString q = query.trimmed().toLower();
    return q.isEmpty() || doc.number.toLower().contains(q) || doc.partyName.toLower().contains(q);
}

QString TradeDocsScreen::subtitleOf(const models::TradeDoc& doc)
{
    // Amounts stay separate per currency and are never summed across currencies. A document
    // without totals starts at the date, with no empty part before it.
    QStringList totals;
    for (const auto& [currency, amount] : doc.totals())
        totals << models::montantTexte(amount, currency);
    QStringList parts;
    if (!totals.isEmpty())
        parts << totals.join(QStringLiteral(" + "));
    parts << models::dateTexte(doc.createdAt);
    parts << QStringLiteral("par ") + doc.byName;
    // Only "email" is told apart; any other channel that is not empty reads as WhatsApp. rowFor
    // words its state column by the same rule, so a new channel needs both places.
    if (!doc.sentChannel.isEmpty())
        parts << QStringLiteral("envoyé (") +
                     (doc.sentChannel == u"email" ? QStringLiteral("e-mail") : QStringLiteral("WhatsApp")) +
                     QLatin1Char(')');
    return parts.join(QStringLiteral(" · "));
}

void TradeDocsScreen::setQuery(const QString& text)
{
    // Kept in the form that matches compares, which is also what the empty page quotes: " BC-12 "
    // is shown back as "bc-12".
    m_query = text.trimmed().toLower();
    m_search->setTrailing(false, !m_query.isEmpty());
    redraw();
}

void TradeDocsScreen::redraw()
{
    // Until the first list arrives, an empty list cannot be told from one still loading. A query
    // typed meanwhile stays in m_query and is applied by the first event.
    if (!m_docs)
        return;
    tradeparts::clearRows(m_rows);
    int shown = 0;
    for (const models::TradeDoc& d : *m_docs) {
        if (!matches(d, m_query))
            continue;
        // The count is of matches, not of m_docs: three matches out of ten documents get two
        // dividers, with none above the first row.
        if (shown > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider(m_rows->parentWidget()));
        m_rows->addWidget(rowFor(d));
        ++shown;
    }
    if (shown > 0) {
        m_stack->setCurrentWidget(m_listPage);
        return;
    }
    // With a query typed, the text speaks of the search even when m_docs itself is empty.
    if (!m_query.isEmpty())
        m_emptyText->setText(QStringLiteral("Rien ne correspond à « ") + m_query + QStringLiteral(" »."));
    else if (m_type == TradeDocType::po)
        m_emptyText->setText(
            QStringLiteral("Aucun bon de commande.\nLe bouton « Nouveau bon » en crée un vers un fournisseur."));
    else
        m_emptyText->setText(QStringLiteral("Aucune proforma.\nElle se génère depuis la conversation d'un client (menu "
                                            "⋮ → Générer la facture proforma)."));
    m_stack->setCurrentWidget(m_emptyPage);
}

QWidget* TradeDocsScreen::rowFor(const models::TradeDoc& doc)
{
    auto* row = new TradeDocRow;
    row->setObjectName(QStringLiteral("tradeDocRow_") + doc.id);
    row->setCursor(Qt::PointingHandCursor);
    // The lambda and the coroutine each hold a copy of the document, because a live event may
    // replace m_docs and delete this row while the sheet is open. The returned task is dropped: a
    // QCoro coroutine starts at once and goes on without it.
    row->onTap = [this, doc] { send(doc); };
    if (m_deps.isAdmin())
        row->onLongPress = [this, doc] { confirmDelete(doc); };
    auto* h = new QHBoxLayout(row);
    // The columns' widths never hold the row wide: narrower, it stacks them.
    h->setSizeConstraint(QLayout::SetNoConstraint);
    // Ignored makes the layout disregard the row's width hint, so the list sets the width and
    // resizeEvent can choose a form from it.
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    h->setSpacing(theme::space::m);
    h->addWidget(tradeparts::roundBadge(m_type == TradeDocType::po ? u"local_shipping" : u"description",
                                        theme::onBrandRed(), theme::brandRed(), row, TradeDocRow::kBadge));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    const QString titleText = doc.number + QStringLiteral(" — ") + doc.partyName;
    auto* title = new QLabel(row);
    title->setObjectName(QStringLiteral("tradeDocTitle"));
    // Cut at a fixed 460 pixels, whatever the row's width; the tooltip keeps the full text.
    title->setText(title->fontMetrics().elidedText(titleText, Qt::ElideRight, 460));
    title->setToolTip(titleText);
    texts->addWidget(title);
    auto* subtitle = new QLabel(subtitleOf(doc), row);
    subtitle->setObjectName(QStringLiteral("tradeDocSubtitle"));
    subtitle->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + theme::space::xs);
    texts->addWidget(subtitle);
    row->stacked = subtitle;
    h->addLayout(texts, 1);

    // The same facts one by one, for the columns of a wide list.
    QStringList totals;
    for (const auto& [currency, amount] : doc.totals())
        totals << models::montantTexte(amount, currency);
    const bool sent = !doc.sentChannel.isEmpty();
    const QString sentText = !sent                         ? QStringLiteral("Non envoyé")
                             : doc.sentChannel == u"email" ? QStringLiteral("Envoyé (e-mail)")
                                                           : QStringLiteral("Envoyé (WhatsApp)");
    struct Fact {
        const char* name;
        QString text;
        int width;
        Qt::Alignment align;
    };
    // Fixed widths line the columns up from row to row, so an empty total still takes its 150
    // pixels. The four add up to 520 before the gaps between them.
    const Fact facts[] = {
        {"tradeDocTotal", totals.join(QStringLiteral(" + ")), 150, Qt::AlignRight},
        {"tradeDocDate", models::dateTexte(doc.createdAt), 110, Qt::AlignLeft},
        {"tradeDocBy", QStringLiteral("par ") + doc.byName, 130, Qt::AlignLeft},
        {"tradeDocState", sentText, 130, Qt::AlignLeft},
    };
    for (const Fact& f : facts) {
        auto* fact = new QLabel(row);
        fact->setObjectName(QString::fromLatin1(f.name));
        fact->setFixedWidth(f.width);
        fact->setAlignment(f.align | Qt::AlignVCenter);
        fact->setText(fact->fontMetrics().elidedText(f.text, Qt::ElideRight, f.width));
        fact->setToolTip(f.text);
        if (f.align != Qt::AlignRight)
            theme::ZeryaTheme::setTextRole(fact, theme::TextRole::muted);
        // Hidden at first while the subtitle is not: this is the narrow form, and the early return
        // in resizeEvent counts on the two starting in opposite states.
        fact->hide();
        row->columns << fact;
        h->addWidget(fact);
    }

    auto* mark = new QLabel(row);
    mark->setObjectName(sent ? QStringLiteral("tradeDocSent") : QStringLiteral("tradeDocUnsent"));
    // The glyph is drawn in a given colour, so follow has to draw it again after a change of
    // theme.
    theme::ZeryaTheme::follow(mark, [mark, sent] {
        icons::setGlyph(mark, sent ? u"mark_email_read" : u"mail_outline",
                        sent ? theme::successGreen() : theme::ZeryaTheme::current().hint, TradeDocRow::kMark);
    });
    h->addWidget(mark);
    return row;
}

QCoro::Task<void> TradeDocsScreen::newPurchaseOrder()
{
    if (!m_repository || m_type != TradeDocType::po)
        co_return;
    QPointer<TradeDocsScreen> self(this);
    std::optional<models::TradeDoc> saved;
    if (m_hooks.newPurchaseOrder) {
        saved = co_await m_hooks.newPurchaseOrder(this);
    } else {
        TradeDocEditorScreen::Inputs inputs;
        inputs.type = TradeDocType::po;
        saved = co_await TradeDocEditorScreen::ouvrir(this, m_deps, inputs);
    }
    // The editor can stay open for long and this screen may be gone when it returns, so no member
    // is touched before this check.
    endIfGone(self);
    // No value means the user left without saving. The document comes from the editor itself, so
    // the sheet opens without waiting for the live list to include it.
    if (saved)
        co_await send(*saved);
}

QCoro::Task<void> TradeDocsScreen::send(models::TradeDoc doc)
{
    // A hook replaces the sheet entirely; none of the dependencies below are prepared for it.
    if (m_hooks.send) {
        co_await m_hooks.send(this, doc);
        co_return;
    }
    SendTradeDocSheet::Deps deps;
    deps.documents = m_deps.documents;
    deps.client = m_deps.client;
    const QString agent = m_deps.user ? m_deps.user->displayName : QString();
    const QString tenantId = m_deps.tenantId();
    co_await SendTradeDocSheet::show(this, doc, agent, tenantId, deps);
}

QCoro::Task<void> TradeDocsScreen::confirmDelete(models::TradeDoc doc)
{
    // rowFor sets the long press for administrators only, but this method is public, so the right
    // is tested again here.
    if (!m_repository || !m_deps.isAdmin())
        co_return;
    auto asking = confirmAlert(
        this, QStringLiteral("tradeDocRemove"), QStringLiteral("Supprimer ") + doc.number,
        QStringLiteral("Supprimer ") + models::tradeKind(doc.type).label.toLower() + QLatin1Char(' ') + doc.number +
            QStringLiteral(" (") + doc.partyName +
            QStringLiteral(") ? Le PDF déjà envoyé chez le destinataire, lui, ne peut pas être rappelé."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    // The deletion works from a copy held in this coroutine's frame, not from the member of a
    // screen that may close meanwhile.
    const data::TradeRepository repository = *m_repository;
    // A refused deletion leaves the row in place: say why.
    auto deleting = runOrReport(this, repository.deleteDoc(doc.type, doc.id));
    co_await guarded(this, std::move(deleting));
    // The outcome of the deletion is not looked at here: the signal says the attempt is over, not
    // that the document is gone.
    emit changeDone();
}

} // namespace zerya::ui
