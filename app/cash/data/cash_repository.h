#pragma once

// The way into a workspace's cash book: entries of every branch
// ("tenants/{tenantId}/cashEntries"), their balances before a date, live
// views of a period, the application's own writes (income, expense,
// exchange), deletion through the cloud, typing suggestions, the expense
// requests that wait for an administrator ("pendingExpenses"), the names of
// the expense categories (the catalogue's) and the cash settings
// ("automations/cash").
//
// A branch is always given by its name (the entries' `city`); for period
// reads an empty branch means every branch. Entry and request writes return
// at once and are not awaited: the store's local persistence sends them
// when it can, and a later refusal is only logged. Large reads are capped
// and say so (`tronque`).

#include "base/stream.h"
#include "cash/data/cash_entry_list.h"
#include "cash/data/cash_totals.h"
#include "common/cloud/callable_client.h"
#include "common/models/cash_entry.h"
#include "common/models/payment_mode.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// The cash book's error; its message is French and shown as is.
class CashException : public std::runtime_error {
public:
    explicit CashException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct CashSettings {
    // Expenses of users who are not administrators become requests.
    bool expenseNeedsApproval = false;
    // The expense form refuses an expense without a receipt number.
    bool pieceRequired = false;

    // Each flag only from the boolean true; a missing document gives both false.
    static CashSettings fromMap(const QVariantMap& data);
    bool operator==(const CashSettings&) const = default;
};

struct OpeningBalance {
    QMap<QString, models::CashBalances> parVille; // trimmed branch ("" for none) -> balances
    models::CashBalances soldes;
    models::CashModeSplit split;
    bool tronque = false; // 20 000 documents or more were read
};

struct CashPeriod {
    CashEntryList lignes; // by `at`, oldest first; a live view's shared across its values
    bool tronque = false;
    // The flows of `lignes`, kept across the values of a live view (empty
    // from fetchEntries).
    CashTotals totaux;
    // How a live view's value came from its previous one: its steps, or
    // read whole (its first value, one after changes it could not follow,
    // and fetchEntries), with no steps.
    bool whole = true;
    QList<CashEntryStep> steps;
};

struct CashSuggestions {
    QStringList beneficiaires; // newest form first, case-insensitively distinct
    QStringList motifs;
};

// An expense waiting for (or refused by) an administrator.
struct PendingExpense {
    QString id;
    QString status = QStringLiteral("pending");
    QString city;
    double amount = 0;
    QString devise = QStringLiteral("USD");
    QString category;
    QString beneficiary;
    QString motif;
    QString pieceNumber;
    int mode = 1;
    QString modeLabel = QStringLiteral("Cash");
    QString byName;
    QString reviewedByName;
    QString reviewReason;
    std::optional<QDateTime> at;

    static PendingExpense fromMap(const QString& id, const QVariantMap& data);
    // The trimmed motif, else the trimmed category.
    QString label() const;
    // City, category, beneficiary, motif, piece number and author, lower case.
    QString searchIndex() const;
    bool operator==(const PendingExpense&) const = default;
};

// Newest `at` first; requests without `at` last.
void sortPending(QList<PendingExpense>& list);

// Whether the author still sees his request at `now`: never once dismissed
// or approved; a refused one while at most 7 whole days old (or undated);
// any other status as waiting.
bool pendingShownToAuthor(const PendingExpense& request, bool dismissed, const QDateTime& now);

struct IncomeInput {
    double amount = 0;
    QString provenance; // stored as `beneficiary`
    QString byName;
    QString byUid;
    QString city;
    QString devise;
    models::PaymentMode mode;
    QString motif;
};

struct ExpenseInput {
    double amount = 0;
    QString beneficiary;
    QString byName;
    QString byUid;
    QString category;
    QString city;
    QString devise;
    models::PaymentMode mode;
    QString motif;
    QString paieNature;
    QString paieUid;
    QString paieDu; // the period a pay expense settles, "yyyy-MM-dd"
    QString paieAu;
    QString pieceNumber;
    // Whether the author is a workspace administrator: while the workspace
    // asks for approval, only administrators may write an expense directly.
    bool byAdmin = false;
    // addExpense completes once the store has accepted the write, and a
    // refusal reaches the caller, instead of handing the write off.
    bool awaitWrite = false;
};

struct ExchangeInput {
    QString byName;
    QString byUid;
    QString city;
    bool divide = false;
    QString deviseGiven;
    double amountGiven = 0;
    double rate = 0;
    double amountReceived = 0;
    models::PaymentMode mode;
    QString deviseReceived;
};

// A wrong entry to cancel by its counter-entry, and who writes it.
struct CorrectionInput {
    models::CashEntry wrong;
    QString byUid;
    QString byName;
    bool byAdmin = false;
};

// How much one read takes at most: a live view or a page of a period, a
// page of the opening balance, and the documents a paged read stops after.
struct CashReadLimits {
    int live = 3000;
    int openingPage = 5000;
    int readCap = 20000;
};

class CashRepository {
public:

