#pragma once

// The signed-in workspace's payment modes and currencies in their
// process-wide lists: loaded when a session opens (payment modes first,
// neither waited for) and put back to the built-in lists when it closes. A
// load that ends after its session closed, or after a newer load started,
// writes nothing.

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

class WorkspaceLists {
public:
    static WorkspaceLists& instance();

    // Null documents: the process's cloud connection.
    void load(const QString& tenantId, std::shared_ptr<cloud::DocumentStore> documents = nullptr);
    void reset();
    // Loads started and not ended yet.
    int running() const { return m_running; }

private:
    WorkspaceLists() = default;
    QCoro::Task<void> run(quint64 generation, QString tenantId, std::shared_ptr<cloud::DocumentStore> documents);

    quint64 m_generation = 0;
    int m_running = 0;
    std::optional<QCoro::Task<void>> m_current; // the latest load
};

} // namespace zerya::data
