/*
 * Shows administrators a check that compares stock counters with their journals, and lists the
 * gaps it finds. The constructor builds the widgets once; after that, choosing a branch, loading
 * the branches or running a check only changes members, and redraw() brings the picker, the button
 * and the result area in line with them. A check goes from the button through lancer() to the
 * repository, and its outcome is kept as either a result or an error. For a user who is not an
 * administrator the widgets are never built, so the methods that touch them or start a check test
 * m_allowed first.
 */
#include "stock/ui/reports/stock_audit_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "stock/data/stock_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// Builds the icon anew at each call, so it takes the colour of the theme current at that moment.
QIcon stockAuditRunIcon()
{
    return icons::icon(u"checklist", theme::ZeryaTheme::current().onSurface, 20);
}

} // namespace

// The test is made on the unrounded value: 12.0 gives "12" and 2.5 gives "2.500", but 2.9996 gives
// "3.000", since it is not whole before rounding. A negative value keeps its minus sign.
QString stockAuditQte(double value)
{
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 3);
}

StockAuditScreen::StockAuditScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("stockAuditScreen"));
    // The audit reads every branch's counters: kept for administrators,
    // whoever opens the screen.
    m_allowed = m_deps.user && m_deps.user->isAdmin();
    if (m_deps.user)
        m_tenantId = m_deps.user->tenantId;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Both the flag and the callback are required, because calling an empty std::function throws.
    const bool back = m_deps.showBack && m_deps.onBack;
    auto* bar = new ZeryaAppBar(QStringLiteral("Contrôle du stock"), {}, nullptr, back, this);
    if (back)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    if (!m_allowed) {
        auto* denied = plainText(QStringLiteral("Réservé aux administrateurs de l'entreprise."), this,
                                       QStringLiteral("stockAuditDenied"));
        denied->setAlignment(Qt::AlignCenter);
        root->addWidget(denied, 1);
        // No branches will be fetched here, so loading counts as finished. The early return leaves
        // the picker, button and result pointers null.
        m_loaded = true;
        return;
    }

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    col->setSpacing(theme::space::m);
    auto* intro = plainText(
        QStringLiteral("Le solde de chaque référence est comparé au dernier mouvement de son journal. Rien n'est "
                       "modifié : ce contrôle constate, il ne corrige pas — une correction se fait par un inventaire, "
                       "qui laisse sa propre trace."),
        content, QStringLiteral("stockAuditIntro"));
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    col->addWidget(intro);

    // Groups the label and the picker so that redraw() can show or hide them together.
    m_pickerBox = new QWidget(content);
    auto* pl = new QVBoxLayout(m_pickerBox);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(theme::space::xxs);
    auto* pickerLabel = plainText(QStringLiteral("Succursale"), m_pickerBox, QStringLiteral("stockAuditCityLabel"));
    theme::ZeryaTheme::setTextRole(pickerLabel, theme::TextRole::hint);
    pl->addWidget(pickerLabel);
    m_picker = new DropDown(m_pickerBox);
    m_picker->setObjectName(QStringLiteral("stockAuditCity"));
    // QComboBox emits activated only when the user picks an entry, so selecting one from redraw()
    // does not lead back into choisir().
    connect(m_picker, &QComboBox::activated, this, [this](int index) { choisir(m_picker->itemData(index).toString()); });
    pl->addWidget(m_picker);
    m_pickerBox->hide();
    col->addWidget(m_pickerBox);

    m_run = new QPushButton(content);
    m_run->setObjectName(QStringLiteral("stockAuditRun"));
    m_run->setMinimumHeight(44);
    // The icon is drawn in the theme's colour; a running check shows none.
    theme::ZeryaTheme::follow(m_run, [run = m_run] {
        if (!run->icon().isNull())
            run->setIcon(stockAuditRunIcon());
    });
    connect(m_run, &QPushButton::clicked, this, [this] { lancer(); });
    // The ring sits inside the button, at its left edge. redraw() looks it up by this object name,
    // so both strings must stay the same.
    auto* ring = new ProgressRing(16, 2, m_run);
    ring->setObjectName(QStringLiteral("stockAuditRunning"));
    auto* rl = new QHBoxLayout(m_run);
    rl->setContentsMargins(theme::space::m, 0, 0, 0);
    rl->addWidget(ring, 0, Qt::AlignVCenter);
    rl->addStretch(1);
    col->addWidget(m_run);

    // The results get a container of their own: redraw() empties this layout completely, which
    // must not touch the picker or the button.
    auto* out = new QWidget(content);
    m_out = new QVBoxLayout(out);
    m_out->setContentsMargins(0, 0, 0, 0);
    m_out->setSpacing(theme::space::s);
    col->addWidget(out);
    col->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll, 1);

    // The first redraw gives the button its text and hides the ring before the branches are asked
    // for. The QCoro task then starts at once and carries on without being awaited; it redraws
    // when the fetch ends.
    redraw();
    charger();
}

