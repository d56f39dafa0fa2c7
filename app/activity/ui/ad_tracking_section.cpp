/*
 * Shows the advertising figures of one branch that the user is attached to, in two blocks:
 * messages, calls and reply times, then the conversion of the designated product. charger() reads
 * the branches and the product, settles which branch is selected, then hands over to lireRapport()
 * for the report and the contract totals; a new period or branch goes through reloadAd(), which
 * repeats just that last step. Each load takes a number from m_loadSeq and drops its answer once a
 * newer load has started. The widgets hold no state: redraw() rebuilds them from the fields, so
 * fields are set before it is called. charger() leaves m_failed as it finds it, so a retry after a
 * failure calls debutRechargement() first.
 */
#include "activity/ui/ad_tracking_section.h"

#include "activity/services/activity_report_pdf.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "activity/ui/contracts_section.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

struct AtBranchesAndProduct {
    QList<models::City> branches;
    models::AdProduct product;
};

// The repositories come by value and live in this coroutine's frame. Both tasks are awaited before
// the function leaves, so neither read loses the repository it was called on.
QCoro::Task<AtBranchesAndProduct> atReadBranchesAndProduct(data::CityRepository cities,
                                                           data::CatalogRepository catalog)
{
    // Both reads run at once.
    QCoro::Task<QList<models::City>> branches = cities.fetch();
    QCoro::Task<models::AdProduct> product = catalog.fetchAdProduct();
    AtBranchesAndProduct read;
    // The first failure is kept rather than thrown at once, so that the product read is still
    // awaited. If both fail, the branches' error is the one reported.
    std::exception_ptr failure;
    try {
        read.branches = co_await std::move(branches);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        read.product = co_await std::move(product);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return read;
}

// No request gives an empty answer without any call, which the section shows as "no data"; a
// failed call throws instead and is shown as an error. The two cases must stay distinct.
QCoro::Task<std::optional<models::CityAdReport>> atAsk(data::CityAdRepository repository,
                                                       std::optional<data::CityAdRequest> request)
{
    if (!request)
        co_return std::nullopt;
    QCoro::Task<models::CityAdReport> read = repository.fetch(*request);
    co_return co_await std::move(read);
}

// The report's own failures carry their sentence; anything else (the
// bound, an unreadable branch) reads as the report being unavailable.
QString atFailureText(const std::exception_ptr& error)
{
    // Rethrowing is how the type held in an exception_ptr is found out. The pointer must not be
    // null, so call this with an error that was really caught.
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Suivi publicitaire indisponible. Réessayez.");
    }
}

QString atMoney(const models::AdAmounts& amounts)
{
    return amounts.isEmpty() ? QStringLiteral("—") : models::montantsTexte(amounts);
}

// A percentage, not a fraction: 3 of 24 gives 12.5, drawn as "12,5 %". A zero whole gives none,
// drawn as a dash, which avoids dividing by zero. Nothing caps the result: 3 sales for 2 messages
// give 150.
std::optional<double> atShare(qint64 part, qint64 whole)
{
    if (whole < 1)
        return std::nullopt;
    return part * 100.0 / double(whole);
}

QIcon atIcon(QStringView name)
{
    return icons::icon(name, theme::brandRed(), 20);
}

QLabel* atHint(const QString& text, const QString& name, QWidget* parent)
{
    return styledLabel(text, name, parent, 12, 400, {}, true);
}

// Returns the box and, through `lay`, the column to fill. The layout belongs to the box. The
// parent may be null when the caller then adds the box to a layout, which gives it one.
QWidget* atColumn(const QString& name, QWidget* parent, QVBoxLayout** lay)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    *lay = new QVBoxLayout(box);
    (*lay)->setContentsMargins(0, 0, 0, 0);
    (*lay)->setSpacing(theme::space::s);
    return box;
}

} // namespace

// Keeps the order of the input, which matters because charger() falls back on the first entry.
// Blank names are dropped since the name is the selection key and an empty selection means "none".
// The name itself stays untrimmed, as later comparisons are exact.
QList<models::City> followedBranches(const QList<models::City>& branches, const QString& uid)
{
    QList<models::City> kept;
    for (const models::City& city : branches) {
        if (city.name.trimmed().isEmpty())
            continue;
        if (city.relationUids().contains(uid))
            kept.append(city);
    }
    return kept;
}

