/*
 * Builds the whole block once, in the constructor, from one result, its targets and the attendance
 * rules, all read against the single `now` passed in. The static helpers work out the period's
 * end, its working days, the day's notice and the collected line from their arguments alone; the
 * constructor turns each answer into a label, or skips it. A skipped part leaves its pointer null,
 * and the text accessors at the end read the labels back. There is no update method, so new
 * figures need a new block.
 */
#include "activity/ui/period_targets_block.h"

#include "activity/ui/activity_view.h"
#include "activity/ui/target_gauges.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Lets the accessors ask for a part the constructor left out and get an empty string instead of
// dereferencing null.
QString ptbText(const QLabel* label)
{
    return label ? label->text() : QString();
}

} // namespace

QDateTime PeriodTargetsBlock::finDe(models::TargetPeriod period, const QDateTime& now)
{
    const QDateTime start = models::periodStart(period, now);
    switch (period) {
    // The day ends at `now` itself, time included, while the two longer periods end at a midnight.
    case models::TargetPeriod::Jour:
        return now;
    case models::TargetPeriod::Semaine:
        // Start plus six days: a week starting on Monday the 3rd ends on Sunday the 9th.
        return QDateTime(start.date().addDays(6), QTime(0, 0));
    case models::TargetPeriod::Mois: {
        const QDate first = start.date();
        // The length comes from the month itself, so a start of 1 February 2024 gives 29 February
        // 2024.
        return QDateTime(QDate(first.year(), first.month(), first.daysInMonth()), QTime(0, 0));
    }
    }
    // Reached when `period` holds none of the enumerators; the switch has no default.
    return now;
}

std::optional<models::JoursOuvrables>
PeriodTargetsBlock::ouvrablesDe(models::TargetPeriod period, const std::optional<models::ReglagesPresence>& reglages,
                                const QDateTime& now)
{
    if (!reglages)
        return std::nullopt;
    // Both bounds come from the same `now`, so they belong to the same period even when the call
    // falls close to midnight.
    return models::JoursOuvrables::entre(*reglages, models::periodStart(period, now), finDe(period, now), now);
}

std::optional<QString> PeriodTargetsBlock::noticeDuJour(const std::optional<models::ReglagesPresence>& reglages,
                                                        const QDateTime& now)
{
    if (!reglages)
        return std::nullopt;
    // Whether the day is open decides first: a day that counts as open gives no notice, even if it
    // is also marked as a holiday.
    const models::HoraireDuJour jour = reglages->duJour(now);
    if (jour.ouvre)
        return std::nullopt;
    // On a closed day the holiday goes before the weekday, so a holiday falling on a closed
    // weekday shows the holiday's name.
    if (jour.ferie)
        return jour.libelle.isEmpty() ? QStringLiteral("jour férié") : jour.libelle;
    return QStringLiteral("jour de fermeture");
}

QString PeriodTargetsBlock::ligneEncaisse(const models::SalesResult& result)
{
    if (result.encaisse.isEmpty())
        return {};
    return QStringLiteral("Encaissé : ") + models::montantsTexte(result.encaisse);
}

PeriodTargetsBlock::PeriodTargetsBlock(models::TargetPeriod period, const models::SalesTargets& targets,
                                       QList<models::TargetIndicator> indicators,
                                       std::optional<models::SalesResult> result,
                                       std::optional<models::ReglagesPresence> reglages, QDateTime now,
                                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("periodTargets_") + models::periodName(period));
    // Maximum lets the block shrink but not grow past its size hint, so spare height goes
    // elsewhere in the screen.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::space::s);
    // Leaves before any label or gauge exists: `m_empty` stays true, gauges() stays null, and the
    // dereferences of `result` below rely on this return.
    if (!result)
        return;
    m_empty = false;

    auto* header = new QHBoxLayout;
    header->setSpacing(theme::space::s);
    m_titre = styledLabel(models::periodLabel(period), QStringLiteral("periodTitle"), this, 15, 700,
                          theme::brandRed());
    m_titre->setWordWrap(false);
    m_depuis = styledLabel(QStringLiteral("depuis le ") + models::dateTexte(models::periodStart(period, now)),
                           QStringLiteral("periodSince"), this, 12, 400, {}, true);
    header->addWidget(m_titre, 0, Qt::AlignVCenter);
    header->addWidget(m_depuis, 1, Qt::AlignVCenter);
    layout->addLayout(header);

    // The two extras exclude each other: week and month may show their working days, the day may
    // show its notice. A total of 0 working days gives no line.
    if (period != models::TargetPeriod::Jour) {
        const auto jours = ouvrablesDe(period, reglages, now);
        if (jours && jours->total > 0) {
            m_ouvrables = styledLabel(jours->phrase(), QStringLiteral("periodWorkingDays"), this, 12, 400, {}, true);
            layout->addWidget(m_ouvrables);
        }
    } else if (const auto notice = noticeDuJour(reglages, now)) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("periodNotice"));
        QColor fond = theme::warningOrange();
        fond.setAlphaF(0.12);
        // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame
        // rule would also paint the labels inside the box.
        box->setStyleSheet(QStringLiteral("QFrame#periodNotice { background: %1; border-radius: %2px; }")
                               .arg(theme::css(fond))
                               .arg(theme::radius::m));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        row->setSpacing(theme::space::s);
        row->addWidget(icons::glyphLabel(u"event_busy", theme::warningOrange(), 18, box), 0, Qt::AlignVCenter);
        m_notice = styledLabel(*notice + QStringLiteral(" : rien ne vous est demandé aujourd'hui."),
                               QStringLiteral("periodNoticeText"), box, 12);
        row->addWidget(m_notice, 1);
        layout->addWidget(box);
    }

    // The title is left empty because the header above already names the period. `indicators` is
    // moved here, its last use.
    m_gauges = new TargetGauges(std::move(indicators), *result, targets.period(period), QString(), this);
    layout->addWidget(m_gauges);

    const QString encaisse = ligneEncaisse(*result);
    if (!encaisse.isEmpty()) {
        m_encaisse = styledLabel(encaisse, QStringLiteral("periodCollected"), this, 13, 600);
        layout->addWidget(m_encaisse);
    }
    if (result->tronque) {
        m_tronque = countTruncatedNotice(QStringLiteral("periodTruncated"), this);
        layout->addWidget(m_tronque);
    }
}

QString PeriodTargetsBlock::enTete() const
{
    // Without this test an empty block would return the lone space that joins the two labels.
    if (m_empty)
        return {};
    return ptbText(m_titre) + QLatin1Char(' ') + ptbText(m_depuis);
}

QString PeriodTargetsBlock::phraseOuvrables() const { return ptbText(m_ouvrables); }
QString PeriodTargetsBlock::notice() const { return ptbText(m_notice); }
QString PeriodTargetsBlock::encaisse() const { return ptbText(m_encaisse); }
QString PeriodTargetsBlock::incomplet() const { return ptbText(m_tronque); }

} // namespace zerya::ui
