/*
 * Gives each test an embedded backend whose files go to a temporary directory, and a document
 * store on top of it. Tests write with put and get ordered result ids from run, both waiting for
 * the asynchronous task.
 */
#pragma once

// An embedded backend in memory with one device's document store.

#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

namespace zerya::test {

class LocalStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<cloud::local::LocalBackend> backend = cloud::local::LocalBackend::inMemory(dir.filePath("storage"));
    // Holds a raw pointer, so it stays declared after backend: members are destroyed in reverse
    // order, this one first.
    test::SettleOn settle{[b = backend.get()] { b->runSync([](cloud::local::LocalBackend&) {}); }};
    std::shared_ptr<cloud::local::LocalDocumentStore> store = cloud::local::LocalDocumentStore::create(backend);

    void put(const QString& path, const QVariantMap& data) { await(store->doc(path).set(data)); }

    static QStringList ids(const cloud::QuerySnapshot& snap)
    {
        QStringList out;
        for (const auto& d : snap.docs)
            out << d.id;
        return out;
    }
    QStringList run(const cloud::Query& q, cloud::Source source = cloud::Source::Default)
    {
        return ids(await(q.get(source)));
    }
};

} // namespace zerya::test
