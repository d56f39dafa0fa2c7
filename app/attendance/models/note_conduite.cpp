/*
 * Reads conduct notes from their stored maps and sorts them by date.
 */
#include "attendance/models/note_conduite.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <algorithm>

namespace zerya::models {

NoteConduite NoteConduite::fromMap(const QString& id, const QVariantMap& data)
{
    NoteConduite n;
    n.id = id;
    n.travailleurId = values::text(data, QStringLiteral("travailleurId"));
    n.nom = values::text(data, QStringLiteral("nom"));
    // A missing type keeps the member's default, "observation".
    n.type = values::text(data, QStringLiteral("type"), n.type);
    n.texte = values::text(data, QStringLiteral("texte"));
    n.at = reading::timestamp(data, QStringLiteral("at"));
    n.parNom = values::text(data, QStringLiteral("parNom"));
    n.parUid = values::text(data, QStringLiteral("parUid"));
    return n;
}

void trierNotesConduite(QList<NoteConduite>& notes)
{
    // Stable, so notes with the same time, or both without one, keep their incoming order.
    std::stable_sort(notes.begin(), notes.end(), [](const NoteConduite& a, const NoteConduite& b) {
        // When just one note is dated it goes first; past this test both have a time or neither
        // has.
        if (a.at.has_value() != b.at.has_value())
            return a.at.has_value();
        return a.at && *a.at > *b.at;
    });
}

} // namespace zerya::models
