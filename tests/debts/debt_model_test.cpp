/*
 * Checks the debt models without a server or a screen: maps shaped like replies are read into
 * reports, debtors and invoices, and what is derived from them is compared with worked figures.
 * Two small builders supply invoices in one currency, and the cascade test splits payments over
 * three of them. The reading of typed amounts and their formatting as text are checked here too.
 */
#include "common/models/montant_texte.h"
#include "common/models/record_reading.h"
#include "debts/models/debt.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::Debtor;
using models::DebtReport;

namespace {

// An invoice with nothing paid yet, so its total and its reste are the same USD amount.
QVariantMap debtInvoiceMap(const QString& id, qint64 createdMs, double reste)
{
    return {{"id", id},
            {"invoiceNumber", "F-" + id},
            {"createdAt", createdMs},
            {"totals", QVariantMap{{"USD", reste}}},
            {"paid", QVariantMap{}},
            {"reste", QVariantMap{{"USD", reste}}}};
}

Debtor debtTrio()
{
    // 40, 50 and 60 USD created in that order.
    return Debtor::fromMap({{"conversationId", "243"},
                            {"factures", QVariantList{debtInvoiceMap("a", 1000, 40), debtInvoiceMap("b", 2000, 50),
                                                      debtInvoiceMap("c", 3000, 60)}},
                            {"reste", QVariantMap{{"USD", 150}}}});
}

} // namespace

TEST(DebtModel, ReadsReportsAndSkipsWhatIsNotAMap)
{
    const DebtReport empty = DebtReport::fromMap({});
    EXPECT_TRUE(empty.vide());
    EXPECT_TRUE(empty.du.isEmpty() && empty.paye.isEmpty() && empty.reste.isEmpty());

    // Each of the three nested lists holds one entry that is not a map ("x", 1, "y"). These are
    // dropped, which leaves one client, one invoice and one line worth 2.5 × 4 = 10.
    const DebtReport report = DebtReport::fromMap(
        {{"clients", QVariantList{"x", QVariantMap{{"phone", "24381"},
                                                   {"factures", QVariantList{1, QVariantMap{{"lines", QVariantList{
                                                                                                 "y", QVariantMap{{"qte", 2.5}, {"pv", 4}}}}}}},
                                                   {"reste", QVariantMap{{"USD", 0}, {"CDF", QVariant()}}}}}},
         {"totaux", QVariantMap{{"du", QVariantMap{{"USD", 12.5}, {"CDF", 3000}}}, {"reste", QVariantMap{{"USD", -2.5}}}}}});
    ASSERT_EQ(report.clients.size(), 1);
    const Debtor& d = report.clients.first();
    EXPECT_EQ(d.nom(), "24381");
    // A zero amount and a null one both count as nothing owed, so no currency is listed.
    EXPECT_TRUE(d.devises().isEmpty());
    ASSERT_EQ(d.factures.size(), 1);
    // An invoice without a createdAt has age 0 instead of being refused.
    EXPECT_EQ(d.factures.first().jours(), 0);
    ASSERT_EQ(d.factures.first().lines.size(), 1);
    EXPECT_DOUBLE_EQ(d.factures.first().lines.first().montant(), 10);
    // Whole amounts drop their decimals, the others get two after a comma, and CDF comes before
    // USD.
    EXPECT_EQ(models::montantsTexte(report.du), "3 000 CDF + 12,50 USD");
    EXPECT_EQ(models::montantsTexte(report.reste), "-2,50 USD");
    EXPECT_EQ(models::montantsTexte(models::Montants{}), "");
    EXPECT_EQ(Debtor::fromMap({}).joursPlusAncienne(), 0);
}

TEST(DebtModel, WrongTypesMakeTheReplyUnreadable)
{
    // One wrong type per reply, at different depths. Unlike a stray list entry, a known field of
    // the wrong type is refused: the text "3" is not taken for the number 3.
    const QList<QVariantMap> bad{
        {{"totaux", "x"}},
        {{"clients", "x"}},
        {{"clients", QVariantList{QVariantMap{{"du", QVariantMap{{"USD", "3"}}}}}}},
        {{"clients", QVariantList{QVariantMap{{"factures", QVariantList{QVariantMap{{"createdAt", "hier"}}}}}}}},
        {{"clients", QVariantList{QVariantMap{{"factures", QVariantList{QVariantMap{{"lines", 3}}}}}}}},
        {{"clients", QVariantList{QVariantMap{
                         {"factures", QVariantList{QVariantMap{{"lines", QVariantList{QVariantMap{{"qte", "2"}}}}}}}}}}},
    };
    for (const QVariantMap& reply : bad)
        EXPECT_THROW(DebtReport::fromMap(reply), models::FormatError) << QVariant(reply).toString().toStdString();
}

