/*
 * Runs the screen of one stock count: it shows the lines, takes the counted quantities, and
 * validates or abandons the whole. The constructor settles the right to do so once; without it no
 * repository is made and the refusal page stays. Otherwise the watched inventory lands in
 * m_inventaire, its first arrival starts the watch on the lines, and each delivery ends in
 * redraw(), which sets the title, summary and button before redrawLines() rebuilds the rows. Taps
 * start coroutines that check the state, ask through a dialog, then write. They never edit
 * m_lignes themselves: a row changes when the watch brings the new line back.
 */
#include "stock/ui/inventory/inventory_count_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

using models::Inventaire;
using models::LigneInventaire;
using models::StatutInventaire;

namespace {

// These are indexes into m_body, so their order must match the order of the addWidget() calls in
// the constructor: waiting page, sheet, refusal. Moving one without the other shows the wrong
// page.
enum InventoryCountPage { kInventoryCountWaiting, kInventoryCountSheet, kInventoryCountRefused };

// QDialog::Rejected is 0 and QDialog::Accepted is 1, so 2 can be told from both when the dialog
// ends through done().
constexpr int kInventoryCountCleared = 2; // the dialog's answer "effacer"

QColor inventoryCountHint()
{
    return theme::ZeryaTheme::current().hint;
}

// French keeps the singular for zero as well as for one: 0 and 1 give no ending, 2 and above give
// "s".
QString inventoryCountPlural(qint64 n)
{
    return n >= 2 ? QStringLiteral("s") : QString();
}

// An exception_ptr can only be looked into by throwing it again, hence the try. The pointer must
// not be null, as rethrowing a null one is undefined; valider() tests its own before calling.
QString inventoryCountFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const UserFacingError& error) {
        // Caught first, because this type carries words meant for the user, which go out
        // unchanged.
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Échec de l'opération. Réessayez.");
    }
}

QString inventoryCountRedButton()
{
    return QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px %5px;")
        .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
        .arg(theme::radius::pill)
        .arg(theme::space::s)
        .arg(theme::space::l);
}

// Takes the theme as an argument, since it serves both the theme callback in the constructor and
// redraw(). The alpha of 0.13 makes a light tint, so the text on it stays readable.
QString inventoryCountBannerCss(const theme::ThemeData& t, bool validated)
{
    QColor back = validated ? theme::investmentTeal() : t.hint;
    back.setAlphaF(0.13);
    return QStringLiteral("background: %1;").arg(theme::css(back));
}

QIcon inventoryCountFabIcon()
{
    return icons::icon(u"check", theme::ZeryaTheme::current().onPrimary, 20);
}

// Meant for a closed inventory: any status other than annulé is worded as validated, so redraw()
// calls it only when the inventory is no longer open.
QString inventoryCountBanner(const Inventaire& inv)
{
    if (inv.status == StatutInventaire::annule)
        return QStringLiteral("Comptage abandonné : le stock n’a pas bougé.");
    QString text = QStringLiteral("Inventaire validé");
    if (!inv.validatedByName.isEmpty())
        text += QStringLiteral(" par ") + inv.validatedByName;
    text += QStringLiteral(". Les quantités comptées sont devenues la quantité initiale de ") + inv.cityName;
    // nonComptees holds the choice made at validation; only the value "zero" adds the clause about
    // lines set to zero.
    if (inv.nonComptees == QStringLiteral("zero"))
        text += QStringLiteral(", et les références non comptées ont été mises à zéro");
    return text + QStringLiteral(".");
}

} // namespace

// Whole values lose their decimals and the others show three: 12.0 gives "12", 2.5 gives "2.500".
// The same text fills the count field when a recorded count is opened again.
QString inventoryQuantity(double value)
{
    if (std::isfinite(value) && value == std::floor(value))
        return QString::number(value == 0 ? 0.0 : value, 'f', 0);
    return QString::number(value, 'f', 3);
}

namespace {

// A count takes kilograms and litres: three decimals.
models::MontantSaisi inventoryCountRead(const QString& typed)
{
    models::ReglesMontant regles;
    regles.decimales = 3;
    return models::lireMontantSaisi(typed, regles);
}

} // namespace

// Turns the dialog's answer into the value to record, where nullopt means no count. Clearing wins
// over whatever is still typed in the field. Blank and refused input both give nullopt too, so a
// caller must report a refusal before calling this, as saisir() does, or it would pass for an
// erasure.
std::optional<double> inventoryCountToWrite(bool clear, const QString& typed)
{
    if (clear)
        return std::nullopt;
    const models::MontantSaisi lu = inventoryCountRead(typed);
    if (lu.vide || !lu.ok())
        return std::nullopt;
    return lu.valeur;
}