StockAuditScreen::~StockAuditScreen() = default;

QCoro::Task<void> StockAuditScreen::charger()
{
    if (m_tenantId.isEmpty()) {
        m_loaded = true;
        co_return;
    }
    const data::CityRepository repository(m_tenantId, m_deps.documents);
    const Attempt<QList<models::City>> cities = co_await attempt(this, repository.fetch());
    // Without branches the picker stays hidden and the audit covers them all.
    if (cities)
        m_cities = *cities;
    // Set after a failed fetch too: branchesLoaded() says that the attempt is over, not that there
    // are branches.
    m_loaded = true;
    redraw();
}

// Starts no check. The id is stored and read when lancer() next runs; an empty id stands for all
// branches.
void StockAuditScreen::choisir(const QString& cityId)
{
    m_selected = cityId;
    redraw();
}

QCoro::Task<void> StockAuditScreen::lancer()
{
    if (!m_allowed || m_busy)
        co_return;
    // Set before the first suspension, so a second call during a running check returns at the test
    // above. The old error and result are dropped as well, which leaves at most one of the two set
    // at the end.
    m_busy = true;
    m_error.clear();
    m_result.reset();
    redraw();
    // A local of the coroutine lives in its frame, so the repository stays alive while the reply
    // is awaited.
    data::StockRepository repo(m_tenantId, m_deps.documents, m_deps.client);
    repo.setUser(m_deps.user);
    const Attempt<models::StockAuditResult> result = co_await attempt(this, repo.controler(m_selected));
    if (result) {
        m_result = *result;
        // The local clock when the reply arrives; redraw() prints it when there is no gap.
        m_resultAt = QDateTime::currentDateTime();
    } else {
        m_error = zerya::errorText(result.error());
    }
    // Must come before redraw(), which would otherwise leave the button disabled and the ring
    // visible.
    m_busy = false;
    redraw();
}

// Returns a box without a parent; the layout it is added to places it under its own widget. The
// colour serves at full strength for border and icon, and at a tenth of its opacity for the
// background.
QWidget* StockAuditScreen::encart(const QString& name, const QColor& color, QStringView icon, const QString& text)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    QColor tint = color;
    tint.setAlphaF(0.1f);
    // The selector carries the object name because QLabel is itself a QFrame: without it, the
    // labels inside would get the border too.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                           .arg(name, theme::css(tint), theme::css(color))
                           .arg(theme::radius::l));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::m);
    auto* pic = new QLabel(box);
    pic->setPixmap(icons::pixmap(icon, color, 22));
    lay->addWidget(pic, 0, Qt::AlignTop);
    lay->addWidget(plainText(text, box, name + QStringLiteral("Text")), 1);
    return box;
}

// Builds the card for one gap, parentless like the boxes of encart(). The product's id replaces a
// missing name, and the reason takes a line only when there is one.
QWidget* StockAuditScreen::ligneEcart(const models::StockAuditEcart& e)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("stockAuditGap"));
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#stockAuditGap { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QHBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* texts = new QVBoxLayout;
    auto* name = plainText(e.productName.isEmpty() ? e.productId : e.productName, card,
                                 QStringLiteral("stockAuditGapName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // Limits the name to about two lines: with a line spacing of 18 the maximum is 40 pixels.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(name);
    auto* detail = plainText(e.cityName + QStringLiteral(" · compteur ") + stockAuditQte(e.compteur)
                                       + QStringLiteral(" · journal ") + stockAuditQte(e.journal),
                                   card, QStringLiteral("stockAuditGapDetail"));
    theme::ZeryaTheme::setTextRole(detail, theme::TextRole::hint);
    texts->addWidget(detail);
    if (!e.raison.isEmpty()) {
        auto* reason = plainText(e.raison, card, QStringLiteral("stockAuditGapReason"));
        theme::ZeryaTheme::setTextRole(reason, theme::TextRole::hint);
        texts->addWidget(reason);
    }
    lay->addLayout(texts, 1);
    // Only a positive gap needs its sign added, as the number brings its own minus: 2.5 shows as
    // "+2.500" in orange, -3 as "-3" in red. The gap is shown as received, not worked out again
    // from counter and journal.
    const bool positive = e.ecart > 0;
    auto* gap = plainText((positive ? QStringLiteral("+") : QString()) + stockAuditQte(e.ecart), card,
                                QStringLiteral("stockAuditGapValue"));
    gap->setWordWrap(false);
    gap->setProperty("tone", positive ? QStringLiteral("orange") : QStringLiteral("red"));
    gap->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold; color: %2;")
                           .arg(theme::text::headline)
                           .arg(theme::css(positive ? theme::warningOrange() : theme::brandRed())));
    lay->addWidget(gap);
    return card;
}