TEST(DebtModel, NamesSubtitleAndSearchIndex)
{
    struct Case {
        QString entreprise, contact, phone, nom, sous;
    };
    // Names are trimmed before they are compared. nom() takes the entreprise, then the contact,
    // then the phone; the contact becomes the subtitle only when it differs from nom(), so "Awa"
    // with " Awa" gives none.
    const QList<Case> cases{
        {" Acme ", " Awa ", "243", "Acme", "Awa"},
        {"", "", "243", "243", ""},
        {"Awa", " Awa", "243", "Awa", ""},
        {"", " Awa ", "243", "Awa", ""},
    };
    for (const Case& c : cases) {
        const Debtor d = Debtor::fromMap({{"entreprise", c.entreprise}, {"contactName", c.contact}, {"phone", c.phone}});
        EXPECT_EQ(d.nom(), c.nom);
        EXPECT_EQ(d.sousTitre(), c.sous);
    }
    const Debtor d = Debtor::fromMap({{"entreprise", "Étoile"},
                                      {"city", "Gombe"},
                                      {"factures", QVariantList{QVariantMap{{"invoiceNumber", "FA-9"}}}}});
    // The index is in lower case but keeps its accents, so a query has to be lowered before it is
    // compared.
    EXPECT_TRUE(d.searchIndex().contains("étoile"));
    EXPECT_TRUE(d.searchIndex().contains("fa-9"));
    EXPECT_TRUE(d.searchIndex().contains("gombe"));
}

TEST(DebtModel, InvoiceAgeInWholeDays)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The same now serves for the creation date and for the age, so the clock moving on cannot
    // shift a result.
    const auto aged = [&](qint64 ms) {
        return models::DebtInvoice::fromMap({{"createdAt", now.toMSecsSinceEpoch() - ms}}).jours(now);
    };
    const qint64 day = 24LL * 3600 * 1000;
    EXPECT_EQ(aged(60 * day), 60);
    // One millisecond short of 61 days still counts 60: the part of a day is dropped.
    EXPECT_EQ(aged(61 * day - 1), 60);
    EXPECT_EQ(aged(61 * day), 61);
}

TEST(DebtModel, CascadeInBothOrdersWithTolerances)
{
    struct Case {
        QString ordre;
        double saisi;
        QList<std::tuple<QString, double, bool>> rows;
    };
    // With 70, oldest first, F-a takes 40 and F-b the other 30; newest first, F-c takes 60 and F-b
    // 10. 40.005 leaves 0.005 after F-a, too little for a second row, while 40.02 leaves 0.02,
    // which goes to F-b.
    const QList<Case> cases{
        {"anciennes", 70, {{"F-a", 40, true}, {"F-b", 30, false}}},
        {"recentes", 70, {{"F-c", 60, true}, {"F-b", 10, false}}},
        {"anciennes", 150, {{"F-a", 40, true}, {"F-b", 50, true}, {"F-c", 60, true}}},
        // A part within 0.009 of the invoice settles it; what is left after stops.
        {"anciennes", 39.995, {{"F-a", 39.995, true}}},
        {"anciennes", 40.005, {{"F-a", 40, true}}},
        {"anciennes", 40.02, {{"F-a", 40, true}, {"F-b", 0.02, false}}},
        {"anciennes", 0.009, {}},
    };
    const Debtor d = debtTrio();
    for (const Case& c : cases) {
        const QList<models::Imputation> rows = models::cascade(d, "USD", c.ordre, c.saisi);
        // Asserted, since the loop below indexes both lists by the same position.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.ordre.toStdString() << " " << c.saisi;
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].facture.invoiceNumber, std::get<0>(c.rows[i]));
            EXPECT_NEAR(rows[i].montant, std::get<1>(c.rows[i]), 1e-9);
            EXPECT_EQ(rows[i].solde, std::get<2>(c.rows[i]));
        }
    }
    // Invoices owing 0.009 or less, or only in another currency, take no part.
    const Debtor mixed = Debtor::fromMap(
        {{"factures", QVariantList{QVariantMap{{"invoiceNumber", "tiny"}, {"reste", QVariantMap{{"USD", 0.009}}}},
                                   QVariantMap{{"invoiceNumber", "cdf"}, {"reste", QVariantMap{{"CDF", 500}}}}}}});
    EXPECT_TRUE(models::cascade(mixed, "USD", "anciennes", 10).isEmpty());
}

TEST(DebtModel, TypedAmounts)
{
    EXPECT_DOUBLE_EQ(models::lireMontant(" 1,5 "), 1.5);
    EXPECT_DOUBLE_EQ(models::lireMontant("1.000,50"), 0);
    EXPECT_DOUBLE_EQ(models::lireMontant("abc"), 0);
    // Unreadable input gives 0 instead of an error, so a caller cannot tell it from a typed zero.
    // A third decimal is refused as well: "1.000" is neither one nor a thousand.
    for (const char* hostile : {"inf", "-inf", "nan", "1e308", "0x10", "-5", "1.000", "3,141592653589793"})
        EXPECT_DOUBLE_EQ(models::lireMontant(hostile), 0) << hostile;
    // This form writes a point and two decimals, or none for a whole amount; montantTexte writes a
    // comma instead.
    EXPECT_EQ(models::montantSaisie(100.5), "100.50");
    EXPECT_EQ(models::montantSaisie(300), "300");
    EXPECT_EQ(models::montantTexte(0, "USD"), "0 USD");
}
