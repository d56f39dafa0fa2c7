#pragma once

// "Bons de commande" / "Factures proforma": the workspace's documents of
// one kind, live and newest first, searched by number or recipient. A tap
// opens the send sheet; an administrator's long press deletes; purchase
// orders are also written from here.

#include "base/subscription.h"
#include "trade/ui/trade_ui_parts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;

class TradeDocsScreen : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // The editor for a new purchase order; none: the editor page.
        std::function<QCoro::Task<std::optional<models::TradeDoc>>(QWidget* from)> newPurchaseOrder;
        // The send sheet; none: SendTradeDocSheet.
        std::function<QCoro::Task<void>(QWidget* from, models::TradeDoc doc)> send;
    };

    TradeDocsScreen(TradeDeps deps, models::TradeDocType type, Hooks hooks = {}, QWidget* parent = nullptr);
    ~TradeDocsScreen() override;

    models::TradeDocType type() const { return m_type; }
    QString query() const { return m_query; }
    // Number or party name, lower-cased, containing the trimmed lower-cased query.
    static bool matches(const models::TradeDoc& doc, const QString& query);
    // Totals, date, author and sending, joined by " · ".
    static QString subtitleOf(const models::TradeDoc& doc);

    QCoro::Task<void> newPurchaseOrder();
    QCoro::Task<void> send(models::TradeDoc doc);
    // Administrators only: asks, then deletes; a failure shows in red.
    QCoro::Task<void> confirmDelete(models::TradeDoc doc);

signals:
    void changeDone();

private:
    void setQuery(const QString& text);
    void redraw();
    QWidget* rowFor(const models::TradeDoc& doc);

    TradeDeps m_deps;
    models::TradeDocType m_type;
    Hooks m_hooks;
    std::optional<data::TradeRepository> m_repository;
    std::optional<QList<models::TradeDoc>> m_docs;
    QString m_query;
    ZeryaSearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_emptyPage = nullptr;
    QLabel* m_emptyText = nullptr;
    Subscription m_sub;
};

} // namespace zerya::ui
