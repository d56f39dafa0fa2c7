/*
 * Builds one fixed report that the CSV and PDF tests both export, with values picked to reach the
 * edge cases of formatting. The expected texts in those tests are worked out from these numbers,
 * and some tests change their own copy for a special case. A change here therefore has to be
 * followed in both test files.
 */
#pragma once

// A month's analytics report with a row or two in every table, for the
// export tests.

#include "dashboard/models/analytics_report.h"

#include <QTimeZone>

namespace zerya::test {

// Local time, since the exports write these dates in local time and the expected texts then hold
// in whatever zone the tests run.
inline QDateTime dxLocal(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

inline models::AnalyticsReport dxReport()
{
    models::AnalyticsReport r;
    r.from = dxLocal(2025, 3, 1);
    r.to = dxLocal(2025, 3, 31, 23, 59);
    r.generatedAt = dxLocal(2025, 3, 31, 18, 5);
    r.totals.conversations = 1234;
    r.totals.newContacts = 56;
    r.totals.messagesIn = 4000;
    r.totals.messagesOut = 3100;
    r.totals.messagesAuto = 800;
    r.totals.callsIn = 40;
    r.totals.callsMissed = 7;
    r.totals.conversions = 12;
    r.totals.followUpActive = 9;
    r.totals.conversionRate = 12.5;
    r.totals.callAnswerRate = 82.5;
    r.response.firstResponseMedianSec = 307;
    r.response.firstResponseAvgSec = 3900;
    // Left without a value so that the exports have to show a missing duration.
    r.response.firstResponseP90Sec = std::nullopt;
    r.response.replyMedianSec = 45;
    r.response.answeredConversations = 100;
    r.response.awaitingConversations = 3;
    r.response.responseRate = 97.1;
    r.open = 10;
    r.pending = 4;
    r.resolved = 80;
    // Day 1 has 10 messages in, 5 out, 1 new contact and 0 conversions.
    for (int i = 1; i <= 3; ++i) {
        models::DayPoint day;
        day.date = QStringLiteral("2025-03-%1").arg(i, 2, 10, QLatin1Char('0'));
        day.in = 10 * i;
        day.out = 5 * i;
        day.newContacts = i;
        day.conversions = i - 1;
        day.callsMissed = 1;
        r.byDay.append(day);
    }
    r.byHour.append({9, 30, 20});
    r.byStage.append({QStringLiteral("Nouveau"), 20, false, false, 2.5});
    // The leading minus makes this stage name look like a formula to a spreadsheet, and it has no
    // median age.
    r.byStage.append({QStringLiteral("-Relance"), 4, false, false, std::nullopt});
    r.byLostReason.append({QStringLiteral("@Trop cher"), 3});
    models::AgentStats agent;
    agent.name = QStringLiteral("Amani Kasongo");
    agent.conversations = 50;
    agent.messagesOut = 300;
    agent.resolved = 40;
    agent.conversions = 5;
    agent.firstResponseMedianSec = 3600;
    r.byAgent.append(agent);
    // 3 conversions for 8 contacts give the 37,5 % the tests expect. The semicolon in the title
    // forces quotes in the CSV.
    models::CampaignStats promo;
    promo.sourceId = QStringLiteral("120210000001");
    promo.title = QStringLiteral("Promo; été");
    promo.contacts = 8;
    promo.newContacts = 6;
    promo.conversions = 3;
    r.byCampaign.append(promo);
    // The counts are left unset: the CSV shows them as 0, and the rate as a dash since there are
    // no contacts to divide by.
    models::CampaignStats formula;
    formula.sourceId = QStringLiteral("120210000002");
    formula.title = QStringLiteral("=HYPERLINK(\"http://x\")");
    r.byCampaign.append(formula);
    models::ConversionEvent sale;
    sale.event = QStringLiteral("Purchase");
    // The 250 milliseconds are seen only in the order ids of the events file.
    sale.at = QDateTime(QDate(2025, 3, 14), QTime(8, 5, 9, 250), QTimeZone::utc()).toLocalTime();
    sale.phone = QStringLiteral("+243812345678");
    sale.name = QStringLiteral("Jean \"Le Grand\" Mbuyi");
    sale.fn = QStringLiteral("Jean");
    sale.ln = QStringLiteral("MBUYI");
    sale.campaign = QStringLiteral("Promo; été");
    sale.sourceId = QStringLiteral("120210000001");
    sale.stage = QStringLiteral("Gagné");
    sale.agent = QStringLiteral("Amani Kasongo");
    r.events.append(sale);
    // Starts as a copy of the sale, so the time, campaign, stage and agent are the same. The sale
    // must stay first: the CSV tests read it at index 0 and remove it to keep only the lead.
    models::ConversionEvent lead = sale;
    lead.event = QStringLiteral("Lead");
    lead.phone = QStringLiteral("+243 81,000");
    lead.name = QStringLiteral("=1+1");
    lead.fn = QStringLiteral("Marie");
    lead.ln = QStringLiteral("Kabila");
    r.events.append(lead);
    return r;
}

} // namespace zerya::test