// Builds the request from its arguments alone. An empty selection gives none, and so no call.
std::optional<data::CityAdRequest> AdTrackingSection::adRequest(const ActivityIdentity& identity,
                                                                const QList<models::City>& followed,
                                                                const QString& selected,
                                                                const models::AdProduct& product,
                                                                const QDateTime& from, const QDateTime& to)
{
    if (selected.isEmpty())
        return std::nullopt;
    // Stays default-constructed when no followed branch has the selected name; the request then
    // still goes out under that name, with this default's UTC offset. If two branches share a
    // name, the first one counts.
    models::City branch;
    for (const models::City& city : followed) {
        if (city.name == selected) {
            branch = city;
            break;
        }
    }
    // The user's own entry in the branch supplies the hours. The loop does not stop at a match, so
    // with two entries for the same uid the later one counts. Without an entry the request keeps
    // its default hours.
    std::optional<models::CityAgent> entry;
    for (const models::CityAgent& agent : branch.relations)
        if (agent.uid == identity.uid)
            entry = agent;
    data::CityAdRequest request;
    request.tenantId = identity.tenantId;
    request.city = selected;
    request.from = from;
    request.to = to;
    request.productId = product.productId;
    request.productName = product.productName;
    request.agentName = identity.displayName;
    if (entry) {
        request.startHour = entry->start;
        request.endHour = entry->end;
    }
    request.utcOffsetHours = branch.utcOffsetHours;
    return request;
}

