/*
 * Turns the loosely typed answer of the usage report into plain structs, then formats their
 * figures, labels and period bounds for display. AiUsageReport::fromMap drives the reading: it
 * hands sub-maps to the other readers, which pass values through the small helpers at the top. The
 * number, flag and map helpers test the variant's type first and yield 0, false or empty on a
 * mismatch, so a reader has no error to report. Nothing here keeps shared state, and the functions
 * that add or remove a template return a new list.
 */
#include "agent/models/ai_usage.h"

#include "base/values.h"

#include <cmath>

namespace zerya::models {

namespace {

// Any number, its fraction cut off; anything else (texts included) is 0.
qint64 aiUsageWhole(const QVariant& v)
{
    // The type test must come before the conversion: QVariant would also turn the text "12" into
    // 12.
    if (!values::isNumberType(v.typeId()))
        return 0;
    return values::truncatedToInt64(v.toDouble());
}

double aiUsageReal(const QVariant& v)
{
    if (!values::isNumberType(v.typeId()))
        return 0;
    const double d = v.toDouble();
    // NaN and infinity become 0. A NaN kept here would also make two identical reports compare
    // unequal, since the structs' operator== compares the doubles directly.
    return std::isfinite(d) ? d : 0;
}

QString aiUsageText(const QVariant& v)
{
    return values::asText(v);
}

// True only for the boolean true: 1 and "true" are not.
bool aiUsageTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool aiUsageIsMap(const QVariant& v)
{
    // Both Qt map types count, so a value built as a hash is read like one built as a map.
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

QVariantMap aiUsageMap(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    // A missing key or a value of another type gives an empty map, which lets callers look up keys
    // in the result without checking it first.
    return aiUsageIsMap(v) ? values::asMap(v) : QVariantMap();
}

// A breakdown: the entries whose value is a map, in the answer's order.
template<class T, class Read>
QList<QPair<QString, T>> aiUsageBreakdown(const QVariantMap& m, const QString& key, Read read)
{
    // T appears only in the return type and cannot be deduced, so callers name it; `read` is
    // deduced and may be a free function or a static member.
    QList<QPair<QString, T>> out;
    const QVariantMap items = aiUsageMap(m, key);
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        // An entry of another type is dropped, not kept with zeros: {"email": {...}, "test": 3}
        // yields just "email".
        if (aiUsageIsMap(it.value()))
            out.append({it.key(), read(values::asMap(it.value()))});
    }
    return out;
}

QStringList aiUsageTexts(const QVariant& v)
{
    // Items are converted, not filtered: one that has no text form stays as an empty string, so
    // positions in the list do not shift.
    QStringList out;
    for (const QVariant& item : values::asList(v))
        out << item.toString();
    return out;
}

QList<QVariantMap> aiUsageMaps(const QVariant& v)
{
    QList<QVariantMap> out;
    for (const QVariant& item : values::asList(v)) {
        // Unlike the texts above, items that are not maps are skipped, so the result may be
        // shorter than the list received.
        if (aiUsageIsMap(item))
            out << values::asMap(item);
    }
    return out;
}

AiChannelUsage aiUsageChannel(const QVariantMap& m)
{
    AiChannelUsage c;
    c.calls = aiUsageWhole(m.value(QStringLiteral("calls")));
    c.costUsd = aiUsageReal(m.value(QStringLiteral("costUsd")));
    return c;
}

std::optional<double> aiUsagePerCall(double cost, qint64 calls)
{
    // No value rather than 0, so that "no calls" stays distinct from "calls that cost nothing". A
    // cost of 0.5 over 4 calls gives 0.125.
    if (calls <= 0)
        return std::nullopt;
    return cost / double(calls);
}

} // namespace

std::optional<double> AiProviderUsage::costPerCall() const
{
    return aiUsagePerCall(costUsd, calls);
}

AiProviderUsage AiProviderUsage::fromMap(const QVariantMap& m)
{
    AiProviderUsage p;
    p.calls = aiUsageWhole(m.value(QStringLiteral("calls")));
    p.costUsd = aiUsageReal(m.value(QStringLiteral("costUsd")));
    p.inputTokens = aiUsageWhole(m.value(QStringLiteral("inputTokens")));
    p.outputTokens = aiUsageWhole(m.value(QStringLiteral("outputTokens")));
    // A model whose count is not a number is still listed, with 0 calls, whereas the breakdowns by
    // channel and provider drop odd entries.
    const QVariantMap models = aiUsageMap(m, QStringLiteral("models"));
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        p.models.append({it.key(), aiUsageWhole(it.value())});
    return p;
}

std::optional<double> AiUsage::costPerCall() const
{
    // Transcription cost is held in its own field and does not enter this average.
    return aiUsagePerCall(costUsd, calls);
}

std::optional<double> AiUsage::cacheShare() const
{
    // The two counts are added, so inputTokens is taken as excluding the tokens read from the
    // cache. With 300 input and 700 cached tokens the share is 700 / 1000 = 0.7. Cache writes are
    // left out of both sides.
    const qint64 input = inputTokens + cacheReadTokens;
    if (input <= 0)
        return std::nullopt;
    return double(cacheReadTokens) / double(input);
}

AiUsage AiUsage::fromMap(const QVariantMap& m, const QString& fallbackPeriod)
{
    AiUsage u;
    const QVariant period = m.value(QStringLiteral("periodKey"));
    // The fallback depends on the type alone: an empty text is kept as the period key.
    u.periodKey = period.typeId() == QMetaType::QString ? period.toString() : fallbackPeriod;
    u.calls = aiUsageWhole(m.value(QStringLiteral("calls")));
    u.inputTokens = aiUsageWhole(m.value(QStringLiteral("inputTokens")));
    u.outputTokens = aiUsageWhole(m.value(QStringLiteral("outputTokens")));
    u.cacheReadTokens = aiUsageWhole(m.value(QStringLiteral("cacheReadTokens")));
    u.cacheWriteTokens = aiUsageWhole(m.value(QStringLiteral("cacheWriteTokens")));
    u.costUsd = aiUsageReal(m.value(QStringLiteral("costUsd")));
    u.transcriptions = aiUsageWhole(m.value(QStringLiteral("transcriptions")));
    u.transcriptionSeconds = aiUsageWhole(m.value(QStringLiteral("transcriptionSeconds")));
    u.transcriptionCostUsd = aiUsageReal(m.value(QStringLiteral("transcriptionCostUsd")));
    u.byChannel = aiUsageBreakdown<AiChannelUsage>(m, QStringLiteral("byChannel"), aiUsageChannel);
    // The same reader serves each provider entry, so a provider's nested `models` map is read
    // along with its totals.
    u.byProvider = aiUsageBreakdown<AiProviderUsage>(m, QStringLiteral("byProvider"), AiProviderUsage::fromMap);
    return u;
}

AiSettings AiSettings::fromReport(const QVariantMap& answer)
{
    const QVariantMap effectif = aiUsageMap(answer, QStringLiteral("effectif"));
    const QVariantMap parTenant = aiUsageMap(answer, QStringLiteral("parTenant"));
    const QVariantMap transcription = aiUsageMap(answer, QStringLiteral("transcription"));

    AiSettings s;
    s.enabled = aiUsageTrue(parTenant.value(QStringLiteral("enabled")));
    s.transcription = aiUsageTrue(transcription.value(QStringLiteral("actif")));
    const QVariant model = effectif.value(QStringLiteral("model"));
    // Assigned only for a text, so that the struct's default model survives a missing value.
    if (model.typeId() == QMetaType::QString)
        s.effectiveModel = model.toString();
    const QVariant own = parTenant.value(QStringLiteral("model"));
    // Left unset for a missing or null value, which is how "the platform's model applies" is told
    // apart from a model chosen by the tenant.
    if (own.typeId() == QMetaType::QString)
        s.tenantModel = own.toString();
    s.modeles = aiUsageTexts(answer.value(QStringLiteral("modeles")));
    return s;
}

AiTemplateDecl AiTemplateDecl::fromMap(const QVariantMap& m)
{
    AiTemplateDecl t;
    t.name = aiUsageText(m.value(QStringLiteral("name")));
    const QVariant lang = m.value(QStringLiteral("lang"));
    // Without a text here, the language stays at the struct's "fr".
    if (lang.typeId() == QMetaType::QString)
        t.lang = lang.toString();
    t.description = aiUsageText(m.value(QStringLiteral("description")));
    t.params = aiUsageTexts(m.value(QStringLiteral("params")));
    const QVariant button = m.value(QStringLiteral("buttonUrlParam"));
    if (button.typeId() == QMetaType::QString)
        t.buttonUrlParam = button.toString();
    return t;
}

QVariantMap AiTemplateDecl::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("lang"), lang);
    m.insert(QStringLiteral("description"), description);
    m.insert(QStringLiteral("params"), values::asVariantList(params));
    // An empty parameter is written like an unset one, so after a round trip through fromMap it
    // comes back unset.
    if (buttonUrlParam && !buttonUrlParam->isEmpty())
        m.insert(QStringLiteral("buttonUrlParam"), *buttonUrlParam);
    return m;
}

