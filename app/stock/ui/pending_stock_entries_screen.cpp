/*
 * Shows the stock entries that wait for an administrator as cards and sends his verdict on them.
 * The constructor stops at a plain notice when there is no user or the user is not an
 * administrator; otherwise it prepares the repository and listens to the live list. A delivery
 * replaces the entries held and rebuilds the cards through redraw() and carte(). A card's buttons
 * start trancher(), which asks in a dialog, sends the answer and reports the result in a snack
 * bar. It leaves the entries held alone, so the cards change only when the live list delivers
 * again.
 */
#include "stock/ui/pending_stock_entries_screen.h"

#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* pendingEntriesLabel(const QString& text, QWidget* parent, const QString& name, bool hint = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Left to itself, QLabel guesses the format of its text, and a name or reason holding tags
    // would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (hint)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// A null icon gives the text alone. The label's object name is the page's plus "Text", so
// "pendingEmpty" contains "pendingEmptyText"; renaming a page renames its label too.
QWidget* pendingEntriesCentred(QWidget* parent, const QString& name, const QString& text, const char16_t* icon)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* lay = new QVBoxLayout(page);
    lay->addStretch(1);
    if (icon) {
        auto* pic = new QLabel(page);
        // The colour is drawn into the pixmap itself, so the callback reads the theme again each
        // time it runs instead of keeping one colour.
        theme::ZeryaTheme::follow(pic, [pic, icon] {
            pic->setPixmap(icons::pixmap(icon, theme::ZeryaTheme::current().hint, 56));
        });
        lay->addWidget(pic, 0, Qt::AlignHCenter);
    }
    auto* label = pendingEntriesLabel(text, page, name + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    lay->addWidget(label);
    lay->addStretch(1);
    return page;
}

QString pendingEntriesDialogText(const models::PendingStockEntry& entry, bool approve)
{
    if (approve)
        return QStringLiteral("La marchandise entrera dans le stock de ") + entry.cityName
               + QStringLiteral(", au nom de ") + entry.byName
               + QStringLiteral(". Les prix retenus seront ceux du catalogue AU JOUR D'AUJOURD'HUI.");
    return QStringLiteral("Rien n'entrera en stock. ") + entry.byName
           + QStringLiteral(" verra votre motif : dites ce qui ne va pas, c'est ce qui évitera la deuxième erreur.");
}

QString pendingEntriesApproved(bool crmSynced)
{
    // The full stop is added last so that both forms end alike: "... en stock." or "... en stock,
    // recopiée dans Dosra."
    QString text = QStringLiteral("Entrée validée ✅ — marchandise en stock");
    if (crmSynced)
        text += QStringLiteral(", recopiée dans Dosra");
    return text + QLatin1Char('.');
}

// The dialog asking to approve or refuse; the refusal's reason field when refusing.
QDialog* pendingEntriesDialog(QWidget* from, const models::PendingStockEntry& entry, bool approve, QTextEdit** reason)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("pendingReviewDialog"),
                                  approve ? QStringLiteral("Valider cette entrée ?") : QStringLiteral("Refuser l'entrée"));
    // The cast is unchecked: it relies on alertDialog() giving its dialog a QVBoxLayout. Another
    // kind of layout there would make the addLayout() and addWidget() calls below undefined.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(pendingEntriesLabel(pendingEntriesDialogText(entry, approve), dialog, QStringLiteral("pendingReviewText")));
    *reason = nullptr;
    // Only a refusal has a reason field. For an approval *reason stays null, and trancher() tests
    // for that before reading any text. The field is two text lines high plus 16 pixels: a line
    // spacing of 17 gives 50.
    if (!approve) {
        lay->addWidget(pendingEntriesLabel(QStringLiteral("Motif du refus"), dialog, QStringLiteral("pendingReviewReasonLabel")));
        *reason = new QTextEdit(dialog);
        (*reason)->setObjectName(QStringLiteral("pendingReviewReason"));
        (*reason)->setAcceptRichText(false);
        (*reason)->setPlaceholderText(QStringLiteral("Ex. quantité ne correspond pas au bon de livraison"));
        (*reason)->setFixedHeight((*reason)->fontMetrics().lineSpacing() * 2 + 16);
        lay->addWidget(*reason);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* back = addDialogAction(actions, dialog, QStringLiteral("pendingReviewBack"), QStringLiteral("Retour"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("pendingReviewConfirm"),
                                    approve ? QStringLiteral("Valider") : QStringLiteral("Refuser"));
    confirm->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme::css(approve ? theme::successGreen() : theme::brandRed())));
    // The buttons only close the dialog. The answer travels as its result code, which trancher()
    // compares with QDialog::Accepted, so closing with Escape, a rejection in Qt, counts as going
    // back.
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    return dialog;
}

} // namespace

