#pragma once

// The queue of the daily extract as the cloud keeps it (the device never
// stores it), and the moves of its position.

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// One send of the queue.
struct EnvoiManuel {
    QString cle;     // given back to the cloud to restart there
    QString titre;   // the article's
    QString section;
    QString apercu;  // the beginning of what this send carries
    std::optional<int> part;
    std::optional<int> total;
    bool passe = false; // already sent in the current cycle

    static EnvoiManuel fromMap(const QVariantMap& data);

    bool operator==(const EnvoiManuel&) const = default;
};

// The answer of "rhFileEnvoi".
struct FileDEnvoi {
    QList<EnvoiManuel> envois; // in queue order
    int prochain = -1;         // index in `envois` of the next send; -1: none
    int tours = 0;             // complete cycles of the manual

    // An item of "envois" that is not a map stays as an empty send, so
    // that `prochain` still points at the right one.
    static FileDEnvoi fromMap(const QVariantMap& result);

    bool operator==(const FileDEnvoi&) const = default;
};

// The moves "rhPositionEnvoi" is asked for.
enum class ActionEnvoi {
    Morceau, // to a chosen send ("cle")
    Article, // to a chosen article ("articleId")
    Oublier, // the last send was a trial: the day is free again
    Reculer, // the last send is cancelled, the queue steps back
    Debut,   // again from the manual's first article
};

ActionEnvoi fromText(QStringView texte, ActionEnvoi defaut);
// "morceau", "article", "oublier", "reculer", "debut".
QString toText(ActionEnvoi action);

// The answer of "rhPositionEnvoi": the send that goes next.
struct PositionEnvoi {
    QString position;
    QString prochainTitre; // empty when the queue starts again from its beginning

    static PositionEnvoi fromMap(const QVariantMap& result);

    bool operator==(const PositionEnvoi&) const = default;
};

} // namespace zerya::models
