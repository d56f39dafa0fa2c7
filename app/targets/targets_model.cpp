/*
 * Turns the stored targets map into plain values and back, then answers which targets apply to an
 * account and how far a result has come. Reading starts at TargetsBundle::fromDoc, which goes down
 * through SalesTargets and TargetSet for the company, the accounts and the roles, and through
 * TargetIndicator for the list of measures. An indicator's id leads to its number in a TargetSet,
 * while its measure key leads to its count in a SalesResult; ratio joins the two. Edits such as
 * withValue and withPeriod return a changed copy and leave the original as it was.
 */
#include "targets/targets_model.h"

#include "base/values.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace {

// Keeps stage counts apart from source counts in the same map: a stage called "ventes" is counted
// under "etape:ventes", never under "ventes". stageKey adds the prefix and parseMeasure cuts it
// off.
const QString kEtapePrefix = QStringLiteral("etape:");

// Entries of byUser / byRole that are not maps are skipped; the entry
// itself, when present, must be a map.
QMap<QString, SalesTargets> levelMap(const QVariantMap& doc, const QString& key)
{
    QMap<QString, SalesTargets> out;
    const std::optional<QVariantMap> entries = reading::map(doc, key);
    if (!entries)
        return out;
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        // Skipping covers only the entry's own type. A map whose "jour" holds text still throws
        // from TargetSet::fromVariant, and that ends the whole read.
        if (reading::isMap(it.value()))
            out.insert(it.key(), SalesTargets::fromMap(it.value().toMap()));
    }
    return out;
}

} // namespace

QString periodName(TargetPeriod period)
{
    switch (period) {
    case TargetPeriod::Jour:
        return QStringLiteral("jour");
    case TargetPeriod::Semaine:
        return QStringLiteral("semaine");
    case TargetPeriod::Mois:
        return QStringLiteral("mois");
    }
    return {};
}

QString periodLabel(TargetPeriod period)
{
    switch (period) {
    case TargetPeriod::Jour:
        return QStringLiteral("Jour");
    case TargetPeriod::Semaine:
        return QStringLiteral("Semaine");
    case TargetPeriod::Mois:
        return QStringLiteral("Mois");
    }
    return {};
}

// The conversion to local time comes before the date is taken, because the day itself can differ:
// 23:30 UTC on a Sunday is already Monday at UTC+1, so the week starts on that Monday and not six
// days earlier.
QDateTime periodStart(TargetPeriod period, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate day = local.date();
    switch (period) {
    case TargetPeriod::Jour:
        return QDateTime(day, QTime(0, 0));
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday): a Thursday goes back 4 - 1 = 3 days, a Sunday
    // 6, a Monday none.
    case TargetPeriod::Semaine:
        // By calendar days: a week crossing a clock change still starts at
        // midnight on the Monday.
        return QDateTime(day.addDays(-(day.dayOfWeek() - 1)), QTime(0, 0));
    case TargetPeriod::Mois:
        return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
    }
    return local;
}

// These names are stored in indicators and also serve as keys of SalesResult::counts, so changing
// one cuts off the data already saved under it. parseSource reads them back.
QString sourceName(MetricSource source)
{
    switch (source) {
    case MetricSource::Visites:
        return QStringLiteral("visites");
    case MetricSource::Demos:
        return QStringLiteral("demos");
    case MetricSource::Ventes:
        return QStringLiteral("ventes");
    case MetricSource::Factures:
        return QStringLiteral("factures");
    case MetricSource::Conversions:
        return QStringLiteral("conversions");
    case MetricSource::Etape:
        return QStringLiteral("etape");
    }
    return {};
}

QString sourceLabel(MetricSource source)
{
    switch (source) {
    case MetricSource::Visites:
        return QStringLiteral("Contacts enregistrés");
    case MetricSource::Demos:
        return QStringLiteral("Frais de démonstration encaissés");
    case MetricSource::Ventes:
        return QStringLiteral("Ventes fermes");
    case MetricSource::Factures:
        return QStringLiteral("Factures émises");
    case MetricSource::Conversions:
        return QStringLiteral("Contacts devenus clients");
    case MetricSource::Etape:
        return QStringLiteral("Contacts placés à une étape de vente");
    }
    return {};
}

QString sourceDescription(MetricSource source)
{
    switch (source) {
    case MetricSource::Visites:
        return QStringLiteral("Chaque contact créé par l'agent compte pour un.");
    case MetricSource::Demos:
        return QStringLiteral("Chaque encaissement de type « démo » compte pour un.");
    case MetricSource::Ventes:
        return QStringLiteral("Chaque vente encaissée compte pour un.");
    case MetricSource::Factures:
        return QStringLiteral("Chaque facture à payer émise compte pour un.");
    case MetricSource::Conversions:
        return QStringLiteral("Chaque contact placé à l'étape gagnante compte pour un, attribué à l'agent auquel il "
                              "est assigné.");
    case MetricSource::Etape:
        return QStringLiteral(
            "Chaque contact placé à l'étape choisie compte pour un, attribué à l'agent assigné. C'est ce qui aligne "
            "les objectifs sur VOTRE pipeline : un indicateur par étape (« Qualifié », « Démo réalisée », "
            "« Vendu »…), et l'étape gagnante devient l'objectif de closing.");
    }
    return {};
}

