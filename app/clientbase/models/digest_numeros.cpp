/*
 * Holds the rows of extra digest numbers during editing, from the stored conversation to the
 * payload sent back. Stored and typed numbers both pass through numeroDigest, so plain string
 * equality is enough to spot a duplicate. ajouter is the one place that applies the refusal rules;
 * depuis loads what is stored without them.
 */
#include "clientbase/models/digest_numeros.h"

#include "clientbase/models/digest_candidat.h"

#include <QStringList>

#include <algorithm>

namespace zerya::models {

QString numeroDigest(QStringView text)
{
    QString chiffres;
    // Compares with '0' to '9' rather than using QChar::isDigit, which also accepts the digits of
    // other scripts.
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            chiffres.append(c);
    return chiffres.size() >= 9 && chiffres.size() <= 15 ? chiffres : QString();
}

QString joliNumero(const QString& chiffres)
{
    if (chiffres.size() < 9)
        return chiffres;
    QStringList groupes;
    qsizetype fin = chiffres.size();
    while (fin > 0) {
        // Cuts from the right, so only the leftmost group can be short: "243990000001" gives "+243
        // 990 000 001" and "2439900000" gives "+2 439 900 000".
        const qsizetype debut = std::max<qsizetype>(0, fin - 3);
        groupes.prepend(chiffres.mid(debut, fin - debut));
        fin = debut;
    }
    return QLatin1Char('+') + groupes.join(QLatin1Char(' '));
}

NumerosDigest NumerosDigest::depuis(const QVariantMap& conversation, const QString& conversationId)
{
    NumerosDigest n;
    const QVariant stockes = conversation.value(QStringLiteral("digestExtra"));
    if (stockes.typeId() == QMetaType::QVariantList) {
        for (const QVariant& element : stockes.toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap m = element.toMap();
            const QString chiffres = numeroDigest(digestTexte(m.value(QStringLiteral("phone"))));
            if (chiffres.isEmpty())
                continue;
            n.lignes.append({chiffres, digestTexte(m.value(QStringLiteral("nom"))).trimmed()});
        }
    }
    n.principal = numeroDigest(digestTexte(conversation.value(QStringLiteral("phone"))));
    // The conversation's id is used as the main number when its phone gives no valid one; it goes
    // through the same check, so principal is either 9 to 15 digits or empty.
    if (n.principal.isEmpty())
        n.principal = numeroDigest(conversationId);
    return n;
}

QString NumerosDigest::ajouter(const QString& saisie, const QString& nom)
{
    const QString chiffres = numeroDigest(saisie);
    if (chiffres.isEmpty())
        return QStringLiteral("Numéro incomplet. Écrivez-le en entier, indicatif compris : +243 990 000 001");
    // The order decides which sentence is shown: a repeated number is reported as such even when
    // the list is already full.
    if (chiffres == principal)
        return QStringLiteral(
            "C'est déjà le numéro principal du client : il reçoit le résumé sans qu'on ait à l'ajouter.");
    for (const LigneDigest& l : lignes)
        if (l.chiffres == chiffres)
            return QStringLiteral("Ce numéro est déjà dans la liste.");
    // Tests with >= because depuis can load more rows than the maximum.
    if (lignes.size() >= kNumerosDigestMax)
        return QStringLiteral("10 numéros au maximum par client. Retirez-en un pour en ajouter un autre.");
    lignes.append({chiffres, nom.trimmed()});
    return {};
}

void NumerosDigest::retirer(int index)
{
    // An index outside the list is ignored, as removeAt requires a valid one.
    if (index >= 0 && index < lignes.size())
        lignes.removeAt(index);
}

QVariantList NumerosDigest::numeros() const
{
    QVariantList out;
    for (const LigneDigest& l : lignes)
        out << QVariantMap{{QStringLiteral("phone"), l.chiffres}, {QStringLiteral("nom"), l.nom}};
    return out;
}

} // namespace zerya::models
