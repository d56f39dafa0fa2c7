#pragma once

// The received ads as the screen of received ads reads them: its search,
// the look-alike rule, and the texts of one ad's card. Each ad is a map as
// the cloud sends it (sourceId, name, headline, body, sourceUrl, city,
// count, routed, firstAt, lastAt).

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace zerya::models {

// What the search field holds, trimmed and in lower case.
QString adSourcesQuery(const QString& text);
// The ads whose name, headline, body, branch or identifier contain the
// query (already made by adSourcesQuery); all of them, in order, for none.
QList<QVariantMap> adSourcesFiltrees(const QList<QVariantMap>& sources, const QString& query);
// Two unnamed ads carry the same headline and body, exactly.
bool adSourcesSosies(const QList<QVariantMap>& sources);
// An arrival time (epoch milliseconds) as day/month in local time; empty
// for none or zero.
QString adSourceJour(const QVariant& epochMs);
// The identifier as text; a number sent as a whole real keeps its digits.
QString adSourceId(const QVariantMap& ad);

// One card's facts and texts.
struct AdSourceCard {
    QString id;
    QString name;     // trimmed; empty: unnamed
    QString headline; // trimmed
    QString body;     // trimmed
    QString link;     // trimmed
    QString city;     // the attached branch; empty: none
    int count = 0;
    int routed = 0;

    static AdSourceCard of(const QVariantMap& ad);

    // The name, else the headline, else "Publicité sans titre".
    QString titre() const;
    // "3 contacts", "1 contact".
    QString badge() const;
    // "Contacts reçus le …" or "… du … au …"; empty without a first arrival.
    QString reception(const QVariantMap& ad) const;
    // The branch row's text, with or without a branch.
    QString branche() const;
    // Only http and https links are opened outside.
    bool lienOuvrable() const;
};

// A branch's line in the attachment sheet, from its "agents".
QString adCityAgentsText(const QVariantMap& city);

} // namespace zerya::models
