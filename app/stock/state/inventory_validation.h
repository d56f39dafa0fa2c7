#pragma once

// Validating an inventory batch after batch. Each call has the server apply
// one batch; it says when the inventory is finished. One press makes at most
// kMaxBatches calls. A validation stopped before the end, by the cap or a
// failure, here or on another device (read back from the inventory), goes
// on with the choice made for uncounted lines when it began. Destroyed
// meanwhile, it stops after the call in flight and ends with OwnerGone.

#include "stock/models/inventory.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace zerya::state {

class InventoryValidation : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxBatches = 60;

    using ValiderPaquet = std::function<QCoro::Task<models::PaquetValidation>(QString inventoryId, bool zero)>;

    // A validation begun and not finished: its choice and the lines booked.
    struct Reprise {
        bool zero = false;
        int total = 0;
        bool operator==(const Reprise&) const = default;
    };

    enum class Fin { validee, inachevee, echec };
    struct Issue {
        Fin fin = Fin::echec;
        int total = 0;             // lines booked, earlier presses included
        std::exception_ptr echec;  // with Fin::echec
    };

    InventoryValidation(QString inventoryId, ValiderPaquet validerPaquet, QObject* parent = nullptr);

    // The inventory as read: one whose validation began (and that this
    // object is not running) is taken up with the choice made then.
    void suivre(const models::Inventaire& inventaire);

    bool running() const { return m_running; }
    const std::optional<Reprise>& reprise() const { return m_reprise; }

    // Runs the batches with the choice `zero`, or with the resumed one's.
    // Does nothing (an empty failure) while a run is under way.
    QCoro::Task<Issue> valider(bool zero);

signals:
    // After each batch, with the lines booked so far.
    void progressed(int total);

private:
    QString m_inventoryId;
    ValiderPaquet m_validerPaquet;
    bool m_running = false;
    std::optional<Reprise> m_reprise;
};

} // namespace zerya::state
