#pragma once

// What the agent sold this month, product by product (quantity and amount
// per currency, demonstration fees included), and what he still holds of
// the stock entrusted to him, with totals per currency. The data is the
// activity screen's operations block, handed over with `appliquer`.

#include "activity/data/stock_left.h"
#include "activity/ui/activity_view.h"
#include "common/models/field_operation.h"
#include "session/app_context.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

// The stock left, read with the logic (the screen's controller reads it).
using data::fetchStockLeft;
using data::StockLeft;

// "—" when empty, else "12.50 USD + 3 CDF" in the map's order.
QString montantsLabel(const models::MontantsParDevise& montants);

// A product's line, or a currency's total, as the section shows it.
struct CollectionsLine {
    bool total = false;
    QString name; // the product, or "TOTAL USD"
    QString stock; // what the agent still holds; "—" for a service or none
    QString vendus;
    QString montant; // "—" when nothing was sold
    bool operator==(const CollectionsLine&) const = default;
};

class CollectionsSection : public QWidget {
    Q_OBJECT
public:
    CollectionsSection(const ActivityIdentity& identity, const state::AppContext& context,
                       QWidget* parent = nullptr);
    ~CollectionsSection() override;

    // The operations block of the screen: the month's operations (newest
    // first), the stock left, and the block's flags.
    void appliquer(const QList<models::FieldOperation>& operations, const StockLeft& stock, bool loading,
                   bool failed);

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    const QList<models::FieldOperation>& operations() const { return m_operations; }
    const StockLeft& stockLeft() const { return m_stock; }
    // The products then the totals per currency, as shown; empty while
    // the spinner or the error line is.
    QList<CollectionsLine> lignesAffichees() const;

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* table(QWidget* parent) const;
    QWidget* cards(QWidget* parent) const;

    ActivityIdentity m_identity;
    QList<models::FieldOperation> m_operations;
    StockLeft m_stock;
    // Summed once per operations block: a resize only lays them out again.
    QList<CollectionsLine> m_lines;
    bool m_loading = true;
    bool m_failed = false;
    bool m_wide = false;
    QVBoxLayout* m_body = nullptr;
    QVBoxLayout* m_content = nullptr;
    QLabel* m_since = nullptr;
};

} // namespace zerya::ui
