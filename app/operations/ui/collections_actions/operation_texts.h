#pragma once

// What a collections row writes about one operation: its kind's label,
// icon and colour, its amounts, the entries of its options menu, the rows
// of its detail sheet and the questions asked before an action. Kept apart
// from the widgets so that each text can be checked on its own.

#include "common/models/field_operation.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::ui::encaissements {

QString libelleGenre(models::OperationKind kind);
// Material icon name of the kind.
QString iconeGenre(models::OperationKind kind);
// A demo in brand red, a sale in green, an invoice in orange until settled.
QColor couleurGenre(const models::FieldOperation& operation);


// The options menu's values, in order: "livrer", "remettre", "ecrire", "supprimer".
QStringList entreesMenu(const models::FieldOperation& operation, bool isAdmin);

// One line of the detail sheet.
struct LigneDetail {
    enum class Genre { titre, sousTitre, separateur, valeur };
    Genre genre = Genre::valeur;
    QString libelle;
    QString valeur;

    bool operator==(const LigneDetail&) const = default;
};
// Everything the detail sheet lists, top to bottom (the branch button aside).
QList<LigneDetail> lignesDetail(const models::FieldOperation& operation);

// The delivery question's text.
QString texteLivraison(const models::FieldOperation& operation);
// The deletion question's text.
QString texteSuppression(const models::FieldOperation& operation);

} // namespace zerya::ui::encaissements
