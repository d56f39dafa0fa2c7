/*
 * Parses an amount typed by a user in French form and writes amounts back in that form.
 * lireMontantSaisi scans the text once, left to right: sign, grouped whole part, then decimals. It
 * then checks the result against the caller's rules, and the first rule broken decides the
 * message. A blank entry sets vide and a refused one sets erreur; in both cases valeur keeps its
 * default, which is what montantOuZero then returns.
 */
#include "common/models/montant_saisi.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace zerya::models {

namespace {

// The ordinary, no-break and narrow no-break spaces, so that amounts pasted from formatted French
// text are read too.
bool msThousandsSpace(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// ASCII digits only: QChar::isDigit would also accept the digits of other scripts.
bool msDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

MontantSaisi msRefus(const QString& erreur)
{
    MontantSaisi out;
    out.erreur = erreur;
    return out;
}

QString msInvalide()
{
    return QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
}

} // namespace

MontantSaisi lireMontantSaisi(QStringView texte, const ReglesMontant& regles)
{
    QStringView t = texte.trimmed();
    MontantSaisi out;
    if (t.isEmpty()) {
        out.vide = true;
        return out;
    }
    bool negatif = false;
    if (t.startsWith(u'-')) {
        negatif = true;
        t = t.mid(1);
    }
    // The whole part: digits in groups; a space only between a group of one to
    // three digits and groups of three.
    QString entier;
    qsizetype i = 0;
    qsizetype groupe = 0;
    bool espace = false;
    for (; i < t.size() && (msDigit(t[i]) || msThousandsSpace(t[i])); ++i) {
        if (msDigit(t[i])) {
            entier.append(t[i]);
            ++groupe;
            continue;
        }
        // The first group may have one to three digits, the later ones exactly three, and a digit
        // must follow the space. "1 500" passes; "1234 567" and "12 ,5" are refused.
        if (groupe == 0 || (espace ? groupe != 3 : groupe > 3) || i + 1 >= t.size() || !msDigit(t[i + 1]))
            return msRefus(msInvalide());
        espace = true;
        groupe = 0;
    }
    // The loop checks a group only when a space ends it, so the last one is checked here: "12 34"
    // stops with a group of 2.
    if (espace && groupe != 3)
        return msRefus(msInvalide());
    QString decimales;
    bool separateur = false;
    if (i < t.size() && (t[i] == u',' || t[i] == u'.')) {
        separateur = true;
        for (++i; i < t.size() && msDigit(t[i]); ++i)
            decimales.append(t[i]);
    }
    // Leftover characters, such as a second separator, are refused. One side may be empty: ",5" is
    // 0.5 and "12," is 12.
    if (i != t.size() || (entier.isEmpty() && decimales.isEmpty()))
        return msRefus(msInvalide());
    // "1.500" could mean 1500 or one and a half. "0,125", "1234,125" and "1 234,125" are not in
    // doubt and go on. This stands before the limit on decimals so that the user gets the more
    // helpful message.
    if (separateur && !espace && decimales.size() == 3 && !entier.isEmpty() && entier.size() <= 3
        && entier.front() != u'0')
        return msRefus(QStringLiteral("Montant ambigu : « %1 ». Pour un nombre entier, écrivez %2 ou %3 ; pour des "
                                      "décimales, pas plus de %4 chiffres après la virgule.")
                           .arg(texte.trimmed().toString(), entier + decimales, entier + u' ' + decimales)
                           .arg(std::max(regles.decimales, 1)));
    if (decimales.size() > regles.decimales)
        return msRefus(regles.decimales == 0
                           ? QStringLiteral("Montant invalide : écrivez un nombre entier.")
                           : QStringLiteral("Trop de décimales : %1 au plus.").arg(regles.decimales));
    // The added zero guarantees a digit after the point: "1500" is converted as "1500.0".
    const double valeur =
        (QString(entier.isEmpty() ? QStringLiteral("0") : entier) + u'.' + decimales + u'0').toDouble();
    // The sign is not applied yet, so the maximum bounds negative amounts as well.
    if (!std::isfinite(valeur) || valeur > regles.maximum)
        return msRefus(QStringLiteral("Montant trop grand : %1 au plus.")
                           .arg(QLocale(QLocale::French).toString(regles.maximum, 'f', 0)));
    if (negatif && valeur != 0 && !regles.negatif)
        return msRefus(QStringLiteral("Le montant ne peut pas être négatif."));
    // "-0" gives a plain 0, and is accepted even where negative amounts are not.
    out.valeur = negatif && valeur != 0 ? -valeur : valeur;
    return out;
}

double montantOuZero(QStringView texte, const ReglesMontant& regles)
{
    return lireMontantSaisi(texte, regles).valeur;
}

QString texteDeSaisie(double valeur, int decimales)
{
    if (!std::isfinite(valeur))
        return {};
    const bool entier = valeur == std::trunc(valeur);
    QString fixe = QString::number(std::abs(valeur), 'f', entier ? 0 : std::max(decimales, 2));
    const qsizetype point = fixe.indexOf(u'.');
    // Trailing zeros go only while more than two decimals remain: "12.5000" becomes "12.50".
    while (point >= 0 && fixe.endsWith(u'0') && point < fixe.size() - 3)
        fixe.chop(1);
    const QString partieEntiere = point < 0 ? fixe : fixe.left(point);
    // "1,125" would read back as ambiguous: a fourth digit says it is decimals.
    if (point >= 0 && fixe.size() - point - 1 == 3 && partieEntiere != u"0" && partieEntiere.size() <= 3
        && decimales >= 4)
        fixe.append(u'0');
    QString texte = valeur < 0 && fixe != u"0" ? QStringLiteral("-") : QString();
    // A space goes wherever a multiple of three digits remains: 1234567 gives "1 234 567", which
    // lireMontantSaisi accepts.
    for (qsizetype i = 0; i < partieEntiere.size(); ++i) {
        if (i > 0 && (partieEntiere.size() - i) % 3 == 0)
            texte += u' ';
        texte += partieEntiere.at(i);
    }
    if (point >= 0)
        texte += u',' + fixe.mid(point + 1);
    return texte;
}

} // namespace zerya::models
