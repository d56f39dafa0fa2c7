/*
 * Builds the activity report as a PDF, reads its text back and checks which sentences and table
 * rows it holds. One builder gives the barest input and another fills in every optional part; the
 * section tests start from the full one, change one thing per case and list the texts that must
 * appear or vanish. The formatting helpers and the attendance verdict are tested directly, without
 * a PDF.
 */
#include "activity/services/activity_report_pdf.h"

#include "common/models/montant_texte.h"
#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using activity::ActivityReportPdf;
using activity::LignePresenceRapport;
using test::PdfReadBack;

namespace {

using Input = ActivityReportPdf::Input;

// Holds only the agent, the period and the company. The end is the last second of 31 March, so the
// period covers the whole month.
Input arpBase()
{
    Input in;
    in.agentName = QStringLiteral("Aline Mbuyi");
    in.from = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
    in.to = QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59));
    in.invoiceSettings.companyName = QStringLiteral("Kin Solaire");
    in.invoiceSettings.phone = QStringLiteral("+243 81 000 00 00");
    return in;
}

// A sale with a single line. An empty product id is allowed, and the report then shows the line
// under its name.
models::FieldOperation arpOperation(const QString& productId, const QString& name, double pv, qint64 qte,
                                    const QString& devise = QStringLiteral("USD"),
                                    const QString& nature = QStringLiteral("produit"))
{
    models::FieldOperation op;
    op.kind = models::OperationKind::sale;
    models::OperationLine line;
    line.productId = productId;
    line.name = name;
    line.pv = pv;
    line.qte = qte;
    line.devise = devise;
    line.nature = nature;
    op.lines << line;
    return op;
}

models::Intervention arpIntervention(const QString& client, const QString& mode, const QString& description)
{
    models::Intervention i;
    i.clientName = client;
    // Stored without a plus sign. The report shows it as "+243810000001" in place of the client
    // when the name is empty.
    i.phone = QStringLiteral("243810000001");
    i.mode = mode;
    i.description = description;
    i.at = QDateTime(QDate(2025, 3, 4), QTime(10, 30));
    return i;
}

// The signed state and the signing date are set apart, so a contract can be signed without a date.
models::Contract arpContract(const QString& number, bool isSigned, std::optional<QDate> signedOn)
{
    models::Contract c;
    c.number = number;
    // Blanks only: the report must treat this as no name and show the phone instead.
    c.clientName = QStringLiteral("  ");
    c.clientPhone = QStringLiteral("243990000000");
    c.templateName = QStringLiteral("Location panneau");
    c.createdAt = QDateTime(QDate(2025, 3, 2), QTime(9, 5));
    if (isSigned)
        c.status = models::Contract::kSigned;
    if (signedOn)
        c.signedAt = QDateTime(*signedOn, QTime(12, 0));
    return c;
}

models::TargetIndicator arpIndicator(const QString& id, const QString& label, models::MetricSource source)
{
    return models::TargetIndicator{id, label, source, {}};
}