AiUsageReport AiUsageReport::fromMap(const QVariantMap& answer)
{
    AiUsageReport r;
    // Read before the usage, which needs `from` as its fallback period key.
    r.from = aiUsageText(answer.value(QStringLiteral("from")));
    r.to = aiUsageText(answer.value(QStringLiteral("to")));
    const QVariant usage = answer.value(QStringLiteral("usage"));
    // Both branches leave the period key filled: a report without usage shows zeros for the period
    // starting at `from`.
    if (aiUsageIsMap(usage))
        r.usage = AiUsage::fromMap(values::asMap(usage), r.from);
    else
        r.usage.periodKey = r.from;
    // Takes the whole answer, because the settings are spread over several top-level keys.
    r.settings = AiSettings::fromReport(answer);
    for (const QVariantMap& t : aiUsageMaps(answer.value(QStringLiteral("templates"))))
        r.templates << AiTemplateDecl::fromMap(t);
    for (const QVariantMap& s : aiUsageMaps(answer.value(QStringLiteral("sources")))) {
        AiTemplateSource source;
        source.cle = aiUsageText(s.value(QStringLiteral("cle")));
        source.quoi = aiUsageText(s.value(QStringLiteral("quoi")));
        r.sources << source;
    }
    return r;
}

QString milliers(qint64 n)
{
    // Digits are grouped without the sign, which is put back at the end; otherwise it would count
    // as a position.
    const QString digits = QString::number(n < 0 ? -n : n);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A space goes in where the digits left are a multiple of three: for 1234567, before index
        // 1 (6 left) and index 4 (3 left). The test on i keeps "123" from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return n < 0 ? QLatin1Char('-') + out : out;
}

