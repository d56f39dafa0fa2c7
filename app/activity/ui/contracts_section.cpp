/*
 * Shows the agent's contracts for a chosen period with the all-time counts, or a branch's counts
 * when the followed ad block has a branch selected. Reloads and period changes both end in lire,
 * which starts two reads, drops their outcome if a newer read has begun, stores it otherwise and
 * calls redraw. redraw rebuilds the whole body from the members and emits changed, so code that
 * alters a flag or a result must call it afterwards. debutRechargement has to come before charger,
 * which neither raises the loading flag nor clears an earlier failure.
 */
#include "activity/ui/contracts_section.h"

#include "activity/ui/activity_rows.h"
#include "activity/ui/ad_tracking_section.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

namespace {

QIcon csIcon(QStringView name, bool muted = false)
{
    return icons::icon(name, muted ? theme::ZeryaTheme::current().hint : theme::brandRed(), 20);
}

// An absent total gives a dash, so a count that could not be read is not mistaken for a real zero.
QString csCount(const std::optional<data::ContractTotals>& totals, qint64 (*pick)(const data::ContractTotals&))
{
    return totals ? QString::number(pick(*totals)) : QStringLiteral("—");
}

qint64 csGenerated(const data::ContractTotals& t)
{
    return t.generated;
}

qint64 csSigned(const data::ContractTotals& t)
{
    return t.signed_;
}

// Derived on demand: 12 generated with 9 signed gives 3.
qint64 csUnsigned(const data::ContractTotals& t)
{
    return t.generated - t.signed_;
}

// Takes its arguments by value, so the coroutine's frame owns the repository, the uid and the
// dates for as long as the read is suspended. Reference parameters could dangle once
// fetchContracts has returned.
QCoro::Task<data::ContratsLus> csRead(data::ContractRepository repository, QString uid, QDateTime from, QDateTime to)
{
    QCoro::Task<data::ContratsLus> read = repository.fetchMineRecent(uid, from, to);
    co_return co_await std::move(read);
}

} // namespace