// Every optional input given, every section shown.
Input arpFull()
{
    Input in = arpBase();
    // Times are minutes since midnight and durations are minutes: 485 reads "08:05", 1020 reads
    // "17:00", and 535 minutes worked read "8 h 55".
    in.presence = LignePresenceRapport{true, true, false, 8 * 60 + 5, 17 * 60, 0, 8 * 60 + 55, 35};
    in.indicators = {arpIndicator("visites", "Visites", models::MetricSource::Visites),
                     arpIndicator("ventes", "Ventes", models::MetricSource::Ventes),
                     arpIndicator("demos", "Démos", models::MetricSource::Demos)};
    // Only visits have a daily target, and the expected column is built from it: 5 a day over 21
    // working days gives 105. Sales have just a monthly target, so that column shows "-" for them.
    in.targets.jour = models::TargetSet({{"visites", 5}});
    in.targets.mois = models::TargetSet({{"visites", 100}, {"ventes", 20}});
    models::SalesResult period;
    period.counts = {{"visites", 42}, {"ventes", 7}};
    period.encaisse = {{"USD", 1234.5}};
    in.periodResult = period;
    models::SalesResult day;
    day.counts = {{"visites", 3}};
    // Feeds the current targets, while periodResult feeds the achieved column. They are separate
    // inputs, and each can be missing without the other.
    in.results = {{models::TargetPeriod::Jour, day}, {models::TargetPeriod::Mois, period}};
    in.joursOuvrables = models::JoursOuvrables{21, 21, {}};
    models::DecompteCommercial d;
    // The report prints these figures as given and does not recompute them: 21 days at 2 000 would
    // be 42 000, yet the text expected is 40 000.
    d.transportTotal = 40000;
    d.transportPlafond = 60000;
    d.transportMontantJour = 2000;
    d.jours = 21;
    d.commissionTotal = 150;
    d.commissionDetail = {models::CommissionProduit{150, QStringLiteral("Kit solaire"), 3}};
    d.du.insert(QStringLiteral("CDF"), 40000);
    in.decompte = d;
    models::PerformanceCommercial perf;
    perf.ventes = 60;
    perf.taux = 75;
    perf.phrase = QStringLiteral("En bonne voie");
    // The year is left at its defaults, and its row must then show 0 sales and a dash for the
    // rate.
    in.performances = {{QStringLiteral("Trimestre"), perf}, {QStringLiteral("Année"), models::PerformanceCommercial{}}};
    in.operations = {arpOperation("kit", "Kit solaire", 1000, 2), arpOperation("", "Pose", 12500, 1, "CDF", "service")};
    // "kit" is both sold and in stock, so it makes one row; "lampe" is in stock only, and its row
    // has 0 sold and no amount.
    in.stock = {{"kit", 3}, {"lampe", 4.5}};
    in.stockNames = {{"lampe", "Lampe LED"}};
    in.withInterventions = true;
    // Descriptions are trimmed before grouping, so the two "Installation" count together: 2 of 4,
    // or 50 %. Marie's empty one has no type but stays in the total, which is why the shares add
    // up to 75 %.
    in.interventions = {arpIntervention("Jean", "sur_place", " Installation "),
                        arpIntervention("", "distance", "Réglage"),
                        arpIntervention("Paul", "distance", "Installation"), arpIntervention("Marie", "sur_place", "")};
    // Gives 3 generated, 2 signed and 1 waiting. The second is signed without a date, so its row
    // ends at "Signé".
    in.contracts = {arpContract("C-001", true, QDate(2025, 3, 9)), arpContract("C-002", true, std::nullopt),
                    arpContract("C-003", false, std::nullopt)};
    in.ctGenerated = 12;
    in.ctSigned = 8;
    in.cityName = QStringLiteral("Gombe");
    // There is no signed count for the branch, so the rest of its row shows dashes.
    in.cityGenerated = 40;
    models::CityAdReport ad;
    ad.city = QStringLiteral("Gombe");
    // Answered calls are 5 of 8, or 62,5 %. Conversion is the 10 sales over the 80 messages, or
    // 12,5 %; the calls are not in the divisor. The delays of 90 and 3570 seconds read "2 min" and
    // "1 h".
    ad.messagesIn = 80;
    ad.callsIn = 8;
    ad.callsAnswered = 5;
    ad.responseAvgSec = 90;
    ad.responseMedianSec = 3570;
    ad.product.productId = QStringLiteral("kit");
    ad.product.productName = QStringLiteral("Kit solaire");
    ad.product.sales = 10;
    ad.product.qte = 12;
    in.adReport = ad;
    in.withDemos = true;
    activity::RelationRapport rel;
    rel.enAttente.valeur = 4;
    rel.resolusParMoi.valeur = 6;
    in.relation = rel;
    activity::CreancesRapport debts;
    // USD has 250 paid of 1 000, or 25 %. CDF has nothing due, so its share is a dash and not a
    // division by zero.
    debts.du = {{"USD", 1000}, {"CDF", 0}};
    debts.paye = {{"USD", 250}};
    debts.reste = {{"USD", 750}};
    debts.clients = 3;
    in.debts = debts;
    return in;
}

PdfReadBack arpRead(const Input& in)
{
    return PdfReadBack(ActivityReportPdf::build(in));
}

// One change to the full input and the texts it shows and hides.
struct ArpCase {
    const char* name;
    // A plain function pointer, so the lambdas in the tables cannot capture anything: each works
    // only on the input it is given.
    void (*change)(Input&);
    // A text may run over several cells or from a title into the next line, which also checks that
    // they follow one another directly.
    QStringList present;
    QStringList absent;
};

