/*
 * Builds the dashboard's column in a single constructor, where the order of the calls is the order
 * on screen. Content comes from two sources: widgets drawn here from the report, and ready-made
 * blocks passed in by the screen. A period without conversations takes a shorter path that returns
 * early, before the sections about messages and agents. The class has no update method, so new
 * figures need a new column.
 */
#include "dashboard/ui/dashboard_sections.h"

#include "dashboard/ui/sections/section_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zerya::dashboard {

using namespace sections::parts;

DashboardSections::DashboardSections(const models::AnalyticsReport& report, Blocks blocks, QWidget* parent)
    : QWidget(parent)
{
    using namespace sections;
    setObjectName(QStringLiteral("dashboardSections"));
    QVBoxLayout* column = dsColumn(this);
    // The gap is added together with the section, so a section that is skipped leaves no empty
    // space behind.
    const auto add = [this, column](const QString& title, const QString& text, QWidget* content) {
        column->addSpacing(theme::space::m);
        column->addWidget(new Section(title, text, content, this));
    };

    if (blocks.withoutConversations) {
        auto* none = new QLabel(QStringLiteral("Aucune conversation sur cette période — élargissez les dates ou "
                                               "retirez les filtres."),
                                this);
        none->setObjectName(QStringLiteral("dashboardNoConversation"));
        none->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        column->addWidget(none);
    } else {
        column->addWidget(kpiGrid(report, this));
    }
    column->addSpacing(theme::space::s);
    if (blocks.performance)
        add(QStringLiteral("Performance des commerciaux"), QStringLiteral("Visites, démos et ventes face aux objectifs fixés"),
            blocks.performance);
    if (blocks.finance)
        add(QStringLiteral("Rapport financier"), QStringLiteral("Ce qui est rentré, d'où, et ce que l'on attend"),
            blocks.finance);
    // This block is already a complete card, so it goes straight into the column; passing it
    // through add would wrap it in a second card with a second title.
    if (blocks.salesTrendCard) {
        column->addSpacing(theme::space::m);
        blocks.salesTrendCard->setParent(this);
        column->addWidget(blocks.salesTrendCard);
    }
    // A lambda because both paths below need it at different places: right after the business
    // blocks when there are no conversations, after the agent table otherwise. Each path calls it
    // once, since a widget can sit in only one place.
    const auto addAgentPicker = [&] {
        if (blocks.agentPicker)
            add(QStringLiteral("Situation d'un agent"),
                QStringLiteral("Encaissements, contrats, objectifs — et sa caisse ou son suivi publicitaire s'il en a "
                               "la charge"),
                blocks.agentPicker);
    };
    // With tracked at 0 the block still becomes a child of the column, so its ownership is the
    // same in both cases, but it joins no layout and takes no room. With tracked at 3 it gets its
    // titled section.
    const auto addLoyalty = [&] {
        if (blocks.loyalty && report.fidelisation.tracked != 0)
            add(QStringLiteral("Fidélisation des abonnés"),
                QStringLiteral("Dérivée des dates de fin d'abonnement — mise à jour automatiquement à chaque "
                               "réabonnement Dosra"),
                blocks.loyalty);
        else if (blocks.loyalty) {
            blocks.loyalty->setParent(this); // handed over, shown only for followed subscribers
            blocks.loyalty->hide();
        }
    };
    // The return also skips the status tiles at the end, so a new section meant for both cases has
    // to be added before this test or inside this branch.
    if (blocks.withoutConversations) {
        addAgentPicker();
        addLoyalty();
        return;
    }
    // These three sections have no condition: they appear even when their figures are all zero.
    add(QStringLiteral("Réactivité"), QStringLiteral("Le temps qu'un client attend avant d'être pris en charge"),
        reactivity(report));
    add(QStringLiteral("Activité quotidienne"), QStringLiteral("Messages reçus et envoyés, jour par jour"),
        new DailyChart(report.byDay));
    add(QStringLiteral("Heures de pointe"), QStringLiteral("Quand vos clients écrivent — pour caler les permanences"),
        new HourChart(report.byHour));
    if (!report.byStage.isEmpty())
        add(QStringLiteral("Entonnoir de vente"), QStringLiteral("Où sont les dossiers, et depuis combien de temps"),
            funnel(report));
    // One non-zero count is enough: 0 replied and 4 silent still draws the section, because
    // silence is part of what it reports.
    if (report.reactivity.replied != 0 || report.reactivity.silent != 0)
        add(QStringLiteral("Réaction des prospects"),
            QStringLiteral("Délai de leur toute première réponse — et ceux qui se taisent"), prospectReaction(report));
    if (report.automation.autoStagedTotal != 0)
        add(QStringLiteral("Classement automatique"),
            QStringLiteral("Ce qui a fait bouger les dossiers, sans intervention"), automation(report));
    if (!report.byLostReason.isEmpty())
        add(QStringLiteral("Pourquoi vous perdez"), QStringLiteral("Motifs déclarés à la sortie du pipeline"),
            lossReasons(report));
    if (!report.byAgent.isEmpty())
        add(QStringLiteral("Performance par agent"),
            QStringLiteral("Charge traitée et rapidité de prise en charge — touchez un agent pour ouvrir SON écran "
                           "d'activités"),
            agentTable(report, blocks.openAgent));
    addAgentPicker();
    if (!report.byCampaign.isEmpty())
        add(QStringLiteral("Campagnes publicitaires"),
            QStringLiteral("Ce que chaque pub Click to WhatsApp rapporte vraiment"), campaignTable(report));
    addLoyalty();
    // Unconditional, so the full path always ends with the status tiles; the empty text leaves
    // this section without a subtitle.
    add(QStringLiteral("Traitement"), {}, statuses(report));
    column->addSpacing(theme::space::s);
}

} // namespace zerya::dashboard
