#pragma once

// One advertising clip of the video studio, as the server writes it into
// tenants/{tenantId}/adVideos while it renders ("en_cours"), then when the
// file is ready ("pret") or the render failed ("echec").

#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct AdVideo {
    QString status = QStringLiteral("en_cours");
    QString script;
    QString url;
    QString raison; // why the render failed
    int duree = 0;  // seconds
    int plans = 1;  // chained clips
    int planCourant = 0; // the clip being rendered, from 0
    QString format; // "9:16" or "16:9"
    bool avecImage = false; // started from a reference picture
    bool avecSon = false;
    QString createdByName;

    bool enCours() const { return status == u"en_cours"; }
    bool pret() const { return status == u"pret"; }
    bool echec() const { return status == u"echec"; }

    // Texts are read in their text form (a number gives its digits).
    // Throws FormatError when a numeric field holds something else than a
    // number, or createdAt something else than a timestamp.
    static AdVideo fromMap(const QVariantMap& data);
};

// The number of chained 8-second clips a duration is made of.
int adVideoClips(int dureeSeconds);

} // namespace zerya::models