PendingStockEntriesScreen::PendingStockEntriesScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("pendingStockEntriesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Without a user there is not even a bar. Both early returns of this constructor leave m_list
    // null and nothing subscribed, so redraw() must not be called on such a screen.
    if (!m_deps.user) {
        root->addWidget(pendingEntriesCentred(this, QStringLiteral("pendingNoSession"), QStringLiteral("Aucune session."), nullptr));
        return;
    }
    // The back arrow needs both the flag and a callback: the flag alone would show a button that
    // leads nowhere.
    const bool back = m_deps.showBack && m_deps.onBack;
    auto* bar = new ZeryaAppBar(QStringLiteral("Entrées à valider"), {}, nullptr, back, this);
    if (back)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    // Reviewing is an administrator's, whatever led here.
    if (!m_deps.user->isAdmin()) {
        root->addWidget(pendingEntriesCentred(this, QStringLiteral("pendingRefused"),
                                       QStringLiteral("Accès refusé : réservé à l'administrateur."), nullptr),
                        1);
        return;
    }
    // A repository handed in by the caller is kept; otherwise one is made for the user's own
    // workspace. Either way it is given the user before it is watched or copied by trancher().
    if (!m_deps.repo)
        m_deps.repo.emplace(m_deps.user->tenantId);
    m_deps.repo->setUser(*m_deps.user);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    // From here on redraw() has a layout to fill, so this must come before the subscription, whose
    // listener calls it.
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_list->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll, 1);

    m_sub = m_deps.repo->watchPendingEntries().listen(
        [this](const QList<models::PendingStockEntry>& list) {
            // The delivered list replaces the whole of the old one. m_loaded is what tells an
            // empty list that has arrived from one still awaited, and so the inbox notice from the
            // ring.
            m_entries = list;
            m_loaded = true;
            redraw();
        },
        [](std::exception_ptr) {
            // The live list retries; what last arrived stays.
        });
    // Draws the state as it stands, which is the ring as long as no list has arrived.
    redraw();
}

void PendingStockEntriesScreen::redraw()
{
    // Everything is rebuilt from m_entries on each call, so a card keeps no state of its own
    // between two deliveries.
    clearLayout(m_list);
    QWidget* host = m_list->parentWidget();
    if (!m_loaded) {
        auto* ring = new ProgressRing(32, 3, host);
        ring->setObjectName(QStringLiteral("pendingLoading"));
        m_list->addStretch(1);
        m_list->addWidget(ring, 0, Qt::AlignHCenter);
        m_list->addStretch(1);
    } else if (m_entries.isEmpty()) {
        m_list->addWidget(pendingEntriesCentred(host, QStringLiteral("pendingEmpty"),
                                         QStringLiteral("Aucune entrée n'attend votre validation."), u"inbox"),
                          1);
    } else {
        for (const models::PendingStockEntry& e : std::as_const(m_entries))
            m_list->addWidget(carte(e, host));
        // Takes up the height left over, so that a few cards stay at the top instead of spreading
        // down the page.
        m_list->addStretch(1);
    }
    emit redrawn();
}