// m_contracts is built from m_documents, not from the moved `deps.documents`, so m_documents has
// to be declared before it in the class: members are initialised in declaration order, whatever
// the order written here.
AdTrackingSection::AdTrackingSection(const ActivityIdentity& identity, const state::AppContext&, QWidget* parent,
                                     Deps deps)
    : QWidget(parent),
      m_identity(identity),
      m_documents(std::move(deps.documents)),
      m_ads(deps.callable ? *deps.callable : data::CallableClient()),
      m_contracts(identity.tenantId, m_documents)
{
    setObjectName(QStringLiteral("adTrackingSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

AdTrackingSection::~AdTrackingSection() = default;

// Not a coroutine itself: the period, branch and product are read from the fields during the call,
// so a later change of selection does not alter a request already made.
QCoro::Task<std::optional<models::CityAdReport>> AdTrackingSection::fetchAdReport(QDateTime now) const
{
    // With Mois on 14 March at 10:30, this gives 1 March 00:00 to 14 March 10:30.
    const auto [from, to] = boundsFor(m_filter, m_range, now);
    // The call holds its own copies: it may outlive the section.
    return atAsk(m_ads, adRequest(m_identity, m_branches, m_selected, m_product, from, to));
}

// Clears the error but leaves m_loading, m_report and the selection alone, so figures from an
// earlier load are drawn again until the new ones arrive.
void AdTrackingSection::debutRechargement()
{
    m_failed = false;
    m_failureText.clear();
    redraw();
}

void AdTrackingSection::fail(const QString& text)
{
    // m_loading has to drop as well, because the blocks test it before m_failed and would go on
    // showing the ring. An older m_report may remain, but m_failed hides it.
    m_failed = true;
    m_loading = false;
    m_failureText = text;
    redraw();
}

QCoro::Task<void> AdTrackingSection::charger()
{
    // Marks this load as the latest. The same number is passed to lireRapport(), so both steps
    // count as one load and a newer one cancels whichever is running.
    const quint64 seq = ++m_loadSeq;
    QCoro::Task<AtBranchesAndProduct> first =
        withDeadline(atReadBranchesAndProduct(data::CityRepository(m_identity.tenantId, m_documents),
                                              data::CatalogRepository(m_identity.tenantId, m_documents)),
                     kActivityBoundMs);
    const Attempt<AtBranchesAndProduct> read = co_await attempt(this, std::move(first));
    // Another load began during the wait and now owns the fields. This test comes before the error
    // test so that an outdated failure is not shown either.
    if (seq != m_loadSeq)
        co_return;
    if (!read) {
        fail(atFailureText(read.error()));
        co_return;
    }

    m_branches = followedBranches(read->branches, m_identity.uid);
    m_product = read->product;
    // A reload keeps the user's branch if it is still followed, otherwise it moves to the first
    // one. With B selected and A, C now followed, the selection becomes A.
    const bool stillFollowed = std::any_of(m_branches.cbegin(), m_branches.cend(),
                                           [this](const models::City& c) { return c.name == m_selected; });
    if (m_branches.isEmpty())
        m_selected.clear();
    else if (!stillFollowed)
        m_selected = m_branches.first().name;
    // Set before the redraw so the ring covers the wait for the report. With no branch there is
    // nothing to wait for, and the load ends here.
    m_loading = !m_branches.isEmpty();
    redraw();
    if (m_branches.isEmpty())
        co_return;

    QCoro::Task<void> rest = lireRapport(seq, true);
    co_await std::move(rest);
}

// Branches and product are kept from the last charger(). The redraw happens before the read
// starts, so the ring appears and the chips and filter buttons are disabled at once. This read
// runs without the kActivityBoundMs limit.
QCoro::Task<void> AdTrackingSection::reloadAd()
{
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    m_failed = false;
    m_failureText.clear();
    redraw();
    QCoro::Task<void> read = lireRapport(seq, false);
    co_await std::move(read);
}

// `seq` is the caller's load number and `borne` says whether the reads are limited to
// kActivityBoundMs.
QCoro::Task<void> AdTrackingSection::lireRapport(quint64 seq, bool borne)
{
    QCoro::Task<std::optional<models::CityAdReport>> asked = fetchAdReport(zerya::now());
    QCoro::Task<std::optional<models::CityAdReport>> report =
        borne ? withDeadline(std::move(asked), kActivityBoundMs) : std::move(asked);
    // Started before the report is awaited, so the two reads overlap instead of adding up their
    // delays.
    QCoro::Task<std::optional<data::ContractTotals>> counted =
        ContractsSection::fetchCityContractTotals(m_contracts, m_selected);
    // Under the bound, late or failed totals become none, so they cannot make the whole section
    // fail; the report's failure does.
    QCoro::Task<std::optional<data::ContractTotals>> totals =
        borne ? boundedOrNone(std::move(counted)) : std::move(counted);
    Attempt<std::optional<models::CityAdReport>> answer = co_await attempt(this, std::move(report));
    std::optional<data::ContractTotals> counts = co_await guarded(this, std::move(totals));
    // Tested after both waits, since a new load may begin during either of them.
    if (seq != m_loadSeq)
        co_return;
    // This tests for an error. An answer that succeeded but holds no report passes on and is drawn
    // as "no data".
    if (!answer) {
        fail(atFailureText(answer.error()));
        co_return;
    }
    m_report = std::move(*answer);
    m_branchTotals = counts;
    m_loading = false;
    redraw();
}

QCoro::Task<void> AdTrackingSection::pickAdFilter()
{
    return pickPeriodThen(this, QStringLiteral("Période du suivi publicitaire"), m_filter, m_range,
                          [this](PeriodChoice c) { return setAdFilter(c.filter, c.range); });
}

// A missing range leaves the old one in place: after a chosen range, switching to Semaine keeps
// those dates, and pickAdFilter() offers them again next time.
QCoro::Task<void> AdTrackingSection::setAdFilter(IntFilter filter, std::optional<DateRange> range)
{
    if (range)
        m_range = range;
    m_filter = filter;
    QCoro::Task<void> reload = reloadAd();
    co_await std::move(reload);
}

// Choosing the current branch again would repeat the same read, and during a load the choice is
// ignored. The name is taken by value because the redraw clears the chips while this is still
// running.
QCoro::Task<void> AdTrackingSection::selectBranch(QString name)
{
    if (name == m_selected || m_loading)
        co_return;
    m_selected = name;
    QCoro::Task<void> reload = reloadAd();
    co_await std::move(reload);
}

void AdTrackingSection::redraw()
{
    clearLayout(m_layout);
    // The old body went with the layout's content, so the pointer is reset before anything can
    // read it.
    m_body = nullptr;
    // Without a parent the section is a window of its own, and setHidden(false) would open it on
    // screen.
    if (parentWidget())
        setHidden(!isRelationAgent());
    if (isRelationAgent()) {
        QVBoxLayout* lay = nullptr;
        m_body = atColumn(QStringLiteral("adBlocks"), this, &lay);
        lay->addWidget(trackingBlock());
        lay->addWidget(conversionBlock());
        m_layout->addWidget(m_body);
    }
    // Emitted even when nothing was drawn, so listeners also learn that the section has become
    // hidden.
    emit changed();
}

// Returns null under two branches, where there is nothing to choose. The row has no parent yet;
// the caller's layout gives it one.
QWidget* AdTrackingSection::cityPicker()
{
    if (m_branches.size() < 2)
        return nullptr;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("adBranchChips"));
    auto* flow = new FlowLayout(row, theme::space::s);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const models::City& city : std::as_const(m_branches)) {
        // A button reads "&" in its text as a shortcut mark, hence the escaped label. The
        // accessible name and the selection use the raw name.
        auto* chip = new QPushButton(mnemonicSafe(city.name), row);
        chip->setObjectName(QStringLiteral("adBranchChip"));
        chip->setAccessibleName(city.name);
        chip->setCheckable(true);
        chip->setChecked(city.name == m_selected);
        chip->setEnabled(!m_loading);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
        // The handler needs its own copy, as m_branches may be replaced after the loop.
        const QString name = city.name;
        connect(chip, &QPushButton::clicked, this, [this, chip, name] {
            // The chip only shows the selection; the section decides it.
            chip->setChecked(name == m_selected);
            // Must come after the chip is touched: selectBranch() can reach redraw() before its
            // first wait, and that clears the chip.
            QCoro::connect(selectBranch(name), this, [] {});
        });
        flow->addWidget(chip);
    }
    return row;
}

// The states are tested in order: loading, failed, no report, figures. An older report can still
// be held during a reload or after a failure, so the first two must come first.
QWidget* AdTrackingSection::trackingBlock()
{
    QVBoxLayout* lay = nullptr;
    QWidget* box = atColumn(QStringLiteral("adTracking"), nullptr, &lay);
    // Left empty during a load, which makes filterHeader() disable its button.
    std::function<void()> pick;
    if (!m_loading)
        pick = [this] { QCoro::connect(pickAdFilter(), this, [] {}); };
    lay->addWidget(filterHeader(pick, periodLabel(m_filter, m_range),
                                QStringLiteral("Suivi publicitaire — ") + m_selected, box));
    if (QWidget* chips = cityPicker())
        lay->addWidget(chips);
    if (m_loading) {
        lay->addWidget(sectionLoader(box));
        return box;
    }
    if (m_failed) {
        QString text = m_failureText;
        // Removes the first such marker wherever it stands: "Exception: Succursale inconnue" reads
        // "Succursale inconnue". A text made of the marker alone ends up empty and gets the
        // default sentence.
        const QString marker = QStringLiteral("Exception: ");
        if (const qsizetype at = text.indexOf(marker); at >= 0)
            text.remove(at, marker.size());
        lay->addWidget(sectionError(text.isEmpty() ? QStringLiteral("Suivi publicitaire illisible") : text, box));
        return box;
    }
    if (!m_report) {
        lay->addWidget(atHint(QStringLiteral("Aucune donnée pour cette succursale."), QStringLiteral("adNoData"), box));
        return box;
    }
    const models::CityAdReport& r = *m_report;
    lay->addWidget(cardRow({statCard(QStringLiteral("Messages reçus"), r.messagesIn, atIcon(u"forum")),
                            statCard(QStringLiteral("Appels reçus"), r.callsIn, atIcon(u"call"))},
                           box));
    lay->addWidget(cardRow({statCard(QStringLiteral("Réponses (équipe)"), r.repliesOut, atIcon(u"groups")),
                            statCard(QStringLiteral("Vos réponses"), r.repliesMine, atIcon(u"reply"))},
                           box));
    lay->addWidget(cardRow({statCard(QStringLiteral("Messages non lus"), r.unreadMessages, atIcon(u"mark_chat_unread")),
                            infoCard(QStringLiteral("Réponse moyenne"), activity::ActivityReportPdf::dureeCourte(r.responseAvgSec),
                                     atIcon(u"timer"))},
                           box));
    // All values go into one arg() call, which needs strings but fills every place in a single
    // pass, so inserted text is not searched for further markers. With 18 of 24 calls answered,
    // the share reads "75,0 %".
    const QString line = QStringLiteral("Appels décrochés : %1 (%2) · manqués : %3. Non lus répartis sur %4 "
                                        "discussion(s). Réponse médiane : %5.")
                             .arg(QString::number(r.callsAnswered), activityPct(atShare(r.callsAnswered, r.callsIn)),
                                  QString::number(r.callsMissed), QString::number(r.unreadConversations),
                                  activity::ActivityReportPdf::dureeCourte(r.responseMedianSec));
    lay->addWidget(atHint(line, QStringLiteral("adCallsLine"), box));
    if (r.sampled)
        lay->addWidget(atHint(QStringLiteral("Volumes estimés sur un échantillon de discussions : la succursale en "
                                             "compte trop pour toutes les relire à chaque ouverture."),
                              QStringLiteral("adSampled"), box));
    return box;
}

QWidget* AdTrackingSection::conversionBlock()
{
    QVBoxLayout* lay = nullptr;
    QWidget* box = atColumn(QStringLiteral("adConversion"), nullptr, &lay);
    std::function<void()> pick;
    if (!m_loading)
        pick = [this] { QCoro::connect(pickAdFilter(), this, [] {}); };
    const bool designated = m_product.isSet();
    const QString subtitle = designated
                                 ? m_product.productName + QStringLiteral(" — ") + periodLabel(m_filter, m_range)
                                 : QStringLiteral("Aucun produit phare désigné");
    lay->addWidget(filterHeader(pick, subtitle, QStringLiteral("Conversion du produit phare"), box));
    // Tested before loading and failure, because the explanation holds whatever becomes of the
    // report.
    if (!designated) {
        auto* tinted = new QFrame(box);
        tinted->setObjectName(QStringLiteral("adNoProduct"));
        // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would
        // give the label inside its own background too.
        tinted->setStyleSheet(QStringLiteral("QFrame#adNoProduct { background: %1; border-radius: %2px; }")
                                  .arg(theme::css(theme::brandRed(0.07)))
                                  .arg(theme::radius::l));
        auto* inner = new QVBoxLayout(tinted);
        inner->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        inner->addWidget(styledLabel(
            QStringLiteral("L'administrateur n'a pas encore désigné le produit de la campagne en cours (Réglages → "
                           "Produits & services). Sans lui, un taux de conversion rapporterait les messages de la "
                           "publicité à toutes les ventes de l'entreprise."),
            QStringLiteral("adNoProductText"), tinted, 12));
        lay->addWidget(tinted);
        return box;
    }
    if (m_loading) {
        lay->addWidget(sectionLoader(box));
        return box;
    }
    // One short sentence covers both cases here; the tracking block above already shows the
    // precise reason.
    if (m_failed || !m_report) {
        lay->addWidget(sectionError(QStringLiteral("Conversion illisible"), box));
        return box;
    }
    const models::CityAdReport& r = *m_report;
    const models::AdProductStats& p = r.product;
    // The rate divides the product's sales by all messages received: 6 sales for 240 messages give
    // "2,5 %".
    lay->addWidget(cardRow({statCard(QStringLiteral("Messages reçus"), r.messagesIn, atIcon(u"forum")),
                            statCard(QStringLiteral("Ventes du produit"), p.sales, atIcon(u"shopping_cart")),
                            infoCard(QStringLiteral("Conversion"), activityPct(atShare(p.sales, r.messagesIn)),
                                     atIcon(u"trending_up"))},
                           box));
    // Demonstration figures depend on isHome in three places: these cards, the amounts and the
    // quantities line. Keep them in step.
    if (m_identity.isHome)
        lay->addWidget(cardRow({statCard(QStringLiteral("Démonstrations"), p.demos, atIcon(u"co_present")),
                                infoCard(QStringLiteral("Taux de démo"), activityPct(atShare(p.demos, r.messagesIn)),
                                         atIcon(u"percent"))},
                               box));

    // A copy of the theme's colour, so lowering the alpha affects this border and not the theme.
    QColor border = theme::ZeryaTheme::current().hint;
    border.setAlphaF(0.35);
    auto* frame = new QFrame(box);
    frame->setObjectName(QStringLiteral("adAmounts"));
    frame->setStyleSheet(QStringLiteral("QFrame#adAmounts { border: 1px solid %1; border-radius: %2px; }")
                             .arg(theme::css(border))
                             .arg(theme::radius::l));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    inner->setSpacing(theme::space::xs);
    inner->addWidget(styledLabel(QStringLiteral("Encaissé sur ce produit : ") + atMoney(p.salesAmounts),
                                 QStringLiteral("adSalesAmounts"), frame, 13, 600));
    if (m_identity.isHome)
        inner->addWidget(styledLabel(QStringLiteral("Démonstrations : ") + atMoney(p.demoAmounts),
                                     QStringLiteral("adDemoAmounts"), frame, 13));
    // p.qte is the quantity sold, while the rate above is worked out from p.sales; the two may
    // differ. salesAll and demosAll cover every product, for comparison.
    QString quantities = QStringLiteral("Quantité vendue : %1 · toutes ventes de la succursale : %2")
                             .arg(QString::number(p.qte), QString::number(p.salesAll));
    if (m_identity.isHome)
        quantities += QStringLiteral(" · toutes démonstrations : ") + QString::number(p.demosAll);
    inner->addWidget(styledLabel(quantities, QStringLiteral("adQuantities"), frame, 13));
    inner->addWidget(atHint(QStringLiteral("Le taux de conversion rapporte les encaissements de vente de ce produit "
                                           "aux messages reçus par la succursale sur la même période."),
                            QStringLiteral("adConversionNote"), frame));
    lay->addWidget(frame);
    return box;
}

} // namespace zerya::ui
