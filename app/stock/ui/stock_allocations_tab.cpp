/*
 * Lists the stock entrusted to agents in a branch: first the hand-overs waiting for a signature,
 * then the shares already held, grouped by agent. The data lives in m_allocations, which takes the
 * branch and the query and emits changed(); each signal rebuilds the whole list from scratch. A
 * waiting hand-over can be cancelled after a confirmation, with its id reserved in m_allocations
 * so that a second request cannot start meanwhile. Tapping a share opens the statement of its
 * agent.
 */
#include "stock/ui/stock_allocations_tab.h"

#include "base/errors.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "stock/state/stock_allocations.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

namespace zerya::ui {

// m_list must exist before redraw() runs. The direct call at the end fills the tab at once,
// without waiting for a first changed().
StockAllocationsTab::StockAllocationsTab(data::StockRepository repo, QString tenantId, QWidget* parent)
    : QWidget(parent), m_tenantId(std::move(tenantId)),
      m_allocations(new state::StockAllocations(std::move(repo), this))
{
    setObjectName(QStringLiteral("stockAllocationsTab"));
    m_list = stockTabsColumn(this);
    connect(m_allocations, &state::StockAllocations::changed, this, &StockAllocationsTab::redraw);
    redraw();
}

// Draws nothing itself: the list follows when m_allocations emits changed(). setQuery() works the
// same way.
void StockAllocationsTab::setBranch(const QString& cityId)
{
    m_allocations->setBranch(cityId);
}

void StockAllocationsTab::setQuery(const QString& query)
{
    m_allocations->setQuery(query);
}

QList<models::StockHandover> StockAllocationsTab::handovers() const
{
    return m_allocations->handovers();
}

QList<models::AgentStock> StockAllocationsTab::shares() const
{
    return m_allocations->shares();
}

// Empties the column and builds it again, so no row widget may be kept from one call to the next.
// What a button or a tile needs later is copied into its handler. Both ways out end with
// redrawn().
void StockAllocationsTab::redraw()
{
    clearLayout(m_list);
    // New widgets are given the parent that owns the column's layout, not the tab itself.
    QWidget* host = m_list->parentWidget();
    const QList<models::StockHandover> waiting = handovers();
    const QList<models::AgentStock> held = shares();
    // The message needs both lists empty; with only one of them empty, its section is simply left
    // out.
    if (waiting.isEmpty() && held.isEmpty()) {
        m_list->addWidget(stockTabsEmpty(
            {QStringLiteral("Aucune part de stock confiée à un agent dans cette succursale."),
             QStringLiteral("Touchez un produit (onglet Stock) puis « Affecter à un agent ».")},
            host));
        m_list->addStretch(1);
        emit redrawn();
        return;
    }
    if (!waiting.isEmpty()) {
        // The number counts hand-overs, not units: two hand-overs of 5 pieces each show (2).
        auto* head = plainText(QStringLiteral("📤 En attente de confirmation (") + QString::number(waiting.size())
                                        + QStringLiteral(")"),
                                    host, QStringLiteral("stockHandoversHeading"));
        head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, 0);
        head->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::warningOrange())));
        m_list->addWidget(head);
        auto* explain = plainText(
            QStringLiteral("Remis, mais pas encore signé par l'agent : ces quantités ne sont comptées dans la part "
                           "de personne. Elles restent réservées sur le stock de la succursale."),
            host, QStringLiteral("stockHandoversNote"));
        explain->setContentsMargins(theme::space::l, theme::space::xxs, theme::space::l, theme::space::s);
        theme::ZeryaTheme::setTextRole(explain, theme::TextRole::hint);
        m_list->addWidget(explain);
        for (const models::StockHandover& h : waiting) {
            auto* row = new QWidget(host);
            row->setObjectName(QStringLiteral("stockHandover"));
            // The id goes on the widget as well, because the rows of this section all share one
            // object name.
            row->setProperty("handoverId", h.id);
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
            lay->setSpacing(theme::space::m);
            auto* icon = new QLabel(row);
            icon->setPixmap(icons::pixmap(u"hourglass_top", theme::warningOrange(), 22));
            lay->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(theme::space::xxs);
            texts->addWidget(plainText(stockQte(h.qte) + QStringLiteral(" × ") + h.productName
                                                + QStringLiteral(" → ") + h.agentName,
                                            row, QStringLiteral("stockHandoverTitle")));
            // The author and the date are each optional. The separator is only put between parts
            // that exist, so with the date alone the line starts directly at "affecté le".
            QStringList parts;
            if (!h.byName.isEmpty())
                parts << QStringLiteral("par ") + h.byName;
            if (h.at)
                parts << QStringLiteral("affecté le ") + models::jourMoisHeureTexte(h.at->toLocalTime());
            auto* sub = plainText(parts.join(QStringLiteral(" · ")), row, QStringLiteral("stockHandoverSubtitle"));
            theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
            texts->addWidget(sub);
            lay->addLayout(texts, 1);
            auto* cancel = new QPushButton(QStringLiteral("Annuler"), row);
            cancel->setObjectName(QStringLiteral("stockHandoverCancel"));
            theme::ZeryaTheme::makeTextButton(cancel);
            cancel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
            // The hand-over is captured by value: the list being walked is local and gone by the
            // time the button is pressed.
            connect(cancel, &QPushButton::clicked, this, [this, h] { annuler(h); });
            lay->addWidget(cancel);
            m_list->addWidget(row);
        }
        m_list->addWidget(theme::ZeryaTheme::divider(host));
    }
    // A heading is written whenever the uid differs from the previous share's, so the shares of
    // one agent have to come next to each other. Uids a, a, b give two headings; a, b, a would
    // give three, with a's name twice.
    QString previousUid;
    bool first = true;
    for (const models::AgentStock& s : held) {
        // The first flag is needed because previousUid starts empty: a first share with an empty
        // uid would otherwise get no heading.
        if (first || s.uid != previousUid) {
            auto* head = plainText(s.userName, host, QStringLiteral("stockAgentHeading"));
            head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xs);
            head->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::brandRed())));
            m_list->addWidget(head);
        }
        first = false;
        previousUid = s.uid;
        auto* tile = new TapFrame(host);
        tile->setObjectName(QStringLiteral("stockShare"));
        tile->setCursor(Qt::PointingHandCursor);
        auto* lay = new QHBoxLayout(tile);
        lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        lay->setSpacing(theme::space::m);
        auto* icon = new QLabel(tile);
        // The hint colour is read from the current theme inside the callback, unlike the hourglass
        // above, whose orange is set once per redraw.
        theme::ZeryaTheme::follow(icon, [icon] {
            icon->setPixmap(icons::pixmap(u"inventory_2", theme::ZeryaTheme::current().hint, 22));
        });
        lay->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* shareTitle = new ElidedLabel(s.productName, tile);
        shareTitle->setObjectName(QStringLiteral("stockShareTitle"));
        texts->addWidget(shareTitle);
        auto* sub = plainText(QStringLiteral("Toucher pour le relevé de l'agent"), tile,
                                   QStringLiteral("stockShareSubtitle"));
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        texts->addWidget(sub);
        lay->addLayout(texts, 1);
        auto* qte = plainText(stockQte(s.qte) + QStringLiteral(" en main"), tile, QStringLiteral("stockShareQte"));
        // The quantity stays on one line; the product name beside it takes the remaining width and
        // is elided if it does not fit.
        qte->setWordWrap(false);
        qte->setStyleSheet(QStringLiteral("font-weight: 600;"));
        lay->addWidget(qte);
        // The uid and the name are copied, since the share does not outlive this loop. The page is
        // given the tenant and the agent but not the product, so the tile leads to the agent's
        // statement, not to the single product touched.
        tile->onTap = [this, uid = s.uid, name = s.userName] {
            ScreenArgs args;
            args.showBack = true;
            args.params = {{QStringLiteral("tenantId"), m_tenantId},
                           {QStringLiteral("uid"), uid},
                           {QStringLiteral("userName"), name}};
            openPage(QStringLiteral("AgentStatementScreen"), args, this);
        };
        m_list->addWidget(tile);
    }
    m_list->addStretch(1);
    emit redrawn();
}

