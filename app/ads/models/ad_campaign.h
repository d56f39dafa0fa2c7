#pragma once

// An ad campaign of the register, keyed by the ad identifier its platform
// sends with each contact's first message, and one spend of it.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class PlateformePub { facebook, instagram, whatsapp, tiktok, google, autre };
inline constexpr PlateformePub kPlateformesPub[] = {PlateformePub::facebook, PlateformePub::instagram,
                                                    PlateformePub::whatsapp, PlateformePub::tiktok,
                                                    PlateformePub::google,   PlateformePub::autre};
QString nom(PlateformePub p);     // the stored name
QString libelle(PlateformePub p); // shown
// The platform of exactly this stored name; facebook for anything else.
PlateformePub plateformeDepuis(const QVariant& stored);

struct AdCampaign {
    QString sourceId; // also the document's id
    QString name;
    QString city; // the targeted branch's name; empty for every branch
    PlateformePub platform = PlateformePub::facebook;
    QString objective;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt; // none while open-ended
    QString note;
    bool active = true;

    static AdCampaign fromMap(const QVariantMap& data);
    QVariantMap toMap() const;
};

struct AdSpend {
    QString id; // empty until stored
    QDateTime at; // the day paid, or the period's first day
    std::optional<QDateTime> endAt; // the period's last moment; none for one day
    QString categorie; // a cash-register expense category, empty when none
    double montant = 0; // the total paid, never a daily budget
    QString devise = QStringLiteral("USD");
    QString note;

    static AdSpend fromMap(const QString& id, const QVariantMap& data);
    QVariantMap toMap() const;
};

} // namespace zerya::models