template<std::size_t N>
void arpCheck(const ArpCase (&cases)[N])
{
    for (const auto& c : cases) {
        // Taken afresh for each case, so a change does not carry over into the next.
        Input in = arpFull();
        c.change(in);
        const PdfReadBack pdf = arpRead(in);
        for (const QString& text : c.present)
            EXPECT_TRUE(pdf.has(text)) << c.name << ": " << text.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(pdf.has(text)) << c.name << ": " << text.toStdString();
    }
}

} // namespace

TEST(ActivityReportPdf, Formats)
{
    // The report's figures are the one French money text.
    const std::pair<double, QString> numbers[] = {{1000, "1 000"},       {999, "999"},   {1234.5, "1 234,50"},
                                                 {1234567, "1 234 567"}, {-1000, "-1 000"}, {0, "0"},
                                                 {0.5, "0,50"},          {-0.001, "0"},   {1000.0000001, "1 000"}};
    // Two decimals appear only when the rounded amount is not whole: 1000.0000001 reads as a plain
    // 1 000, and -0.001 becomes "0" without a minus sign.
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(models::montantTexte(value), text) << value;
    EXPECT_EQ(models::montantTexte(12500, "CDF"), "12 500 CDF");

    // Around the hour the whole delay is rounded to minutes before the
    // hours are taken out.
    const std::tuple<std::optional<qint64>, QString, QString> delays[] = {
        {std::nullopt, "-", "—"},     {0, "0 s", "0 s"},          {45, "45 s", "45 s"},
        {59, "59 s", "59 s"},         {60, "1 min", "1 min"},     {90, "2 min", "2 min"},
        {125, "2 min", "2 min"},      {3569, "59 min", "59 min"}, {3570, "1 h", "1 h"},
        {3600, "1 h", "1 h"},         {3629, "1 h", "1 h"},       {3630, "1 h 1 min", "1h1"},
        {3660, "1 h 1 min", "1h1"},   {3900, "1 h 5 min", "1h5"}, {5400, "1 h 30 min", "1h30"},
        {7170, "2 h", "2 h"},         {7200, "2 h", "2 h"},       {7229, "2 h", "2 h"},
        {7230, "2 h 1 min", "2h1"},
    };
    // 3569 seconds round to 59 min, while 3570 is 59.5 minutes, rounds to 60 and reads "1 h".
    // Likewise 7170 gives "2 h" and never "1 h 60 min". The short form does not pad its minutes,
    // so 3630 is "1h1", and a missing delay has a different dash in each form.
    for (const auto& [seconds, secs, courte] : delays) {
        EXPECT_EQ(ActivityReportPdf::secs(seconds), secs) << seconds.value_or(-1);
        EXPECT_EQ(ActivityReportPdf::dureeCourte(seconds), courte) << seconds.value_or(-1);
    }

    // Zero and negative durations count as nothing to show. Past the hour, the minutes lose their
    // unit: 75 is "1 h 15".
    const std::pair<int, QString> durations[] = {{0, "-"}, {-3, "-"}, {45, "45 min"}, {60, "1 h"}, {75, "1 h 15"}};
    for (const auto& [minutes, text] : durations)
        EXPECT_EQ(LignePresenceRapport::duree(minutes), text) << minutes;
    EXPECT_EQ(LignePresenceRapport::hhmm(std::nullopt), "-");
    EXPECT_EQ(LignePresenceRapport::hhmm(8 * 60 + 5), "08:05");

    EXPECT_EQ(ActivityReportPdf::fileName(QDate(2025, 3, 1), QDate(2025, 3, 31)), "rapport_20250301_20250331.pdf");
}

TEST(ActivityReportPdf, Verdicts)
{
    const QColor grey(0x7B, 0x6C, 0x6B), green(0x2E, 0x7D, 0x32), orange(0xEF, 0x6C, 0x00), red(0xE4, 0x32, 0x2B);
    struct Case {
        bool pointe, ouvre, ferie;
        int retard;
        QString verdict;
        QColor color;
    };
    // The tests go from the day to the person: holiday, non-working day, no clock-in, then
    // lateness. So 20 minutes late on a non-working day is not reported, and lateness is worded
    // like any duration, 75 minutes being "1 h 15".
    const Case cases[] = {
        {true, true, true, 0, "Jour férié", grey}, // a holiday wins over a working day
        {true, false, false, 20, "Jour non ouvré", grey},
        {false, true, false, 0, "Aucun pointage", red},
        {true, true, false, 0, "Présent, à l'heure", green},
        {true, true, false, 45, "Présent - 45 min de retard", orange},
        {true, true, false, 60, "Présent - 1 h de retard", orange},
        {true, true, false, 75, "Présent - 1 h 15 de retard", orange},
    };
    for (const auto& c : cases) {
        LignePresenceRapport line;
        line.pointe = c.pointe;
        line.ouvre = c.ouvre;
        line.ferie = c.ferie;
        line.retardMin = c.retard;
        EXPECT_EQ(line.verdict(), c.verdict);
        EXPECT_EQ(line.verdictColor(), c.color) << c.verdict.toStdString();
    }
}

