/*
 * Shows one measure of a list of ads on a stack of three pages: a sentence, an axes chart, or a
 * pie beside its legend. The constructor builds the pages and lets the optional drawing functions
 * add the chart items; setEntries stores the data, then redraw picks the page. The drawing
 * functions read the stored members directly, so these must be current before redraw runs. Without
 * those functions the pages still switch, with blank places for the charts.
 */
#include "ads/ui/ads_chart_card.h"

#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/charts_library.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace zerya::ui {

AdsChartCard::AdsChartCard(QWidget* parent) : QFrame(parent)
{
    // The style rule selects by this name, so the border and background stay off child frames such
    // as the labels and the legend.
    setObjectName(QStringLiteral("adsChartCard"));
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#adsChartCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);

    m_messagePage = new QWidget(this);
    auto* messageLay = new QVBoxLayout(m_messagePage);
    m_message = new QLabel(m_messagePage);
    m_message->setObjectName(QStringLiteral("adsChartMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::muted);
    messageLay->addWidget(m_message);
    m_stack->addWidget(m_messagePage);

    m_piePage = new QWidget(this);
    auto* pieLay = new QHBoxLayout(m_piePage);
    pieLay->setContentsMargins(0, 0, 0, 0);
    if (const ChartsFunctions* charts = chartsLibrary())
        m_drawing = charts->ads;
    // Needs the stack, the pie page and its layout to exist already, and runs before the legend is
    // added so that the pie stands to its left.
    if (m_drawing)
        m_drawing->build(*this);
    // Gives redraw a valid page to switch to when no axes view was built.
    if (!m_axesView) {
        m_axesView = new QWidget(this);
        m_stack->addWidget(m_axesView);
    }
    m_legend = new QListWidget(m_piePage);
    m_legend->setObjectName(QStringLiteral("adsChartLegend"));
    m_legend->setFrameShape(QFrame::NoFrame);
    m_legend->setIconSize(QSize(10, 10));
    m_legend->setTextElideMode(Qt::ElideRight);
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->setFocusPolicy(Qt::NoFocus);
    m_legend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legend->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    pieLay->addWidget(m_legend, 2);
    m_stack->addWidget(m_piePage);

    setFixedHeight(kHeight);
    // The axes and the pie's ring take the colours of the theme of the moment.
    theme::ZeryaTheme::follow(this, [this] {
        // A theme change before the first setEntries must not bring up the text for an empty list.
        if (m_drawn)
            redraw();
    });
}

void AdsChartCard::setEntries(const QList<models::EntreeGraphique>& entrees, models::Mesure m, models::Forme f,
                              const QString& devise)
{
    // The first call always draws, even when its arguments equal the members' defaults, such as an
    // empty list.
    if (m_drawn && entrees == m_entrees && m == m_mesure && f == m_forme && devise == m_devise)
        return;
    m_entrees = entrees;
    m_mesure = m;
    m_forme = f;
    m_devise = devise;
    redraw();
}

QString AdsChartCard::message() const
{
    // The label keeps its last text after a chart replaces it, so the current page decides.
    return m_stack->currentWidget() == m_messagePage ? m_message->text() : QString();
}

bool AdsChartCard::pieShown() const
{
    return m_stack->currentWidget() == m_piePage;
}

void AdsChartCard::redraw()
{
    // Set ahead of the early returns, so a message counts as drawn too.
    m_drawn = true;
    const auto say = [this](const QString& text) {
        m_message->setText(text);
        m_stack->setCurrentWidget(m_messagePage);
    };
    if (m_entrees.isEmpty())
        return say(models::texteSansEntree(m_mesure));
    if (m_forme == models::Forme::secteurs) {
        if (const std::optional<QString> refus = models::refusSecteurs(m_mesure))
            return say(*refus);
        const QList<models::Secteur> parts = models::secteurs(m_entrees);
        if (parts.isEmpty())
            return say(models::texteRienDePositif());
        if (m_drawing)
            m_drawing->drawPie(*this, parts);
        m_stack->setCurrentWidget(m_piePage);
        return;
    }
    if (m_drawing)
        m_drawing->drawAxes(*this);
    m_stack->setCurrentWidget(m_axesView);
}

void AdsChartCard::tooltip(int index, bool on) const
{
    // Hover positions rounded to an index can fall outside the list; that hides the tip, as
    // leaving an item does.
    if (!on || index < 0 || index >= m_entrees.size())
        return QToolTip::hideText();
    QToolTip::showText(QCursor::pos(), models::bulleEntree(m_entrees.at(index), m_mesure, m_devise));
}

void AdsChartCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (m_drawing)
        m_drawing->fit(*this);
}

} // namespace zerya::ui
