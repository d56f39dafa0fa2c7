/*
 * Shows how profitable a workspace's ads are: period and filter chips, a summary, sentences, a
 * chart and a detail table. The widgets are built once and hold no figures of their own; a
 * controller loads and keeps the data, and its signals make the screen read everything back from
 * it. User choices go the other way, as calls on the controller. Loading, failure and content
 * pages share one grid cell, and one of them is raised over the others. A user without the right
 * to manage ads gets only a refusal text, and no controller is made.
 */
#include "ads/ui/ads_analysis_screen.h"

#include "ads/models/ad_access.h"
#include "ads/ui/ads_chart_card.h"
#include "ads/ui/ads_chip_strip.h"
#include "ads/ui/ads_detail_table.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/date_range_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

const QString kAdsAnalysisRefused = QStringLiteral("Accès refusé : réservé à l'administrateur.");

// Gives each chart form a text key. The chips are built with it, their clicks are turned back into
// a form by comparing with it, and the current chip is marked by it, so the keys have to stay
// distinct.
QString adsAnalysisFormeCle(models::Forme f)
{
    switch (f) {
    case models::Forme::barres: return QStringLiteral("barres");
    case models::Forme::ligne: return QStringLiteral("ligne");
    case models::Forme::aires: return QStringLiteral("aires");
    case models::Forme::secteurs: return QStringLiteral("secteurs");
    }
    // Needed for a value outside the enumeration. With no default case above, compilers can warn
    // when a new form is left out.
    return {};
}

