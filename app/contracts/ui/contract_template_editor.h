#pragma once

// The full-page editor of one contract template: "Rédaction" (name, header
// choice, variable chips, font, formatting toolbar, the rich-text body) and
// "Aperçu" (the contract document of the current body with sample values).

#include "common/models/invoice_settings.h"
#include "contracts/data/contract_repository.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTextEdit;

namespace zerya::pdf {
class PdfPagesView;
}

namespace zerya::ui {

class ToggleSwitch;

class ContractTemplateEditorScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<const data::ContractRepository> repository;
        std::optional<models::ContractTemplate> edited; // none: a new template
        // The workspace's document settings; none: the catalogue's.
        std::function<QCoro::Task<models::InvoiceSettings>()> fetchInvoice;
        std::function<void()> onBack; // leaves the page
    };

    explicit ContractTemplateEditorScreen(Deps deps, QWidget* parent = nullptr);
    ~ContractTemplateEditorScreen() override;

    QTextEdit* editor() const { return m_editor; }
    QLineEdit* nameField() const { return m_name; }
    bool toolsShown() const { return m_toolsShown; }
    bool withHeader() const { return m_withHeader; }
    bool isSaving() const { return m_saving; }
    const QString& selectedFont() const { return m_font; }
    const models::ContractSettings& contractSettings() const { return m_contractSettings; }
    // The body as stored.
    QString deltaJson() const;

    void insertVariable(const QString& variable);
    void applyFont(const QString& family);
    void boldAll();
    void setToolsShown(bool shown);
    void setWithHeader(bool on);
    QCoro::Task<void> save();
    // The preview's document for the current body.
    QCoro::Task<QByteArray> buildPreview() const;
    // Shows the "Aperçu" tab (building its document).
    void showPreview();
    // The last preview's bytes (empty before one was built).
    const QByteArray& previewBytes() const { return m_previewBytes; }
    bool isPreviewBusy() const { return m_previewBusy; }

private:
    QWidget* editionTab();
    QWidget* toolbar(QWidget* parent);
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> refreshPreview();
    void inlineFormat(const QString& key, const QJsonValue& value);
    void lineFormat(const QString& key, const QJsonValue& value);
    void toggleInline(const QString& key);
    void redrawTools();

    Deps m_deps;
    models::ContractSettings m_contractSettings;
    models::InvoiceSettings m_invoiceSettings;
    QString m_font = QStringLiteral("Roboto");
    bool m_saving = false;
    bool m_withHeader = true;
    bool m_toolsShown = true;
    bool m_previewBusy = false;
    int m_previewRound = 0;
    QByteArray m_previewBytes;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_toolsToggle = nullptr;
    QWidget* m_tools = nullptr;
    QLineEdit* m_name = nullptr;
    ToggleSwitch* m_header = nullptr;
    QLabel* m_headerSubtitle = nullptr;
    QComboBox* m_fontBox = nullptr;
    QTextEdit* m_editor = nullptr;
    QPushButton* m_save = nullptr;
    QStackedWidget* m_previewStack = nullptr;
    QLabel* m_previewError = nullptr;
    // Null without libzerya_pdf.so: the preview's place then stays empty.
    pdf::PdfPagesView* m_previewView = nullptr;
};

} // namespace zerya::ui
