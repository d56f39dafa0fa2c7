#pragma once

// The activity report: an A4 document about one agent over a chosen period
// (the day's attendance, targets, pay, long-run performance, collections and
// stock, interventions, contracts, the branch's ad tracking, the client
// follow-up, the receivables). Reads nothing: every figure comes in the
// input. Widget-free and stateless, so the caller builds it on a worker
// thread.

#include "agent/models/ai_handoff.h"
#include "ads/models/city_ad_report.h"
#include "common/models/currency.h"
#include "common/models/field_operation.h"
#include "common/models/invoice_settings.h"
#include "common/models/jours_ouvrables.h"
#include "contracts/models/contract.h"
#include "operations/models/intervention.h"
#include "pay/models/decompte_commercial.h"
#include "targets/targets_model.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace zerya::activity {

// The agent's line of today's attendance view, as the report shows it.
struct LignePresenceRapport {
    bool pointe = false; // clocked in that day
    bool ouvre = false;  // a working day
    bool ferie = false;  // a holiday
    std::optional<int> arriveeMin; // minutes since midnight
    std::optional<int> sortieMin;
    int retardMin = 0;
    int travailMin = 0;
    int heuresSupMin = 0;

    // "Jour férié", "Jour non ouvré", "Aucun pointage", "Présent, à l'heure"
    // or "Présent - 1 h 15 de retard".
    QString verdict() const;
    QColor verdictColor() const;
    // "-" below 1, "45 min", "1 h", "1 h 15".
    static QString duree(int minutes);
    // "08:05"; "-" when absent.
    static QString hhmm(std::optional<int> minutes);
};

// The five client-follow-up counts, each with whether its read failed
// (counted from the device's copy) or stopped at its cap (maybe short).
struct RelationRapport {
    models::ChiffreRapport aRevoir;
    models::ChiffreRapport enAttente;
    models::ChiffreRapport iaMuette;
    models::ChiffreRapport notesSurPeriode;
    models::ChiffreRapport resolusParMoi;
};

// The workspace's receivables, per currency code.
struct CreancesRapport {
    models::Montants du;
    models::Montants paye;
    models::Montants reste;
    int clients = 0; // clients with an open debt
};

struct ActivityReportInput {
    QString agentName;
    QDateTime from; // first day, 00:00
    QDateTime to;   // last day, 23:59:59, local time
    models::InvoiceSettings invoiceSettings;
    std::optional<QByteArray> logo;
    // The line of the worker linked to the agent's account; none without one.
    std::optional<LignePresenceRapport> presence;
    models::SalesTargets targets;
    QList<models::TargetIndicator> indicators;
    std::optional<models::SalesResult> periodResult;
    QMap<models::TargetPeriod, models::SalesResult> results;
    std::optional<models::JoursOuvrables> joursOuvrables;
    std::optional<models::DecompteCommercial> decompte;
    QList<QPair<QString, models::PerformanceCommercial>> performances;
    QList<models::FieldOperation> operations; // newest first
    bool operationsTronquees = false;         // the read stopped at its cap
    QMap<QString, double> stock;              // product id -> quantity entrusted
    QMap<QString, QString> stockNames;        // product id -> name
    bool withInterventions = false;
    QList<models::Intervention> interventions;
    bool interventionsTronquees = false;
    QList<models::Contract> contracts;
    bool contratsTronques = false;
    std::optional<qint64> ctGenerated;
    std::optional<qint64> ctSigned;
    QString cityName;
    std::optional<qint64> cityGenerated;
    std::optional<qint64> citySigned;
    std::optional<models::CityAdReport> adReport;
    bool withDemos = false;
    std::optional<RelationRapport> relation;
    std::optional<CreancesRapport> debts;
};

class ActivityReportPdf {
public:
    using Input = ActivityReportInput;

    ActivityReportPdf() = delete;

    // The PDF bytes. Any thread. An unreadable logo is left out; any other
    // failure throws.
    static QByteArray build(const Input& input);

    // "rapport_20250301_20250331.pdf".
    static QString fileName(const QDate& from, const QDate& to);
    static QString fileName(const QDateTime& from, const QDateTime& to);

    // The report's texts, public for the screens that show the same figures.
    // Response delays: "-", "45 s", "2 min", "1 h", "1 h 1 min"; the total
    // minutes are rounded before the hours are taken out.
    static QString secs(std::optional<qint64> seconds);
    // The short delay of the screens: "—", "45 s", "2 min", "1 h", "1h5";
    // rounded the same way.
    static QString dureeCourte(std::optional<qint64> seconds);
};

} // namespace zerya::activity
