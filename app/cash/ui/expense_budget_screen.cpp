/*
 * Draws a table of expenses per category with one column per currency, from the entries the base
 * class holds, and exports the same selection as a PDF. depenses() applies the search to those
 * entries. refresh() groups the result with budgetParCategorie, builds a whole new widget tree and
 * puts it in m_table, while exporter() filters again and hands the entries on. The helpers before
 * the class give header, body and total rows the same fixed cell widths, so that separate row
 * layouts line up as columns.
 */
#include "cash/ui/expense_budget_screen.h"

#include "base/text.h"
#include "cash/services/cash_ledger_pdf.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

using models::CashEntry;

namespace {

const QString kBudgetSansCategorie = QStringLiteral("(sans catégorie)");

// droite right-aligns the text, as the figures need. style holds bare CSS declarations, without
// selector or braces, because budgetCellule wraps them in a QLabel rule.
struct BudgetCellStyle {
    bool droite = false;
    QString style;
};

QLabel* budgetCellule(const QString& text, int width, const BudgetCellStyle& how, QWidget* parent)
{
    auto* cell = new QLabel(text, parent);
    cell->setObjectName(QStringLiteral("expenseBudgetCell"));
    cell->setTextFormat(Qt::PlainText);
    // Each row has its own layout, so equal fixed widths are what keeps a column straight from
    // header to total.
    cell->setFixedWidth(width);
    cell->setAlignment((how.droite ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    if (!how.style.isEmpty())
        cell->setStyleSheet(QStringLiteral("QLabel{%1}").arg(how.style));
    return cell;
}

// One line of the table: fixed height, a background and a thin rule under it.
QWidget* budgetRow(const QString& objectName, const QColor& background, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    // A plain QWidget does not paint a style sheet background without this attribute.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setFixedHeight(ExpenseBudgetScreen::kRowHeight);
    // The #name selector keeps the background and rule on the row itself; a bare declaration would
    // also reach its labels. HexArgb keeps the alpha channel, without which a tint such as
    // brandRed(0.08) would come out as solid red.
    row->setStyleSheet(QStringLiteral("QWidget#%1{background:%2;border-bottom:1px solid %3;}")
                           .arg(objectName, background.name(QColor::HexArgb),
                                theme::css(theme::ZeryaTheme::current().divider))); // redrawn on a change of look
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::s, 0, theme::space::s, 0);
    h->setSpacing(0);
    return row;
}

QString budgetColour(const QColor& c)
{
    return QStringLiteral("color:%1;").arg(theme::css(c));
}

} // namespace

ExpenseBudgetScreen::ExpenseBudgetScreen(CashLedgerDeps deps, QWidget* parent)
    : CashLedgerBase(std::move(deps), models::CashKind::depense,
                     Texts{QStringLiteral("expenseBudget"), QStringLiteral("Budget des dépenses"),
                           QStringLiteral("Chercher une catégorie…"), QStringLiteral("Période du budget"),
                           QStringLiteral("Période trop chargée : ces totaux ne portent que sur les premières "
                                          "écritures. Resserrez la période ou choisissez une succursale.")},
                     parent)
{
    m_table = new QScrollArea(m_stack);
    m_table->setObjectName(QStringLiteral("expenseBudgetTable"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWidgetResizable(true);
    m_stack->addWidget(m_table);
    m_content = m_table;
    theme::ZeryaTheme::follow(m_export, [w = m_export] {
        w->setIcon(icons::icon(u"description", theme::ZeryaTheme::current().appBarForeground, 24));
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_export, &QToolButton::clicked, this, [this] { exporter(); });
    // Comes after m_table is created and stacked, since refresh() dereferences it.
    start();
    // The table is drawn with the look of the moment: a change of look draws it again.
    theme::ZeryaTheme::follow(this, [this, built = false]() mutable {
        // exchange returns the old value: false on the first call, which draws nothing, then true
        // on later ones, which redraw. The lambda is mutable so that built keeps its value between
        // calls.
        if (std::exchange(built, true))
            refresh();
    });
}

ExpenseBudgetScreen::~ExpenseBudgetScreen() = default;

// Gives an empty list while loading or after an error, so callers need no check of their own
// before counting or exporting. The category is folded and the query is compared as it stands, so
// query() must already be in folded form.
QList<CashEntry> ExpenseBudgetScreen::depenses() const
{
    if (isLoading() || !errorText().isEmpty())
        return {};
    const QString& q = query();
    if (q.isEmpty())
        return entries();
    QList<CashEntry> out;
    for (const CashEntry& e : entries()) {
        // A category made of spaces counts as blank and is searched under its label, so typing
        // part of that label finds the entries without a category.
        const QString category = e.category.trimmed().isEmpty() ? kBudgetSansCategorie : e.category;
        if (sansAccentNiCasse(category).contains(q))
            out << e;
    }
    return out;
}

QString ExpenseBudgetScreen::legende() const
{
    return brancheTexte() + QStringLiteral(" · ") + periodeDocument();
}

void ExpenseBudgetScreen::refresh()
{
    const QList<CashEntry> shown = depenses();
    // Set before the early return below, so the button is also disabled while loading and after an
    // error.
    m_export->setEnabled(!shown.isEmpty());
    if (isLoading() || !errorText().isEmpty())
        return;
    const cash::BudgetParCategorie budget = cash::budgetParCategorie(shown);
    if (budget.lignes.isEmpty()) {
        showMessage(query().isEmpty() ? QStringLiteral("Aucune dépense sur cette période.")
                                      : QStringLiteral("Aucune catégorie ne correspond à « ") + typedSearch() +
                                            QStringLiteral(" »."));
        return;
    }

    const auto& t = theme::ZeryaTheme::current();
    const QString red = budgetColour(theme::brandRed());
    const QString boldRed = red + QStringLiteral("font-weight:bold;");
    // Created without a parent; setWidget at the end gives it to the scroll area. The visible
    // table stays untouched until the new one is complete.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    auto* caption = new QLabel(legende(), inner);
    caption->setObjectName(QStringLiteral("expenseBudgetCaption"));
    caption->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(caption, theme::TextRole::muted);
    caption->setStyleSheet(QStringLiteral("QLabel{padding-bottom:%1px;}").arg(theme::space::s));
    column->addWidget(caption);

    QWidget* head = budgetRow(QStringLiteral("expenseBudgetHeader"), theme::brandRed(0.08), inner);
    head->layout()->addWidget(budgetCellule(QStringLiteral("Catégorie"), kCategoryWidth, {false, boldRed}, head));
    head->layout()->addWidget(budgetCellule(QStringLiteral("Nb"), kCountWidth, {true, boldRed}, head));
    for (const QString& devise : budget.devises)
        head->layout()->addWidget(budgetCellule(devise, kCurrencyWidth, {true, boldRed}, head));
    // The stretch takes the leftover width, which keeps the fixed cells packed to the left. The
    // cast holds because budgetRow installs a QHBoxLayout, and QLayout itself has no addStretch.
    static_cast<QHBoxLayout*>(head->layout())->addStretch(1);
    column->addWidget(head);

    QColor shade = t.onSurface;
    // A 4% tint of the text colour, so the stripes follow the theme. Rows 0, 2, 4 stay transparent
    // and rows 1, 3, 5 get the tint.
    shade.setAlphaF(0.04);
    int total = 0;
    for (qsizetype i = 0; i < budget.lignes.size(); ++i) {
        const cash::LigneBudget& ligne = budget.lignes.at(i);
        QWidget* row = budgetRow(QStringLiteral("expenseBudgetRow"), i % 2 == 0 ? QColor(Qt::transparent) : shade,
                                 inner);
        QLabel* name = budgetCellule(ligne.categorie, kCategoryWidth, {false, QStringLiteral("font-weight:bold;")}, row);
        // Replaces the name set by budgetCellule, so category cells can be told apart from the
        // other cells.
        name->setObjectName(QStringLiteral("expenseBudgetCategory"));
        name->setWordWrap(true);
        name->setMaximumHeight(kRowHeight - 4); // two lines at most
        // The height limit can cut a long name; the tooltip still gives it in full.
        name->setToolTip(ligne.categorie);
        row->layout()->addWidget(name);
        row->layout()->addWidget(budgetCellule(QString::number(ligne.nombre), kCountWidth, {true, {}}, row));
        for (const QString& devise : budget.devises) {
            // A currency missing from the line gives a pale dash, while a stored amount of zero is
            // printed as an amount.
            const bool has = ligne.montants.contains(devise);
            row->layout()->addWidget(budgetCellule(has ? models::montantTexte(ligne.montants.value(devise))
                                                       : QStringLiteral("—"),
                                                   kCurrencyWidth, {true, has ? boldRed : budgetColour(t.hint)}, row));
        }
        // Counts entries, which can be added up across currencies. Amounts stay separate per
        // currency and their totals come from budget.totaux.
        total += ligne.nombre;
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
    column->addWidget(row);
    }

    QWidget* sum = budgetRow(QStringLiteral("expenseBudgetTotal"), theme::brandRed(0.18), inner);
    sum->layout()->addWidget(
        budgetCellule(QStringLiteral("TOTAL"), kCategoryWidth, {false, QStringLiteral("font-weight:bold;")}, sum));
    sum->layout()->addWidget(
        budgetCellule(QString::number(total), kCountWidth, {true, QStringLiteral("font-weight:bold;")}, sum));
    // Same list and order as in the header, so each total lands under its currency.
    for (const QString& devise : budget.devises)
        sum->layout()->addWidget(
            budgetCellule(models::montantTexte(budget.totaux.value(devise)), kCurrencyWidth, {true, boldRed}, sum));
    static_cast<QHBoxLayout*>(sum->layout())->addStretch(1);
    column->addWidget(sum);
    column->addStretch(1);

    // takeWidget hands ownership back to the caller, hence the delete. It returns null on the
    // first draw, which delete accepts.
    delete m_table->takeWidget();
    m_table->setWidget(inner);
    m_stack->setCurrentWidget(m_table);
}

// Filters again at the moment of the click, so the export holds the entries the search selects,
// not the whole period. isTruncated() goes along so that the document is told when the entries are
// incomplete.
QCoro::Task<void> ExpenseBudgetScreen::exporter()
{
    const QList<CashEntry> shown = depenses();
    if (shown.isEmpty())
        co_return;
    QCoro::Task<QString> building = cash::budgetPdf(shown, brancheTexte(), periodeDocument(), isTruncated());
    co_await openDocument(std::move(building));
}

} // namespace zerya::ui