QFrame* adsAnalysisCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    // The selector names this one frame because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the border and background around each label in the card as well.
    theme::ZeryaTheme::styleWith(card, [name](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(name, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    return card;
}

QLabel* adsAnalysisLabel(const QString& name, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Text such as an ad's name is shown literally; with automatic detection, something that looks
    // like markup would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// A figure of the summary; its style sheet set again only when it changes.
void adsAnalysisFigureStyle(QLabel* label, int size, const QString& colour)
{
    // Setting a style sheet makes Qt restyle the widget even when the text is identical, and this
    // runs for each figure at each redraw.
    const QString sheet = QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(size).arg(colour);
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

QToolButton* adsAnalysisAction(const QString& name, QStringView icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    // The icon name is copied into a QString, since the view may not outlive this call while the
    // icon is redrawn on later theme changes.
    theme::ZeryaTheme::follow(b, [b, icon = icon.toString()] {
        b->setIcon(icons::icon(icon, theme::ZeryaTheme::current().appBarForeground, 24));
    });
    return b;
}

} // namespace

AdsAnalysisScreen::AdsAnalysisScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adsAnalysisScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Created before the access check because the bar takes its actions at construction; a refused
    // user has them hidden instead.
    m_refresh = adsAnalysisAction(QStringLiteral("adsAnalysisRefresh"), u"refresh", QStringLiteral("Actualiser"), this);
    m_declare = adsAnalysisAction(QStringLiteral("adsAnalysisDeclare"), u"campaign",
                                  QStringLiteral("Déclarer une campagne"), this);
    auto* bar = new ZeryaAppBar(QStringLiteral("Rentabilité des publicités"), {m_refresh, m_declare}, nullptr,
                                m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, [onBack = m_deps.onBack] { onBack(); });
    root->addWidget(bar);
    m_pages = new QWidget(this);
    m_pages->setObjectName(QStringLiteral("adsAnalysisPages"));
    auto* pages = new QGridLayout(m_pages);
    pages->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_pages, 1);

    // Points into the stored dependencies, not the constructor's argument, which has been moved
    // from by now.
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    const std::optional<QString> workspace = models::adsWorkspace(user, m_deps.tenantId);
    if (!workspace || !models::adsMayManage(user)) {
        auto* refusal = new QLabel(kAdsAnalysisRefused, m_pages);
        refusal->setObjectName(QStringLiteral("adsAnalysisRefused"));
        refusal->setAlignment(Qt::AlignCenter);
        refusal->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(refusal, theme::TextRole::muted);
        pages->addWidget(refusal, 0, 0);
        m_refresh->hide();
        m_declare->hide();
        // Leaves before the controller and the connections exist. Redrawing and loading rely on
        // the controller, so nothing reachable from a refused screen may call them.
        return;
    }

    // A supplied loader replaces the repository entirely; otherwise one is built on the workspace
    // that the access check returned.
    state::AdsAnalysisController::Loader loader = m_deps.loader;
    if (!loader)
        loader = state::AdsAnalysisController::loaderOf(
            data::AdCampaignRepository(*workspace, m_deps.documents, m_deps.client), m_deps.tenantId.trimmed());
    m_controller = new state::AdsAnalysisController(std::move(loader), this);

    m_loading = loadingPage(m_pages, QStringLiteral("adsAnalysisLoading"));
    // The page has to be opaque, because the content can stay visible beneath it in the same cell.
    m_loading->setAutoFillBackground(true);
    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("adsAnalysisScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    buildContent(column);
    scroll->setWidget(readableColumn(column));
    m_content = scroll;
    // Content, loading and later failure pages all go into cell 0, 0, so they overlap and the
    // stacking order decides which is seen.
    pages->addWidget(m_content, 0, 0);
    pages->addWidget(m_loading, 0, 0);
    m_content->hide();

    connect(m_refresh, &QToolButton::clicked, this, [this] { m_controller->charger(); });
    connect(m_declare, &QToolButton::clicked, this, [this] { QCoro::connect(declarerCampagne(), this, [] {}); });
    // The full redraw and the table redraw are separate signals, so a change that concerns the
    // table alone leaves chips, figures and chart untouched.
    connect(m_controller, &state::AdsAnalysisController::changed, this, [this] { redraw(); });
    connect(m_controller, &state::AdsAnalysisController::tableChanged, this, [this] { redrawTable(); });
    // The first drawing and the load come after the connections, so no change signalled by the
    // load is missed.
    redraw();
    m_controller->charger();
}

// Creates the sections once, in reading order, mostly empty; redraw() fills them from the
// controller. The callbacks given to the chips and the table only pass choices on.
void AdsAnalysisScreen::buildContent(QWidget* column)
{
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::s);

    QStringList cles = state::AdsAnalysisController::clesPeriode();
    QStringList libelles;
    for (const QString& cle : cles)
        libelles << state::AdsAnalysisController::libellePeriode(cle);
    // One key is special: "libre" opens the date range dialog, and the period changes only if a
    // range comes back. The other keys apply at once.
    m_periodes = new AdsChipStrip(QStringLiteral("Période"), [this](const QString& cle) {
        if (cle == QLatin1String("libre"))
            QCoro::connect(periodeLibre(), this, [] {});
        else
            m_controller->choisirPeriode(cle);
    }, column);
    m_periodes->setObjectName(QStringLiteral("adsAnalysisPeriodes"));
    m_periodes->setChips(cles, libelles);
    lay->addWidget(m_periodes);

    m_dates = adsAnalysisLabel(QStringLiteral("adsAnalysisDates"), column);
    theme::ZeryaTheme::setTextRole(m_dates, theme::TextRole::hint);
    lay->addWidget(m_dates);

    m_invest = new QCheckBox(column);
    m_invest->setObjectName(QStringLiteral("adsAnalysisInvest"));
    // Uses clicked, not toggled: redraw() sets the box in code, which emits toggled but not
    // clicked, so drawing never calls back into the controller. The new value is the opposite of
    // the controller's, not read from the box.
    connect(m_invest, &QCheckBox::clicked, this,
            [this] { m_controller->setInclureInvestissement(!m_controller->inclureInvestissement()); });
    lay->addWidget(m_invest);

    m_partiel = adsAnalysisLabel(QStringLiteral("adsAnalysisPartial"), column);
    m_partiel->setText(QStringLiteral("Le rapport a atteint son plafond de lecture : il manque des lignes. Resserrez la "
                                      "période pour un classement exact."));
    m_partiel->setStyleSheet(QStringLiteral("color: %1;").arg(models::couleurAccent()));
    lay->addWidget(m_partiel);

    m_devises = new AdsChipStrip(QStringLiteral("Devise"), [this](const QString& d) { m_controller->setDevise(d); },
                                 column);
    m_devises->setObjectName(QStringLiteral("adsAnalysisDevises"));
    lay->addWidget(m_devises);
    m_annonces = new AdsChipStrip(QStringLiteral("Annonce"), [this](const QString& id) { m_controller->setAnnonce(id); },
                                  column);
    m_annonces->setObjectName(QStringLiteral("adsAnalysisAnnonces"));
    lay->addWidget(m_annonces);
    lay->addWidget(theme::ZeryaTheme::divider(column));

    m_empty = buildEmpty(column);
    lay->addWidget(m_empty);

    // Groups all that needs at least one ad, so that a single visibility change swaps it with the
    // empty message.
    m_results = new QWidget(column);
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, theme::space::xs, 0, 0);
    results->setSpacing(theme::space::m);
    results->addWidget(buildSummary(m_results));
    results->addWidget(buildReading(m_results));

    QStringList mesuresCles;
    QStringList mesuresLibelles;
    for (const models::Mesure m : models::kMesures) {
        mesuresCles << models::cle(m);
        mesuresLibelles << models::libelle(m);
    }
    // The strip only knows text keys, so the click looks for the measure whose key matches; an
    // unknown key changes nothing.
    m_mesures = new AdsChipStrip(QStringLiteral("Indicateur"), [this](const QString& cle) {
        for (const models::Mesure m : models::kMesures)
            if (models::cle(m) == cle)
                m_controller->setMesure(m);
    }, m_results);
    m_mesures->setObjectName(QStringLiteral("adsAnalysisMesures"));
    m_mesures->setChips(mesuresCles, mesuresLibelles);
    results->addWidget(m_mesures);

    QStringList formesCles;
    QStringList formesLibelles;
    for (const models::Forme f : models::kFormes) {
        formesCles << adsAnalysisFormeCle(f);
        formesLibelles << models::libelle(f);
    }
    m_formes = new AdsChipStrip(QStringLiteral("Graphique"), [this](const QString& cle) {
        for (const models::Forme f : models::kFormes)
            if (adsAnalysisFormeCle(f) == cle)
                m_controller->setForme(f);
    }, m_results);
    m_formes->setObjectName(QStringLiteral("adsAnalysisFormes"));
    m_formes->setChips(formesCles, formesLibelles);
    results->addWidget(m_formes);

    m_chart = new AdsChartCard(m_results);
    results->addWidget(m_chart);
    m_table = new AdsDetailTable([this](const QString& text) { m_controller->setFiltre(text); }, m_results);
    results->addWidget(m_table);
    lay->addWidget(m_results);
    lay->addStretch(1);
}