// Callers change the members first and then call this. It returns early when access is denied,
// since the widgets below do not exist then.
void StockAuditScreen::redraw()
{
    if (!m_allowed)
        return;
    {
        // Clearing, filling and selecting all change the current index; the blocker keeps those
        // signals from going out until the selection is back in place.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        m_picker->addItem(QStringLiteral("Toutes les succursales"), QString());
        for (const models::City& city : m_cities)
            m_picker->addItem(city.name, city.id);
        // findData() gives -1 for an id that is not in the list, for instance before the branches
        // have arrived; the picker then shows the first entry.
        const int at = m_picker->findData(m_selected);
        m_picker->setCurrentIndex(at < 0 ? 0 : at);
    }
    m_pickerBox->setVisible(!m_cities.isEmpty());
    m_picker->setEnabled(!m_busy);
    m_run->setEnabled(!m_busy);
    m_run->setText(m_busy ? QStringLiteral("Contrôle en cours…") : QStringLiteral("Lancer le contrôle"));
    // The empty icon leaves the place to the ring, and also tells the theme callback in the
    // constructor not to put the icon back during a check.
    m_run->setIcon(m_busy ? QIcon() : stockAuditRunIcon());
    m_run->findChild<ProgressRing*>(QStringLiteral("stockAuditRunning"))->setVisible(m_busy);

    // Emptied on every pass, or the boxes of the previous one would stay above the new ones.
    // Before the first check there is neither error nor result, and the area stays empty.
    clearLayout(m_out);
    if (!m_error.isEmpty())
        m_out->addWidget(encart(QStringLiteral("stockAuditError"), theme::brandRed(), u"error", m_error));
    if (m_result) {
        const models::StockAuditResult& r = *m_result;
        // The list of gaps alone decides the box: 2 gaps among 40 references give the warning and
        // two cards, none gives the green box with the time.
        if (!r.ecarts.isEmpty()) {
            m_out->addWidget(encart(
                QStringLiteral("stockAuditGaps"), theme::warningOrange(), u"warning",
                QString::number(r.ecarts.size()) + QStringLiteral(" écart(s) sur ") + QString::number(r.controles)
                    + QStringLiteral(" référence(s).\n\nUn écart ne veut pas dire un vol : il veut dire que le "
                                     "compteur ne découle plus de son journal. Un inventaire physique remet les deux "
                                     "d'accord et laisse sa trace.")));
            for (const models::StockAuditEcart& e : r.ecarts)
                m_out->addWidget(ligneEcart(e));
        } else {
            m_out->addWidget(encart(
                QStringLiteral("stockAuditAllGood"), theme::successGreen(), u"verified",
                QStringLiteral("Tout concorde.\n\n") + QString::number(r.controles)
                    + QStringLiteral(" référence(s) contrôlée(s) le ")
                    + models::dateAHeureTexte(m_resultAt)
                    + QStringLiteral(". Chaque solde découle exactement de son journal. Ce contrôle est enregistré : "
                                     "il pourra être ressorti tel quel.")));
        }
        // Shown below either outcome, as references without a journal are counted apart from the
        // gaps.
        if (r.sansJournal > 0) {
            auto* line = plainText(QString::number(r.sansJournal)
                                             + QStringLiteral(" référence(s) sans aucun mouvement au journal. Normal "
                                                              "pour un stock à zéro jamais mouvementé."),
                                         nullptr, QStringLiteral("stockAuditNoJournal"));
            theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
            m_out->addWidget(line);
        }
    }
    // Sent last, so a listener finds the widgets already up to date. The constructor's own redraw
    // comes too early for anyone outside to hear it.
    emit redrawn();
}

} // namespace zerya::ui