QString usd(double amount, int decimals)
{
    // QString::number ignores the user's locale, hence the point whatever the system language.
    return QString::number(amount, 'f', decimals);
}

QString pourcent(qint64 part, qint64 whole)
{
    if (whole == 0)
        return QStringLiteral("0 %");
    // Computed in double, as an integer division would lose the half that decides the rounding: 1
    // of 8 is 12.5, shown as "13 %".
    return QString::number(std::llround(double(part) * 100.0 / double(whole))) + QStringLiteral(" %");
}

QList<AiTemplateSource> aiTemplateSourcesOr(const QList<AiTemplateSource>& sources)
{
    // The two lists are never merged: a report with a single source hides the five built-in ones.
    if (!sources.isEmpty())
        return sources;
    return {
        {QStringLiteral("contactName"), QStringLiteral("Nom du contact")},
        {QStringLiteral("entreprise"), QStringLiteral("Nom de son entreprise")},
        {QStringLiteral("idmClient"), QStringLiteral("Identifiant Dosra")},
        {QStringLiteral("montantAbonnement"), QStringLiteral("Montant mensuel")},
        {QStringLiteral("finAbonnement"), QStringLiteral("Date de fin d'abonnement")},
    };
}

QList<AiTemplateDecl> aiTemplatesWith(const QList<AiTemplateDecl>& templates, const AiTemplateDecl& decl)
{
    // The name alone identifies a declaration: saving one in another language replaces the
    // existing one. An edited declaration therefore moves to the end of the list.
    QList<AiTemplateDecl> out = aiTemplatesWithout(templates, decl.name);
    out << decl;
    return out;
}

QList<AiTemplateDecl> aiTemplatesWithout(const QList<AiTemplateDecl>& templates, const QString& name)
{
    QList<AiTemplateDecl> out;
    for (const AiTemplateDecl& t : templates) {
        if (t.name != name)
            out << t;
    }
    return out;
}

QPair<QDate, QDate> aiUsageBounds(const QString& periodKey, const std::optional<QPair<QDate, QDate>>& custom,
                                  const QDate& today)
{
    if (periodKey == u"jour")
        return {today, today};
    // Qt numbers days from Monday = 1 to Sunday = 7, so a Wednesday goes back 2 days and a Sunday
    // 6, while a Monday starts on itself.
    if (periodKey == u"semaine")
        return {today.addDays(-(today.dayOfWeek() - 1)), today};
    if (periodKey == u"perso")
        return custom ? *custom : QPair<QDate, QDate>(today, today);
    // Reached by "mois" and by unknown keys alike; on the 1st, both bounds are the same day.
    return {QDate(today.year(), today.month(), 1), today};
}

QString aiUsageChannelLabel(const QString& channel)
{
    if (channel == u"whatsapp")
        return QStringLiteral("WhatsApp — réponses aux clients");
    if (channel == u"email")
        return QStringLiteral("E-mail");
    if (channel == u"test")
        return QStringLiteral("Essais depuis les réglages");
    if (channel == u"followup")
        return QStringLiteral("Relances");
    if (channel == u"missed_call")
        return QStringLiteral("Appels manqués");
    return channel;
}

QString aiModelLabel(const QString& model)
{
    // The identifier must match exactly; one with a suffix, for instance, is shown raw.
    if (model == u"claude-haiku-4-5")
        return QStringLiteral("Haiku 4.5 — le moins cher");
    if (model == u"claude-sonnet-5")
        return QStringLiteral("Sonnet 5 — intermédiaire");
    if (model == u"claude-opus-5")
        return QStringLiteral("Opus 5 — le plus cher");
    return model;
}

} // namespace zerya::models
