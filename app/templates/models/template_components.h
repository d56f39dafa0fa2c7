#pragma once

// The template composer's form as values, and what is worked out from it
// without any widget: the component list sent to Meta, the rules check's
// input, the preview's content, and the form filled back from a template.

#include "common/models/whatsapp_template.h"
#include "templates/models/template_rules.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

enum class TypeEnTete { none, text, image, video, document, location };
enum class TypeBouton { quickReply, url, urlDynamic, phone, copyCode };
enum class TypeOtp { copyCode, oneTap, zeroTap };

// The names the rules check reads ("none", "urlDynamic", "zeroTap", …).
QString toText(TypeEnTete type);
QString toText(TypeBouton type);
QString toText(TypeOtp type);
bool estEnTeteMedia(TypeEnTete type); // image, video or document

// One button row as typed.
struct BoutonFormulaire {
    TypeBouton type = TypeBouton::quickReply;
    QString texte;
    QString valeur;  // the url, its beginning, the phone number or the code
    QString exemple; // urlDynamic: a complete example address
};

// Everything the composer's fields hold, untrimmed.
struct FormulaireModele {
    QString nom;
    QString langue = QStringLiteral("fr");
    QString categorie = QStringLiteral("UTILITY");
    TypeEnTete enTete = TypeEnTete::none;
    QString texteEnTete;
    QString exempleEnTete;
    QString corps;
    QString exemplesCorps; // comma separated
    QString piedDePage;
    QList<BoutonFormulaire> boutons;
    // Authentication.
    TypeOtp otp = TypeOtp::copyCode;
    bool recommandationSecurite = true;
    QString expiration = QStringLiteral("10");
    QString paquetAndroid;
    QString empreinte;
    bool conditionsZeroTap = false; // the user ticked Meta's zero-tap terms
    // Editing: the edited template's own media header, sent back unchanged
    // so that an edit never strips it.
    std::optional<QVariantMap> enTeteConserve;

    bool estAuthentification() const { return categorie == u"AUTHENTICATION"; }
};

// The form filled from a template (an edited one, or a copy); a copy
// leaves the name empty. Malformed components give empty texts.
FormulaireModele formulaireDepuis(const WhatsAppTemplate& modele, bool copie);

// The component list in Meta's format: header, body, footer, buttons.
QList<QVariantMap> composantsModele(const FormulaireModele& form);
// The button maps of a standard template, rows that say nothing left out.
QVariantList composantsBoutons(const QList<BoutonFormulaire>& boutons);

// The rules check's input for the form as typed.
ModeleAValider modeleAValider(const FormulaireModele& form, bool aUnEchantillon, bool enEdition);

// What the preview shows.
struct ApercuModele {
    TypeEnTete enTete = TypeEnTete::none;
    QString texteEnTete;
    QString corps;
    std::optional<QString> ligneSecurite;
    std::optional<QString> piedDePage;
    QList<QPair<TypeBouton, QString>> boutons;
};
ApercuModele apercuDe(const FormulaireModele& form);

// The MIME type of a sample by its file extension (any case).
QString mimePourExtension(const QString& extension);
// The French sentence shown for a failure's text that no module worded.
QString echecEnClair(const QString& failure);

} // namespace zerya::models
