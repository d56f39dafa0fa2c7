/*
 * Lists the cover page models and settles free input into usable values: a key becomes one of the
 * three models drawn, a title becomes a PDF file name.
 */
#include "hr/models/page_garde.h"

#include <QRegularExpression>

namespace zerya::models {

const QList<ModelePageGarde>& modelesPageGarde()
{
    // Built once, on the first call, so the returned reference stays valid from one call to the
    // next.
    static const QList<ModelePageGarde> modeles = {
        {QStringLiteral("filet"), QStringLiteral("Officielle"),
         QStringLiteral("Encadrement double, tout centré. Celle qu'on dépose et qu'on archive.")},
        {QStringLiteral("bandeau"), QStringLiteral("Moderne"),
         QStringLiteral("Bandeau aux couleurs de la maison. Celle qu'on remet à un client ou à un partenaire.")},
        {QStringLiteral("laterale"), QStringLiteral("Sobre"),
         QStringLiteral("Une bande fine, beaucoup de blanc. Celle qu'on tire en cinquante exemplaires.")},
    };
    return modeles;
}

QString modeleDessine(const QString& cle)
{
    if (cle == QLatin1String("bandeau") || cle == QLatin1String("laterale"))
        return cle;
    return QStringLiteral("filet");
}

QString nomFichierPageDeGarde(const QString& titre)
{
    static const QRegularExpression horsNom(QStringLiteral("[^A-Za-zÀ-ÿ0-9 ]"));
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    QString nom = titre.trimmed();
    // Punctuation goes first, so that the spaces left around it merge into one dash: "Congés &
    // paie" gives "Page-de-garde-Congés-paie.pdf".
    nom.remove(horsNom);
    nom.replace(blancs, QStringLiteral("-"));
    if (nom.isEmpty())
        nom = QStringLiteral("document");
    return QStringLiteral("Page-de-garde-") + nom + QStringLiteral(".pdf");
}

} // namespace zerya::models
