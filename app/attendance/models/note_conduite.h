#pragma once

// A conduct note of a worker's file (`rhConduite`): a blame, a
// congratulation or an observation, written once and never changed.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct NoteConduite {
    QString id;
    QString travailleurId;
    QString nom; // the worker's name when the note was written
    QString type = QStringLiteral("observation"); // "blame", "felicitation" or "observation"
    QString texte;
    std::optional<QDateTime> at; // local time; none until the server has stamped it
    QString parNom;
    QString parUid; // the author's account: the note is evidence

    static NoteConduite fromMap(const QString& id, const QVariantMap& data);

    bool operator==(const NoteConduite&) const = default;
};

// Newest first; a note not yet stamped counts as older than every dated one.
void trierNotesConduite(QList<NoteConduite>& notes);

} // namespace zerya::models
