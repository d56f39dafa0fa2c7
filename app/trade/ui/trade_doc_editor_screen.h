#pragma once

// The page on which a new purchase order or proforma is written: the
// recipient, catalogue articles with quantities and unit prices, a note
// and a proforma's validity. Saving stores it, renders and uploads its PDF,
// shows it, and hands the stored document back. It only creates.

#include "common/models/catalog_item.h"
#include "common/models/invoice_settings.h"
#include "common/models/montant_saisi.h"
#include "trade/ui/trade_ui_parts.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace zerya::ui {

class DropDown;
class ProgressRing;
class TapFrame;
struct ScreenArgs;

class TradeDocEditorScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxOffers = 30;
    static constexpr qint64 kValiditySeconds = 1'209'600; // 14 days

    struct Inputs {
        models::TradeDocType type = models::TradeDocType::po;
        QString conversationId;
        QString partyName;
        QString partyPhone;
        QString partyEmail;
    };

    // Opens the editor as a page over `from`; the saved document, or none
    // when the user left without saving.
    static QCoro::Task<std::optional<models::TradeDoc>> ouvrir(QWidget* from, TradeDeps deps, Inputs inputs);

    TradeDocEditorScreen(TradeDeps deps, Inputs inputs, QWidget* parent = nullptr);
    ~TradeDocEditorScreen() override;

    // Read as every typed amount is (common/models/montant_saisi.h); empty or
    // refused text counts as 0. Unit prices take four decimals, quantities
    // three.
    static double readNumber(const QString& text, int decimales = models::kDecimalesPrixUnitaire);
    // Why a line's price or quantity is refused, empty when all are read.
    QString linesRefusal() const;
    // 15 → "15", 12.5 → "12.50", 0.125 → "0.125".
    static QString priceText(double price);
    // The first 30 items whose search text holds the trimmed lower-cased text.
    static QList<models::CatalogItem> offersFor(const QList<models::CatalogItem>& items, const QString& text);

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const QList<models::Supplier>& suppliers() const { return m_suppliers; }
    void chooseSupplier(int index);
    void addItem(const models::CatalogItem& item);
    void removeLine(int index);
    int lineCount() const { return int(m_lines.size()); }
    // The totals line as shown; empty without lines.
    QString totalsText() const;
    std::optional<QDateTime> validity() const { return m_validity; }
    // The document the form describes now.
    models::TradeDoc draft() const;

    QCoro::Task<void> save();

signals:
    // A document was saved (its identifier and PDF address set).
    void saved(const models::TradeDoc& doc);

private:
    struct Line {
        models::CatalogItem item;
        QWidget* row = nullptr;
        QLineEdit* qte = nullptr;
        QLineEdit* price = nullptr;
    };
    // Drawn once before the first attempt: a retry lands on the same
    // document with the same number.
    struct Pending {
        QString id;
        QString number;
        QString iu;
    };

    QCoro::Task<void> load();
    void buildForm();
    void refreshOffers();
    void refreshTotals();
    void setSaving(bool saving);
    QCoro::Task<void> pickValidity();
    void finish(const models::TradeDoc& doc);

    TradeDeps m_deps;
    Inputs m_inputs;
    std::optional<data::TradeRepository> m_repository;
    QList<models::CatalogItem> m_items;
    QList<models::Supplier> m_suppliers;
    models::InvoiceSettings m_settings;
    std::optional<models::Supplier> m_supplier;
    std::optional<QDateTime> m_validity;
    QList<Line> m_lines;
    std::optional<Pending> m_pending;
    bool m_loading = true;
    bool m_saving = false;

    QStackedWidget* m_stack = nullptr;
    DropDown* m_supplierBox = nullptr;
    QLineEdit* m_email = nullptr;
    TapFrame* m_validityRow = nullptr;
    QLabel* m_validityText = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_offers = nullptr;
    QList<models::CatalogItem> m_shownOffers;
    QVBoxLayout* m_lineRows = nullptr;
    QLabel* m_noLines = nullptr;
    QLabel* m_totals = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    ProgressRing* m_spinner = nullptr;
};

// The page by name. Params: from ouvrir, the opening it carries; otherwise
// "type" (or "kind"), "conversationId", "partyName", "phone", "email", and
// "sendAfterSave" (default: on for a proforma unless the caller names the
// contact, as the clients directory does), which opens the send sheet for
// the saved document.
QWidget* createTradeDocEditorScreen(const ScreenArgs& args, QWidget* parent);

} // namespace zerya::ui
