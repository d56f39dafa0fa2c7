/*
 * Turns an analytics report into the widgets of the dashboard sections, with one free function for
 * each section that builds a new widget on every call. prospectReaction() and funnel() work alike:
 * a first pass finds the largest count, a second draws each row's bar as a fraction of it. The
 * tables hand dsItemTable() a list of items and, for each column, a heading, a number and a
 * function that gives the cell text. Values that the report may lack are shown as a dash or left
 * out.
 */
#include "dashboard/ui/sections/section_contents.h"

#include "dashboard/services/dashboard_pdf.h"
#include "dashboard/ui/sections/kpi_grid.h"
#include "dashboard/ui/sections/section_figures.h"
#include "dashboard/ui/sections/section_parts.h"
#include "dashboard/ui/sections/table.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::dashboard::sections {

using namespace parts;

QWidget* kpiGrid(const models::AnalyticsReport& report, QWidget* parent) { return new KpiGrid(report, parent); }

QWidget* statuses(const models::AnalyticsReport& report, QWidget* parent)
{
    auto* tiles = new QWidget(parent);
    tiles->setObjectName(QStringLiteral("statusTiles"));
    auto* line = new QHBoxLayout(tiles);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // Local and not static, so the colour functions are asked again on each call.
    const struct {
        const char* label;
        int value;
        QColor colour;
    } kinds[] = {{"Ouvertes", report.open, red()}, {"En attente", report.pending, orange()},
                 {"Résolues", report.resolved, green()}};
    for (const auto& kind : kinds) {
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("statusTile"));
        tile->setAttribute(Qt::WA_StyledBackground);
        // A copy, so that only the background is thinned to 12 % and the number keeps the full
        // colour.
        QColor back = kind.colour;
        back.setAlphaF(0.12);
        tile->setStyleSheet(QStringLiteral("QFrame#statusTile { background: %1; border-radius: 10px; }")
                                .arg(theme::css(back)));
        QVBoxLayout* column = dsColumn(tile);
        column->setContentsMargins(0, theme::space::m, 0, theme::space::m);
        QLabel* number = dsLabel(dsNum(kind.value), 20, 800, tile, DsTone::text, kind.colour, false);
        number->setAlignment(Qt::AlignCenter);
        column->addWidget(number);
        // The label is a plain char string with accents, as in "Résolues", so it has to be read as
        // UTF-8.
        QLabel* label = dsLabel(QString::fromUtf8(kind.label), 12, 400, tile);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        // The space between tiles is the margin of a holder round each one: neighbours stand twice
        // `xs` apart and the outer tiles `xs` from the edges. The equal stretch shares the width
        // evenly among the three.
        auto* holder = new QWidget(tiles);
        auto* margin = new QHBoxLayout(holder);
        margin->setContentsMargins(theme::space::xs, 0, theme::space::xs, 0);
        margin->addWidget(tile);
        line->addWidget(holder, 1);
    }
    return tiles;
}

QWidget* reactivity(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::ResponseStats& r = report.response;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reactivity"));
    QVBoxLayout* column = dsColumn(box);
    // Adds one line to the column: label and optional hint at the start, value at the end. The
    // order of the calls below is the order on screen. An empty hint adds no label, so the line is
    // lower.
    const auto row = [box, column](const QString& label, const QString& value, const QString& hint) {
        auto* line = new QWidget(box);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, theme::space::narrow, 0, theme::space::narrow);
        layout->setSpacing(theme::space::m);
        auto* start = new QVBoxLayout;
        start->setSpacing(0);
        start->addWidget(dsLabel(label, 13.5, 400, line));
        if (!hint.isEmpty())
            start->addWidget(dsLabel(hint, 11, 400, line, DsTone::hint));
        layout->addLayout(start, 1);
        QLabel* v = dsLabel(value, 14.5, 700, line, DsTone::text, {}, false);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(v);
        column->addWidget(line);
    };
    // agentTable() formats its first response times with the same duration(), so a change of
    // format there shows in both places.
    row(QStringLiteral("Première réponse — médiane"), ReportExport::duration(r.firstResponseMedianSec),
        QStringLiteral("La moitié des clients sont pris en charge plus vite"));
    row(QStringLiteral("Première réponse — moyenne"), ReportExport::duration(r.firstResponseAvgSec), {});
    row(QStringLiteral("Première réponse — 90e centile"), ReportExport::duration(r.firstResponseP90Sec),
        QStringLiteral("Le pire vécu client, hors 10 % de cas extrêmes"));
    row(QStringLiteral("Toutes réponses — médiane"), ReportExport::duration(r.replyMedianSec),
        QStringLiteral("Rythme d'échange une fois la conversation lancée"));
    // Splits the response times above from the conversation counts and the rate below.
    column->addSpacing(theme::space::s + theme::space::hairline);
    column->addWidget(ZeryaTheme::divider(box));
    column->addSpacing(theme::space::snug);
    row(QStringLiteral("Conversations répondues"), dsNum(r.answeredConversations), {});
    row(QStringLiteral("Restées sans réponse"), dsNum(r.awaitingConversations), {});
    row(QStringLiteral("Taux de réponse"), ReportExport::percent(r.responseRate), {});
    return box;
}

