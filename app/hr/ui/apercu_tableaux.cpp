/*
 * Turns the tables written in an article's text into bordered grids of labels. The preview widget
 * cuts a body into blocks, turns each table into a grid and stacks the grids under a caption that
 * counts the tables. A new body clears the stack and rebuilds it, while the same body again costs
 * nothing. The grid builder and the small caption builder depend on no preview state and can be
 * used alone.
 */
#include "hr/ui/apercu_tableaux.h"

#include "common/theme/zerya_theme.h"
#include "hr/models/blocs_manuel.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// As tall as its grid plus room for the sideways bar, so no row hides under it.
class ApercuDefilement : public FittingScrollArea {
public:
    using FittingScrollArea::FittingScrollArea;
    // Reserves the bar's height whether or not it shows: a grid hint of 120 with a bar of 14 gives
    // 134.
    QSize sizeHint() const override
    {
        QSize hint = FittingScrollArea::sizeHint();
        hint.setHeight(hint.height() + horizontalScrollBar()->sizeHint().height());
        return hint;
    }
    // A minimum width of 0 lets the area become narrower than its grid and scroll sideways. The
    // minimum height is the full hint, because the vertical bar is off and squeezed rows could not
    // be reached with it.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

// The object name selects the style, through the rules grilleDeTableau sets on the surrounding
// frame. Without wrapping, a long cell widens its column instead of growing taller.
QLabel* apercuCellule(const QString& texte, bool entete, QWidget* parent)
{
    auto* cell = new QLabel(texte, parent);
    cell->setObjectName(entete ? QStringLiteral("grilleEntete") : QStringLiteral("grilleCellule"));
    cell->setWordWrap(false);
    cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return cell;
}

} // namespace

// The rule selects by type, not by object name, so a caller may rename the label and keep the
// style, as ApercuTableaux does. Callers write the text in capitals themselves.
QLabel* etiquetteTableau(const QString& texte, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(QStringLiteral("etiquetteTableau"));
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{color:%1;font-weight:bold;font-size:%2px;}")
            .arg(theme::css(t.hint))
            .arg(theme::text::caption);
    });
    return label;
}

QWidget* grilleDeTableau(const models::TableauManuel& tableau, bool entetes, int maxLignes, QWidget* parent)
{
    auto* scroll = new ApercuDefilement(parent);
    scroll->setObjectName(QStringLiteral("grilleTableau"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);

    auto* grille = new QFrame(scroll);
    grille->setObjectName(QStringLiteral("grilleCadre"));
    // The frame draws the outer border and each cell adds its right and bottom lines, so
    // neighbours share one line instead of doubling it. The first arg call fills %1 and %2
    // together, the next two fill the paddings %3 and %4.
    theme::ZeryaTheme::styleWith(grille, [](const theme::ThemeData& t) {
        QColor teinte = t.primary;
        teinte.setAlphaF(0.08);
        return QStringLiteral("QFrame#grilleCadre{border:1px solid %1;background:transparent;}"
                              "QLabel#grilleEntete,QLabel#grilleCellule{border-right:1px solid %1;"
                              "border-bottom:1px solid %1;padding:%3px %4px;}"
                              "QLabel#grilleEntete{font-weight:bold;background:%2;}")
            .arg(theme::css(t.divider), theme::css(teinte))
            .arg(theme::space::xs)
            .arg(theme::space::s);
    });
    auto* layout = new QGridLayout(grille);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const int colonnes = tableau.entetes.isEmpty() ? 2 : int(tableau.entetes.size());
    int rang = 0;
    if (entetes && !tableau.entetes.isEmpty()) {
        for (int c = 0; c < colonnes; ++c)
            layout->addWidget(apercuCellule(tableau.entetes[c], true, grille), rang, c);
        ++rang;
    }
    // With 12 lines, -1 draws 12, 3 draws 3 and 20 draws 12.
    const int total = maxLignes < 0 ? int(tableau.lignes.size()) : std::min(maxLignes, int(tableau.lignes.size()));
    for (int l = 0; l < total; ++l, ++rang) {
        const QStringList& ligne = tableau.lignes[l];
        // The column count rules: under three titles, a line of two cells gets an empty third so
        // the borders stay complete, and a fourth cell would not be drawn.
        for (int c = 0; c < colonnes; ++c)
            layout->addWidget(apercuCellule(c < ligne.size() ? ligne[c] : QString(), false, grille), rang, c);
    }
    // Columns as wide as their content; what is left stays after the last.
    layout->setColumnStretch(colonnes, 1);
    // Fixed makes the layout take the height from sizeHint, bar included.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->setWidget(grille);
    return scroll;
}

ApercuTableaux::ApercuTableaux(const QString& corps, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("apercuTableaux"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, theme::space::s, 0, 0);
    layout->setSpacing(theme::space::s);
    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::xs);
    tete->addWidget(icons::glyphLabel(u"table_chart", theme::ZeryaTheme::current().hint, 16, this));
    m_legende = etiquetteTableau(QString(), this);
    m_legende->setObjectName(QStringLiteral("apercuTableauxLegende"));
    tete->addWidget(m_legende, 1);
    layout->addLayout(tete);
    m_grilles = new QVBoxLayout;
    m_grilles->setSpacing(theme::space::m);
    layout->addLayout(m_grilles);
    // Comes last because it writes to the caption and the grid layout made above.
    setCorps(corps);
}

void ApercuTableaux::setCorps(const QString& corps)
{
    // The count starts at -1, so the first call goes through even for an empty body, which equals
    // the initial m_corps.
    if (corps == m_corps && m_nombre >= 0)
        return;
    m_corps = corps;
    clearLayout(m_grilles);
    m_nombre = 0;
    for (const models::BlocManuel& bloc : models::blocsDuCorps(corps)) {
        if (!bloc.tableau || bloc.tableau->isEmpty())
            continue;
        ++m_nombre;
        const models::TableauManuel grille = models::grilleDuTableau(*bloc.tableau);
        if (grille.lignes.isEmpty())
            continue;
        m_grilles->addWidget(grilleDeTableau(grille, true, -1, this));
    }
    // One table has its own wording; 3 gives "LES 3 TABLEAUX". Zero takes the plural too, but the
    // widget is then hidden.
    m_legende->setText(m_nombre == 1 ? QStringLiteral("LE TABLEAU, TEL QU'IL SERA IMPRIMÉ")
                                     : QStringLiteral("LES %1 TABLEAUX, TELS QU'ILS SERONT IMPRIMÉS").arg(m_nombre));
    // Alone (no parent) it never opens a window of its own.
    if (m_nombre == 0)
        hide();
    else if (parentWidget())
        show();
}

} // namespace zerya::ui