TEST(ActivityReportPdf, BareInputsLeaveOptionalPartsOut)
{
    Input in = arpBase();
    // Bytes that are not an image must not stop the report from being built.
    in.logo = QByteArray("not a picture");
    in.targets.enabled = true; // enabled but empty: not active
    const PdfReadBack pdf = arpRead(in);

    EXPECT_EQ(pdf.title(), "Rapport d'activité - Aline Mbuyi");
    // Checked with ASSERT because the next line reads page 0.
    ASSERT_EQ(pdf.pages(), 1);
    // The width of an A4 page in points.
    EXPECT_NEAR(pdf.size(0).width(), 595.28, 0.5);
    EXPECT_TRUE(pdf.has("RAPPORT"));
    EXPECT_TRUE(pdf.has("du 01/03/2025 au 31/03/2025"));
    EXPECT_TRUE(pdf.has("Kin Solaire"));
    EXPECT_TRUE(pdf.has("Aucun encaissement sur la période, et aucun stock confié."));
    // The period counts come from the contract list, where empty means 0. The all-time counts are
    // separate inputs, and when not given they show dashes, since 0 would claim something unknown.
    EXPECT_TRUE(pdf.has("Vous, sur la période 0 0 0"));
    EXPECT_TRUE(pdf.has("Vous, depuis toujours - - -"));
    EXPECT_TRUE(pdf.has("Aucun contrat généré sur la période."));
    EXPECT_TRUE(pdf.has("Rapport produit par Zerya - rien n'y est saisi à la main."));
    // Pieces of section titles and notes. A report of a single page also carries no page number.
    for (const char* absent : {"PRÉSENCE DU JOUR", "OBJECTIFS", "CE QUE LA PÉRIODE RAPPORTE", "PERFORMANCE ET",
                               "INTERVENTIONS", "Succursale de", "SUIVI PUBLICITAIRE", "RELATION CLIENT", "CREANCES",
                               "Page 1 sur", "Liste incomplète"})
        EXPECT_FALSE(pdf.has(absent)) << absent;

    in.invoiceSettings.companyName.clear();
    EXPECT_TRUE(arpRead(in).has("Votre entreprise"));
}