QWidget* prospectReaction(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::ReactivityStats& stats = report.reactivity;
    // Buckets and silent prospects become rows of one kind, so that they share one scale and one
    // drawing loop.
    struct Row {
        QString label;
        int count;
        bool silent;
    };
    QList<Row> rows;
    for (const models::ReactivityBucket& bucket : stats.buckets)
        rows << Row{bucket.key, bucket.count, false};
    // Comes after the buckets, drawn in grey, and is left out when no one stayed silent.
    if (stats.silent > 0)
        rows << Row{QStringLiteral("Aucune réponse"), stats.silent, true};
    // Bars are relative to the largest row, not to the total: counts of 12, 30 and 6 with 60
    // silent give a scale of 60 and bars of 0.2, 0.5, 0.1 and 1. Starting at 1 avoids a division
    // by zero when every count is 0.
    int scale = 1;
    for (const Row& row : rows)
        scale = std::max(scale, row.count);

    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("prospectReaction"));
    QVBoxLayout* column = dsColumn(box);
    for (const Row& row : rows) {
        const DsBarLine l = dsBarLine(box);
        dsAddFixed(l, dsElided(row.label, 12.5, 400, l.row), dsLabelColumn);
        dsAddBar(l, double(row.count) / scale, row.silent ? grey() : red());
        dsAddFixed(l, dsNumberAtEnd(dsNum(row.count), 13, 700, l.row), 46);
        column->addWidget(l.row);
    }
    column->addSpacing(theme::space::s);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(theme::space::m);
    // Tests whether there is a median, not its size, so a median of 0 seconds is still formatted
    // and only a missing one gives the dash.
    const QString median = stats.medianSec ? shortDuration(*stats.medianSec) : QStringLiteral("—");
    foot->addWidget(dsLabel(QStringLiteral("Délai médian : ") + median, 11.5, 400, box, DsTone::hint), 1);
    // A missing rate adds no label at all, unlike the median, and the median's label then has the
    // line to itself.
    if (stats.replyRate) {
        QLabel* rate = dsLabel(QStringLiteral("Taux de réponse : ") + oneDecimal(*stats.replyRate) + QStringLiteral(" %"),
                               11.5, 400, box, DsTone::hint, {}, false);
        rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        foot->addWidget(rate);
    }
    column->addLayout(foot);
    return box;
}

QWidget* funnel(const models::AnalyticsReport& report, QWidget* parent)
{
    // Same scale as in prospectReaction(), with the same floor of 1: stages of 40 and 10 fill 1
    // and 0.25 of the bar.
    int scale = 1;
    for (const models::StageCount& stage : report.byStage)
        scale = std::max(scale, stage.count);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("funnel"));
    QVBoxLayout* column = dsColumn(box);
    for (const models::StageCount& stage : report.byStage) {
        const DsBarLine l = dsBarLine(box);
        // Icon and name share one widget, which goes into the label column as a single item. An
        // icon therefore takes room from the name, which is elided, and doesn't push the bar
        // aside.
        auto* name = new QWidget(l.row);
        auto* nameLine = new QHBoxLayout(name);
        nameLine->setContentsMargins(0, 0, 0, 0);
        nameLine->setSpacing(theme::space::xs);
        QColor fill = red();
        // Won is tested first, so a stage flagged both won and lost shows as won. A stage with
        // neither flag keeps the red bar and has no icon.
        if (stage.isWon) {
            fill = green();
            QLabel* icon = ui::icons::glyphLabel(u"emoji_events", green(), 14, name);
            icon->setObjectName(QStringLiteral("wonIcon"));
            nameLine->addWidget(icon);
        } else if (stage.isLost) {
            fill = grey();
            QLabel* icon = ui::icons::glyphLabel(u"cancel", grey(), 14, name);
            icon->setObjectName(QStringLiteral("lostIcon"));
            nameLine->addWidget(icon);
        }
        nameLine->addWidget(dsElided(stage.stage, 12.5, 400, name), 1);
        // A stage without a median age gets a dash, so the last column is filled on every row.
        const QString age =
            stage.ageMedianDays ? oneDecimal(*stage.ageMedianDays) + QStringLiteral(" j") : QStringLiteral("—");
        dsAddFixed(l, name, dsLabelColumn);
        dsAddBar(l, double(stage.count) / scale, fill);
        dsAddFixed(l, dsNumberAtEnd(dsNum(stage.count), 13, 700, l.row), 38);
        dsAddFixed(l, dsNumberAtEnd(age, 11.5, 400, l.row, DsTone::hint), 58);
        column->addWidget(l.row);
    }
    column->addSpacing(theme::space::tight);
    // Names the two numbers that end each row, the count and then the median age, as the rows
    // carry no headings.
    QLabel* caption =
        dsLabel(QStringLiteral("Dossiers · ancienneté médiane dans l'étape"), 11, 400, box, DsTone::hint);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(caption);
    return box;
}

