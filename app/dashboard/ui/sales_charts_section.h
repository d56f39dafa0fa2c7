#pragma once

// "Tendance des ventes" and "Ventes par catégorie": one calendar year of the
// workspace's sales and invoices, per month and currency and, for one
// month, per product category, summed off the UI thread from the year's
// monthly cells (the server's, or the device's own reduction of its read). Narrowed to a branch,
// a currency and a product. Reads the cloud once per load, writes nothing.
// A host that wants a fresh state (all choices back to their defaults)
// replaces the widget with a new one.

#include "common/cloud/callable_client.h"
#include "common/models/catalog_item.h"
#include "common/models/city.h"
#include "common/models/field_operation.h"
#include "dashboard/models/sales_charts.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractAxis;
class QCategoryAxis;
class QChart;
class QComboBox;
class QPieSeries;
class QStackedLayout;
class QTimer;
class QToolButton;
class QValueAxis;
class QGridLayout;
class QLabel;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class DropDown;
class SalesChartsSection;

// The cards' charts on Qt Charts, made and updated by libzerya_charts.so
// (sales_charts_section_qt.cpp) from the section's figures and choices.
struct SalesChartsDrawing {
    // The trend's view, a child of the card, with its value axes.
    QWidget* (*trendView)(SalesChartsSection& section, QWidget* card);
    // The trend of the currencies in that order.
    void (*showTrend)(SalesChartsSection& section, const QStringList& devises);
    QWidget* (*pieView)(SalesChartsSection& section, QWidget* card);
    // The month's slices, with those labels.
    void (*showPie)(SalesChartsSection& section, const QStringList& parts);
};
const SalesChartsDrawing& salesChartsQt();

class SalesChartsSection : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's cloud connection
        data::CallableClient functions;                  // default: the process's functions host
        // Opens the product picker; answers none when dismissed, an empty
        // filter for "Tous les produits". None: the shared product picker.
        std::function<void(std::optional<models::ProduitFiltre> current,
                           std::function<void(std::optional<models::ProduitFiltre>)> done)>
            choisirProduit;
        // The current moment; none: the clock's.
        std::function<QDateTime()> now;
    };

    explicit SalesChartsSection(QString tenantId, Deps deps = {}, QWidget* parent = nullptr);
    ~SalesChartsSection() override;

    // The choices (state of the section).
    int selectedYear() const { return m_year; }
    int selectedMonth() const { return m_month; }
    const QString& selectedBranch() const { return m_branch; }
    const QString& selectedCurrency() const { return m_currency; }
    models::ChartType chartType() const { return m_chartType; }
    const std::optional<models::ProduitFiltre>& productFilter() const { return m_produit; }

    // Each choice as the choosers make it: a year reloads, the others only
    // recompute from the loaded operations.
    void chooseYear(int year);
    void chooseMonth(int month);
    void chooseBranch(const QString& branch);
    void chooseCurrency(const QString& currency);
    void chooseChartType(models::ChartType type);
    void chooseProduct(std::optional<models::ProduitFiltre> filter);

    bool isLoading() const { return m_loading; }
    const QList<int>& years() const { return m_years; }
    const QList<models::City>& branches() const { return m_branches; }
    // The year's operations when the device read them itself; none when the server summed them.
    const QList<models::FieldOperation>& operations() const { return m_operations; }
    const models::CellulesVentes& cellules() const { return m_cellules; }
    // What the cards show for the current choices.
    const models::SalesFigures& figures() const { return m_figures; }
    // Figures asked for and not shown yet (they are summed off the UI thread).
    bool isComputing() const { return m_figuresShown != m_figuresAsked; }

signals:
    // After each load, successful or not.
    void loadFinished();
    void yearsLoaded();
    void categoryNamesLoaded();
    // After the figures were recomputed and the cards rebuilt.
    void figuresChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SalesChartsSectionQt;

    void chargerAnnees();
    void chargerNomsCategories();
    void load();
    enum class Card { trend, pie, both };
    void recompute(Card cards = Card::both);
    // Both cards anew (a change of look), then filled.
    void buildCards();
    // The figures and choices shown in the cards already there.
    void showCards(Card cards = Card::both);
    void refreshYears();
    void refreshTrend();
    void refreshPie();
    void arrangeCards();
    void choisirProduit();
    QWidget* buildTrendCard();
    QWidget* buildPieCard();
    QWidget* yearChooser(DropDown*& combo, QWidget* parent);

    QString m_tenantId;
    Deps m_deps;
    int m_loadNumber = 0;
    int m_figuresAsked = 0;
    int m_figuresShown = 0;

    int m_year = 0;
    int m_month = 1;
    QString m_branch;
    QString m_currency;
    models::ChartType m_chartType = models::ChartType::aire;
    std::optional<models::ProduitFiltre> m_produit;

    QList<models::City> m_branches;
    models::CatalogueIndex m_catalogue;
    QList<int> m_years;
    QHash<QString, QString> m_categoryNames;
    QList<models::FieldOperation> m_operations;
    models::CellulesVentes m_cellules;
    bool m_loading = false;
    models::SalesFigures m_figures;

    QStackedLayout* m_stack = nullptr;
    QTimer* m_ringDelay = nullptr; // the ring of a load that did not come at once
    QWidget* m_cards = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_trend = nullptr;
    QWidget* m_pie = nullptr;
    bool m_wide = false;

    // The choosers and what their entries stand for.
    DropDown* m_trendYear = nullptr;
    DropDown* m_pieYear = nullptr;
    DropDown* m_branchBox = nullptr;
    DropDown* m_deviseBox = nullptr;
    DropDown* m_typeBox = nullptr;
    DropDown* m_monthBox = nullptr;
    QList<int> m_yearValues;
    QStringList m_branchValues;
    QStringList m_deviseValues;
    QLabel* m_produitTexte = nullptr;
    QToolButton* m_produitBouton = nullptr;
    // The trend card's parts.
    QWidget* m_totals = nullptr;
    QList<QWidget*> m_totalTiles;
    QLabel* m_trendVide = nullptr;
    // The charts' views; empty places without libzerya_charts.so.
    QWidget* m_trendView = nullptr;
    QChart* m_trendChart = nullptr;
    QValueAxis* m_trendY = nullptr;
    QCategoryAxis* m_trendYLabels = nullptr;
    QAbstractAxis* m_trendX = nullptr;
    // A bar set or a line per currency, for the type and currencies shown.
    QList<QObject*> m_trendSeries;
    QStringList m_shownDevises;
    models::ChartType m_shownType = models::ChartType::aire;
    QWidget* m_trendLegend = nullptr;
    // The pie card's parts.
    QLabel* m_pieVide = nullptr;
    QWidget* m_pieView = nullptr;
    QChart* m_pieChart = nullptr;
    QPieSeries* m_pieSeries = nullptr;
    QStringList m_pieTips;
    QWidget* m_pieLegend = nullptr;
};

} // namespace zerya::ui
