/*
 * Shows the signed-in user's own stock in two sections: hand-overs waiting for an answer, then the
 * shares already held. Two live subscriptions fill m_handovers and m_shares independently, and
 * either one triggers redraw(), which picks the page and rebuilds the list. The buttons of a
 * hand-over start repondre(), which asks for confirmation and sends the verdict; it does not edit
 * the lists, so the screen changes when the subscriptions deliver new ones. Without a session the
 * constructor stops early, leaving m_body null and m_repo empty, and the other methods test for
 * that.
 */
#include "stock/ui/my_stock_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "stock/services/stock_statements.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// A bold title in its colour over a small text in the hint colour.
QWidget* monStockEntete(const QString& title, const QColor& colour, const QString& text, const QString& name,
                        QWidget* parent)
{
    // The given name also serves as a prefix: "myStockHeldHeading" yields
    // "myStockHeldHeadingTitle" and "myStockHeldHeadingText" for the two labels.
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xs);
    lay->setSpacing(theme::space::xxs);
    auto* t = plainText(title, box, name + QStringLiteral("Title"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(theme::css(colour)));
    auto* s = plainText(text, box, name + QStringLiteral("Text"));
    theme::ZeryaTheme::setTextRole(s, theme::TextRole::hint);
    lay->addWidget(t);
    lay->addWidget(s);
    return box;
}

QString monStockWhen(const QDateTime& at)
{
    // The hand-over's time is shown in the time zone of the device.
    const QDateTime local = at.toLocalTime();
    return models::jourMoisAHeureTexte(local);
}

} // namespace