// Searches kMetricSources by name, so a source absent from that array would read back as Visites
// even if sourceName knows it.
MetricSource parseSource(const QString& name)
{
    for (MetricSource s : kMetricSources) {
        if (sourceName(s) == name)
            return s;
    }
    return MetricSource::Visites;
}

QString stageKey(const QString& stage)
{
    return kEtapePrefix + stage;
}

TargetIndicator TargetIndicator::fromMap(const QVariantMap& m)
{
    TargetIndicator out;
    out.id = reading::text(m, QStringLiteral("id")).value_or(QString());
    out.label = reading::text(m, QStringLiteral("label")).value_or(QString());
    // A missing source becomes empty text, which matches no name and so gives Visites.
    out.source = parseSource(reading::text(m, QStringLiteral("source")).value_or(QString()));
    out.stage = reading::text(m, QStringLiteral("stage")).value_or(QString());
    return out;
}

QList<TargetIndicator> TargetIndicator::defaults()
{
    return {{QStringLiteral("visites"), QStringLiteral("Visites"), MetricSource::Visites, {}},
            {QStringLiteral("demos"), QStringLiteral("Démos"), MetricSource::Demos, {}},
            {QStringLiteral("ventes"), QStringLiteral("Ventes"), MetricSource::Ventes, {}}};
}

QList<TargetIndicator> TargetIndicator::listFrom(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return defaults();
    QList<TargetIndicator> out;
    for (const QVariant& element : value.toList()) {
        // Elements that are not maps, or lack an id or a label, are dropped one by one. A field of
        // the wrong type is stricter: fromMap throws and the whole list fails.
        if (!reading::isMap(element))
            continue;
        TargetIndicator indicator = fromMap(element.toMap());
        if (!indicator.id.isEmpty() && !indicator.label.isEmpty())
            out << std::move(indicator);
    }
    // A list with nothing usable left reads as the defaults, so saving an empty list cannot mean
    // "measure nothing".
    return out.isEmpty() ? defaults() : out;
}

// The key under which this indicator's count is found: "etape:Vendu" for the stage "Vendu", plain
// "ventes" for the source Ventes, whose stage is ignored.
QString TargetIndicator::measureKey() const
{
    return source == MetricSource::Etape ? stageKey(stage) : sourceName(source);
}

std::pair<MetricSource, QString> TargetIndicator::parseMeasure(const QString& key)
{
    if (key.startsWith(kEtapePrefix)) {
        const QString stage = key.mid(kEtapePrefix.size());
        // "etape:" with nothing after it names no stage, so it falls back to Visites like any
        // unknown key.
        if (stage.isEmpty())
            return {MetricSource::Visites, QString()};
        return {MetricSource::Etape, stage};
    }
    return {parseSource(key), QString()};
}

QVariantMap TargetIndicator::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("source"), sourceName(source)},
            {QStringLiteral("stage"), stage}};
}

TargetSet TargetSet::fromVariant(const QVariant& value, const QString& key)
{
    // A missing key arrives as a null value and gives an empty set; only a value present with
    // another type is an error, reported under the period's name.
    if (reading::isNull(value))
        return {};
    if (!reading::isMap(value))
        throw FormatError(key, QStringLiteral("une table"));
    QMap<QString, qint64> values;
    const QVariantMap m = value.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        // The local variable does not hide the namespace of the same name, since a name before ::
        // is looked up among namespaces and types only. The conversion passes through double: 12.9
        // becomes 12, and whole numbers stay exact up to 2^53.
        if (values::isNumberType(it.value().typeId()))
            values.insert(it.key(), qint64(it.value().toDouble()));
    }
    return TargetSet(std::move(values));
}

