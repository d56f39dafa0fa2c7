/*
 * Cuts a plain-text job description into titled blocks of lines and derives the PDF's file name
 * from the post's title. decouper takes the text one line at a time and gathers lines in a current
 * block; a line that fichePosteTitreDeSection accepts closes that block and opens the next.
 * Bullets are tested first, so a bullet in capitals cannot open a section.
 */
#include "hr/models/fiche_poste.h"

#include "hr/models/blancs.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace zerya::models {

namespace {

constexpr qsizetype kFichePosteTitreMax = 40;
// In "TV-RADIO" the head "TV" is too short to be split off, so the whole line is the candidate and
// becomes the title.
constexpr qsizetype kFichePosteTeteMin = 3;
constexpr qsizetype kFichePosteLettresMin = 3;

struct FichePosteTitre {
    QString titre;
    QString reste;
};

qsizetype fichePosteSansBlancsFinaux(QStringView texte)
{
    qsizetype fin = texte.size();
    while (fin > 0 && estBlanc(texte[fin - 1]))
        --fin;
    return fin;
}

qsizetype fichePosteLettres(QStringView texte)
{
    // Counts the whole range 0xC0 to 0xFF, so "É" is a letter here but "Œ" (U+0152) is not.
    return std::count_if(texte.begin(), texte.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
    });
}

std::optional<FichePosteTitre> fichePosteTitreDeSection(const QString& ligne)
{
    // The head runs to the first separator; its bounds are checked below in
    // UTF-16 units, which PCRE would count in characters. A line end inside
    // the rest leaves the line unsplit.
    static const QRegularExpression kTete(
        QStringLiteral("^([^:—–\\-]*)[\\s\\x{FEFF}]*[:—–\\-][\\s\\x{FEFF}]*([^\\n\\r\\x{2028}\\x{2029}]*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = kTete.match(ligne);
    const QStringView tete = m.hasMatch() ? m.capturedView(1) : QStringView();
    // Blanks before the separator may fall outside the head.
    const bool coupee = m.hasMatch()
                        && std::max(kFichePosteTeteMin, fichePosteSansBlancsFinaux(tete))
                               <= std::min(kFichePosteTitreMax, tete.size());
    const QString candidat = rogner(coupee ? tete : QStringView(ligne));
    // Digits and signs have no case and pass the capitals test, hence the minimum of letters:
    // "2024" equals its upper case but has none.
    if (candidat.size() > kFichePosteTitreMax || fichePosteLettres(candidat) < kFichePosteLettresMin
        || candidat.toUpper() != candidat)
        return std::nullopt;
    return FichePosteTitre{candidat, coupee ? rogner(m.capturedView(2)) : QString()};
}

} // namespace

QList<BlocFiche> decouper(const QString& fiche)
{
    static const QRegularExpression kPuce(QStringLiteral("^[\\-•*][\\s\\x{FEFF}]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QList<BlocFiche> blocs;
    BlocFiche courant;
    // Runs at each title and once after the loop, without which the last section would be lost.
    // The test keeps a text that opens with a title from starting with an empty block.
    const auto fermer = [&] {
        if (courant.titre.isEmpty() && courant.lignes.isEmpty())
            return;
        blocs.append(std::move(courant));
        courant = BlocFiche();
    };
    for (const QString& morceau : fiche.split(u'\n')) {
        const QString ligne = rogner(morceau);
        if (ligne.isEmpty())
            continue;
        if (const QRegularExpressionMatch puce = kPuce.match(ligne); puce.hasMatch()) {
            courant.lignes.append({rogner(QStringView(ligne).sliced(puce.capturedEnd())), true});
        } else if (std::optional<FichePosteTitre> titre = fichePosteTitreDeSection(ligne)) {
            fermer();
            courant.titre = std::move(titre->titre);
            if (!titre->reste.isEmpty())
                courant.lignes.append({std::move(titre->reste), false});
        } else {
            courant.lignes.append({ligne, false});
        }
    }
    fermer();
    return blocs;
}

QString nomFichierFichePoste(const Poste& poste)
{
    static const QRegularExpression kAutres(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression kTiretsAuxBouts(QStringLiteral("^-+|-+$"));
    // "Chargé d'accueil" gives "charg-d-accueil": "é" and the space after it are one run.
    // Lower-casing comes first because kAutres would take capitals for separators.
    QString nom = poste.titre.toLower().replace(kAutres, QStringLiteral("-")).remove(kTiretsAuxBouts);
    if (nom.isEmpty())
        nom = QStringLiteral("sans-titre");
    return QStringLiteral("fiche-poste-") + nom + QStringLiteral(".pdf");
}

} // namespace zerya::models
