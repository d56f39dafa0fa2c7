#pragma once

// What the AI ad studio gets back from the cloud: the four texts of an
// advertisement, and the images composed for it in up to three formats
// ("carre", "portrait", "paysage").

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct AdCopy {
    QString id; // sent back as "copyId" when visuals are asked for
    QString accroche;
    QString whatsapp;
    QString objet;
    QString courriel;

    static AdCopy fromMap(const QVariantMap& data);
};

struct AdVisuelsResultat {
    QList<QPair<QString, QString>> images; // (forme, url), in the server's order
    QList<QPair<QString, QString>> echecs; // (forme, raison)
    bool avecReference = false;            // composed around the product's own photo
    QString raisonSansReference;

    // Throws FormatError when "images" or "echecs" is not a list or holds
    // something else than maps.
    static AdVisuelsResultat fromMap(const QVariantMap& data);
};

} // namespace zerya::models
