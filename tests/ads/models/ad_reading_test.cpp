/*
 * Checks the sentences that comment on the ads report and the summary shown with it. lecture()
 * takes the lines and a currency and returns only the sentences that apply, in a fixed order;
 * synthese() adds the lines up. Singular and plural are worded separately, so cases with one and
 * with several are both needed.
 */
#include "ads/models/ad_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

const QString kAdReadingUsd = QStringLiteral("USD");

// The defaults let a case name only the fields it is about. Designated initializers must follow
// the order of declaration, so moving a field here breaks the cases that use it.
struct AdReadingLine {
    const char* nom;
    double marge = 0;
    double depense = 0;
    double ca = 0;
    qint64 contacts = 0;
    qint64 routes = 0;
    qint64 attente = 0;
    qint64 margeInconnue = 0;
    const char* devise = "USD";
};

QList<AdPerf> adReadingLines(std::initializer_list<AdReadingLine> lines)
{
    QList<AdPerf> out;
    for (const AdReadingLine& d : lines) {
        AdPerf l;
        l.nom = QString::fromUtf8(d.nom);
        l.sourceId = l.nom;
        const QString devise = QString::fromLatin1(d.devise);
        // A zero amount is not inserted, so the line lacks the currency altogether, as one without
        // a budget would.
        if (d.marge != 0)
            l.marge.insert(devise, d.marge);
        if (d.depense != 0)
            l.depense.insert(devise, d.depense);
        if (d.ca != 0)
            l.ca.insert(devise, d.ca);
        l.contacts = d.contacts;
        l.contactsRoutes = d.routes;
        l.enAttente = d.attente;
        l.margeInconnue = d.margeInconnue;
        out << l;
    }
    return out;
}

} // namespace

TEST(AdReading, SentencesAtTheirThresholds)
{
    // The best line is chosen by net profit: 300 - 100 gives 200 USD for "Promo", with a return of
    // 250 / 100. Without spend the return is left out, as for "Bouche"; with spend but no sales it
    // is ×0,00, as for "Gagne". Among several losers only the largest loss is named, 200 USD for
    // "B".
    const struct {
        const char* cas;
        // Where contacts are given, routes is set to the same number unless the case is about
        // unattached ones, to keep that sentence out. "Y" has a budget in CDF only, so in USD it
        // counts as having none, like "X".
        QList<AdPerf> lignes;
        // Compared as a whole, so an extra sentence or another order fails too. Under "attached
        // shares", 1 of 5 contacts unattached (20 %) gives way to 1 of 3 (33 %), while "Zero",
        // with none of its 4 attached, is not named.
        QStringList phrases;
    } cases[] = {
        {"best with a return", adReadingLines({{.nom = "Promo", .marge = 300, .depense = 100, .ca = 250}}),
         {QStringLiteral("« Promo » est la plus rentable : 200 USD de profit net (retour ×2,50).")}},
        {"best without spend", adReadingLines({{.nom = "Bouche", .marge = 40}}),
         {QStringLiteral("« Bouche » est la plus rentable : 40 USD de profit net.")}},
        {"no profit, no spend, contacts",
         adReadingLines({{.nom = "Seule", .contacts = 5, .routes = 5}}),
         {QStringLiteral("1 annonce a amené des contacts sans budget saisi : leur rentabilité ne peut pas être "
                         "calculée. Ajoutez la dépense au registre des campagnes.")}},
        {"one loser", adReadingLines({{.nom = "Gagne", .marge = 100, .depense = 20}, {.nom = "Perd", .depense = 30}}),
         {QStringLiteral("« Gagne » est la plus rentable : 80 USD de profit net (retour ×0,00)."),
          QStringLiteral("« Perd » coûte 30 USD de plus qu'elle ne rapporte.")}},
        {"three losers",
         adReadingLines({{.nom = "A", .depense = 50}, {.nom = "B", .depense = 200}, {.nom = "C", .depense = 10}}),
         {QStringLiteral("3 annonces sont à perte, dont « B » (200 USD).")}},
        {"two without budget, another currency",
         adReadingLines({{.nom = "X", .contacts = 1, .routes = 1}, {.nom = "Y", .depense = 9, .contacts = 2, .routes = 2, .devise = "CDF"}}),
         {QStringLiteral("2 annonces ont amené des contacts sans budget saisi : leur rentabilité ne peut pas être "
                         "calculée. Ajoutez la dépense au registre des campagnes.")}},
        {"attached shares",
         adReadingLines({{.nom = "Deux", .depense = 1, .contacts = 2, .routes = 0},
                         {.nom = "Quatre-cinq", .depense = 2, .contacts = 5, .routes = 4},
                         {.nom = "Deux-trois", .depense = 3, .contacts = 3, .routes = 2},
                         {.nom = "Zero", .depense = 4, .contacts = 4, .routes = 0}}),
         {QStringLiteral("4 annonces sont à perte, dont « Zero » (4 USD)."),
          QStringLiteral("« Deux-trois » : 33 % de ses contacts ne sont rattachés à aucune succursale — donc aucun "
                         "agent de garde ne leur a été désigné.")}},
        {"one waiting", adReadingLines({{.nom = "A", .attente = 1}, {.nom = "B", .attente = 0}}),
         {QStringLiteral("1 client venu de la publicité attend encore une réponse. C'est de l'argent déjà payé qui "
                         "n'a pas encore servi.")}},
        {"waiting and missing margins", adReadingLines({{.nom = "A", .attente = 1, .margeInconnue = 1}, {.nom = "B", .attente = 1, .margeInconnue = 2}}),
         {QStringLiteral("2 clients venus de la publicité attendent encore une réponse. C'est de l'argent déjà payé "
                         "qui n'a pas encore servi."),
          QStringLiteral("3 lignes de vente n'ont pas de prix d'achat : la marge — et donc le profit net — est "
                         "sous-estimée.")}},
        {"one missing margin", adReadingLines({{.nom = "A", .margeInconnue = 1}}),
         {QStringLiteral("1 ligne de vente n'a pas de prix d'achat : la marge — et donc le profit net — est "
                         "sous-estimée.")}},
        {"no line", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cas);
        // Waiting clients and missing margins are summed over the lines: 1 + 1 clients and 1 + 2
        // sale lines in the case that has both.
        EXPECT_EQ(lecture(c.lignes, kAdReadingUsd), c.phrases);
    }
}

