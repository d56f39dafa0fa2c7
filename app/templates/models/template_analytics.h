#pragma once

// How one template performed over a period, as the server's
// "templateAnalytics" reply gives it: totals, the day-by-day series, the
// estimated cost and what the platform said about its data.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// What the platform billed for the template's category, and the template's
// share of it.
struct TemplateCost {
    QString category;
    QString currency;
    double unit = 0;      // average cost per message sent
    double estimated = 0; // this template's share over the period
    double categoryCost = 0;
    qint64 categoryConversations = 0;

    static TemplateCost fromMap(const QVariantMap& map);
};

struct TemplateDailyPoint {
    QDateTime start; // the day's start, local time
    qint64 sent = 0;
    qint64 delivered = 0;
    qint64 read = 0;
    qint64 clicked = 0;

    static TemplateDailyPoint fromMap(const QVariantMap& map);
};

struct TemplateAnalytics {
    qint64 sent = 0;
    qint64 delivered = 0;
    qint64 read = 0;
    qint64 clicked = 0;
    QList<TemplateDailyPoint> daily;
    std::optional<TemplateCost> cost;
    qint64 series = 0; // data series the platform returned
    qint64 points = 0; // data points the platform returned
    std::optional<QString> notice;
    std::optional<QString> activation; // the server's word on switching analytics on

    // Missing keys take 0, an empty list or none. Throws FormatError when
    // "totals" or "debug" is not a map, "daily" not a list of maps, or a
    // number or text holds a value of another kind.
    static TemplateAnalytics fromMap(const QVariantMap& map);

    bool hasActivity() const { return sent != 0 || delivered != 0 || read != 0 || clicked != 0; }
    double deliveryRate() const { return sent == 0 ? 0 : static_cast<double>(delivered) / sent; }
    double readRate() const { return delivered == 0 ? 0 : static_cast<double>(read) / delivered; }
};

// "MARKETING" -> "marketing", "UTILITY" -> "utilitaire",
// "AUTHENTICATION" -> "authentification", anything else in lower case.
QString templateCategoryLabel(const QString& category);

} // namespace zerya::models