TEST(ActivityReportPdf, FullReportInOrder)
{
    const PdfReadBack pdf = arpRead(arpFull());
    pdf.shoot(0, "activity_report_p1");
    pdf.shoot(1, "activity_report_p2");
    pdf.shoot(2, "activity_report_p3");

    const QString order[] = {"PRÉSENCE DU JOUR",       "OBJECTIFS",        "CE QUE LA PÉRIODE RAPPORTE",
                             "PERFORMANCE ET ÉVOLUTION", "ENCAISSEMENTS ET STOCK", "INTERVENTIONS",
                             "CONTRATS",               "SUIVI PUBLICITAIRE - GOMBE", "CONVERSION DU PRODUIT PHARE",
                             "SUIVI DE LA RELATION CLIENT", "SITUATION DES CREANCES"};
    // Starts below zero so that a title at the very beginning would pass; each one must then lie
    // strictly after the last.
    qsizetype last = -1;
    for (const QString& title : order) {
        const qsizetype at = pdf.at(title);
        EXPECT_GT(at, last) << title.toStdString();
        last = at;
    }
    // Many entries are whole table rows read across their cells, so they also fix the column
    // order. "Signé C-003" shows that nothing follows the state of the undated contract before the
    // next row starts.
    const QString expected[] = {
        // attendance
        "Présent, à l'heure", "08:05", "17:00", "8 h 55", "Heures sup.", "35 min",
        // targets: the expected column, a month-only indicator's "-"
        "Réalisé du 01/03/2025 au 31/03/2025", "Indicateur Réalisé Attendu à ce jour", "Visites 42 105",
        "Ventes 7 -", "Encaissé 1 234,50 USD", "Cibles en cours", "Jour - Visites : 3 / 5",
        "Mois - Visites : 42 / 100 - Ventes : 7 / 20",
        // pay
        "Transport 40 000 / 60 000 CDF", "2 000 CDF par jour ouvré", "21 jour(s) ouvré(s)", "Kit solaire × 3",
        "Total dû : 40 000 CDF", "Trimestre 60 75 % En bonne voie", "Année 0 - ",
        // collections and stock
        "Kit solaire 3 2 2 000 USD", "Pose - 1 12 500 CDF", "Lampe LED 4,50 0 -", "TOTAL USD : 2 000",
        "TOTAL CDF : 12 500",
        // interventions
        "Sur place : 2 - À distance : 2 - Total : 4", "+243810000001 À distance 04/03/2025 10:30 Réglage",
        "- Installation : 2 (50 %) - Réglage : 1 (25 %)",
        // contracts
        "Vous, sur la période 3 2 1", "Vous, depuis toujours 12 8 4", "Succursale de Gombe (toute l'équipe) 40 - -",
        "C-001 +243990000000 Location panneau 02/03/2025 09:05 Signé le 09/03/2025", "Signé C-003", "En attente",
        // ad tracking
        "dont décrochés 5 (62,5 %)", "Temps de réponse moyen 2 min", "Temps de réponse médian 1 h",
        "Produit : Kit solaire", "Ventes du produit 10 (12 unité(s))", "Montant encaissé -",
        "Taux de conversion 12,5 %", "Taux de démonstration 0,0 %", "Toutes démonstrations de la succursale 0",
        // relation, receivables
        "Clients en attente de rappel 4 Aujourd'hui, tous agents",
        "Dossiers que vous avez clos 6 Du 01/03/2025 au 31/03/2025", "CDF 0 0 0 -", "USD 1 000 250 750 25 %",
        "3 client(s) avec une dette ouverte.",
    };
    for (const QString& text : expected)
        EXPECT_TRUE(pdf.has(text)) << text.toStdString();

    // More than one page: numbered on every page.
    ASSERT_GT(pdf.pages(), 1);
    // Pages are indexed from 0 but numbered from 1.
    for (int page = 0; page < pdf.pages(); ++page)
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages())));
}

TEST(ActivityReportPdf, SectionConditions)
{
    // The expected column needs a daily target, working days and a period result; without one of
    // them the rest of the targets section stays. An absent pay statement removes its section,
    // while an empty one keeps the title and says that nothing is due. Payments are stored under a
    // key made of item and currency: 40 000 paid against 40 000 due is settled, and 10 000 leaves
    // 30 000.
    const ArpCase cases[] = {
        {"disabled", [](Input& in) { in.targets.enabled = false; }, {}, {"OBJECTIFS", "Cibles en cours"}},
        {"no period result", [](Input& in) { in.periodResult.reset(); },
         {"OBJECTIFS", "Cibles en cours", "Jour - Visites : 3 / 5"}, {"Réalisé du", "Attendu à ce jour"}},
        {"no working day",
         [](Input& in) { in.joursOuvrables = models::JoursOuvrables{}; },
         {"Indicateur Réalisé Visites 42"}, {"Attendu à ce jour", "jours ouvrables"}},
        {"no day target", [](Input& in) { in.targets.jour = {}; }, {"Visites 42 Ventes 7"}, {"Attendu à ce jour"}},
        {"no result for the day",
         [](Input& in) { in.results.remove(models::TargetPeriod::Jour); }, {"Cibles en cours Mois"},
         {"Jour - Visites"}},
        {"capped count", [](Input& in) { in.periodResult->tronque = true; }, {"Chiffres partiels"}, {}},
        {"no attendance line", [](Input& in) { in.presence.reset(); }, {}, {"PRÉSENCE DU JOUR"}},
        {"nothing worked",
         [](Input& in) {
             // Zero minutes worked keep their label with a dash, whereas zero overtime drops its
             // label altogether.
             in.presence->travailMin = 0;
             in.presence->heuresSupMin = 0;
         },
         {"Travaillé -"}, {"Heures sup."}},
        {"no statement", [](Input& in) { in.decompte.reset(); }, {}, {"CE QUE LA PÉRIODE RAPPORTE"}},
        {"nothing to pay", [](Input& in) { in.decompte = models::DecompteCommercial{}; },
         {"CE QUE LA PÉRIODE RAPPORTE Aucun traitement réglé : rien n'est dû par ce calcul."}, {"Total dû"}},
        {"paid in full",
         [](Input& in) { in.decompte->paye.insert(models::DecompteCommercial::clePaye("transport", "CDF"), 40000); },
         {"Déjà versé : 40 000 CDF", "Tout est soldé sur cette période."}, {"Reste à payer"}},
        {"partly paid",
         [](Input& in) { in.decompte->paye.insert(models::DecompteCommercial::clePaye("transport", "CDF"), 10000); },
         {"Reste à payer : 30 000 CDF"}, {"Tout est soldé"}},
        {"no performance", [](Input& in) { in.performances.clear(); }, {}, {"PERFORMANCE ET ÉVOLUTION"}},
    };
    arpCheck(cases);
}

