#pragma once

// The thin client of the two cloud functions of the AI ad studio: the
// texts of an advertisement ("generateAdCopy") and its images
// ("generateAdVisuals"). Failures reach the caller unchanged.

#include "campaigns/models/ad_copy.h"
#include "common/cloud/callable_client.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zerya::data {

struct AdCopyRequest {
    QString article;     // the free description of what is announced
    QString articleId;   // the catalogue article
    QString description; // the points the text must contain
    QString langue;
    qint64 mediaSize = 0;
    QString mediaType;
    QString mediaUrl;
    QString objectif;
    QString ville; // the branch's name
};

struct AdVisualsRequest {
    QString accroche;
    QString article;
    QString consigne; // how the picture is staged
    QString articleId;
    QString copyId;
    QStringList formes{QStringLiteral("carre"), QStringLiteral("portrait"), QStringLiteral("paysage")};
    QString photoUrl;
};

class AdCopyRepository {
public:
    explicit AdCopyRepository(CallableClient client = CallableClient());

    QCoro::Task<models::AdCopy> generer(AdCopyRequest request) const;
    // Rewrites the current texts after an instruction.
    QCoro::Task<models::AdCopy> reprendre(QString consigne, QString langue, models::AdCopy current) const;
    QCoro::Task<models::AdVisuelsResultat> visuels(AdVisualsRequest request) const;

    // The argument maps, as sent.
    static QVariantMap genererArgs(const AdCopyRequest& request);
    static QVariantMap reprendreArgs(const QString& consigne, const QString& langue, const models::AdCopy& current);
    static QVariantMap visuelsArgs(const AdVisualsRequest& request);

private:
    CallableClient m_client;
};

} // namespace zerya::data