// Takes the user's identity, builds the three pages, then subscribes. The order matters, since the
// callbacks lead to redraw(), which needs the pages and m_list.
MyStockScreen::MyStockScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("myStockScreen"));
    const auto* auth = m_deps.context.auth;
    // Copied once, here. The subscriptions and the statement keep using these values for the life
    // of the screen.
    if (auth && auth->user()) {
        m_uid = auth->user()->uid;
        m_tenantId = auth->user()->tenantId;
        m_name = auth->user()->displayName;
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Only the signed-in user's own stock is ever shown here.
    if (m_uid.isEmpty()) {
        auto* none = plainText(QStringLiteral("Aucune session."), this, QStringLiteral("myStockNoSession"));
        none->setAlignment(Qt::AlignCenter);
        root->addWidget(none, 1);
        // Leaves before the body and the repository exist, so no stock is requested for an empty
        // user id.
        return;
    }

    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Mon stock"), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    // The workspace is optional; without it the bar keeps only its title.
    if (m_deps.context.tenant)
        m_bar->followWorkspace(m_deps.context.tenant);
    auto* options = new QToolButton(m_bar);
    options->setObjectName(QStringLiteral("myStockOptions"));
    options->setToolTip(QStringLiteral("Options"));
    options->setAutoRaise(true);
    theme::ZeryaTheme::follow(options, [options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    // A press opens the menu directly, as the button has no action of its own.
    options->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(options);
    m_menu->setObjectName(QStringLiteral("myStockOptionsMenu"));
    IconMenuItem::add(m_menu, QStringLiteral("myStockStatement"), u"receipt_long", QStringLiteral("Mon relevé"),
                      QStringLiteral("Confié, ressorti, solde — ligne par ligne"));
    options->setMenu(m_menu);
    // Connected to the whole menu without looking at the action, which is enough for a single
    // entry. A second entry would open the statement too unless the action is tested here.
    connect(m_menu, &QMenu::triggered, this, [this](QAction*) { ouvrirReleve(); });
    m_bar->addActionWidget(options);
    root->addWidget(m_bar);

    // redraw() selects these pages by plain number: 0 is loading, 1 is empty, 2 is the list. They
    // must be added in that order.
    m_body = new QStackedWidget(this);
    auto* loading = ui::loadingPage(m_body, QStringLiteral("myStockLoading"), 36);
    m_body->addWidget(loading);
    auto* empty = new QWidget(m_body);
    empty->setObjectName(QStringLiteral("myStockEmpty"));
    auto* el = new QVBoxLayout(empty);
    el->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    el->addStretch(1);
    auto* emptyText = plainText(QStringLiteral("Aucune part de stock ne vous est confiée pour le moment.\nLe "
                                                   "gestionnaire de votre succursale peut vous en affecter."),
                                    empty, QStringLiteral("myStockEmptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(emptyText, theme::TextRole::muted);
    el->addWidget(emptyText);
    el->addStretch(1);
    m_body->addWidget(empty);
    auto* scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("myStockList"));
    // Installed on inner, which redraw() finds again through m_list->parentWidget() when it
    // creates the rows.
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(0, 0, 0, theme::space::m);
    m_list->setSpacing(theme::space::xs);
    scroll->setWidget(readableColumn(inner, scroll));
    m_body->addWidget(scroll);
    root->addWidget(m_body, 1);

    m_repo.emplace(m_tenantId, m_deps.documents, m_deps.client);
    // Each update replaces the whole list. On an error the last list received stays in place.
    m_handoversSub = m_repo->watchHandovers(m_uid)
                         .listen(
                             [this](const QList<models::StockHandover>& list) {
                                 m_handovers = list;
                                 redraw();
                             },
                             [](std::exception_ptr) {});
    // Until the first delivery m_shares has no value, which redraw() reads as still loading; an
    // empty list delivered here means that nothing is held.
    m_sharesSub = m_repo->watchAllocations({}, m_uid)
                      .listen(
                          [this](const QList<models::AgentStock>& list) {
                              m_shares = list;
                              redraw();
                          },
                          [](std::exception_ptr) {});
    // Gives the page its first state and sends the first redrawn signal.
    redraw();
}

MyStockScreen::~MyStockScreen() = default;

void MyStockScreen::startTask(QCoro::Task<void> task)
{
    // The empty callback is deliberate in effect: repondre() reports its own result to the user,
    // so its end needs no further handling.
    QCoro::connect(std::move(task), this, [] {});
}

// Leaves out the shares at zero and keeps negative ones, so quantities of 5, 0 and -2 give two
// rows. Shares not yet received also give an empty list, so a caller that must tell the two cases
// apart has to look at m_shares.
QList<models::AgentStock> MyStockScreen::held() const
{
    QList<models::AgentStock> out;
    if (m_shares) {
        for (const models::AgentStock& s : *m_shares) {
            if (s.qte != 0)
                out << s;
        }
    }
    return out;
}

// Opens the statement for the same user and workspace as this screen. The branch id and name are
// passed empty, since shares here can come from several branches and none is selected.
void MyStockScreen::ouvrirReleve()
{
    ScreenArgs args;
    args.showBack = true;
    args.params = {{QStringLiteral("tenantId"), m_tenantId},
                   {QStringLiteral("uid"), m_uid},
                   {QStringLiteral("userName"), m_name},
                   {QStringLiteral("cityId"), QString()},
                   {QStringLiteral("cityName"), QString()}};
    openPage(QStringLiteral("AgentStatementScreen"), args, this);
}

// Chooses between loading, empty and list. With no hand-over and no shares received it shows
// loading; with no hand-over and only shares at zero, the empty page; with two hand-overs and
// shares still on their way, the list with its first section alone.
void MyStockScreen::redraw()
{
    // There is no body when nobody is signed in.
    if (!m_body)
        return;
    const QList<models::AgentStock> shares = held();
    // A hand-over that arrives before the shares is shown at once, so the user can answer without
    // waiting for the second subscription.
    if (!m_shares && m_handovers.isEmpty()) {
        m_body->setCurrentIndex(0);
        emit redrawn();
        return;
    }
    // The shares have been received by this point, because the test above has dealt with the other
    // case; an empty result really means nothing held.
    if (shares.isEmpty() && m_handovers.isEmpty()) {
        m_body->setCurrentIndex(1);
        emit redrawn();
        return;
    }
    m_body->setCurrentIndex(2);
    QWidget* inner = m_list->parentWidget();
    // Both sections are rebuilt at each update, whichever list changed. Cards and buttons do not
    // survive it, so lasting state such as m_answering is kept in the screen.
    clearLayout(m_list);
    // The heading and the rule below belong to the pending section and disappear with it.
    if (!m_handovers.isEmpty()) {
        m_list->addWidget(monStockEntete(
            QStringLiteral("📤 À confirmer (%1)").arg(m_handovers.size()), theme::warningOrange(),
            QStringLiteral("Ces articles ne sont PAS encore comptés dans votre part. Confirmez ce que vous avez "
                           "réellement en main : c'est votre décharge."),
            QStringLiteral("myStockPendingHeading"), inner));
        for (const models::StockHandover& h : m_handovers)
            m_list->addWidget(remise(h, inner));
        auto* rule = new QFrame(inner);
        rule->setFrameShape(QFrame::HLine);
        // Styled through the theme so that the line's colour follows a change of theme.
        theme::ZeryaTheme::styleWith(rule, [](const theme::ThemeData& t) {
            return QStringLiteral("color:%1;").arg(theme::css(t.divider));
        });
        m_list->addWidget(rule);
    }
    if (!shares.isEmpty()) {
        m_list->addWidget(monStockEntete(
            QStringLiteral("Ce que je détiens"), theme::successGreen(),
            QStringLiteral("Confirmé par vous, et diminué à chaque vente que vous enregistrez."),
            QStringLiteral("myStockHeldHeading"), inner));
        for (const models::AgentStock& s : shares) {
            auto* row = new QWidget(inner);
            row->setObjectName(QStringLiteral("myStockShare"));
            auto* lay = new QHBoxLayout(row);
            lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
            lay->setSpacing(theme::space::m);
            auto* badge = new QLabel(row);
            // The radius is half of this size, 18 for 36, which makes the square a circle. Both
            // are derived from the one constant.
            constexpr int badgeSize = 36;
            badge->setFixedSize(badgeSize, badgeSize);
            badge->setAlignment(Qt::AlignCenter);
            badge->setPixmap(icons::pixmap(u"inventory_2", theme::brandRed(), 20));
            badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                                     .arg(theme::css(theme::brandRed(0.12)))
                                     .arg(badgeSize / 2));
            lay->addWidget(badge);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(plainText(s.productName, row, QStringLiteral("myStockShareName")));
            // Without a branch name the label is not created, so the product name stands alone
            // with no blank line under it.
            if (!s.cityName.isEmpty()) {
                auto* city = plainText(s.cityName, row, QStringLiteral("myStockShareCity"));
                theme::ZeryaTheme::setTextRole(city, theme::TextRole::hint);
                texts->addWidget(city);
            }
            // The texts take all the spare width, which pushes the quantity to the right edge.
            lay->addLayout(texts, 1);
            auto* qte = plainText(stock::texteQuantite(s.qte), row, QStringLiteral("myStockShareQte"));
            // A long product name may wrap, but the figure must stay on one line to be readable.
            qte->setWordWrap(false);
            // Zero has been removed by held(), so green marks what the user has and red a negative
            // share.
            qte->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;")
                                   .arg(theme::css(s.qte >= 0 ? theme::successGreen() : theme::brandRed())));
            lay->addWidget(qte);
            m_list->addWidget(row);
        }
    }
    // Keeps the rows at the top when they do not fill the page.
    m_list->addStretch(1);
    emit redrawn();
}

// Builds the card of one hand-over and its two answers. What is returned is the outer widget, not
// the card, so the caller adds it to the list as it is.
QWidget* MyStockScreen::remise(const models::StockHandover& h, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("myStockHandover"));
    // The selector restricts the border to the card. A bare declaration would apply to the labels
    // and buttons inside it as well.
    card->setStyleSheet(QStringLiteral("#myStockHandover{border:1px solid %1;border-radius:%2px;}")
                            .arg(theme::css(theme::warningOrange()))
                            .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xs);
    auto* title = plainText(stock::texteQuantite(h.qte) + QStringLiteral(" × ") + h.productName, card,
                                QStringLiteral("myStockHandoverTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lay->addWidget(title);
    // Only known details are added, so joining them never leaves an empty place. A hand-over with
    // just a branch and a reason reads as those two separated by one dot.
    QStringList parts;
    if (!h.cityName.isEmpty())
        parts << h.cityName;
    if (!h.byName.isEmpty())
        parts << QStringLiteral("remis par ") + h.byName;
    // The date is optional, and is read only after this test.
    if (h.at)
        parts << QStringLiteral("affecté le ") + monStockWhen(*h.at);
    if (!h.motif.isEmpty())
        parts << h.motif;
    auto* sub = plainText(parts.join(QStringLiteral(" · ")), card, QStringLiteral("myStockHandoverSubtitle"));
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
    lay->addWidget(sub);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::space::s);
    auto* accept = new QPushButton(icons::icon(u"check", theme::onBrandRed(), 18), QStringLiteral("J'ai bien reçu"), card);
    accept->setObjectName(QStringLiteral("myStockAccept"));
    accept->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                                         "padding:%4px %5px;}")
                              .arg(theme::css(theme::successGreen()), theme::css(theme::onBrandRed()))
                              .arg(theme::radius::s)
                              .arg(theme::space::s)
                              .arg(theme::space::m));
    auto* refuse = new QPushButton(icons::icon(u"close", theme::brandRed(), 18), QStringLiteral("Je n'ai pas reçu"), card);
    refuse->setObjectName(QStringLiteral("myStockRefuse"));
    // %1 appears twice and one argument fills both, so the text and the border share the same red;
    // the numbering then goes on at %2.
    refuse->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;"
                                         "border-radius:%2px;padding:%3px %4px;}")
                              .arg(theme::css(theme::brandRed()))
                              .arg(theme::radius::s)
                              .arg(theme::space::s)
                              .arg(theme::space::m));
    // The hand-over is captured by value: the list that holds the original is replaced at each
    // update, and a reference to it could dangle by the time of the click.
    connect(accept, &QPushButton::clicked, this, [this, h] { startTask(repondre(h, QStringLiteral("accept"))); });
    // Same path as the acceptance with another verdict; repondre() derives its wording from that
    // string and sends it on unchanged.
    connect(refuse, &QPushButton::clicked, this, [this, h] { startTask(repondre(h, QStringLiteral("refuse"))); });
    buttons->addWidget(accept);
    buttons->addWidget(refuse);
    buttons->addStretch(1);
    lay->addLayout(buttons);
    // The card draws its border at its own edge, so the space around it has to come from a widget
    // outside.
    auto* wrap = new QWidget(parent);
    auto* wl = new QVBoxLayout(wrap);
    wl->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::xs);
    wl->addWidget(card);
    return wrap;
}

