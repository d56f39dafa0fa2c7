/*
 * Turns codes and values reported by Meta into French labels, colours and notes for display. The
 * lookups are independent free functions that keep no state between calls beyond constant tables
 * built on first use. Codes from Meta are upper-cased before they are compared, whereas the
 * business category codes must match exactly. An unrecognised code does not fail: it falls to a
 * grey label, the received text or an empty string, depending on the function.
 * categoriesEntreprise owns the one table that libelleCategorie searches.
 */
#include "templates/models/whatsapp_diagnostic.h"

#include "common/models/montant_texte.h"
#include "common/models/palette.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace zerya::models {

namespace {

// fromRgba keeps the alpha of the palette value, so these constants must carry an opaque alpha
// byte or the colour would be drawn transparent.
const QColor kVert = QColor::fromRgba(palette::kDoneGreen);
const QColor kOrange = QColor::fromRgba(palette::kWarningOrange);
const QColor kRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kGris = QColor::fromRgba(palette::kNeutralGrey);

} // namespace

Pastille qualiteMeta(const QVariant& rating)
{
    // A JSON null converts to a QVariant that is valid yet null, so both states are tested before
    // the text is read.
    if (!rating.isValid() || rating.isNull())
        return {kGris, QStringLiteral("Inconnue")};
    const QString value = rating.toString().toUpper();
    if (value == QLatin1String("GREEN") || value == QLatin1String("HIGH"))
        return {kVert, QStringLiteral("Élevée")};
    if (value == QLatin1String("YELLOW") || value == QLatin1String("MEDIUM"))
        return {kOrange, QStringLiteral("Moyenne")};
    if (value == QLatin1String("RED") || value == QLatin1String("LOW"))
        return {kRouge, QStringLiteral("Faible")};
    // A rating outside the table stays visible instead of turning into "Inconnue": "pending" gives
    // a grey "PENDING".
    return {kGris, value};
}

QString palierMeta(const QString& tier)
{
    // Codes here must be written in upper case, because the search compares them with the
    // upper-cased input.
    static const QList<std::pair<QString, QString>> paliers{
        {QStringLiteral("TIER_50"), QStringLiteral("50 / jour")},
        {QStringLiteral("TIER_250"), QStringLiteral("250 / jour")},
        {QStringLiteral("TIER_1K"), QStringLiteral("1 000 / jour")},
        {QStringLiteral("TIER_10K"), QStringLiteral("10 000 / jour")},
        {QStringLiteral("TIER_100K"), QStringLiteral("100 000 / jour")},
        {QStringLiteral("TIER_UNLIMITED"), QStringLiteral("Illimité")},
    };
    const QString upper = tier.toUpper();
    for (const auto& [code, libelle] : paliers) {
        if (code == upper)
            return libelle;
    }
    // Returns the argument and not its upper-cased copy, so an unlisted "tier_2k" keeps its own
    // case.
    return tier;
}

EtatAppels appelsMeta(const QString& status)
{
    const QString upper = status.toUpper();
    if (upper == QLatin1String("ENABLED"))
        return {kVert, QStringLiteral("Activé"), true,
                QStringLiteral("✅ Appels activés. Pour DÉCROCHER dans Zerya, il faut le module vocal (WebRTC).")};
    // An empty status counts as not configured and gives the orange label, not the grey one used
    // for a calling feature that is off.
    if (upper.isEmpty() || upper == QLatin1String("NOT_SET"))
        return {kOrange, QStringLiteral("Non configuré (API disponible)"), false,
                QStringLiteral("🟠 L'API Appels répond sur ta WABA (bon signe) mais n'a jamais été configurée. La "
                               "preuve définitive = tenter de l'activer. Attention : activer l'icône SANS le module "
                               "vocal = les clients appellent sans réponse.")};
    // Whatever is left lands here with its code as label: "disabled" shows as "DISABLED". Only
    // ENABLED sets actif to true.
    return {kGris, upper, false,
            QStringLiteral("Appels désactivés. Activer l'icône seule ne suffit pas à décrocher (module vocal "
                           "requis).")};
}

QString categorieFacturation(const QString& category)
{
    const QString upper = category.toUpper();
    if (upper == QLatin1String("MARKETING"))
        return QStringLiteral("Marketing");
    if (upper == QLatin1String("UTILITY"))
        return QStringLiteral("Utilitaire");
    if (upper == QLatin1String("AUTHENTICATION"))
        return QStringLiteral("Authentification");
    if (upper == QLatin1String("SERVICE"))
        return QStringLiteral("Service (gratuit)");
    return category;
}

QString montant(const QVariant& amount, const QString& currency)
{
    // The dash stands for an absent amount only; a reported 0 goes on and is formatted as a
    // figure.
    if (!amount.isValid() || amount.isNull())
        return QStringLiteral("—");
    return montantTexte(amount.toDouble(), currency, true);
}

