#pragma once

// The catalogue of the application's tabs, who may have each, the default
// bar of each role, and the bar actually shown for a list of chosen keys.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {
struct AppUser;
}

namespace zerya::state {

// One tab. `visible` takes the signed-in user, or nullptr when nobody is.
struct OngletApp {
    using Visibilite = bool (*)(const models::AppUser* user);

    QString cle;         // the key stored in users' and workspaces' tab lists
    QString libelle;     // short label
    QString libelleLong; // label of the tab choosers; empty when `libelle` says enough
    QString icone;       // Material Icons ligature name (outlined style)
    Visibilite visible = nullptr;
    QString description; // one sentence under the label in the tab choosers

    // What the tab choosers show: the long label, else the label.
    QString libelleDeChoix() const { return libelleLong.isEmpty() ? libelle : libelleLong; }
};

// The fourteen tabs, in the order the choosers present them.
const QList<OngletApp>& kOngletsApp();

// The tab with exactly this key (case and accents count), or nullptr.
const OngletApp* ongletParCle(const QString& cle);

// The default bar of the user's role; ends with "reglages".
QStringList ongletsParDefaut(const models::AppUser* user);

// Which list applies before cleaning: the user's own keys, else (except for
// a clock-in station account) the workspace's default keys.
QStringList choixDesOnglets(const models::AppUser* user, const QStringList& clesPropres,
                            const QStringList& clesEspace);

// The bar shown: known keys the user may have, once each, at most four in
// the given order, then "reglages"; the role default when none survives.
QStringList ongletsEffectifs(const models::AppUser* user, const QStringList& cles);

} // namespace zerya::state