TEST(ActivityReportPdf, FollowUpConditions)
{
    // An empty list keeps its section with a sentence, but an input not asked for or not given
    // removes it. Blank text counts as none, both for the flagship product id and for an
    // intervention type; in the latter case nothing stands between the label and the next title.
    // The receivables need both a debtor and a currency: amounts with 0 clients, or 2 clients
    // without amounts, hide the section.
    const ArpCase cases[] = {
        {"no interventions asked", [](Input& in) { in.withInterventions = false; }, {}, {"INTERVENTIONS"}},
        {"no intervention",
         [](Input& in) { in.interventions.clear(); },
         {"INTERVENTIONS Aucune intervention sur la période."}, {"Répartition par type"}},
        {"untyped interventions",
         [](Input& in) { in.interventions = {arpIntervention("Jean", "sur_place", "  ")}; },
         {"Répartition par type d'intervention : CONTRATS"}, {}},
        {"no branch", [](Input& in) { in.cityName.clear(); }, {"Vous, depuis toujours"}, {"Succursale de"}},
        {"no ad report", [](Input& in) { in.adReport.reset(); }, {"CONTRATS"},
         {"SUIVI PUBLICITAIRE", "CONVERSION DU PRODUIT PHARE"}},
        {"no flagship product", [](Input& in) { in.adReport->product.productId = QStringLiteral(" "); },
         {"CONVERSION DU PRODUIT PHARE Aucun produit phare désigné"}, {"Taux de conversion ="}},
        {"no calls nor messages",
         [](Input& in) {
             // The 5 answered calls are still printed, but each rate would divide by zero and
             // shows a dash instead.
             in.adReport->callsIn = 0;
             in.adReport->messagesIn = 0;
             in.adReport->sampled = true;
         },
         {"dont décrochés 5 (-)", "Taux de conversion -", "Taux de démonstration -", "Volumes estimés"}, {}},
        {"not home", [](Input& in) { in.withDemos = false; }, {"Toutes ventes de la succursale"},
         {"Démonstrations du produit", "Toutes démonstrations"}},
        {"no relation", [](Input& in) { in.relation.reset(); }, {}, {"SUIVI DE LA RELATION CLIENT"}},
        {"relation read failed or capped",
         [](Input& in) {
             // Failure and cap are flagged per indicator, so each note names the one concerned and
             // the section itself stays.
             in.relation->iaMuette.echec = true;
             in.relation->aRevoir.plafonne = true;
         },
         {"Lecture en échec pour « Contacts ou l'agent IA est en silence »",
          "Lecture arrêtée à sa limite pour « Clients a revoir (suivi produit) »"},
         {}},
        {"no debtor", [](Input& in) { in.debts->clients = 0; }, {}, {"SITUATION DES CREANCES"}},
        {"no currency", [](Input& in) { in.debts = activity::CreancesRapport{{}, {}, {}, 2}; }, {},
         {"SITUATION DES CREANCES"}},
        {"capped lists",
         [](Input& in) {
             // Three separate flags, each with its own note, as each list is read on its own and
             // may be cut short without the others.
             in.operationsTronquees = true;
             in.interventionsTronquees = true;
             in.contratsTronques = true;
         },
         {"la lecture des opérations s'est arrêtée", "seules les interventions les plus récentes",
          "seuls les contrats les plus récents"},
         {}},
    };
    arpCheck(cases);
}