// Asks, then sends the answer for one hand-over. Both parameters are taken by value, because an
// update during the dialog can delete the card and the button whose click started this coroutine.
QCoro::Task<void> MyStockScreen::repondre(models::StockHandover handover, QString verdict)
{
    // One question, then one request, per hand-over at a time.
    if (!m_repo || m_answering.contains(handover.id))
        co_return;
    // The id stays in the set during both the dialog and the request. The cancel branch and the
    // last line remove it; a new way out must do so too, or later presses for this hand-over would
    // be ignored. Other hand-overs are not blocked.
    m_answering.insert(handover.id);
    // Any verdict other than "accept" is treated as a refusal for the wording, the colour and the
    // reason field.
    const bool accept = verdict == QStringLiteral("accept");
    // Quantity and product are repeated in the question, so the user sees exactly what the answer
    // commits to.
    const QString what = stock::texteQuantite(handover.qte) + QStringLiteral(" × ") + handover.productName;
    QDialog* dialog = alertDialog(this, QStringLiteral("myStockAnswerDialog"),
                                  accept ? QStringLiteral("Confirmer la réception")
                                         : QStringLiteral("Signaler un écart"));
    // Depends on alertDialog() using a vertical box layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* text = new QLabel(accept ? QStringLiteral("Vous déclarez avoir reçu ") + what +
                                         QStringLiteral(". Cette quantité entrera dans votre part de stock, et vous "
                                                        "en répondrez.")
                                   : QStringLiteral("Vous déclarez ne PAS avoir reçu ") + what +
                                         QStringLiteral(". Rien n'entrera dans votre part ; le gestionnaire sera "
                                                        "prévenu."),
                            dialog);
    text->setObjectName(QStringLiteral("myStockAnswerText"));
    text->setWordWrap(true);
    lay->addWidget(text);
    // Stays null for an acceptance, which asks for no reason; the reading function below tests it
    // for that purpose.
    QPlainTextEdit* field = nullptr;
    if (!accept) {
        auto* label = new QLabel(QStringLiteral("Ce que vous avez constaté"), dialog);
        lay->addWidget(label);
        field = new QPlainTextEdit(dialog);
        field->setObjectName(QStringLiteral("myStockAnswerReason"));
        field->setPlaceholderText(QStringLiteral("Ex. seulement 8 reçus, colis non remis…"));
        // Room for two lines of text plus 16 pixels for the frame and margins: a line spacing of
        // 18 gives 52. It is computed from the font so that larger text is not cut.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 16);
        lay->addWidget(field);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("myStockAnswerCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("myStockAnswerConfirm"),
                                    accept ? QStringLiteral("Je confirme") : QStringLiteral("Signaler"));
    // The confirming action takes the colour of the button that led here, green for received and
    // red for a discrepancy.
    confirm->setStyleSheet(QStringLiteral("color: %1;")
                               .arg(theme::css(accept ? theme::successGreen() : theme::brandRed())));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QString reason;
    // Takes the text out of the field through the dialog's callback, so that nothing after the
    // wait needs the widget. The reference to reason is valid because the suspended coroutine
    // keeps its locals. Surrounding blanks are removed, and a refusal may be sent with an empty
    // reason.
    std::function<void(int)> read = [&reason, field](int) {
        if (field)
            reason = field->toPlainText().trimmed();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    // Cancelling sends nothing and frees the hand-over, so the user can press either button again.
    if (result != QDialog::Accepted) {
        m_answering.remove(handover.id);
        co_return;
    }
    // The request runs on a copy held by the coroutine, so it does not depend on the m_repo member
    // while it is suspended.
    const data::StockRepository repo = *m_repo;
    const QString handoverId = handover.id;
    try {
        // The message below is reached only if the request returns without an exception. For an
        // acceptance the reason is always empty.
        co_await guarded(this, repo.confirmHandover(handoverId, verdict, reason));
        if (accept)
            SnackBar::success(this, QStringLiteral("Réception confirmée ✅ — la marchandise est dans votre part."));
        else
            SnackBar::showMessage(this, QStringLiteral("Écart signalé. Le gestionnaire va le traiter."),
                                  SnackKind::Partial);
    } catch (const models::StockException& e) {
        // The exception ends here, so the line after the block still frees the hand-over and the
        // user can try again.
        SnackBar::failure(this, e.message());
    }
    // Reached after a success and after a StockException alike. The card itself is left alone,
    // since it goes only when a new list comes without this hand-over.
    m_answering.remove(handoverId);
}

} // namespace zerya::ui