// Draws once without reading anything: until charger or setCtFilter runs, the period cards show 0
// and the all-time ones a dash.
ContractsSection::ContractsSection(const ActivityIdentity& identity, const state::AppContext&, QWidget* parent,
                                   Deps deps)
    : QWidget(parent), m_identity(identity), m_repository(identity.tenantId, std::move(deps.documents))
{
    setObjectName(QStringLiteral("contractsSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::space::s);
    redraw();
}

ContractsSection::~ContractsSection() = default;

QCoro::Task<std::optional<data::ContractTotals>> ContractsSection::fetchContractTotals(
    data::ContractRepository repository, QString uid)
{
    // The await sits inside the try, so a failure of the read ends as nullopt. Handing the task
    // back unawaited would let the exception reach the caller.
    try {
        QCoro::Task<data::ContractTotals> read = repository.totalsForAgent(uid);
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<data::ContractTotals>> ContractsSection::fetchCityContractTotals(
    data::ContractRepository repository, QString city)
{
    // An empty city is answered without asking the repository.
    if (city.isEmpty())
        co_return std::nullopt;
    try {
        QCoro::Task<data::ContractTotals> read = repository.totalsForCity(city);
        co_return co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
}

// An ordinary function, not a coroutine: the bounds are worked out from m_filter and m_range
// before it returns, so a later change of period does not alter a read already started.
QCoro::Task<data::ContratsLus> ContractsSection::fetchContracts(QDateTime now) const
{
    const auto [from, to] = boundsFor(m_filter, m_range, now);
    // The read holds its own copy: it may outlive the section.
    return csRead(m_repository, m_identity.uid, from, to);
}

void ContractsSection::debutRechargement()
{
    m_loading = true;
    m_failed = false;
    redraw();
}

QCoro::Task<void> ContractsSection::charger()
{
    QCoro::Task<void> read = lire(true);
    co_await std::move(read);
}

QCoro::Task<void> ContractsSection::pickCtFilter()
{
    return pickPeriodThen(this, QStringLiteral("Période des contrats"), m_filter, m_range,
                          [this](PeriodChoice c) { return setCtFilter(c.filter, c.range); });
}

QCoro::Task<void> ContractsSection::setCtFilter(IntFilter filter, std::optional<DateRange> range)
{
    // A choice without dates keeps the last range in m_range, and the next pickCtFilter passes it
    // on again.
    if (range)
        m_range = range;
    m_filter = filter;
    m_loading = true;
    m_failed = false;
    // Drawn before the read starts, so the loader replaces the old list and the header loses its
    // picker in the meantime.
    redraw();
    QCoro::Task<void> read = lire(false);
    co_await std::move(read);
}

QCoro::Task<void> ContractsSection::lire(bool borne)
{
    // Numbers this read. If read 1 is still waiting when a change of period starts read 2,
    // m_loadSeq is 2 by the time read 1 resumes, and read 1 leaves without touching the results or
    // the loading flag.
    const quint64 seq = ++m_loadSeq;
    QCoro::Task<data::ContratsLus> fetched = fetchContracts(zerya::now());
    QCoro::Task<data::ContratsLus> read =
        borne ? withDeadline(std::move(fetched), kActivityBoundMs) : std::move(fetched);
    // QCoro tasks start when they are called, so the totals are read alongside the list although
    // the two are awaited one after the other below.
    QCoro::Task<std::optional<data::ContractTotals>> counted = fetchContractTotals(m_repository, m_identity.uid);
    QCoro::Task<std::optional<data::ContractTotals>> totals =
        borne ? boundedOrNone(std::move(counted)) : std::move(counted);
    Attempt<data::ContratsLus> contracts = co_await attempt(this, std::move(read));
    std::optional<data::ContractTotals> counts = co_await guarded(this, std::move(totals));
    // Tested after both awaits, because a newer read may start during either one.
    if (seq != m_loadSeq)
        co_return;
    // The list alone decides success. Totals that failed only put dashes on the all-time cards,
    // while a failed list shows the error line even if the totals arrived; the earlier contracts
    // and totals then stay in the members.
    if (contracts) {
        m_contracts = std::move(contracts->contracts);
        m_truncated = contracts->tronque;
        m_totals = counts;
    } else {
        m_failed = true;
    }
    m_loading = false;
    redraw();
}

void ContractsSection::suivre(const AdTrackingSection* ad)
{
    // Cuts the old link first. Otherwise a block no longer followed would go on causing redraws,
    // and following the same block twice would draw twice per change.
    if (m_ad)
        disconnect(m_ad, nullptr, this, nullptr);
    m_ad = ad;
    if (ad)
        connect(ad, &AdTrackingSection::changed, this, &ContractsSection::redraw);
    redraw();
}

void ContractsSection::redraw()
{
    clearLayout(m_layout);
    // m_ad is a QPointer: once the ad block is destroyed it reads as null, and the next redraw
    // falls back to the user's body.
    const bool branchMode = m_ad && m_ad->isRelationAgent() && !m_ad->selectedBranch().isEmpty();
    m_body = branchMode ? branchBody() : userBody();
    m_layout->addWidget(m_body);
    emit changed();
}

QWidget* ContractsSection::userBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("contractsUser"));
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    std::function<void()> pick;
    // While a read runs, pick stays empty and the header gets no action. Otherwise a click starts
    // the picker coroutine, and QCoro::connect takes its task with nothing left to do at the end.
    if (!m_loading)
        pick = [this] { QCoro::connect(pickCtFilter(), this, [] {}); };
    lay->addWidget(filterHeader(pick, periodLabel(m_filter, m_range), QStringLiteral("Contrats"), body));
    if (m_loading) {
        lay->addWidget(sectionLoader(body));
        return body;
    }
    if (m_failed) {
        lay->addWidget(sectionError(QStringLiteral("Contrats illisibles"), body));
        return body;
    }

    // Counted from the loaded list, not from m_totals, so these cards follow the period and share
    // the read's limit: 40 contracts with 25 signed give 40, 25 and 15.
    const qint64 generated = m_contracts.size();
    qint64 signedCount = 0;
    for (const models::Contract& c : m_contracts)
        signedCount += c.isSigned() ? 1 : 0;
    lay->addWidget(cardRow({statCard(QStringLiteral("Générés"), generated, csIcon(u"description")),
                            statCard(QStringLiteral("Signés"), signedCount, csIcon(u"task_alt")),
                            statCard(QStringLiteral("Non signés"), generated - signedCount, csIcon(u"schedule"))},
                           body));
    if (m_truncated)
        lay->addWidget(capNotice(QStringLiteral("Période incomplète : seuls les %1 contrats les plus récents sont "
                                                "comptés, les chiffres sont un minimum.")
                                     .arg(data::ContractRepository::kMineLimit),
                                 QStringLiteral("contractsTruncated"), body));

    lay->addWidget(styledLabel(QStringLiteral("Depuis toujours"), QStringLiteral("contractsAllTime"), body, 12, 700,
                               {}, true));
    lay->addWidget(cardRow({infoCard(QStringLiteral("Générés"), csCount(m_totals, csGenerated),
                                     csIcon(u"description", true), true),
                            infoCard(QStringLiteral("Signés"), csCount(m_totals, csSigned), csIcon(u"task_alt", true),
                                     true),
                            infoCard(QStringLiteral("Non signés"), csCount(m_totals, csUnsigned),
                                     csIcon(u"schedule", true), true)},
                           body));

    // Tested only after the cards, so an empty period still shows its zeros and the all-time
    // counts.
    if (m_contracts.isEmpty()) {
        lay->addWidget(styledLabel(QStringLiteral("Aucun contrat généré sur cette période."),
                                   QStringLiteral("contractsEmpty"), body, 12, 400, {}, true));
        return body;
    }
    const QColor hint = theme::ZeryaTheme::current().hint;
    QList<ActivityRow> rows;
    rows.reserve(m_contracts.size());
    for (const models::Contract& c : m_contracts) {
        ActivityRow row;
        row.icon = c.isSigned() ? QStringLiteral("check_circle") : QStringLiteral("schedule");
        row.iconColour = c.isSigned() ? theme::successGreen() : hint;
        // A name made of blanks counts as missing, and the phone takes its place: "  " with phone
        // 123 shows "+123".
        row.client = c.clientName.trimmed().isEmpty() ? QStringLiteral("+") + c.clientPhone : c.clientName;
        row.state = c.isSigned() ? QStringLiteral("Signé") : QStringLiteral("En attente");
        row.when = models::jourMoisHeureTexte(c.createdAt.toLocalTime());
        rows.append(row);
    }
    lay->addWidget(activityRowsBox(QStringLiteral("Contrats de la période"), rows, QStringLiteral("contractsList"),
                                   body));
    return body;
}

// Called from redraw once branchMode holds, which is why m_ad is used without a null check. The
// loading flag and the counts are the ad block's; m_loading and m_failed play no part here.
QWidget* ContractsSection::branchBody()
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("contractsBranch"));
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, theme::space::m, 0, 0);
    lay->setSpacing(theme::space::s);
    lay->addWidget(styledLabel(QStringLiteral("Contrats — succursale de ") + m_ad->selectedBranch(),
                               QStringLiteral("contractsBranchTitle"), body, 15, 700, theme::brandRed()));
    lay->addWidget(styledLabel(QStringLiteral("Toute l'équipe, depuis toujours."),
                               QStringLiteral("contractsBranchLine"), body, 12, 400, {}, true));
    if (m_ad->enChargement()) {
        lay->addWidget(sectionLoader(body));
        return body;
    }
    const std::optional<data::ContractTotals>& totals = m_ad->branchTotals();
    lay->addWidget(cardRow({infoCard(QStringLiteral("Générés"), csCount(totals, csGenerated), csIcon(u"description")),
                            infoCard(QStringLiteral("Signés"), csCount(totals, csSigned), csIcon(u"task_alt")),
                            infoCard(QStringLiteral("Non signés"), csCount(totals, csUnsigned), csIcon(u"schedule"))},
                           body));
    // Needs a count that was read and is zero. A missing count leaves dashes on the cards, without
    // claiming that the branch has no contracts.
    if (totals && totals->generated == 0)
        lay->addWidget(styledLabel(
            QStringLiteral("Aucun contrat rattaché à cette succursale. Les contrats émis avant la mise en place du "
                           "suivi par succursale n'y sont pas rattachés — voir avec votre administrateur."),
            QStringLiteral("contractsBranchNone"), body, 12, 400, {}, true));
    return body;
}

} // namespace zerya::ui
