/*
 * Runs the shared suite on the embedded store: the factory at the end makes a backend object,
 * which owns one in-memory server and hands out a client per device index. All clients go through
 * that server, so one sees another's writes.
 */
#include "document_store_conformance.h"

#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_document_store.h"
#include "platform/cloud/local/local_faults.h"

#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <map>

namespace {

// Devices are clients of one in-memory embedded backend; they live in one
// process, so none can be restarted on its persisted state.
class EmbeddedConformance final : public zerya::test::ConformanceBackend {
public:
    std::shared_ptr<zerya::cloud::DocumentStore> device(int index) override
    {
        // The map inserts a null pointer for an unknown index and the reference fills it in place,
        // so a second call with 1 returns the same client.
        auto& store = m_devices[index];
        if (!store)
            store = zerya::cloud::local::LocalDocumentStore::create(
                m_server, std::make_shared<zerya::cloud::local::DeviceFaults>());
        return store;
    }
    bool restartDevice(int) override { return false; }
    bool detectsContention() const override { return true; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<zerya::cloud::local::LocalBackend> m_server =
        zerya::cloud::local::LocalBackend::inMemory(m_dir.filePath(QStringLiteral("storage")));
    // Holds a raw pointer, so it must stay declared after m_server: members are destroyed in
    // reverse order.
    zerya::test::SettleOn m_settle{[b = m_server.get()] { b->runSync([](zerya::cloud::local::LocalBackend&) {}); }};
    std::map<int, std::shared_ptr<zerya::cloud::local::LocalDocumentStore>> m_devices;
};

} // namespace

using zerya::test::DocumentStoreConformance;

INSTANTIATE_TEST_SUITE_P(Embedded, DocumentStoreConformance,
                         ::testing::Values(zerya::test::ConformanceTarget{
                             "embedded", [] { return std::make_unique<EmbeddedConformance>(); }}),
                         zerya::test::conformanceName);