QWidget* AdsAnalysisScreen::buildSummary(QWidget* parent)
{
    QFrame* card = adsAnalysisCard(QStringLiteral("adsAnalysisSummary"), parent);
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    lay->setSpacing(theme::space::s);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(theme::space::l);
    // Builds one caption above its value and returns the value label for redraw() to fill.
    // Capturing by reference is fine because it is called only inside this function.
    const auto figure = [&](const QString& caption, const QString& name, int size) {
        auto* box = new QVBoxLayout;
        box->setSpacing(theme::space::xxs);
        auto* title = new QLabel(caption, card);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
        box->addWidget(title);
        QLabel* value = adsAnalysisLabel(name, card, QStringLiteral("font-size: %1px; font-weight: 700;").arg(size));
        // Turns off the wrapping that the helper sets, so an amount is not broken over two lines.
        value->setWordWrap(false);
        box->addWidget(value);
        figures->addLayout(box, 1);
        return value;
    };
    m_depense = figure(QStringLiteral("Dépensé"), QStringLiteral("adsAnalysisSpent"), theme::text::body);
    m_vendu = figure(QStringLiteral("Vendu"), QStringLiteral("adsAnalysisSold"), theme::text::body);
    m_profit = figure(QStringLiteral("Profit net"), QStringLiteral("adsAnalysisProfit"), theme::text::title);
    lay->addLayout(figures);
    m_counts = adsAnalysisLabel(QStringLiteral("adsAnalysisCounts"), card);
    theme::ZeryaTheme::setTextRole(m_counts, theme::TextRole::hint);
    lay->addWidget(m_counts);
    return card;
}

QWidget* AdsAnalysisScreen::buildReading(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("adsAnalysisReading"));
    // The tint is the fixed accent colour at 6% opacity, so the style is set once and does not
    // follow the theme.
    const QColor red(models::couleurAccent());
    card->setStyleSheet(QStringLiteral("QFrame#adsAnalysisReading { background: %1; border: none;"
                                       " border-radius: %2px; }")
                            .arg(theme::cssOpacity(red, 0.06))
                            .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    lay->setSpacing(theme::space::s);
    QLabel* title =
        adsAnalysisLabel(QStringLiteral("adsAnalysisReadingTitle"), card, QStringLiteral("font-weight: 700;"));
    title->setText(QStringLiteral("Ce que ces chiffres disent"));
    lay->addWidget(title);
    // At most six sentences, each after its bullet, wrapped lines under its first.
    for (int i = 0; i < 6; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(theme::space::xs);
        auto* bullet = new QLabel(QStringLiteral("•"), card);
        row->addWidget(bullet, 0, Qt::AlignTop);
        QLabel* sentence = adsAnalysisLabel(QStringLiteral("adsAnalysisSentence%1").arg(i), card);
        row->addWidget(sentence, 1);
        lay->addLayout(row);
        // Both lists grow together, so the same index gives a sentence and its bullet; redraw()
        // shows or hides them as a pair.
        m_sentences << sentence;
        m_bullets << bullet;
    }
    m_reading = card;
    return card;
}

