#pragma once

// The read-only records of a debts reply (all computed by the cloud), the
// values the screens derive from them, and the device-side preview of how a
// payment spreads over a client's open invoices. Amounts are per currency
// and never converted.

#include "common/models/currency.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct DebtLine {
    QString name;
    double qte = 0;
    double pv = 0;
    QString devise;

    double montant() const { return qte * pv; }
    static DebtLine fromMap(const QVariantMap& data);
};

struct DebtInvoice {
    QString id;
    QString invoiceNumber;
    std::optional<QDateTime> createdAt;
    Montants totals;
    Montants paid;
    Montants reste;
    QList<DebtLine> lines;

    // Whole days since createdAt; 0 without one.
    int jours(const QDateTime& now) const;
    int jours() const;
    static DebtInvoice fromMap(const QVariantMap& data);
};

struct Debtor {
    QString conversationId;
    QString contactName;
    QString entreprise;
    QString phone;
    QString city;
    QList<DebtInvoice> factures;
    Montants du;
    Montants paye;
    Montants reste;

    QString nom() const;
    QString sousTitre() const;
    QStringList devises() const;
    int joursPlusAncienne(const QDateTime& now) const;
    int joursPlusAncienne() const;
    QString searchIndex() const;
    static Debtor fromMap(const QVariantMap& data);
};

struct DebtReport {
    QList<Debtor> clients;
    Montants du;
    Montants paye;
    Montants reste;
    // Each client's searchIndex(), in their order, one per line: read with
    // the reply, off the UI thread, so that a search only compares, and a
    // search of every client runs through one text. Client i's is at
    // [searchStarts[i], searchStarts[i + 1] - 1).
    QString searchCorpus;
    QList<qsizetype> searchStarts;

    // Every debtor of the workspace, the page's or not; the clients loaded
    // when the reply does not say.
    qsizetype nombreClients = 0;
    // Where the next page starts; empty: nothing after these clients.
    QString suivant;

    bool hasSearchTexts() const { return searchStarts.size() == clients.size() + 1; }
    QStringView searchText(qsizetype i) const
    {
        return QStringView(searchCorpus).mid(searchStarts.at(i), searchStarts.at(i + 1) - searchStarts.at(i) - 1);
    }

    bool vide() const { return clients.isEmpty(); }
    bool complet() const { return suivant.isEmpty(); }
    // The next page's clients after these, its cursor for the one after.
    void ajouter(DebtReport page);
    // Throws FormatError when a field holds the wrong type.
    static DebtReport fromMap(const QVariantMap& data);
};

// A per-currency map from a reply: not a map gives none; zero amounts left
// out; a value that is neither a number nor null throws FormatError.
Montants parDevise(const QVariant& value, const QString& key);

// An amount as the debts' fields start from, which their validators keep to
// digits and separators: no decimals when whole, else exactly two, a point.
QString montantSaisie(double montant);
// Trimmed, "," as "."; 0 when it does not read as a number.
double lireMontant(const QString& texte);

// One row of the settle preview.
struct Imputation {
    DebtInvoice facture;
    double montant = 0;
    bool solde = false;
};

inline constexpr double kToleranceDette = 0.009;

// The invoices that still owe in `devise`, oldest first ("anciennes") or
// newest first ("recentes").
QList<DebtInvoice> facturesEligibles(const Debtor& debtor, const QString& devise, const QString& ordre);
// How `saisi` spreads over the eligible invoices, in their order.
QList<Imputation> cascade(const Debtor& debtor, const QString& devise, const QString& ordre, double saisi);

} // namespace zerya::models
