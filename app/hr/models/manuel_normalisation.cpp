/*
 * Brings the titles, section names and bodies of manual articles to one written form and computes
 * their order. normaliserArticle ties the rest together: it picks a fallback number, lets
 * normaliserTitreArticle read number and suffix out of the title, then tidies the section and both
 * texts. ordreDuManuel sorts on that number and suffix, so it follows the titles once the articles
 * are normalised.
 */
#include "hr/models/manuel_normalisation.h"

#include "hr/models/blancs.h"

#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace zerya::models {

namespace {

constexpr auto kManuelNormalisationUnicode = QRegularExpression::UseUnicodePropertiesOption;

// [0-9], not \d: Unicode properties would let other scripts' digits in.
const QRegularExpression& manuelNormalisationEnTeteArticle()
{
    // The number stops at three digits and a separator must follow, so "2024 - Bilan" is no
    // heading and keeps its year as title text.
    static const QRegularExpression kEnTete(
        QStringLiteral("^\\s*(?:art(?:icle)?\\.?\\s*)?([0-9]{1,3})\\s*(bis|ter|quater|quinquies|sexies|[a-z])?"
                       "\\s*[—–\\-:.)]\\s*(\\S.*)$"),
        kManuelNormalisationUnicode | QRegularExpression::CaseInsensitiveOption);
    return kEnTete;
}

// "Article 5" with nothing after it: already a heading.
const QRegularExpression& manuelNormalisationArticleNu()
{
    static const QRegularExpression kNu(
        QStringLiteral("^art(?:icle)?\\.?\\s*([0-9]{1,3})\\s*(bis|ter|quater|quinquies|sexies|[a-z])?$"),
        kManuelNormalisationUnicode | QRegularExpression::CaseInsensitiveOption);
    return kNu;
}

const QRegularExpression& manuelNormalisationSousPointLibre()
{
    // The separator is optional but a blank must precede the text: "2.1 Retards" and "2.1.
    // Retards" match, "2.1-Retards" does not.
    static const QRegularExpression kSousPoint(
        QStringLiteral("^([0-9]{1,3}(?:\\.[0-9]{1,3})+)\\s*[—–\\-:.)]?\\s+(\\S.*)$"), kManuelNormalisationUnicode);
    return kSousPoint;
}

QString manuelNormalisationUneLigne(const QString& texte)
{
    // Line breaks count as blanks too, so a title pasted over two lines becomes one.
    static const QRegularExpression kBlancs(QStringLiteral("\\s+"), kManuelNormalisationUnicode);
    return rogner(texte).replace(kBlancs, QStringLiteral(" "));
}

int manuelNormalisationNumero(const QString& chiffres, int numeroParDefaut)
{
    bool lu = false;
    const int numero = chiffres.toInt(&lu, 10);
    return lu ? numero : numeroParDefaut;
}

} // namespace

int rangDuSuffixe(const QString& suffixe)
{
    const QString s = rogner(suffixe).toLower();
    static const QStringList kLatins{QStringLiteral("bis"), QStringLiteral("ter"), QStringLiteral("quater"),
                                     QStringLiteral("quinquies"), QStringLiteral("sexies")};
    // "bis" ranks 1 and "sexies" 5, as "a" and "e" do below, after the 0 of no suffix: 5, 5 bis
    // and 5 ter sort in that order.
    if (const qsizetype i = kLatins.indexOf(s); i >= 0)
        return int(i) + 1;
    if (s.size() == 1 && s[0] >= u'a' && s[0] <= u'z')
        return s[0].unicode() - u'a' + 1;
    return 0;
}

QStringList ordreDuManuel(const QList<ArticleProcedure>& articles)
{
    const auto cle = [](const ArticleProcedure& a) {
        // Number first, then suffix, then `ordre`, which settles ties such as "5 bis" and "5 a",
        // both of rank 1. std::sort is not stable, so articles equal on all three have no promised
        // order.
        return std::tuple(a.numero < 1 ? ArticleProcedure::kNonPlace : a.numero, rangDuSuffixe(a.suffixe), a.ordre);
    };
    QList<ArticleProcedure> tries = articles;
    std::sort(tries.begin(), tries.end(),
              [&cle](const ArticleProcedure& a, const ArticleProcedure& b) { return cle(a) < cle(b); });
    QStringList ids;
    for (const ArticleProcedure& a : tries)
        ids.append(a.id);
    return ids;
}

