#include "platform/cloud/remote/device_cache.h"
#include "platform/cloud/remote/grpc_firestore_rpc.h"
#include "platform/cloud/remote/remote_document_store.h"

#include "tests/fixtures/firestore_emulator.h"
#include "tests/platform/cloud/conformance/document_store_conformance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>

namespace {

QCoro::Task<QString> conformanceToken()
{
    co_return QStringLiteral("owner");
}

// Devices are remote stores of the process's Firestore emulator, each with
// its own cache file, so a device can be restarted on what it kept.
class RemoteConformance final : public zerya::test::ConformanceBackend {
public:
    std::shared_ptr<zerya::cloud::DocumentStore> device(int index) override
    {
        auto& store = m_devices[index];
        if (!store)
            store = open(index);
        return store;
    }

    bool restartDevice(int index) override
    {
        m_devices[index].reset(); // pending writes stay in its cache file
        m_devices[index] = open(index);
        return true;
    }

    // The emulator's transactions are dummies: they never meet a conflict.
    bool detectsContention() const override { return false; }

    // What the emulator lacks; the real service has all of it.
    zerya::test::ConformanceCapabilities capabilities() const override
    {
        zerya::test::ConformanceCapabilities has;
        has.nullFilters = false;
        has.typeOrdering = false;
        has.cursorsAndNameFilters = false;
        has.dottedPaths = false;
        has.severalTransformsPerWrite = false;
        has.setReplaces = false;
        has.maskDeletes = false;
        has.atomicBatches = false;
        return has;
    }

private:
    std::shared_ptr<zerya::cloud::remote::RemoteDocumentStore> open(int index)
    {
        using namespace zerya::cloud::remote;
        const auto& emulator = zerya::test::FirestoreEmulator::shared();
        if (!emulator.isRunning())
            ADD_FAILURE() << emulator.error().toStdString();
        auto rpc = std::make_shared<GrpcFirestoreRpc>(QStringLiteral("demo-zerya"), emulator.host(),
                                                      GrpcFirestoreRpc::Transport::Insecure, &conformanceToken);
        const QString file = m_dir.filePath(QStringLiteral("device-%1.sqlite").arg(index));
        return RemoteDocumentStore::create(std::move(rpc), DeviceCache::open(file));
    }

    QTemporaryDir m_dir;
    std::map<int, std::shared_ptr<zerya::cloud::remote::RemoteDocumentStore>> m_devices;
};

} // namespace

using zerya::test::DocumentStoreConformance;

INSTANTIATE_TEST_SUITE_P(Remote, DocumentStoreConformance,
                         ::testing::Values(zerya::test::ConformanceTarget{
                             "emulator", [] { return std::make_unique<RemoteConformance>(); }}),
                         zerya::test::conformanceName);
