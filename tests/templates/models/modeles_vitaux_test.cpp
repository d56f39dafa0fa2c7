/*
 * Checks the table of essential message templates: which lines a workspace is offered, which
 * modules a sector opens, and when a line blocks. The lines depend on the operator flag and the
 * open modules, and their order is part of the expectation.
 */
#include "templates/models/modeles_vitaux.h"

#include "common/models/business_sector.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::ModeleVital;

namespace {

QStringList clesDe(const QList<ModeleVital>& lignes)
{
    QStringList out;
    for (const ModeleVital& l : lignes)
        out << l.cle;
    return out;
}

TEST(ModelesVitaux, LinesOfferedByWorkspace)
{
    // These seven appear in each case below. The operator's three come after them, while module
    // lines are slotted in between, such as "contrat" right after "recu".
    const QStringList ordinaires{"recu", "proforma", "lettre", "message_equipe", "extrait_procedure",
                                 "abo_echeance", "abo_expire"};
    const struct {
        bool operateur;
        QSet<QString> modules;
        QStringList cles;
    } cases[] = {
        {false, {}, ordinaires},
        {false, {"formation", "stock", "parc", "interventions"}, ordinaires},
        {true, {}, ordinaires + QStringList{"resume_soir", "silence", "purge"}},
        {false,
         {"contrats"},
         {"recu", "contrat", "proforma", "contrat_signe", "lettre", "message_equipe", "extrait_procedure",
          "abo_echeance", "abo_expire"}},
        {false,
         {"achats"},
         {"recu", "bon_commande", "proforma", "lettre", "message_equipe", "extrait_procedure", "abo_echeance",
          "abo_expire"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clesDe(models::modelesVitauxPour(c.operateur, c.modules)), c.cles) << c.cles.join(',').toStdString();
}

TEST(ModelesVitaux, SectorOpensTheProbedModulesOnly)
{
    EXPECT_TRUE(models::modulesOuverts(nullptr).isEmpty());
    models::BusinessSector secteur;
    // "caisse" is declared by the sector but must not come out, as it is not among the probed
    // modules.
    secteur.modules = {"contrats", "achats", "stock", "caisse"};
    // The contract and purchase lines need their modules to be seen.
    EXPECT_EQ(models::modulesOuverts(&secteur), (QSet<QString>{"contrats", "achats", "stock"}));
}

TEST(ModelesVitaux, BlockingByDeclaredName)
{
    const auto& table = models::modelesVitaux();
    // The seven ordinary lines, three for the operator, two for contracts and one for purchases
    // make 13.
    ASSERT_EQ(table.size(), 13);
    // Undeclared: blocking unless the feature has a default of its own.
    const QStringList couverts{"resume_soir", "silence", "purge"};
    for (const ModeleVital& l : table) {
        EXPECT_EQ(l.bloquant(QString()), !couverts.contains(l.cle)) << l.cle.toStdString();
        // A name made only of spaces counts as undeclared, just like an empty one.
        EXPECT_EQ(l.bloquant("   "), !couverts.contains(l.cle)) << l.cle.toStdString();
        EXPECT_FALSE(l.bloquant("recu_vente")) << l.cle.toStdString();
    }
}

} // namespace