TitreArticle normaliserTitreArticle(const QString& titre, int numeroParDefaut)
{
    const QString t = manuelNormalisationUneLigne(titre);
    if (t.isEmpty())
        return {numeroParDefaut, {}, {}};
    // "art. 5 BIS : Congés" gives 5, "bis" and "Article 5 bis — Congés", whatever the default
    // number. That result matches again and comes out unchanged, so a title can be normalised
    // twice.
    if (const QRegularExpressionMatch m = manuelNormalisationEnTeteArticle().match(t); m.hasMatch()) {
        TitreArticle resultat{manuelNormalisationNumero(m.captured(1), numeroParDefaut),
                              rogner(m.captured(2)).toLower(), {}};
        resultat.titre = QStringLiteral("Article ") + QString::number(resultat.numero);
        if (!resultat.suffixe.isEmpty())
            resultat.titre += u' ' + resultat.suffixe;
        resultat.titre += QStringLiteral(" — ") + rogner(m.captured(3));
        return resultat;
    }
    if (const QRegularExpressionMatch m = manuelNormalisationArticleNu().match(t); m.hasMatch())
        return {manuelNormalisationNumero(m.captured(1), numeroParDefaut), rogner(m.captured(2)).toLower(), t};
    if (numeroParDefaut > 0)
        return {numeroParDefaut, {}, QStringLiteral("Article ") + QString::number(numeroParDefaut) + QStringLiteral(" — ") + t};
    return {numeroParDefaut, {}, t};
}

// Whether the word ending at `fin` is a Roman number ("TITRE II-Congés"):
// its hyphen then parts the number from the title, as in a heading.
bool manuelNormalisationApresUnNumeroRomain(const QString& t, qsizetype fin)
{
    // For "TITRE II-Congés" `fin` is 8, the hyphen's index, and the walk back stops at 6, leaving
    // "II".
    qsizetype debut = fin;
    while (debut > 0 && t[debut - 1].isLetter())
        --debut;
    if (debut == fin)
        return false;
    for (qsizetype i = debut; i < fin; ++i)
        if (!QStringLiteral("IVXLCDM").contains(t[i]))
            return false;
    return true;
}

QString normaliserSection(const QString& section)
{
    static const QRegularExpression kSeparateur(QStringLiteral("\\s*[—–\\-:]\\s*"), kManuelNormalisationUnicode);
    const QString t = manuelNormalisationUneLigne(section);
    QString sortie;
    qsizetype depuis = 0;
    for (const QRegularExpressionMatch& m : kSeparateur.globalMatch(t)) {
        const qsizetype debut = m.capturedStart();
        const qsizetype fin = m.capturedEnd();
        sortie += QStringView(t).sliced(depuis, debut - depuis);
        // A hyphen without blanks between two letters belongs to a word: "Sous-traitance" keeps
        // it, while "Congés - Absences", "Partie 2-Paie" and "TITRE II-Congés" get a spaced dash.
        const bool traitDUnion = m.capturedLength() == 1 && t[debut] == u'-' && debut > 0 && fin < t.size() &&
                                 t[debut - 1].isLetter() && t[fin].isLetter() &&
                                 !manuelNormalisationApresUnNumeroRomain(t, debut);
        sortie += traitDUnion ? QStringLiteral("-") : QStringLiteral(" — ");
        depuis = fin;
    }
    sortie += QStringView(t).sliced(depuis);
    return sortie;
}

QString normaliserCorps(const QString& texte)
{
    static const QRegularExpression kFinBlanche(QStringLiteral("[ \\t]+$"));
    QStringList lignes;
    bool blancPermis = false; // one blank line after a kept one
    for (QString ligne : QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
        ligne.remove(kFinBlanche);
        const QString rognee = rogner(ligne);
        // Blank lines at the start are dropped and a run of them becomes one, as only a kept line
        // sets the flag.
        if (rognee.isEmpty()) {
            if (blancPermis)
                lignes.append(QString());
            blancPermis = false;
            continue;
        }
        blancPermis = true;
        if (const QRegularExpressionMatch m = manuelNormalisationSousPointLibre().match(rognee); m.hasMatch())
            lignes.append(m.captured(1) + QStringLiteral(" — ") + rogner(m.captured(2)));
        else if (rognee.startsWith(u'•'))
            lignes.append(QStringLiteral("• ") + rogner(QStringView(rognee).sliced(1)));
        else
            lignes.append(rognerDebut(ligne));
    }
    // A blank line is kept before it is known whether text follows, so the end needs its own pass.
    while (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes.join(u'\n');
}

ArticleProcedure normaliserArticle(const ArticleProcedure& article, const QList<int>& numerosExistants)
{
    int plusGrand = 0;
    for (int n : numerosExistants)
        plusGrand = std::max(plusGrand, n);
    // With existing numbers 1, 2 and 7 an unnumbered article falls back to 8, and to 1 when the
    // list is empty.
    const int numeroParDefaut = article.numero >= 1 ? article.numero : plusGrand + 1;
    const TitreArticle titre = normaliserTitreArticle(article.titre, numeroParDefaut);

    ArticleProcedure normalise = article;
    // The title wins over the stored fields: number 3 under "Article 5 — Congés" becomes 5, and a
    // stored suffix absent from the title is cleared.
    normalise.numero = titre.numero;
    normalise.suffixe = titre.suffixe;
    normalise.titre = titre.titre;
    normalise.section = normaliserSection(article.section);
    normalise.corps = normaliserCorps(article.corps);
    normalise.texteEnvoi = normaliserCorps(article.texteEnvoi);
    return normalise;
}

} // namespace zerya::models
