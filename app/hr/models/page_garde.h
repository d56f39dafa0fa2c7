#pragma once

// A cover page: one A4 sheet with the company's identity, a title and the
// edition date, drawn in one of three models, for the front of the
// procedures manual or of any other document.

#include <QList>
#include <QString>

namespace zerya::models {

struct ModelePageGarde {
    QString cle;         // "filet", "bandeau", "laterale"
    QString nom;         // shown under its preview
    QString description; // shown while it is chosen
};

// In the order the sheet shows them.
const QList<ModelePageGarde>& modelesPageGarde();
// The model drawn for a key: an unknown key is drawn as "filet".
QString modeleDessine(const QString& cle);

// What the cover page sheet closes with: the texts trimmed, the model's key.
struct PageDeGarde {
    QString mention;
    QString modele;
    QString sousTitre;
    QString titre;
    bool operator==(const PageDeGarde&) const = default;
};

// "Page-de-garde-" + the title kept to letters, digits and spaces, each run
// of white space a dash, + ".pdf"; "document" when nothing is left.
QString nomFichierPageDeGarde(const QString& titre);

} // namespace zerya::models
