#pragma once

// The AI consumption of a period, as the `aiUsageReport` cloud function
// sums it from its journal of provider calls, with the workspace's AI
// settings and the templates the agent may send. Read tolerantly: the
// report only feeds screens, so a missing or odd value reads as 0, empty
// or the default rather than failing the whole report.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AiChannelUsage {
    qint64 calls = 0;
    double costUsd = 0;

    bool operator==(const AiChannelUsage&) const = default;
};

struct AiProviderUsage {
    qint64 calls = 0;
    double costUsd = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    // Model name → calls, in the answer's order.
    QList<QPair<QString, qint64>> models;

    // Zero calls: no value.
    std::optional<double> costPerCall() const;

    static AiProviderUsage fromMap(const QVariantMap& m);
    bool operator==(const AiProviderUsage&) const = default;
};

struct AiUsage {
    QString periodKey;
    qint64 calls = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 cacheReadTokens = 0;
    qint64 cacheWriteTokens = 0;
    double costUsd = 0;
    qint64 transcriptions = 0;
    qint64 transcriptionSeconds = 0;
    double transcriptionCostUsd = 0;
    // Channel key → usage, and provider name → usage, in the answer's order.
    QList<QPair<QString, AiChannelUsage>> byChannel;
    QList<QPair<QString, AiProviderUsage>> byProvider;

    qint64 totalTokens() const { return inputTokens + outputTokens + cacheReadTokens + cacheWriteTokens; }
    // Zero calls: no value.
    std::optional<double> costPerCall() const;
    // Of the input, the part the prompt cache served; no value without input.
    std::optional<double> cacheShare() const;

    // The period key falls back to `fallbackPeriod` when absent.
    static AiUsage fromMap(const QVariantMap& m, const QString& fallbackPeriod);
    bool operator==(const AiUsage&) const = default;
};

struct AiSettings {
    static inline const QString kDefaultModel = QStringLiteral("claude-haiku-4-5");

    bool enabled = false;
    bool transcription = false;
    QString effectiveModel = kDefaultModel;
    // None: the platform's default model applies.
    std::optional<QString> tenantModel;
    QStringList modeles;

    // From the report's top-level `effectif`, `parTenant`, `transcription`
    // and `modeles`.
    static AiSettings fromReport(const QVariantMap& answer);
    bool operator==(const AiSettings&) const = default;
};

struct AiTemplateDecl {
    QString name;
    QString lang = QStringLiteral("fr");
    QString description;
    QStringList params;
    std::optional<QString> buttonUrlParam;

    static AiTemplateDecl fromMap(const QVariantMap& m);
    // `buttonUrlParam` only when not empty.
    QVariantMap toMap() const;
    bool operator==(const AiTemplateDecl&) const = default;
};

struct AiTemplateSource {
    QString cle;
    QString quoi;

    bool operator==(const AiTemplateSource&) const = default;
};

struct AiUsageReport {
    QString from;
    QString to;
    AiUsage usage;
    AiSettings settings;
    QList<AiTemplateDecl> templates;
    QList<AiTemplateSource> sources;

    static AiUsageReport fromMap(const QVariantMap& answer);
    bool operator==(const AiUsageReport&) const = default;
};

// 1234567 → "1 234 567" (a space before each group of three digits).
QString milliers(qint64 n);
// A dollar amount: a point, no grouping, `decimals` decimals, no sign ("0.5000").
QString usd(double amount, int decimals);
// "70 %": part × 100 / whole rounded half away from zero; "0 %" for a zero whole.
QString pourcent(qint64 part, qint64 whole);

// The sources a template variable may take: the report's, or without any
// the five fields every workspace has.
QList<AiTemplateSource> aiTemplateSourcesOr(const QList<AiTemplateSource>& sources);
// The declarations once `decl` is saved: any of the same name taken out,
// `decl` at the end.
QList<AiTemplateDecl> aiTemplatesWith(const QList<AiTemplateDecl>& templates, const AiTemplateDecl& decl);
// The declarations without those named `name`.
QList<AiTemplateDecl> aiTemplatesWithout(const QList<AiTemplateDecl>& templates, const QString& name);

// The consumption screen's periods: "jour", "semaine" (from Monday),
// "mois" (from the 1st) and "perso" (the custom range, today without one);
// any other key counts as "mois". Both bounds included.
QPair<QDate, QDate> aiUsageBounds(const QString& periodKey, const std::optional<QPair<QDate, QDate>>& custom,
                                  const QDate& today);
// The French label of a channel key; an unknown key as it is.
QString aiUsageChannelLabel(const QString& channel);
// The French label of a model identifier; an unknown one as it is.
QString aiModelLabel(const QString& model);

} // namespace zerya::models