// Asks for confirmation, then cancels the hand-over. The id is reserved before the dialog opens,
// and a failed reservation ends the call without showing anything. The dialog is awaited through a
// callback, so this method returns while it is still open.
void StockAllocationsTab::annuler(const models::StockHandover& handover)
{
    // One request per hand-over, however often its button is pressed.
    if (!m_allocations->reserve(handover.id))
        return;
    QDialog* dialog = alertDialog(this, QStringLiteral("stockCancelHandoverDialog"),
                                  QStringLiteral("Annuler la remise ?"));
    // Relies on alertDialog() giving the dialog a QVBoxLayout: the cast is not checked at run
    // time.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* text = new QLabel(stockQte(handover.qte) + QStringLiteral(" × ") + handover.productName
                                + QStringLiteral(" destinés à ") + handover.agentName
                                + QStringLiteral(". La quantité redevient disponible dans la succursale, et l'agent "
                                                 "ne verra plus rien à confirmer."),
                            dialog);
    text->setObjectName(QStringLiteral("stockCancelHandoverText"));
    text->setWordWrap(true);
    lay->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* back = addDialogAction(actions, dialog, QStringLiteral("stockCancelHandoverBack"), QStringLiteral("Retour"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("stockCancelHandoverConfirm"),
                                    QStringLiteral("Annuler la remise"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    // "Retour" rejects the dialog, which leads to the release() below and makes the hand-over
    // available for another try.
    QObject::connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // Only the id is copied into the callback. The reference belongs to the button's handler, and
    // a redraw while the dialog is open may destroy that button. The tab is the context, so the
    // callback does not run once the tab is gone.
    QCoro::connect(runAlertDialog(dialog), this, [this, id = handover.id](int result) {
        // Any result other than Accepted gives the id back; without that, later presses for this
        // hand-over would stop at reserve().
        if (result != QDialog::Accepted) {
            m_allocations->release(id);
            return;
        }
        // The outcome is only reported here, as a notice or as the text of the error. The row
        // itself leaves the list when m_allocations emits changed().
        QCoro::connect(m_allocations->annuler(id), this, [this](const Attempt<QVariantMap>& done) {
            if (done)
                SnackBar::showMessage(this, QStringLiteral("Remise annulée."), SnackKind::Partial, 4000);
            else
                SnackBar::failure(this, errorText(done.error()));
        });
    });
}

} // namespace zerya::ui
