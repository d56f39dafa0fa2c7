/*
 * Lays out the tinted debt summary: optional head lines at the top, then for each currency code a
 * caption and a row of three equal columns. The codes given in `devises` decide which currencies
 * appear and in what order; the three amount maps are only looked up by code. Grey captions take
 * their colour through styleWith, while the brand reds are set once at building.
 */
#include "debts/ui/debt_widgets.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The object name goes on the figure, not on the column, so one amount can be found by its
// currency: code "USD" gives "du_USD", "paye_USD" and "reste_USD".
QWidget* debtWidgetColumn(const QString& label, const QString& amount, bool strong, const QString& name,
                          QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, column);
    theme::ZeryaTheme::styleWith(caption, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(t.hint)).arg(theme::text::caption);
    });
    auto* figure = new QLabel(amount, column);
    figure->setObjectName(name);
    if (strong)
        figure->setStyleSheet(QStringLiteral("color: %1; font-weight: 800; font-size: %2px;")
                                  .arg(theme::css(theme::brandRed()))
                                  .arg(theme::text::subtitle));
    else
        figure->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(caption);
    layout->addWidget(figure);
    return column;
}

} // namespace

QWidget* debtSynthesisBox(const QStringList& devises, const models::Montants& du, const models::Montants& paye,
                          const models::Montants& reste, const QStringList& entete, QWidget* parent,
                          bool premiereEnGras)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("debtSynthesis"));
    // The #debtSynthesis selector keeps the border and background on the frame; a bare rule would
    // cascade to the labels inside it.
    box->setStyleSheet(QStringLiteral("#debtSynthesis { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(theme::css(theme::brandRed(0.07)), theme::css(theme::brandRed(0.25)))
                           .arg(theme::radius::l));
    // This must stay the box's own layout: the list screen adds its "no debt" line through
    // layout().
    auto* layout = new QVBoxLayout(box);
    for (const QString& line : entete) {
        auto* label = new QLabel(line, box);
        label->setObjectName(QStringLiteral("debtSynthesisHead"));
        // QLabel guesses rich text by default; a phone or city holding markup must show as typed.
        label->setTextFormat(Qt::PlainText);
        // The layout is empty only before the first head line is added, so later lines keep the
        // normal weight.
        if (premiereEnGras && layout->isEmpty()) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        layout->addWidget(label);
    }
    for (const QString& code : devises) {
        auto* codeLabel = new QLabel(code, box);
        theme::ZeryaTheme::styleWith(codeLabel, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1; font-weight: bold; font-size: %2px;")
                .arg(theme::css(t.hint))
                .arg(theme::text::caption);
        });
        layout->addWidget(codeLabel);
        auto* row = new QHBoxLayout;
        row->addWidget(debtWidgetColumn(QStringLiteral("Facturé"), models::montantTexte(du.value(code), code), false,
                                        QStringLiteral("du_") + code, box), 1);
        row->addWidget(debtWidgetColumn(QStringLiteral("Payé"), models::montantTexte(paye.value(code), code), false,
                                        QStringLiteral("paye_") + code, box), 1);
        row->addWidget(debtWidgetColumn(QStringLiteral("Reste"), models::montantTexte(reste.value(code), code), true,
                                        QStringLiteral("reste_") + code, box), 1);
        layout->addLayout(row);
    }
    return box;
}

} // namespace zerya::ui
