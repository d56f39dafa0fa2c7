#pragma once

// The embedded server's books are read a slice at a time after its start,
// and whole by a first request: one call to each, so that the steps a bench
// times afterwards meet a server that has read them all (the start itself is
// timed apart). `at` is a moment of the benches' data.

#include "common/cloud/callable_client.h"
#include "tests/support/test_support.h"

#include <QVariantMap>

namespace zerya::bench {

inline void readServerBooks(const data::CallableClient& client, qint64 at, const char* bench)
{
    const QList<std::pair<QString, QVariantMap>> readers{
        {QStringLiteral("chiffresFinance"), {{"de", at}, {"a", at}, {"periodeDebut", at}, {"periodeFin", at}}},
        {QStringLiteral("profitParJour"), {{"debut", at}, {"fin", at}}},
        {QStringLiteral("ventesGraphiques"), {{"debut", at}, {"fin", at}}},
        {QStringLiteral("listDebts"), {{"limite", 1}}},
        {QStringLiteral("commercialPerformance"), {{"periode", "trimestre"}}},
        {QStringLiteral("countConversations"), {}}};
    for (const auto& [name, args] : readers) {
        try {
            test::await(client.call(name, args));
        } catch (const data::CallableException& e) {
            qWarning("%s: %s: %s", bench, qPrintable(name), e.what());
        }
    }
}

} // namespace zerya::bench