QWidget* AdsAnalysisScreen::buildEmpty(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("adsAnalysisEmpty"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xxl);
    lay->setSpacing(theme::space::m);
    auto* icon = new QLabel(box);
    // Drawn from the theme's hint colour, so the pixmap is made again when the theme changes.
    theme::ZeryaTheme::follow(icon, [icon] {
        icon->setPixmap(icons::pixmap(u"campaign", theme::ZeryaTheme::current().hint, 56));
    });
    lay->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = adsAnalysisLabel(QStringLiteral("adsAnalysisEmptyTitle"), box, QStringLiteral("font-weight: 700;"));
    title->setText(QStringLiteral("Aucun contact publicitaire sur cette période."));
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    QLabel* text = adsAnalysisLabel(QStringLiteral("adsAnalysisEmptyText"), box);
    text->setText(QStringLiteral("Cet écran se remplit tout seul dès qu'un client écrit depuis une annonce « Envoyer un "
                                 "message WhatsApp ». Déclarez ensuite la campagne et son budget pour que la "
                                 "rentabilité se calcule."));
    text->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(text, theme::TextRole::hint);
    lay->addWidget(text);
    return box;
}

// Checks the controller's state in order: loading first, then an error, then the figures. The
// first two return early and leave the content widgets with their previous values.
void AdsAnalysisScreen::redraw()
{
    const state::AdsAnalysisController& c = *m_controller;
    m_refresh->setEnabled(!c.chargement());
    if (c.chargement())
        return showPage(m_loading);
    if (!c.erreur().isEmpty()) {
        // A failure page takes its message when created, so a new error needs a new page. The old
        // one is hidden at once because deleteLater() acts only back in the event loop, and until
        // then both would sit in the same cell.
        if (m_failure) {
            m_failure->hide();
            m_failure->deleteLater();
        }
        m_failure = loadFailure(c.erreur(), [this] { m_controller->charger(); }, QStringLiteral("adsAnalysisFailure"),
                                m_pages);
        m_failure->setAutoFillBackground(true);
        static_cast<QGridLayout*>(m_pages->layout())->addWidget(m_failure, 0, 0);
        return showPage(m_failure);
    }
    const QString devise = c.devise();
    m_periodes->setCurrent(c.cleperiode());
    m_dates->setText(QStringLiteral("Du %1 au %2")
                         .arg(models::dateTexte(c.debut()),
                              models::dateTexte(c.fin())));
    // Also shown when the total is 0 but the option is on; otherwise the user could not switch it
    // off again.
    m_invest->setVisible(c.totalInvestissement() > 0 || c.inclureInvestissement());
    m_invest->setChecked(c.inclureInvestissement());
    m_invest->setText(models::texteInvestissement(c.inclureInvestissement(), c.totalInvestissement(), devise));
    m_partiel->setVisible(c.partiel());

    // With a single currency there is nothing to choose, so the strip appears from two upwards.
    m_devises->setVisible(c.devises().size() >= 2);
    m_devises->setChips(c.devises(), c.devises());
    m_devises->setCurrent(devise);
    // The first chip carries an empty id and stands for all ads, so three ads give four chips. Ids
    // and names are filled in step, as the strip pairs them by position.
    QStringList ids{QString()};
    QStringList noms{QStringLiteral("Toutes")};
    ids.reserve(c.lignes().size() + 1);
    noms.reserve(c.lignes().size() + 1);
    for (const models::AdPerf& l : c.lignes()) {
        ids << l.sourceId;
        noms << l.nomAffiche();
    }
    m_annonces->setChips(ids, noms);
    m_annonces->setCurrent(c.annonce());

    const bool empty = c.lignes().isEmpty();
    m_empty->setVisible(empty);
    m_results->setVisible(!empty);
    if (!empty) {
        const models::SyntheseAnnonces& s = c.synthese();
        const QString teal = models::couleurPalette(0);
        const QString red = models::couleurAccent();
        m_depense->setText(models::montantTexte(s.depense, devise));
        adsAnalysisFigureStyle(m_depense, theme::text::body, red);
        m_vendu->setText(models::montantTexte(s.ca, devise));
        adsAnalysisFigureStyle(m_vendu, theme::text::body, teal);
        // The profit is optional: none is shown as a dash. Only an amount below zero turns red, so
        // -500 is red while 0 and the dash stay teal.
        m_profit->setText(s.profit ? models::montantTexte(*s.profit, devise) : QStringLiteral("—"));
        adsAnalysisFigureStyle(m_profit, theme::text::title, s.profit && *s.profit < 0 ? red : teal);
        m_counts->setText(s.ligne);

        m_reading->setVisible(!c.lecture().isEmpty());
        // Goes over the labels, not the sentences, so leftovers of an earlier, longer reading are
        // cleared: with four sentences, rows 0 to 3 show and rows 4 and 5 are emptied and hidden.
        for (int i = 0; i < m_sentences.size(); ++i) {
            const bool used = i < c.lecture().size();
            m_sentences[i]->setText(used ? c.lecture().at(i) : QString());
            m_sentences[i]->setVisible(used);
            m_bullets[i]->setVisible(used);
        }
        m_mesures->setCurrent(models::cle(c.mesure()));
        m_formes->setCurrent(adsAnalysisFormeCle(c.forme()));
        m_chart->setEntries(c.entrees(), c.mesure(), c.forme(), devise);
        m_table->setLignes(c.affichees(), c.rangees(), devise, c.noteFiltre());
    }
    // Comes last, so the content is filled before it is uncovered.
    showPage(m_content);
}