    // Null documents: the process's cloud connection.
    explicit CashRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                            CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }
    // The default limits hold for the application; tests show the caps on
    // smaller ones.
    void setReadLimits(CashReadLimits limits) { m_limits = limits; }

    // Balances of everything strictly before `before`, read in pages of
    // 5 000 (cache first when `ouverture`); only `byUid`'s entries when given.
    QCoro::Task<OpeningBalance> openingBalance(QDateTime before, QString city, QString byUid = {},
                                               bool ouverture = false) const;
    // The `soldes` of openingBalance over every entry before `before`, from
    // the figures the workspace's server keeps ("cashOpeningBalance"):
    // nothing read on the device. Read as openingBalance does when the
    // server cannot answer.
    QCoro::Task<models::CashBalances> keptOpeningBalance(QDateTime before, QString city, QString byUid = {}) const;
    // The balances up to now, over every entry: the checks of an amount
    // against the drawer read them, so no read cap applies.
    QCoro::Task<models::CashBalances> currentBalance(QString city, bool ouverture = false) const;
    // Entries with `from` <= at <= `to`, oldest first, in pages of 3 000 up
    // to 20 000 documents read.
    QCoro::Task<CashPeriod> fetchEntries(QString city, QDateTime from, QDateTime to, QString byUid = {},
                                         std::optional<models::CashKind> kind = std::nullopt) const;
    // Live, at most 3 000 entries; `tronque` when 3 000 came back.
    Stream<CashPeriod> watchEntries(const QString& city, const QDateTime& from, const QDateTime& to) const;
    Stream<CashPeriod> watchByKind(const QString& city, const QDateTime& from, models::CashKind kind,
                                   const QDateTime& to) const;

    // Each write refuses (CashException) an amount that is not above 0 or
    // beyond what a business holds (models::kMontantMaximum), and a blank city.
    QString addIncome(const IncomeInput& input) const;
    // Refuses (CashException) a direct expense from a non-administrator
    // while the workspace asks for approval.
    QCoro::Task<QString> addExpense(ExpenseInput input) const;
    QString addExchange(const ExchangeInput& input) const;
    // The counter-entry of an income, expense or exchange written by the
    // application: the same kind, drawer and mode with the two sides
    // swapped, labelled "Correction : " and naming the wrong entry in
    // "correctionOf"; the wrong entry stays beside it. Written on the device
    // at once, where deletion needs the cloud and an administrator. Refused
    // (CashException) for a sale's line or a queued one, for anyone but the
    // entry's author or an administrator, and for an expense's correction by
    // a non-administrator while the workspace asks for approval.
    QCoro::Task<QString> addCorrection(CorrectionInput input) const;
    // Through the cloud function "deleteCashEntry"; failures as CashException.
    QCoro::Task<void> deleteEntry(QString entryId) const;
    // From the 300 newest entries of the branch, cache first.
    QCoro::Task<CashSuggestions> suggestions(QString city) const;

    // The expense categories' trimmed names ordered by name, blanks dropped,
    // cache first.
    QCoro::Task<QStringList> fetchCategories() const;

    QCoro::Task<CashSettings> fetchSettings() const;
    QCoro::Task<void> saveSettings(CashSettings settings) const;

    // Expense requests. A blank city throws; the new identifier at once.
    QString submitExpense(const ExpenseInput& input) const;
    // Requests waiting for review ("pending", "approving"), newest first.
    Stream<QList<PendingExpense>> watchPending(int limit = 200) const;
    Stream<int> watchPendingCount() const;
    // The author's requests still to show him: waiting ones, and refused ones
    // at most 7 whole days old; never approved or dismissed ones.
    Stream<QList<PendingExpense>> watchMine(const QString& uid) const;
    // Through "reviewPendingExpense"; failures as CashException.
    QCoro::Task<void> reviewPending(QString pendingId, bool approve, QString reason) const;
    // Through "dismissExpenseRequest"; failures reach the caller unchanged.
    QCoro::Task<QVariantMap> dismissMine(QString pendingId) const;

private:
    // openingBalance, stopped at the read cap when `capped`.
    QCoro::Task<OpeningBalance> readOpeningBalance(QDateTime before, QString city, QString byUid, bool ouverture,
                                                   bool capped) const;
    // Writes the entry with the client time as "at" and the server time as
    // "serverAt"; the new identifier at once. Private: an expense must pass
    // the approval check of addExpense.
    QString add(const models::CashEntry& entry, const QVariantMap& extra = {}) const;
    // The same write, awaited: a refusal throws.
    QCoro::Task<QString> addAwaited(models::CashEntry entry) const;

    QString m_tenantId;
    CashReadLimits m_limits;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