QString valeurDiagnostic(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("—");
    // Strings, numbers and booleans convert to text directly. A QVariantMap or QVariantList does
    // not, and goes on to the compact JSON below, such as {"a":1}.
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

QString rapportBrut(const QVariantMap& report)
{
    const QJsonDocument document = QJsonDocument::fromVariant(report);
    if (document.isNull())
        return QVariant(report).toString();
    // Qt indents by four spaces; strings hold no raw line break, so halving
    // each line's leading spaces gives the two-space form.
    const QStringList lines = QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed().split(
        QLatin1Char('\n'));
    // The indented JSON ends with a line break; it was trimmed before the split so that no empty
    // last line gets here.
    QStringList out;
    for (const QString& line : lines) {
        qsizetype spaces = 0;
        while (spaces < line.size() && line.at(spaces) == QLatin1Char(' '))
            ++spaces;
        // Only the leading run is halved: a line indented by 8 spaces comes out with 4, and spaces
        // inside its text stay as they are.
        out << QString(spaces / 2, QLatin1Char(' ')) + line.mid(spaces);
    }
    return out.join(QLatin1Char('\n'));
}

// Stricter than qualiteMeta: "HIGH", "MEDIUM" and "LOW" are not recognised here and give the
// unknown chip, which does not show the received text.
Pastille qualiteBandeau(const QString& qualite)
{
    const QString upper = qualite.toUpper();
    if (upper == QLatin1String("GREEN"))
        return {kVert, QStringLiteral("Qualité verte")};
    if (upper == QLatin1String("YELLOW"))
        return {kOrange, QStringLiteral("Qualité jaune")};
    if (upper == QLatin1String("RED"))
        return {kRouge, QStringLiteral("Qualité rouge")};
    return {kGris, QStringLiteral("Qualité inconnue")};
}

const QList<CategorieEntreprise>& categoriesEntreprise()
{
    // A function-local static, built once on the first call, so the returned reference stays valid
    // after the call and callers need no copy. The order of the rows is the order callers see.
    static const QList<CategorieEntreprise> categories{
        {QStringLiteral("UNDEFINED"), QStringLiteral("Non définie")},
        {QStringLiteral("OTHER"), QStringLiteral("Autre")},
        {QStringLiteral("AUTO"), QStringLiteral("Automobile")},
        {QStringLiteral("BEAUTY"), QStringLiteral("Beauté, spa et salon")},
        {QStringLiteral("APPAREL"), QStringLiteral("Vêtements et habillement")},
        {QStringLiteral("EDU"), QStringLiteral("Éducation")},
        {QStringLiteral("ENTERTAIN"), QStringLiteral("Divertissement")},
        {QStringLiteral("EVENT_PLAN"), QStringLiteral("Événementiel")},
        {QStringLiteral("FINANCE"), QStringLiteral("Finance et banque")},
        {QStringLiteral("GROCERY"), QStringLiteral("Alimentation")},
        {QStringLiteral("GOVT"), QStringLiteral("Service public")},
        {QStringLiteral("HOTEL"), QStringLiteral("Hôtellerie")},
        {QStringLiteral("HEALTH"), QStringLiteral("Santé")},
        {QStringLiteral("NONPROFIT"), QStringLiteral("Association")},
        {QStringLiteral("PROF_SERVICES"), QStringLiteral("Services professionnels")},
        {QStringLiteral("RETAIL"), QStringLiteral("Commerce de détail")},
        {QStringLiteral("TRAVEL"), QStringLiteral("Voyage et transport")},
        {QStringLiteral("RESTAURANT"), QStringLiteral("Restauration")},
        {QStringLiteral("NOT_A_BIZ"), QStringLiteral("Pas une entreprise")},
    };
    return categories;
}

QString libelleCategorie(const QString& code)
{
    for (const CategorieEntreprise& categorie : categoriesEntreprise()) {
        // The comparison is case-sensitive: "EDU" gives "Éducation", "edu" gives the empty string.
        if (categorie.code == code)
            return categorie.libelle;
    }
    return {};
}

QString initiales(const QString& nom)
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    // SkipEmptyParts makes a blank name an empty list, and also ensures that at(0) below finds a
    // character in each word.
    const QStringList mots = nom.trimmed().split(blancs, Qt::SkipEmptyParts);
    if (mots.isEmpty())
        return QStringLiteral("?");
    QString out;
    // "boulangerie du port" gives "BD"; a name of one word gives a single letter.
    for (qsizetype i = 0; i < mots.size() && i < 2; ++i)
        out += mots.at(i).at(0);
    return out.toUpper();
}

QString typeDuLogo(const QString& fileName)
{
    // The last dot counts, so "logo.v2.PNG" reads as "png". Without a dot the whole name is taken
    // as the extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    return extension == QLatin1String("png") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
}

} // namespace zerya::models