// Builds one card: branch and total, who recorded it and when, supplier invoice, lines, then the
// two buttons. The entry is copied into the button handlers, so they do not depend on the list
// element it was built from.
QWidget* PendingStockEntriesScreen::carte(const models::PendingStockEntry& entry, QWidget* host)
{
    auto* card = new QFrame(host);
    card->setObjectName(QStringLiteral("pendingCard"));
    card->setProperty("entryId", entry.id);
    // The selector names the card by its object name because QLabel is itself a QFrame: a bare
    // QFrame rule would draw the border round every label inside as well.
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#pendingCard{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xs);

    // Adds up quantities across different products, so lines of 3 and 2.5 make a title of 5.5
    // articles. An entry without lines shows zero.
    double total = 0;
    for (const models::PendingStockLine& l : entry.lines)
        total += l.qte;
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(u"download", theme::successGreen(), 20));
    head->addWidget(icon);
    auto* title = pendingEntriesLabel(entry.cityName + QStringLiteral(" — ") + stockQte(total) + QStringLiteral(" article(s)"),
                               card, QStringLiteral("pendingCardTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    head->addWidget(title, 1);
    lay->addLayout(head);

    // Only the parts that exist are joined, so a missing author or date leaves no stray separator.
    // With none of the three, the label is still added, with empty text.
    QStringList parts;
    if (!entry.byName.isEmpty())
        parts << QStringLiteral("saisi par ") + entry.byName;
    if (entry.at) {
        const QDateTime local = entry.at->toLocalTime();
        parts << models::jourMoisAHeureTexte(local);
    }
    if (!entry.motif.isEmpty())
        parts << entry.motif;
    lay->addWidget(pendingEntriesLabel(parts.join(QStringLiteral(" · ")), card, QStringLiteral("pendingCardInfo"), true));
    if (!entry.invoiceNumber.isEmpty()) {
        auto* tag = pendingEntriesLabel(QStringLiteral("Facture fournisseur ") + entry.invoiceNumber, card,
                                 QStringLiteral("pendingCardInvoice"));
        tag->setWordWrap(false);
        theme::ZeryaTheme::styleWith(tag, [](const theme::ThemeData& t) {
            return QStringLiteral("background:%1;border-radius:%2px;padding:%3px %4px;")
                .arg(theme::css(t.primaryContainer))
                .arg(theme::radius::s)
                .arg(theme::space::xxs)
                .arg(theme::space::s);
        });
        // Aligned left so that the tinted background fits the text instead of filling the width of
        // the card.
        lay->addWidget(tag, 0, Qt::AlignLeft);
    }
    for (const models::PendingStockLine& l : entry.lines) {
        auto* row = new QHBoxLayout;
        auto* dot = new QLabel(QStringLiteral("•"), card);
        row->addWidget(dot);
        auto* name = new QLabel(card);
        name->setObjectName(QStringLiteral("pendingLineName"));
        // The name is cut to 420 pixels once, when the card is built, and does not adapt to the
        // width of the window. The tooltip keeps it whole.
        name->setText(name->fontMetrics().elidedText(l.name, Qt::ElideRight, 420));
        name->setToolTip(l.name);
        row->addWidget(name, 1);
        auto* qte = pendingEntriesLabel(stockQte(l.qte), card, QStringLiteral("pendingLineQte"));
        qte->setWordWrap(false);
        qte->setStyleSheet(QStringLiteral("font-weight: bold;"));
        row->addWidget(qte);
        lay->addLayout(row);
    }
    auto* buttons = new QHBoxLayout;
    auto* approve = new QPushButton(icons::icon(u"check", theme::onBrandRed(), 18), QStringLiteral("Valider"), card);
    approve->setObjectName(QStringLiteral("pendingApprove"));
    approve->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%3px;padding:%4px %5px;}")
                               .arg(theme::css(theme::successGreen()), theme::css(theme::onBrandRed()))
                               .arg(theme::radius::s)
                               .arg(theme::space::s)
                               .arg(theme::space::l));
    auto* refuse = new QPushButton(icons::icon(u"close", theme::brandRed(), 18), QStringLiteral("Refuser"), card);
    refuse->setObjectName(QStringLiteral("pendingRefuse"));
    refuse->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:%2px;padding:%3px %4px;}")
                              .arg(theme::css(theme::brandRed()))
                              .arg(theme::radius::s)
                              .arg(theme::space::s)
                              .arg(theme::space::l));
    // trancher() is a coroutine, so the click returns while the dialog is still open. The empty
    // callback is there because nothing is left to do here at the end: messages are shown inside
    // the coroutine.
    connect(approve, &QPushButton::clicked, this,
            [this, entry] { QCoro::connect(trancher(entry, true), this, [] {}); });
    connect(refuse, &QPushButton::clicked, this,
            [this, entry] { QCoro::connect(trancher(entry, false), this, [] {}); });
    buttons->addWidget(approve);
    buttons->addWidget(refuse);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    return card;
}

// The entry is taken by value because the coroutine outlives the call: a delivery may replace
// m_entries and rebuild the cards while the dialog is open.
QCoro::Task<void> PendingStockEntriesScreen::trancher(models::PendingStockEntry entry, bool approve)
{
    if (!m_deps.repo)
        co_return;
    QTextEdit* reason = nullptr;
    QDialog* dialog = pendingEntriesDialog(this, entry, approve, &reason);
    QString motif;
    // The reason is read by a callback handed to the dialog's run, so nothing below touches the
    // field, which belongs to the dialog. Capturing motif by reference holds because it lives in
    // the coroutine's frame. Trimming turns a reason made only of spaces into an empty string.
    std::function<void(int)> read = [reason, &motif](int) {
        if (reason)
            motif = reason->toPlainText().trimmed();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    if (result != QDialog::Accepted)
        co_return;
    // Copies kept in the coroutine's frame last across the wait below, whatever happens meanwhile
    // to the screen's own members.
    const data::StockRepository repo = *m_deps.repo;
    const QString id = entry.id;
    try {
        // The same call carries both verdicts; for an approval motif is empty, since the dialog
        // had no field.
        const models::StockMoveResult r = co_await guarded(this, repo.reviewEntry(id, approve, motif));
        if (approve)
            SnackBar::showMessage(this, pendingEntriesApproved(r.crmSynced), SnackKind::Success);
        else
            SnackBar::showMessage(this, QStringLiteral("Entrée refusée."), SnackKind::Partial);
    } catch (const models::StockException& e) {
        // Only StockException becomes a message here. The entry stays in m_entries, so its card
        // can be used again.
        SnackBar::failure(this, e.message());
    }
}

} // namespace zerya::ui
