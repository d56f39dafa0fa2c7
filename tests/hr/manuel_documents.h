#pragma once

// The procedures manual of workspace t1 as the server stores it: the HR
// suites write its articles and read them back through the device's store.

#include "hr/models/article_procedure.h"
#include "tests/fixtures/cloud_fixture.h"

#include <QMap>
#include <QVariantMap>

namespace zerya::test {

inline QString manuelDocuments()
{
    return QStringLiteral("tenants/t1/rhManuel");
}

inline void manuelPoser(CloudFixture& cloud, const QString& id, const QVariantMap& data)
{
    await(cloud.documents()->doc(manuelDocuments() + QLatin1Char('/') + id).set(data));
}

// Every article's document by id, read from the server.
inline QMap<QString, QVariantMap> manuelStocke(CloudFixture& cloud)
{
    QMap<QString, QVariantMap> out;
    for (const auto& doc : await(cloud.documents()->collection(manuelDocuments()).get(cloud::Source::Server)).docs)
        out.insert(doc.id, doc.data);
    return out;
}

inline models::ArticleProcedure manuelLu(CloudFixture& cloud, const QString& id)
{
    return models::ArticleProcedure::fromMap(id, manuelStocke(cloud).value(id));
}

} // namespace zerya::test
