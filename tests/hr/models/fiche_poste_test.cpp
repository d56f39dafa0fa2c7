/*
 * Checks how the text of a job description is cut into titled sections and how its PDF is named. A
 * line of the text is a bullet, a title that opens a new section, or plain text that joins the
 * open one. Lines that come before the first title go into a section with an empty title, and
 * blank lines leave no trace.
 */
#include "hr/models/fiche_poste.h"
#include "tests/hr/posts/postes_printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// The second field says whether the line was a bullet; its mark and the blanks round the text are
// already gone.
LigneFiche fichePostePuce(const char* texte)
{
    return {QString::fromUtf8(texte), true};
}

LigneFiche fichePosteLigne(const char* texte)
{
    return {QString::fromUtf8(texte), false};
}

} // namespace

TEST(FichePoste, CutsItsTextIntoTitledSectionsOfLines)
{
    // A title may have up to 40 UTF-16 units. With 38 letters and four blanks before the colon the
    // head would come to 42, but the blanks do not count, so it is still a title.
    const QString quaranteA(40, u'A');
    const QString trenteHuitA(38, u'A');
    const struct {
        const char* cas;
        QString texte;
        QList<BlocFiche> blocs;
    } cas[] = {
        {"empty", "", {}},
        {"blank lines only", " \n\t\n\r\n", {}},
        {"a title and the rest of its line",
         "MISSION : Accueillir les clients",
         {{"MISSION", {fichePosteLigne("Accueillir les clients")}}}},
        {"a title alone still makes a section", "ACTIVITÉS PRINCIPALES\nPROFIL", {{"ACTIVITÉS PRINCIPALES", {}}, {"PROFIL", {}}}},
        {"lines before the first title have no title",
         "Poste rattaché à la direction\n\nMISSION\n- Encaisser\n* Rendre la monnaie\n• Tenir le registre",
         {{"", {fichePosteLigne("Poste rattaché à la direction")}},
          {"MISSION", {fichePostePuce("Encaisser"), fichePostePuce("Rendre la monnaie"), fichePostePuce("Tenir le registre")}}}},
        {"Windows line ends",
         "Intro\r\nMISSION :\r\n-  a  \r\n\r\nPROFIL — Bac + 3\r\n",
         {{"", {fichePosteLigne("Intro")}}, {"MISSION", {fichePostePuce("a")}}, {"PROFIL", {fichePosteLigne("Bac + 3")}}}},
        {"an en dash separates", "PROFIL – Bac", {{"PROFIL", {fichePosteLigne("Bac")}}}},
        {"cut at the first hyphen",
         "RESPONSABLE QUALITÉ-SÉCURITÉ",
         {{"RESPONSABLE QUALITÉ", {fichePosteLigne("SÉCURITÉ")}}}},
        {"bullets before titles", "- ACTIVITÉS", {{"", {fichePostePuce("ACTIVITÉS")}}}},
        {"a bullet needs a blank after its mark",
         "-texte\n•\u00A0insécable\n-\uFEFFlarge",
         {{"", {fichePosteLigne("-texte"), fichePostePuce("insécable"), fichePostePuce("large")}}}},
        {"not in capitals", "Mission : accueillir", {{"", {fichePosteLigne("Mission : accueillir")}}}},
        {"the rest may be in lower case", "MISSION - accueillir", {{"MISSION", {fichePosteLigne("accueillir")}}}},
        {"fewer than three letters", "CV\nN° 12", {{"", {fichePosteLigne("CV"), fichePosteLigne("N° 12")}}}},
        {"digits and accented letters", "1. MISSION\nÀÉÎ", {{"1. MISSION", {}}, {"ÀÉÎ", {}}}},
        {"forty units make a title", quaranteA, {{quaranteA, {}}}},
        {"forty-one stay a plain line", quaranteA + u'A', {{"", {{quaranteA + u'A', false}}}}},
        {"blanks before the separator are not the head's",
         trenteHuitA + "    : x",
         {{trenteHuitA, {fichePosteLigne("x")}}}},
        {"blanks before the separator may make up the head", "AB  : CDEF", {{"", {fichePosteLigne("AB  : CDEF")}}}},
        {"a head counts UTF-16 units",
         QString::fromUtf8("\U0001F600A: BCD"),
         {{"", {fichePosteLigne("\U0001F600A: BCD")}}}},
    };
    // Bullets are tested before titles, so "- ACTIVITÉS" is a line of text. A title needs capitals
    // and at least three letters, and the line is cut at its first separator, even a hyphen inside
    // a compound such as "QUALITÉ-SÉCURITÉ".
    for (const auto& c : cas)
        EXPECT_EQ(decouper(c.texte), c.blocs) << c.cas;
}

TEST(FichePoste, NamesItsFileAfterThePostTitle)
{
    // The letters a to z, once in lower case, and digits stay; a run of anything else, é included,
    // becomes one hyphen, and hyphens at the ends go. So "n°2" gives n-2, and a title that leaves
    // nothing gives sans-titre.
    const struct {
        const char* titre;
        const char* nom;
    } cas[] = {
        {"Chargé de relation client", "fiche-poste-charg-de-relation-client.pdf"},
        {"COMPTABLE", "fiche-poste-comptable.pdf"},
        {"  --Agent (H/F) n°2--  ", "fiche-poste-agent-h-f-n-2.pdf"},
        {"", "fiche-poste-sans-titre.pdf"},
        {"é — à", "fiche-poste-sans-titre.pdf"},
        {"Продавец", "fiche-poste-sans-titre.pdf"},
    };
    for (const auto& c : cas) {
        Poste poste;
        poste.titre = QString::fromUtf8(c.titre);
        EXPECT_EQ(nomFichierFichePoste(poste), QString::fromUtf8(c.nom)) << c.titre;
    }
}