// Builds all three pages, whatever the rights, then either stops on the refusal page or starts
// watching. The parameter is emptied by the move, so the body reads m_deps only.
InventoryCountScreen::InventoryCountScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("inventoryCountScreen"));
    const auto* auth = m_deps.context.auth;
    QString tenantId;
    if (auth && auth->user()) {
        // Copied once, at opening: the name is what saisir() later sends along with each count.
        tenantId = auth->user()->tenantId;
        m_monNom = auth->user()->displayName;
    }
    // m_repo and m_validation are made together or not at all. Later code relies on it: the
    // inventory callback, which exists only with a repository, uses m_validation without a test.
    if (auth && auth->user() && auth->user()->mayManageStockAnywhere()) {
        // The lambda can be called long after this constructor. The QPointer turns null if the
        // controller is destroyed, and the answer is then "nobody signed in" instead of a read
        // through a dead pointer.
        const QPointer<const state::AuthController> session(auth);
        auto signedIn = [session] { return session ? session->user() : std::nullopt; };
        m_repo.emplace(tenantId, data::InventoryRepository::droitDe(signedIn), m_deps.documents, m_deps.client);
        // The closure holds its own copy of the repository, so the validation does not depend on
        // this screen's m_repo member.
        state::InventoryValidation::ValiderPaquet validerPaquet = [repo = *m_repo](QString inventoryId, bool zero) {
            return repo.validerPaquet(std::move(inventoryId), zero);
        };
        m_validation = new state::InventoryValidation(m_deps.inventoryId, std::move(validerPaquet), this);
        // The total comes from m_validationLines, which valider() sets before it starts the run.
        // With 120 lines and 40 applied the button reads "Application en cours… 40 / 120".
        connect(m_validation, &state::InventoryValidation::progressed, this, [this](int total) {
            m_progress = QStringLiteral("Application en cours… ") + QString::number(total) + QStringLiteral(" / ")
                         + QString::number(m_validationLines);
            redraw();
        });
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The arrow needs both the wish to show it and a callback; without the callback a press would
    // have nothing to call.
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Inventaire"), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    m_abandon = new QToolButton(m_bar);
    m_abandon->setObjectName(QStringLiteral("inventoryAbandonAction"));
    m_abandon->setToolTip(QStringLiteral("Abandonner"));
    m_abandon->setAutoRaise(true);
    theme::ZeryaTheme::follow(m_abandon, [abandon = m_abandon] {
        abandon->setIcon(icons::icon(u"delete", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    // Stays hidden until redraw() has an open inventory that is not being validated.
    m_abandon->hide();
    connect(m_abandon, &QToolButton::clicked, this, [this] { startTask(annuler()); });
    m_bar->addActionWidget(m_abandon);
    root->addWidget(m_bar);

    m_body = new QStackedWidget(this);
    root->addWidget(m_body, 1);
    auto* waiting = ui::loadingPage(m_body, QStringLiteral("inventoryCountWaiting"), 36);
    m_body->addWidget(waiting);

    auto* sheet = new QWidget(m_body);
    auto* sl = new QVBoxLayout(sheet);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(theme::space::s);
    m_banner = plainText({}, sheet, QStringLiteral("inventoryBanner"));
    m_banner->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    // Reads m_inventaire each time it runs, not once: at this point it is still empty, which gives
    // the plain hint tint. A status that changes later is not a theme change, so redraw() sets the
    // style again itself.
    theme::ZeryaTheme::styleWith(m_banner, [this](const theme::ThemeData& t) {
        return inventoryCountBannerCss(t, m_inventaire && m_inventaire->status == StatutInventaire::valide);
    });
    sl->addWidget(m_banner);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, 0);
    head->setSpacing(theme::space::s);
    m_summary = plainText({}, sheet, QStringLiteral("inventorySummary"));
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    head->addWidget(m_summary);
    m_progressBar = new QProgressBar(sheet);
    m_progressBar->setObjectName(QStringLiteral("inventoryProgress"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(6);
    head->addWidget(m_progressBar);
    sl->addLayout(head);
    // A search changes neither the counts nor the button, so only the rows are rebuilt. The
    // redrawn signal is sent here because redrawLines() does not send it.
    auto* search = new ZeryaSearchField(
        [this](const QString& text) {
            m_search = text;
            redrawLines();
            emit redrawn();
        },
        QStringLiteral("Rechercher une référence…"), ZeryaSearchField::standardInsets(), {}, sheet);
    search->setObjectName(QStringLiteral("inventorySearch"));
    sl->addWidget(search);
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(theme::space::m, 0, theme::space::m, 0);
    // The order must follow the values of Filtre: redrawLines() ticks the chip whose index equals
    // int(m_filtre).
    const struct {
        const char* name;
        const char* label;
        Filtre filtre;
    } chipDefs[] = {{"inventoryFilterAll", "Tout", Filtre::tout},
                    {"inventoryFilterTodo", "À compter", Filtre::aCompter},
                    {"inventoryFilterDone", "Comptées", Filtre::comptees}};
    for (const auto& def : chipDefs) {
        auto* chip = new QPushButton(QString::fromUtf8(def.label), sheet);
        chip->setObjectName(QString::fromLatin1(def.name));
        chip->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(chip);
        // Copied so that the click handler keeps its own value after the loop has ended.
        const Filtre filtre = def.filtre;
        connect(chip, &QPushButton::clicked, this, [this, filtre] { setFiltre(filtre); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    sl->addLayout(chips);
    sl->addWidget(theme::ZeryaTheme::divider(sheet));
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("inventoryLines"));
    // The layout belongs to content, which is why redrawLines() and ligne() can use
    // m_list->parentWidget() as the parent of what they add.
    m_list = new QVBoxLayout(content);
    // The bottom leaves room for the floating button.
    m_list->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::fabRoom + theme::space::s);
    m_list->setSpacing(theme::space::xxs);
    scroll->setWidget(readableColumn(content, scroll));
    sl->addWidget(scroll, 1);
    m_body->addWidget(sheet);

    auto* refusedPage = new QWidget(m_body);
    auto* rl = new QVBoxLayout(refusedPage);
    rl->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    auto* refusedText =
        plainText(data::InventoryRepository::refus(), refusedPage, QStringLiteral("inventoryRefused"));
    refusedText->setAlignment(Qt::AlignCenter);
    rl->addWidget(refusedText);
    m_body->addWidget(refusedPage);

    // A child of the screen and in no layout, so that it floats over the list. Its size and place
    // come from placeFab() alone, after each redraw and each resize.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("inventoryValidate"));
    theme::ZeryaTheme::makeFilled(m_fab);
    m_fab->setMinimumHeight(48);
    // The check is drawn in the theme's colour; a validation under way shows none.
    theme::ZeryaTheme::follow(m_fab, [fab = m_fab] {
        if (!fab->icon().isNull())
            fab->setIcon(inventoryCountFabIcon());
    });
    m_fab->hide();
    m_fabRing = new ProgressRing(16, 2, m_fab);
    m_fabRing->setColor(theme::onBrandRed());
    m_fabRing->hide();
    connect(m_fab, &QPushButton::clicked, this, [this] { startTask(valider()); });

    // Nothing is watched without the right. This page then stays for good, because redraw()
    // returns at once when there is no repository.
    if (!m_repo) {
        m_body->setCurrentIndex(kInventoryCountRefused);
        return;
    }
    m_inventorySub = m_repo->watch(m_deps.inventoryId)
                         .listen(
                             [this](const std::optional<Inventaire>& inv) {
                                 // Stored before the calls below, which read it. If the inventory
                                 // goes missing, redraw() falls back to the waiting page, while
                                 // the lines already received stay in m_lignes.
                                 m_inventaire = inv;
                                 // Begun earlier, here or elsewhere: go on with the choice made then.
                                 if (m_inventaire)
                                     m_validation->suivre(*m_inventaire);
                                 if (m_inventaire)
                                     suivreLignes();
                                 redraw();
                             },
                             [](std::exception_ptr) {});
    // Draws the waiting page at once if nothing has been delivered yet.
    redraw();
}

InventoryCountScreen::~InventoryCountScreen() = default;

// Lets a click handler launch a coroutine it cannot await. A QCoro task starts when it is called,
// so it has already run to its first suspension by the time it gets here. The end callback is
// empty: each task must report its own failures through message().
void InventoryCountScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// A task can finish after the screen was hidden; its text is then dropped.
void InventoryCountScreen::message(const QString& text)
{
    if (isVisible())
        SnackBar::failure(this, text);
}

// Called at every delivery of the inventory, so the guard keeps it to a single watch. Once that
// watch is no longer active, the next delivery of the inventory opens a new one.
void InventoryCountScreen::suivreLignes()
{
    if (m_linesSub.isActive())
        return;
    m_linesSub = m_repo->watchLines(m_deps.inventoryId)
                     .listen(
                         [this](const QList<LigneInventaire>& lines) {
                             // The list is replaced as a whole, which is why rows and dialogs hold
                             // copies of their line and no reference into it.
                             m_lignes = lines;
                             redraw();
                         },
                         [this](std::exception_ptr) {
                             // Unreadable lines count as an empty sheet.
                             m_lignes.clear();
                             redraw();
                         });
}

// Touches the rows only: the summary counts every line, whatever the filter.
void InventoryCountScreen::setFiltre(Filtre filtre)
{
    m_filtre = filtre;
    redrawLines();
    emit redrawn();
}

// Draws everything from the current state and keeps nothing of the previous drawing, so it can be
// called at any time and as often as needed.
void InventoryCountScreen::redraw()
{
    if (!m_repo)
        return;
    if (!m_inventaire) {
        m_bar->setTitle(QStringLiteral("Inventaire"));
        m_abandon->hide();
        m_fab->hide();
        m_body->setCurrentIndex(kInventoryCountWaiting);
        emit redrawn();
        return;
    }
    const Inventaire& inv = *m_inventaire;
    const bool open = inv.status == StatutInventaire::enCours;
    m_bar->setTitle(inv.titre());
    // Read once, so that the abandon action and the button agree within one drawing.
    const bool validating = isValidating();
    // Abandoning is not offered while lines are being applied; annuler() makes the same check
    // again.
    m_abandon->setVisible(open && !validating);

    m_banner->setVisible(!open);
    if (!open) {
        const bool validated = inv.status == StatutInventaire::valide;
        m_banner->setText(inventoryCountBanner(inv));
        m_banner->setStyleSheet(inventoryCountBannerCss(theme::ZeryaTheme::current(), validated));
    }

    int counted = 0;
    int gaps = 0;
    // Goes over all lines, including those hidden by the search or the filter. With 40 lines, 25
    // counted and 3 whose gap is not zero, the summary reads "25 / 40 comptées · 3 écarts"; a gap
    // of exactly zero is not reported.
    for (const LigneInventaire& l : m_lignes) {
        if (l.estComptee())
            ++counted;
        if (l.ecart() && *l.ecart() != 0)
            ++gaps;
    }
    QString summary = QString::number(counted) + QStringLiteral(" / ") + QString::number(m_lignes.size())
                      + QStringLiteral(" comptées");
    if (gaps > 0)
        summary += QStringLiteral(" · ") + QString::number(gaps) + QStringLiteral(" écart") + inventoryCountPlural(gaps);
    m_summary->setText(summary);
    // The maximum is at least 1 because a QProgressBar with a range of 0 to 0 turns into a busy
    // indicator, which would look like loading on an empty sheet.
    m_progressBar->setRange(0, std::max<int>(1, int(m_lignes.size())));
    m_progressBar->setValue(m_lignes.isEmpty() ? 0 : counted);

    m_fab->setVisible(open);
    m_fab->setEnabled(!validating);
    if (validating) {
        // The leading spaces leave room for the ring, which is laid over the button's left edge.
        m_fab->setText(QStringLiteral("      ")
                       + (m_progress.isEmpty() ? QStringLiteral("Veuillez patienter…") : m_progress));
        // An empty icon also tells the theme callback in the constructor to leave the button
        // alone; otherwise a theme change would bring the check back beside the ring.
        m_fab->setIcon({});
        // Centres the ring by height. The button may not have been sized yet, so its height counts
        // as at least 48: a ring 16 high then goes to (48 - 16) / 2 = 16.
        m_fabRing->move(14, (std::max(48, m_fab->height()) - m_fabRing->height()) / 2);
        m_fabRing->show();
    } else {
        m_fab->setText(validationUnfinished() ? QStringLiteral("Reprendre la validation")
                                              : QStringLiteral("Valider l’inventaire"));
        m_fab->setIcon(inventoryCountFabIcon());
        m_fabRing->hide();
    }
    m_body->setCurrentIndex(kInventoryCountSheet);
    redrawLines();
    // Comes after the text and the icon are set, since the button's size is worked out from them.
    placeFab();
    emit redrawn();
}

// Throws away the rows and builds them again from m_lignes. The search field and the chips call it
// without redraw(), so it has its own check that an inventory is there.
void InventoryCountScreen::redrawLines()
{
    if (!m_inventaire)
        return;
    // A click on the chip already active makes Qt untick it; setting every chip from m_filtre puts
    // the tick back, so one filter always shows as chosen.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == int(m_filtre));
    clearLayout(m_list);
    const bool countable = m_inventaire->status == StatutInventaire::enCours;
    int shown = 0;
    for (const LigneInventaire& l : m_lignes) {
        // A line must pass both the chip's filter and the search on its name or barcode. Under "À
        // compter", a row therefore disappears once its new count has come back through the watch.
        if (m_filtre == Filtre::aCompter && l.estComptee())
            continue;
        if (m_filtre == Filtre::comptees && !l.estComptee())
            continue;
        if (!ZeryaSearchField::correspond(m_search, {l.name, l.barcode}))
            continue;
        m_list->addWidget(ligne(l, countable));
        ++shown;
    }
    if (shown == 0) {
        // Tells a sheet without lines, which is also what a failed watch leaves, from one whose
        // lines are all hidden by the filter or the search.
        auto* empty = plainText(m_lignes.isEmpty() ? QStringLiteral("Feuille vide.")
                                                            : QStringLiteral("Aucune référence ne correspond."),
                                         m_list->parentWidget(), QStringLiteral("inventoryNoLine"));
        empty->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
        m_list->addWidget(empty);
    }
    // Takes up the spare height, so that a few rows stay at the top and do not spread over the
    // page.
    m_list->addStretch(1);
}

// Builds one row. When countable is false, as for a closed inventory, the row has no tap handler
// and no invitation to count.
QWidget* InventoryCountScreen::ligne(const LigneInventaire& l, bool countable)
{
    auto* tile = new TapFrame(m_list->parentWidget());
    tile->setObjectName(QStringLiteral("inventoryLine"));
    // All rows share one object name; this property tells which product a row stands for.
    tile->setProperty("productId", l.productId);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* icon = new QLabel(tile);
    // The counted state can be fixed in the lambda, because new data rebuilds the row; only the
    // colours have to follow the theme.
    theme::ZeryaTheme::follow(icon, [icon, counted = l.estComptee()] {
        icon->setPixmap(counted ? icons::pixmap(u"check_circle", theme::investmentTeal(), 22)
                                : icons::pixmap(u"radio_button_unchecked", inventoryCountHint(), 22));
    });
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    QString name = l.name.isEmpty() ? l.productId : l.name;
    auto* title = plainText(name, tile, QStringLiteral("inventoryLineTitle"));
    // Keeps a long name to about three lines of text: with a line spacing of 17 the limit is 17 *
    // 3 + 2 = 53 pixels, and the rest is cut.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 3 + 2);
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    texts->addWidget(title);
    // Optional parts are added only when present, so no separator is left dangling: for example
    // "théorique 12 · compté 10.500 · Casse".
    QStringList parts{QStringLiteral("théorique ") + inventoryQuantity(l.theorique)};
    if (l.compte)
        parts << QStringLiteral("compté ") + inventoryQuantity(*l.compte);
    if (!l.note.isEmpty())
        parts << l.note;
    if (l.ignoree)
        parts << QStringLiteral("non comptée — stock inchangé");
    auto* subtitle = plainText(parts.join(QStringLiteral(" · ")), tile, QStringLiteral("inventoryLineSubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* trailing = plainText({}, tile, QStringLiteral("inventoryLineGap"));
    // A surplus needs its plus sign added, while a negative number brings its own minus: 3 shows
    // "+3" and -2.5 shows "-2.500". Without a gap, an open inventory invites to count and a closed
    // one leaves the place blank.
    if (const std::optional<double> gap = l.ecart()) {
        QFont eb = trailing->font();
        eb.setWeight(QFont::ExtraBold);
        trailing->setFont(eb);
        if (*gap == 0) {
            trailing->setText(QStringLiteral("juste"));
            theme::ZeryaTheme::setTextRole(trailing, theme::TextRole::muted);
        } else if (*gap > 0) {
            trailing->setText(QStringLiteral("+") + inventoryQuantity(*gap));
            trailing->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::surplusTeal())));
        } else {
            trailing->setText(inventoryQuantity(*gap));
            trailing->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        }
    } else if (countable) {
        trailing->setText(QStringLiteral("Compter"));
        theme::ZeryaTheme::setTextRole(trailing, theme::TextRole::muted);
    }
    // Keeps the gap on one line; the texts beside it have the stretch and take the width that is
    // left.
    trailing->setWordWrap(false);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    if (countable) {
        tile->setCursor(Qt::PointingHandCursor);
        // The line is captured by value, since the row and m_lignes may both be replaced while the
        // dialog is open.
        tile->onTap = [this, l] { startTask(saisir(l)); };
    }
    return tile;
}

// Puts the button 16 pixels from the bottom right corner. On a screen of 600 by 800, a size hint
// of 180 by 40 becomes 204 by 48, placed at 380, 736.
void InventoryCountScreen::placeFab()
{
    // isHidden() looks only at the button's own flag. isVisible() would also be false while the
    // screen itself is not yet shown, and the button would miss its first placing.
    if (!m_fab || m_fab->isHidden())
        return;
    m_fab->resize(m_fab->sizeHint().width() + 24, std::max(48, m_fab->sizeHint().height()));
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

void InventoryCountScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

// Asks for the count of one line and writes it. The line is taken by value because a coroutine
// outlives the call that started it, and a reference could dangle after the first await.
QCoro::Task<void> InventoryCountScreen::saisir(LigneInventaire l)
{
    if (!m_repo || !m_inventaire || m_inventaire->status != StatutInventaire::enCours)
        co_return;
    const QString name = l.name.isEmpty() ? l.productId : l.name;
    QDialog* dialog = alertDialog(this, QStringLiteral("inventoryCountDialog"), name);
    // Relies on alertDialog() giving the dialog a QVBoxLayout; the cast does not check it. The
    // other two dialogs here do the same.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* expected = plainText(QStringLiteral("Zerya en comptait ") + inventoryQuantity(l.theorique)
                                            + QStringLiteral(" à l’ouverture."),
                                        dialog, QStringLiteral("inventoryCountExpected"));
    theme::ZeryaTheme::setTextRole(expected, theme::TextRole::muted);
    lay->addWidget(expected);
    if (!l.barcode.isEmpty()) {
        auto* code = plainText(QStringLiteral("Code-barres ") + l.barcode, dialog,
                                        QStringLiteral("inventoryCountBarcode"));
        theme::ZeryaTheme::setTextRole(code, theme::TextRole::muted);
        lay->addWidget(code);
    }
    lay->addWidget(new QLabel(QStringLiteral("Quantité comptée"), dialog));
    auto* qty = new QLineEdit(l.compte ? inventoryQuantity(*l.compte) : QString(), dialog);
    qty->setObjectName(QStringLiteral("inventoryCountQty"));
    // Only a hint for on-screen keyboards: other characters can still be typed or pasted, so the
    // text is checked after the answer.
    qty->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lay->addWidget(qty);
    lay->addWidget(new QLabel(QStringLiteral("Note (facultatif)"), dialog));
    auto* note = new QPlainTextEdit(l.note, dialog);
    note->setObjectName(QStringLiteral("inventoryCountNote"));
    note->setPlaceholderText(QStringLiteral("Casse, périmé, retrouvé au dépôt…"));
    note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 16);
    lay->addWidget(note);
    auto* actions = new QHBoxLayout;
    // Offered only when the line already has a count to remove.
    if (l.estComptee()) {
        auto* clear = addDialogAction(actions, dialog, QStringLiteral("inventoryCountClear"),
                                      QStringLiteral("Effacer le comptage"));
        connect(clear, &QPushButton::clicked, dialog, [dialog] { dialog->done(kInventoryCountCleared); });
    }
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("inventoryCountCancel"), QStringLiteral("Annuler"));
    auto* save = addDialogAction(actions, dialog, QStringLiteral("inventoryCountSave"), QStringLiteral("Enregistrer"));
    save->setStyleSheet(inventoryCountRedButton());
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    qty->setFocus();

    QString typed;
    QString typedNote;
    // Copies the fields into locals of the coroutine, which live across the await. After the
    // answer only these copies are used, never the dialog's widgets.
    std::function<void(int)> read = [&](int) {
        typed = qty->text();
        typedNote = note->toPlainText().trimmed();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int answer = co_await guarded(this, std::move(asking));
    // Saving and clearing both go on to the write; any other way out of the dialog leaves the line
    // as it was.
    if (answer != QDialog::Accepted && answer != kInventoryCountCleared)
        co_return;
    // A refused count is said: writing none would erase the one recorded.
    if (const models::MontantSaisi lu = inventoryCountRead(typed); answer != kInventoryCountCleared && !lu.ok()) {
        message(QStringLiteral("Comptage non enregistré : ") + lu.erreur);
        co_return;
    }
    const std::optional<double> compte = inventoryCountToWrite(answer == kInventoryCountCleared, typed);
    // The note is written with a cleared count too, so clearing the quantity does not drop what
    // was typed beside it.
    QCoro::Task<void> writing = m_repo->compter(m_deps.inventoryId, l.productId, compte, typedNote, m_monNom);
    // attempt() hands a failure back as a value, so that it can be told to the user here.
    const Attempt<void> written = co_await attempt(this, std::move(writing));
    if (!written)
        message(QStringLiteral("Comptage non enregistré : ") + inventoryCountFailure(written.error()));
}

// Runs a validation from the question to the closing message, or takes up one left unfinished. The
// isValidating() check keeps a second press from starting another run beside the first.
QCoro::Task<void> InventoryCountScreen::valider()
{
    if (!m_validation || !m_inventaire || m_inventaire->status != StatutInventaire::enCours || isValidating())
        co_return;
    const Inventaire inv = *m_inventaire;
    // Taken at the press: the total shown with the progress then stays put even if the lines are
    // delivered again meanwhile.
    const int n = int(m_lignes.size());

    // Stays false when no line is uncounted, since the box is then not built. When a validation is
    // taken up again it is also passed on as false, without being an answer of the user.
    bool zeroChosen = false;
    // A validation to take up keeps its choice: nothing is asked.
    if (!validationUnfinished()) {
        int uncounted = 0;
        for (const LigneInventaire& l : m_lignes)
            if (!l.estComptee())
                ++uncounted;
        // With 120 lines of which 5 are uncounted, the tally reads "115 références comptées, 5 non
        // comptées."
        const int counted = n - uncounted;

        QDialog* dialog =
            alertDialog(this, QStringLiteral("inventoryValidateDialog"), QStringLiteral("Valider l’inventaire"));
        auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
        auto* intro = plainText(
            QStringLiteral("Les quantités comptées deviennent la quantité initiale de ") + inv.cityName
                + QStringLiteral(" à partir d’aujourd’hui. Les entrées et les sorties repartent de zéro, et chaque "
                                 "ligne laisse une trace dans le journal du stock."),
            dialog, QStringLiteral("inventoryValidateIntro"));
        theme::ZeryaTheme::setTextRole(intro, theme::TextRole::muted);
        lay->addWidget(intro);
        QString tally = QString::number(counted) + QStringLiteral(" référence") + inventoryCountPlural(counted)
                        + QStringLiteral(" comptée") + inventoryCountPlural(counted);
        if (uncounted >= 1)
            tally += QStringLiteral(", ") + QString::number(uncounted) + QStringLiteral(" non comptée")
                     + inventoryCountPlural(uncounted);
        tally += QStringLiteral(".");
        auto* tallyLabel = plainText(tally, dialog, QStringLiteral("inventoryValidateTally"));
        QFont bold = tallyLabel->font();
        bold.setBold(true);
        tallyLabel->setFont(bold);
        lay->addWidget(tallyLabel);
        // Stays null when every line is counted; the callback that reads the answer tests for it.
        QCheckBox* zero = nullptr;
        if (uncounted >= 1) {
            lay->addWidget(plainText(QStringLiteral("Que faire des ") + QString::number(uncounted)
                                                  + QStringLiteral(" références que personne n’a comptées ?"),
                                              dialog, QStringLiteral("inventoryValidateQuestion")));
            auto* keep = new QCheckBox(QStringLiteral("Les laisser telles quelles"), dialog);
            keep->setObjectName(QStringLiteral("inventoryValidateKeep"));
            // Leaving the stock alone is the default, so the choice that cannot be undone has to
            // be made on purpose.
            keep->setChecked(true);
            lay->addWidget(keep);
            auto* keepHint = plainText(QStringLiteral("Leur stock ne bouge pas. À choisir quand vous "
                                                               "n’avez compté qu’une partie du magasin."),
                                                dialog, QStringLiteral("inventoryValidateKeepHint"));
            theme::ZeryaTheme::setTextRole(keepHint, theme::TextRole::muted);
            lay->addWidget(keepHint);
            zero = new QCheckBox(QStringLiteral("Les mettre à zéro"), dialog);
            zero->setObjectName(QStringLiteral("inventoryValidateZero"));
            lay->addWidget(zero);
            auto* zeroHint = plainText(QStringLiteral("Ce qui n’a pas été compté n’existe plus. C’est le "
                                                               "vrai inventaire annuel — et c’est irréversible."),
                                                dialog, QStringLiteral("inventoryValidateZeroHint"));
            theme::ZeryaTheme::setTextRole(zeroHint, theme::TextRole::muted);
            lay->addWidget(zeroHint);
            // Makes the two boxes act as one choice: each click sets both, and clicking the box
            // already ticked leaves it ticked. The blockers keep these changes from sending
            // signals of their own.
            const auto choose = [keep, zero](bool on) {
                const QSignalBlocker a(keep);
                const QSignalBlocker b(zero);
                keep->setChecked(!on);
                zero->setChecked(on);
                zero->setStyleSheet(on ? QStringLiteral("color: %1; font-weight: bold;").arg(theme::css(theme::brandRed()))
                                       : QString());
            };
            connect(keep, &QCheckBox::clicked, dialog, [choose] { choose(false); });
            connect(zero, &QCheckBox::clicked, dialog, [choose] { choose(true); });
        }
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* cancel =
            addDialogAction(actions, dialog, QStringLiteral("inventoryValidateCancel"), QStringLiteral("Annuler"));
        auto* confirm =
            addDialogAction(actions, dialog, QStringLiteral("inventoryValidateConfirm"), QStringLiteral("Valider"));
        confirm->setStyleSheet(inventoryCountRedButton());
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
        lay->addLayout(actions);
        // Reads the box as the dialog answers; zeroChosen lives in the coroutine and is what
        // remains after the await.
        std::function<void(int)> read = [&](int) { zeroChosen = zero && zero->isChecked(); };
        QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
        const int answer = co_await guarded(this, std::move(asking));
        if (answer != QDialog::Accepted)
            co_return;
    }

    // Both are set before the run starts, because the progress handler divides the work by this
    // total and redraw() shows this text until the first figure comes.
    m_validationLines = n;
    m_progress = QStringLiteral("Application en cours…");
    QCoro::Task<state::InventoryValidation::Issue> running = m_validation->valider(zeroChosen);
    // Drawn after the call above and not before: the task has begun by then, so isValidating() can
    // already hold and the button can show the progress.
    redraw();
    const state::InventoryValidation::Issue issue = co_await guarded(this, std::move(running));
    // Cleared before drawing, so that no figure of this run is left for a later one.
    m_progress.clear();
    redraw();
    if (issue.fin == state::InventoryValidation::Fin::echec) {
        // The failure may come without an exception; nothing is said then, as
        // inventoryCountFailure() cannot take a null pointer.
        if (issue.echec)
            message(inventoryCountFailure(issue.echec));
        co_return;
    }
    // Shared by the two endings below: a total of 1 gives "1 référence passée en stock", 120 gives
    // "120 références passées en stock".
    const QString passed = QString::number(issue.total) + QStringLiteral(" référence")
                           + inventoryCountPlural(issue.total) + QStringLiteral(" passée")
                           + inventoryCountPlural(issue.total) + QStringLiteral(" en stock");
    if (issue.fin == state::InventoryValidation::Fin::validee) {
        message(QStringLiteral("Inventaire validé : ") + passed + QStringLiteral("."));
    } else {
        // The server has more lines to apply: say so, and let the next
        // press go on from there.
        message(QStringLiteral("Validation inachevée : ") + passed
                + QStringLiteral(" jusqu’ici. Appuyez sur « Reprendre la validation » pour terminer."));
    }
}

// Abandons the count after a confirmation, under the same conditions as valider(): the inventory
// must be open and no validation running.
QCoro::Task<void> InventoryCountScreen::annuler()
{
    if (!m_repo || !m_inventaire || m_inventaire->status != StatutInventaire::enCours || isValidating())
        co_return;
    QDialog* dialog =
        alertDialog(this, QStringLiteral("inventoryAbandonDialog"), QStringLiteral("Abandonner ce comptage"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(plainText(
        QStringLiteral("Le stock ne bougera pas. L’inventaire reste dans la liste, marqué annulé : un comptage "
                       "abandonné explique pourquoi les étagères ont été fermées un après-midi."),
        dialog, QStringLiteral("inventoryAbandonText")));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* keep = addDialogAction(actions, dialog, QStringLiteral("inventoryAbandonKeep"),
                                 QStringLiteral("Continuer à compter"));
    auto* confirm =
        addDialogAction(actions, dialog, QStringLiteral("inventoryAbandonConfirm"), QStringLiteral("Abandonner"));
    confirm->setStyleSheet(inventoryCountRedButton());
    connect(keep, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QCoro::Task<int> asking = runAlertDialog(dialog);
    const int answer = co_await guarded(this, std::move(asking));
    if (answer != QDialog::Accepted)
        co_return;
    const auto cancelled = co_await attempt(this, m_repo->annuler(m_deps.inventoryId));
    // On failure the screen stays open with the count as it was, so the user can try again.
    if (!cancelled) {
        message(inventoryCountFailure(cancelled.error()));
        co_return;
    }
    // Kept as the last step, with nothing of this object used after it, because the callback may
    // take the screen away. Without a callback the widget closes itself.
    if (m_deps.onBack)
        m_deps.onBack();
    else
        close();
}

} // namespace zerya::ui
