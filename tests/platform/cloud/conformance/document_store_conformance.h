#pragma once

// Behaviours every document store backend shares, written once against
// DocumentStore and run for each backend: an executable instantiates the
// suite with its own factory (see embedded_conformance_test.cpp).

#include "platform/cloud/document_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace zerya::test {

// What the server supports, all of it for a full service. A case (or part
// of one) that needs a missing feature is skipped, never weakened.
struct ConformanceCapabilities {
    bool nullFilters = true;           // equality with null; != and not-in leave null out
    bool typeOrdering = true;          // numbers compared across integers and doubles, types in
                                       // their order, documents lacking an ordered field left out
    bool cursorsAndNameFilters = true; // cursors, filters and orders on the document name
    bool dottedPaths = true;           // nested fields in filters, orders and transforms
    bool severalTransformsPerWrite = true;
    bool setReplaces = true;           // a plain set drops the fields it does not name
    bool maskDeletes = true;           // a masked field absent from the data is deleted
    bool atomicBatches = true;         // a batch with a failing write writes nothing
    bool preconditions = true;         // a write that must find its document there, or not
};

// Why a case is skipped on a server that lacks one of them (French, shown in the test log).
const char* missingCapability(bool ConformanceCapabilities::*capability);

class ConformanceBackend {
public:
    virtual ~ConformanceBackend() = default;
    // Device i's client (0, 1, …) of one shared server; made on first use.
    virtual std::shared_ptr<cloud::DocumentStore> device(int index) = 0;
    // Drops device i's client as a process exit would, and opens it again on its persisted
    // state (its cache and pending writes). False when the backend cannot (the embedded one).
    virtual bool restartDevice(int index) = 0;
    // The server detects transactions that met another client's write.
    virtual bool detectsContention() const = 0;
    virtual ConformanceCapabilities capabilities() const { return {}; }
};

struct ConformanceTarget {
    std::string name; // letters, digits and '_' (a test name)
    std::function<std::unique_ptr<ConformanceBackend>()> make;
};

inline void PrintTo(const ConformanceTarget& target, std::ostream* os)
{
    *os << target.name;
}

inline std::string conformanceName(const ::testing::TestParamInfo<ConformanceTarget>& info)
{
    return info.param.name;
}

class DocumentStoreConformance : public ::testing::TestWithParam<ConformanceTarget> {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<cloud::DocumentStore> device(int index) { return m_backend->device(index); }
    ConformanceBackend& backend() { return *m_backend; }
    // A collection of this test alone: the server may be shared by the whole run.
    QString collectionPath(const QString& name) const;

private:
    std::unique_ptr<ConformanceBackend> m_backend;
    QString m_root;
};

} // namespace zerya::test