QVariantMap TargetSet::toMap() const
{
    QVariantMap out;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

TargetSet TargetSet::withValue(const QString& indicatorId, qint64 value) const
{
    QMap<QString, qint64> values = m_values;
    values.insert(indicatorId, value);
    return TargetSet(std::move(values));
}

// Zeros count as no target, so {"visites": 0} is empty although it is not equal to a set without
// entries. forUser relies on this to pass over an entry whose numbers were all put back to 0.
bool TargetSet::isEmpty() const
{
    for (qint64 v : m_values) {
        if (v != 0)
            return false;
    }
    return true;
}

SalesTargets SalesTargets::fromMap(const QVariantMap& m)
{
    SalesTargets out;
    for (TargetPeriod p : kTargetPeriods) {
        const QString name = periodName(p);
        out = out.withPeriod(p, TargetSet::fromVariant(m.value(name), name));
    }
    const QVariant enabled = m.value(QStringLiteral("enabled"));
    // Only a stored boolean false suspends the targets. A missing value, a null or the text
    // "false" leaves them enabled.
    out.enabled = !(enabled.typeId() == QMetaType::Bool && !enabled.toBool());
    return out;
}

// The three period keys must stay the same as those of periodName, by which fromMap reads them.
QVariantMap SalesTargets::toMap() const
{
    return {{QStringLiteral("jour"), jour.toMap()},
            {QStringLiteral("semaine"), semaine.toMap()},
            {QStringLiteral("mois"), mois.toMap()},
            {QStringLiteral("enabled"), enabled}};
}

// The reference points into this object, so it must not outlive it; take a copy when calling this
// on a temporary.
const TargetSet& SalesTargets::period(TargetPeriod p) const
{
    switch (p) {
    case TargetPeriod::Jour:
        return jour;
    case TargetPeriod::Semaine:
        return semaine;
    case TargetPeriod::Mois:
        break;
    }
    return mois;
}

// Neither withValue nor fromVariant refuses a negative number, so the check has to be made before
// saving. Zero passes, as it means no target.
QString SalesTargets::refus() const
{
    for (const TargetSet* set : {&jour, &semaine, &mois}) {
        for (qint64 v : set->values()) {
            if (v < 0)
                return QStringLiteral("Un objectif ne peut pas être négatif : 0 le retire du suivi.");
        }
    }
    return {};
}

SalesTargets SalesTargets::withPeriod(TargetPeriod p, const TargetSet& set) const
{
    SalesTargets out = *this;
    switch (p) {
    case TargetPeriod::Jour:
        out.jour = set;
        break;
    case TargetPeriod::Semaine:
        out.semaine = set;
        break;
    case TargetPeriod::Mois:
        out.mois = set;
        break;
    }
    return out;
}

TargetsBundle TargetsBundle::fromDoc(const std::optional<QVariantMap>& doc)
{
    TargetsBundle out;
    if (!doc)
        return out;
    out.indicators = TargetIndicator::listFrom(doc->value(QStringLiteral("indicators")));
    // The company's targets lie at the top of the document, beside "indicators", "byUser" and
    // "byRole". The top "enabled" therefore suspends the company level alone.
    out.company = SalesTargets::fromMap(*doc);
    out.byUser = levelMap(*doc, QStringLiteral("byUser"));
    out.byRole = levelMap(*doc, QStringLiteral("byRole"));
    return out;
}

// The first level with a non-zero number wins as a whole: account, then role, then company. Levels
// are not mixed, so an account with only a monthly target gets no daily one, even if the company
// sets it.
SalesTargets TargetsBundle::forUser(const QString& uid, const QString& role) const
{
    const auto own = byUser.constFind(uid);
    // A suspended entry stops the search instead of falling back: an account with 5 visits and
    // enabled false gets empty targets, even where the company expects 20. An entry holding only
    // zeros falls through, suspended or not.
    if (own != byUser.cend() && !own->isEmpty())
        return own->enabled ? *own : SalesTargets{};
    if (!role.isEmpty()) {
        const auto shared = byRole.constFind(role);
        if (shared != byRole.cend() && !shared->isEmpty())
            return shared->enabled ? *shared : SalesTargets{};
    }
    return company.enabled ? company : SalesTargets{};
}

// Walks the levels by the same tests as forUser, and the two must change together or the origin
// shown would not match the targets applied. "entreprise" is also the answer when no level has any
// target.
QString TargetsBundle::origineFor(const QString& uid, const QString& role) const
{
    const auto own = byUser.constFind(uid);
    if (own != byUser.cend() && !own->isEmpty())
        return QStringLiteral("personne");
    if (!role.isEmpty()) {
        const auto shared = byRole.constFind(role);
        if (shared != byRole.cend() && !shared->isEmpty())
            return QStringLiteral("role");
    }
    return QStringLiteral("entreprise");
}

// Gives the entry as stored, even when suspended or all zeros, where forUser would give the
// targets in force. No value means the account has no entry at all.
std::optional<SalesTargets> TargetsBundle::savedFor(const QString& uid) const
{
    const auto it = byUser.constFind(uid);
    return it == byUser.cend() ? std::nullopt : std::optional<SalesTargets>(*it);
}

std::optional<SalesTargets> TargetsBundle::savedForRole(const QString& role) const
{
    const auto it = byRole.constFind(role);
    return it == byRole.cend() ? std::nullopt : std::optional<SalesTargets>(*it);
}

qint64 SalesResult::forIndicator(const TargetIndicator& indicator) const
{
    // A stage indicator needs its own key; forSource would look under the bare "etape", where
    // counts of single stages are not kept. A key without a count gives 0.
    if (indicator.source == MetricSource::Etape)
        return counts.value(stageKey(indicator.stage), 0);
    return forSource(indicator.source);
}

std::optional<double> SalesResult::ratio(const TargetIndicator& indicator, const TargetSet& targets) const
{
    const qint64 target = targets.of(indicator.id);
    // Keeps a zero target out of the division and separates "no target" from "nothing achieved",
    // which is 0.0.
    if (target <= 0)
        return std::nullopt;
    // Converted before dividing, since 12 / 20 in whole numbers would be 0 instead of 0.6.
    return double(forIndicator(indicator)) / double(target);
}

} // namespace zerya::models