TEST(AdReading, Summary)
{
    const SyntheseAnnonces vide = synthese({}, kAdReadingUsd);
    EXPECT_EQ(vide.depense, 0);
    EXPECT_EQ(vide.ca, 0);
    // Without lines the profit has no value, which differs from a profit of 0, and the text ends
    // without a return.
    EXPECT_FALSE(vide.profit);
    EXPECT_EQ(vide.ligne, QStringLiteral("0 annonce · 0 contact · 0 vente"));

    QList<AdPerf> lignes = adReadingLines({{.nom = "A", .marge = 100, .depense = 100, .ca = 150, .contacts = 1},
                                           {.nom = "B", .marge = 20, .depense = 100, .ca = 150, .contacts = 2}});
    // AdReadingLine has no field for sales, so they are set on the finished line.
    lignes[0].ventes = 2;
    const SyntheseAnnonces s = synthese(lignes, kAdReadingUsd);
    EXPECT_EQ(s.depense, 200);
    EXPECT_EQ(s.ca, 300);
    // ASSERT, because the next check dereferences the optional. The profit is 0 for A and 20 - 100
    // for B, so -80; the return is 300 / 200.
    ASSERT_TRUE(s.profit);
    EXPECT_EQ(*s.profit, -80);
    EXPECT_EQ(s.ligne, QStringLiteral("2 annonces · 3 contacts · 2 ventes · retour ×1,50"));

    // Once investments are included the text carries no amount; the amount appears only while they
    // are left out.
    EXPECT_EQ(texteInvestissement(true, 0, kAdReadingUsd), QStringLiteral("Investissements compris dans le profit"));
    EXPECT_EQ(texteInvestissement(false, 1500, kAdReadingUsd),
              QStringLiteral("1 500 USD d'investissement sur la période, hors profit. Toucher pour l'inclure."));
}