QWidget* automation(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::AutomationStats& stats = report.automation;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("automation"));
    QVBoxLayout* column = dsColumn(box);
    QString head = dsNum(stats.autoStagedTotal) + QStringLiteral(" dossier(s) classé(s) par le moteur");
    // The share is added only when the report has one; otherwise the sentence ends after the
    // total.
    if (stats.autoStagedShare)
        head += QStringLiteral(" · ") + oneDecimal(*stats.autoStagedShare) + QStringLiteral(" % des dossiers actifs");
    column->addWidget(dsLabel(head, 13, 600, box));
    // With none in the period the line is dropped, so "dont 0" is never shown.
    if (stats.autoStagedPeriod >= 1) {
        column->addSpacing(theme::space::xxs);
        column->addWidget(dsLabel(QStringLiteral("dont ") + dsNum(stats.autoStagedPeriod) +
                                      QStringLiteral(" sur la période analysée"),
                                  11.5, 400, box, DsTone::hint));
    }
    column->addSpacing(theme::space::snug);
    using Reason = models::AutomationReason;
    column->addWidget(dsItemTable<Reason>(
        stats.byReason,
        {{QStringLiteral("Déclencheur"), 4, [](const Reason& r) { return r.label(); }},
         {QStringLiteral("Dossiers"), 1, [](const Reason& r) { return dsNum(r.count); }}},
        box));
    return box;
}

QWidget* lossReasons(const models::AnalyticsReport& report, QWidget* parent)
{
    using Lost = models::LostReasonCount;
    // The table is returned as it is, with no box round it, so it takes `parent` directly.
    return dsItemTable<Lost>(report.byLostReason,
                             {{QStringLiteral("Motif"), 4, [](const Lost& l) { return l.reason; }},
                              {QStringLiteral("Dossiers"), 1, [](const Lost& l) { return dsNum(l.count); }}},
                             parent);
}

QWidget* agentTable(const models::AnalyticsReport& report, OpenAgent openAgent, QWidget* parent)
{
    using Agent = models::AgentStats;
    Table* table = dsItemTable<Agent>(
        report.byAgent,
        {{QStringLiteral("Agent"), 3, [](const Agent& a) { return a.name; }},
         {QStringLiteral("Conv."), 1, [](const Agent& a) { return dsNum(a.conversations); }},
         {QStringLiteral("Envoyés"), 1, [](const Agent& a) { return dsNum(a.messagesOut); }},
         {QStringLiteral("1re rép."), 2, [](const Agent& a) { return ReportExport::duration(a.firstResponseMedianSec); }},
         {QStringLiteral("Résolues"), 1, [](const Agent& a) { return dsNum(a.resolved); }},
         {QStringLiteral("Clients"), 1, [](const Agent& a) { return dsNum(a.conversions); }}},
        parent);
    // Ties table row i to byAgent[i]. This holds only while the rows stand in the order of the
    // list, so sorting one without the other would open the wrong agent.
    for (int i = 0; i < report.byAgent.size(); ++i) {
        const Agent& agent = report.byAgent[i];
        // Rows of agents with a missing or empty uid get no tap, nor does any row when the caller
        // passed no callback.
        if (!agent.uid || agent.uid->isEmpty() || !openAgent)
            continue;
        // The callback, uid and name are copied into the closure because it runs on a later tap,
        // when the references of this loop are gone.
        table->setRowTap(i, [openAgent, uid = *agent.uid, name = agent.name] { openAgent(uid, name); });
    }
    return table;
}

QWidget* campaignTable(const models::AnalyticsReport& report, QWidget* parent)
{
    using Campaign = models::CampaignStats;
    // The rate is the one cell that isn't a stored field: rate() is asked of the campaign, and
    // percent() formats it as in reactivity().
    return dsItemTable<Campaign>(
        report.byCampaign,
        {{QStringLiteral("Campagne"), 4, [](const Campaign& c) { return c.title; }},
         {QStringLiteral("Contacts"), 1, [](const Campaign& c) { return dsNum(c.contacts); }},
         {QStringLiteral("Nouveaux"), 1, [](const Campaign& c) { return dsNum(c.newContacts); }},
         {QStringLiteral("Clients"), 1, [](const Campaign& c) { return dsNum(c.conversions); }},
         {QStringLiteral("Taux"), 1, [](const Campaign& c) { return ReportExport::percent(c.rate()); }}},
        parent);
}

} // namespace zerya::dashboard::sections
