/*
 * Converts an article between its stored map and its fields, and works out how many days it fills
 * in the daily extract. Reading is tolerant, so one ill-typed field never costs the whole article.
 * The day count rests on aEnvoyer, the text that really goes out, while estUnTableau looks at
 * `corps`; the two can therefore disagree about the same article.
 */
#include "hr/models/article_procedure.h"

#include "base/values.h"
#include "hr/models/blancs.h"
#include "hr/models/blocs_manuel.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace zerya::models {

namespace {

constexpr qsizetype kArticleProcedureParJour = 880;

// No conversion is made: a number stored under `titre` gives an empty title, not its digits.
QString articleProcedureTexte(const QVariantMap& data, const QString& cle)
{
    const QVariant valeur = data.value(cle);
    return valeur.typeId() == QMetaType::QString ? valeur.toString() : QString();
}

// Text such as "12" gives 0, which for `numero` means unnumbered. 12.9 gives 12, and 3000000000 is
// held at 2147483647 instead of wrapping round in the cast.
int articleProcedureEntier(const QVariantMap& data, const QString& cle)
{
    const QVariant valeur = data.value(cle);
    if (!values::isNumberType(valeur.typeId()))
        return 0;
    const qint64 n = values::isIntegerType(valeur.typeId()) ? valeur.toLongLong()
                                                            : values::truncatedToInt64(valeur.toDouble());
    return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qsizetype articleProcedurePuces(const QString& texte)
{
    const QStringList lignes = texte.split(u'\n');
    return std::count_if(lignes.cbegin(), lignes.cend(),
                         [](const QString& ligne) { return rognerDebut(ligne).startsWith(u'•'); });
}

// Rounds up, so an odd last item gets its own day: 4 items take 2 days, 5 take 3.
int articleProcedureParDeux(qsizetype n)
{
    return int((n + 1) / 2);
}

} // namespace

ArticleProcedure ArticleProcedure::fromMap(const QString& id, const QVariantMap& data)
{
    ArticleProcedure article;
    article.id = id;
    article.titre = articleProcedureTexte(data, QStringLiteral("titre"));
    article.section = articleProcedureTexte(data, QStringLiteral("section"));
    article.numero = articleProcedureEntier(data, QStringLiteral("numero"));
    article.suffixe = articleProcedureTexte(data, QStringLiteral("suffixe"));
    article.corps = articleProcedureTexte(data, QStringLiteral("corps"));
    article.texteEnvoi = articleProcedureTexte(data, QStringLiteral("texteEnvoi"));
    // The type is tested first because QVariant::toBool would also accept a non-zero number or a
    // text such as "yes".
    const QVariant reformule = data.value(QStringLiteral("reformuleParIA"));
    article.reformuleParIA = reformule.typeId() == QMetaType::Bool && reformule.toBool();
    article.ordre = articleProcedureEntier(data, QStringLiteral("ordre"));
    return article;
}

QVariantMap ArticleProcedure::toMap() const
{
    return {
        {QStringLiteral("titre"), titre},
        {QStringLiteral("section"), section},
        {QStringLiteral("numero"), numero},
        {QStringLiteral("suffixe"), suffixe},
        {QStringLiteral("corps"), corps},
        {QStringLiteral("texteEnvoi"), texteEnvoi},
        {QStringLiteral("reformuleParIA"), reformuleParIA},
        {QStringLiteral("ordre"), ordre},
    };
}

ArticleProcedure ArticleProcedure::copyAvecId(const QString& autreId, int autreOrdre) const
{
    ArticleProcedure copie = *this;
    copie.id = autreId;
    copie.ordre = autreOrdre;
    return copie;
}

QString ArticleProcedure::aEnvoyer() const
{
    return rogner(texteEnvoi).isEmpty() ? corps : texteEnvoi;
}

bool ArticleProcedure::estUnTableau() const
{
    return articleProcedurePuces(corps) > 2;
}

int ArticleProcedure::envois() const
{
    // The order of the tests matters: bullets win over sub-points, and length counts only when
    // both are too few. Two bullets and five sub-points take 3 days, from the sub-points.
    const QString texte = aEnvoyer();
    if (const qsizetype puces = articleProcedurePuces(texte); puces >= 3)
        return articleProcedureParDeux(puces);
    const QStringList lignes = texte.split(u'\n');
    const qsizetype sousPoints = std::count_if(lignes.cbegin(), lignes.cend(), [](const QString& ligne) {
        return sousPointRegExp().match(rogner(ligne)).hasMatch();
    });
    if (sousPoints >= 2)
        return articleProcedureParDeux(sousPoints);
    // Rounds up: 880 units make 1 day, 881 make 2. Empty text gives 0, which max raises to 1.
    return int(std::max<qsizetype>(1, (texte.size() + kArticleProcedureParJour - 1) / kArticleProcedureParJour));
}

} // namespace zerya::models
