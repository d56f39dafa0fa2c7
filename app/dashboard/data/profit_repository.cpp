/*
 * Reads a period's profit days through the server's function first, and from the device's own
 * records when that call gives no value; both ways end in the same ProfitLecture. A server answer
 * is decoded by joursDe, while prSurLAppareil reads operations, expenses and expense categories
 * and has them summed. The totals are made from the finished days by totalParDevise on either way.
 * The branches, when asked for, are read alongside and joined in last.
 */
#include "dashboard/data/profit_repository.h"

#include "base/background.h"
#include "cash/data/cash_repository.h"
#include "catalogue/data/expense_category_repository.h"
#include "contacts/city_repository.h"
#include "operations/data/operation_repository.h"
#include "platform/cloud/cloud_app.h"

#include <QTimeZone>

namespace zerya::data {

namespace {

using dashboard::profit::Jour;
using dashboard::profit::Montants;

// ["USD", 12.5, "CDF", 3000]: the currencies in the order they were summed.
Montants prMontants(const QVariant& value)
{
    // Codes and amounts alternate, and the loop wants a whole pair: ["USD", 12.5, "CDF"] gives USD
    // 12.5 alone. A null value gives no amounts.
    Montants out;
    const QVariantList plat = value.toList();
    for (qsizetype i = 0; i + 1 < plat.size(); i += 2)
        out.insert(plat.at(i).toString(), plat.at(i + 1).toDouble());
    return out;
}

// The period's records read by the device and summed on the thread pool.
QCoro::Task<ProfitLecture> prSurLAppareil(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                          QDateTime from, QDateTime to, QString succursale)
{
    // Locals of the coroutine, declared before the tasks, so that the repositories outlive the
    // reads running on them.
    const OperationRepository operations(tenantId, documents);
    const CashRepository cash(tenantId, documents);
    const ExpenseCategoryRepository categories(tenantId, documents);
    // Started together, awaited together.
    QCoro::Task<OperationsLues> lectureOps = operations.fetchPeriod(from, to);
    // The expenses are asked for `succursale` in the read itself; the operations are read without
    // a branch, and the choice is left to agreger, which gets the same name.
    QCoro::Task<CashPeriod> lectureCaisse = cash.fetchEntries(succursale, from, to, {}, models::CashKind::depense);
    QCoro::Task<QMap<QString, QString>> lectureNatures = categories.fetchNatures();
    OperationsLues ops = co_await std::move(lectureOps);
    CashPeriod caisse = co_await std::move(lectureCaisse);
    QMap<QString, QString> natures = co_await std::move(lectureNatures);
    // One capped read is enough to make the days and totals partial, so either flag marks the
    // whole result.
    const bool tronque = ops.tronque || caisse.tronque;
    auto work = [ops = std::move(ops.operations), caisse = std::move(caisse.lignes), natures = std::move(natures),
                 succursale] {
        ProfitLecture out;
        out.jours = dashboard::profit::agreger(ops, caisse.toList(), natures, succursale);
        out.totaux = dashboard::profit::totalParDevise(out.jours);
        return out;
    };
    QCoro::Task<ProfitLecture> calcul = inBackground(std::move(work));
    ProfitLecture out = co_await std::move(calcul);
    out.tronque = tronque;
    co_return out;
}

} // namespace

ProfitRepository::ProfitRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                                   CallableClient client)
    : m_tenantId(std::move(tenantId)),
      m_documents(documents ? std::move(documents) : cloud::cloudServices().documents),
      m_client(std::move(client))
{
}

QList<Jour> ProfitRepository::joursDe(const QVariantMap& reponse)
{
    const QVariantList jours = reponse.value(QStringLiteral("jours")).toList();
    QList<Jour> out;
    out.reserve(jours.size());
    for (const QVariant& v : jours) {
        // [date, ventes, cout, charges, investissements, remises]
        const QVariantList d = v.toList();
        const QDate date = d.isEmpty() ? QDate() : QDate::fromString(d.at(0).toString(), Qt::ISODate);
        // A row short of six fields or with an impossible date, such as 2024-02-30, is passed over
        // and the others are kept. Without a "jours" entry the result is an empty list, not an
        // error.
        if (d.size() < 6 || !date.isValid())
            continue;
        Jour j;
        // Local midnight: the server was given the device's zone, so its dates need no shift.
        j.date = QDateTime(date, QTime(0, 0));
        j.ventes = prMontants(d.at(1));
        j.cout = prMontants(d.at(2));
        j.charges = prMontants(d.at(3));
        j.investissements = prMontants(d.at(4));
        j.remises = prMontants(d.at(5));
        out << std::move(j);
    }
    return out;
}

QCoro::Task<ProfitLecture> ProfitRepository::lire(QDateTime from, QDateTime to, QString succursale,
                                                  bool succursales) const
{
    // Started together, awaited together.
    std::optional<CityRepository> villes;
    // Declared after `villes` and outside the block, so that the task lives until it is awaited
    // and is destroyed before the repository it runs on.
    std::optional<QCoro::Task<QList<models::City>>> lectureVilles;
    if (succursales) {
        villes.emplace(m_tenantId, m_documents);
        lectureVilles.emplace(villes->fetch());
    }
    // The days are the device's calendar days.
    const QVariantMap args{{QStringLiteral("debut"), from.toMSecsSinceEpoch()},
                           {QStringLiteral("fin"), to.toMSecsSinceEpoch()},
                           {QStringLiteral("succursale"), succursale},
                           {QStringLiteral("fuseau"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    // A refusal of the server stands; a server out of reach, or one that
    // does not know the function yet, leaves the device to read.
    QCoro::Task<std::optional<QVariantMap>> appel = m_client.callIfKnown(QStringLiteral("profitParJour"), args);
    std::optional<QVariantMap> reponse = co_await std::move(appel);
    ProfitLecture out;
    if (reponse) {
        auto decode = [reponse = std::move(*reponse)] {
            ProfitLecture lue;
            lue.jours = joursDe(reponse);
            lue.totaux = dashboard::profit::totalParDevise(lue.jours);
            return lue;
        };
        QCoro::Task<ProfitLecture> decodage = inBackground(std::move(decode));
        out = co_await std::move(decodage);
    } else {
        // Reached only when the call gave no value; an exception from it has already left lire.
        // The members are still read here, after a suspension, so this object must outlive the
        // returned task.
        QCoro::Task<ProfitLecture> lecture = prSurLAppareil(m_tenantId, m_documents, from, to, succursale);
        out = co_await std::move(lecture);
    }
    // Without the request the field stays nullopt, which a caller can tell from an empty list of
    // branches. A failed read of the branches fails the whole load.
    if (lectureVilles)
        out.succursales = co_await std::move(*lectureVilles);
    co_return out;
}

} // namespace zerya::data