void AdsAnalysisScreen::showPage(QWidget* page)
{
    // Once drawn, the content stays laid out under the loading and failure
    // pages, which cover it whole: showing it again would lay out every
    // section anew at each load.
    if (page == m_content)
        m_contentDrawn = true;
    // The failure page may not exist yet, hence the null check in the loop. Taking its raw pointer
    // gives the list a single element type.
    for (QWidget* other : {m_loading, m_failure.data(), m_content}) {
        if (other && other != page && !(other == m_content && m_contentDrawn))
            other->hide();
    }
    page->show();
    // Showing is not enough: the content may still be visible in the same cell, and raising puts
    // the wanted page above it.
    page->raise();
    m_page = page;
}

// Refreshes only the rows and the filter note, without setting the ad lines, the chips or the
// chart again.
void AdsAnalysisScreen::redrawTable()
{
    m_table->setRangees(m_controller->rangees(), m_controller->noteFiltre());
}

QCoro::Task<void> AdsAnalysisScreen::periodeLibre()
{
    const QDate first(2020, 1, 1);
    // Tomorrow in local time, with the day added before the time is dropped: on 31 March the last
    // selectable day is 1 April.
    const QDate last = zerya::now().toLocalTime().addDays(1).date();
    const DateRange initial{m_controller->debut(), m_controller->fin()};
    std::optional<DateRange> range;
    if (m_deps.pickRange) {
        auto task = m_deps.pickRange(this, first, last, initial);
        // The await receives this widget along with the task because members are used once it
        // resumes.
        range = co_await guarded(this, std::move(task));
    } else {
        auto task = DateRangeDialog::pick(this, QString(), first, last, initial);
        range = co_await guarded(this, std::move(task));
    }
    // A dismissed dialog gives none and keeps the current period. Only the dates are passed on;
    // the times of day are dropped.
    if (range)
        m_controller->choisirPeriodeLibre(range->start.date(), range->end.date());
}

QCoro::Task<void> AdsAnalysisScreen::declarerCampagne()
{
    const QString tenantId = m_deps.tenantId.trimmed();
    if (m_deps.openForm) {
        auto task = m_deps.openForm(this, tenantId);
        co_await guarded(this, std::move(task));
    } else {
        ScreenArgs args;
        args.showBack = true;
        args.context = m_deps.context;
        // The parameter is left out, not sent empty, when no workspace id is known.
        if (!tenantId.isEmpty())
            args.params.insert(QStringLiteral("tenantId"), tenantId);
        auto task = openSheet(QStringLiteral("AdCampaignFormScreen"), std::move(args), QPointer<QWidget>(this));
        co_await guarded(this, std::move(task));
    }
    // Reloads however the form was closed, since its result is not looked at; a campaign just
    // declared then counts in the figures.
    m_controller->charger();
}

} // namespace zerya::ui
