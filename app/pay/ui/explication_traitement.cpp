/*
 * Shows a sheet that explains in plain French how the sales agents' pay is worked out. One helper
 * makes wrapped text, a second stacks a title over such text, and the coroutine assembles the
 * blocks under a header and waits on the sheet. The wording is constant and reads nothing from a
 * scheme or a statement, so a change to the pay rules has to be carried into these texts by hand.
 */
#include "pay/ui/explication_traitement.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Word wrap lets the long paragraphs follow the width of the sheet instead of forcing it. The body
// role is the default and sets nothing on the label.
QLabel* explicationTexte(const QString& texte, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QWidget* explicationBloc(const QString& titre, const QString& corps, QWidget* parent)
{
    // The block has no margins of its own: the column that receives it sets the side insets and
    // the gaps between blocks.
    auto* bloc = new QWidget(parent);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    auto* tete = new QLabel(titre, bloc);
    // The colour comes from the theme handed to the callback, so the lambda captures nothing and
    // does not depend on this function's locals.
    theme::ZeryaTheme::styleWith(tete, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;font-weight:800;letter-spacing:1px;")
            .arg(theme::css(t.primary))
            .arg(theme::text::caption);
    });
    v->addWidget(tete);
    auto* texte = explicationTexte(corps, bloc);
    texte->setStyleSheet(QStringLiteral("font-size:%1px;").arg(theme::text::label));
    v->addWidget(texte);
    return bloc;
}

} // namespace

QCoro::Task<void> expliquerLeTraitement(QWidget* from)
{
    // Builds the content when the sheet asks for it, with that sheet as parent. It captures
    // nothing, so no reference to the caller's data has to outlive the call.
    const SheetBuilder construire = [](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new QWidget(&sheet);
        contenu->setObjectName(QStringLiteral("explicationTraitement"));
        auto* v = new QVBoxLayout(contenu);
        v->setContentsMargins(0, 0, 0, theme::space::xl);
        v->setSpacing(theme::space::l);
        v->addWidget(new SheetHeader(QStringLiteral("Comment ça se calcule"), {}, {}, SheetHeader::standardInsets(),
                                     contenu));
        // A separate column, because the header brings its own insets and must not receive the
        // side margins of the text. It is created without a parent; addLayout() below hands it to
        // the outer layout.
        auto* corps = new QVBoxLayout;
        corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
        corps->setSpacing(theme::space::l);
        // With a target of 8 visits a day, 16 visits on Monday and none on Tuesday earn one day of
        // transport, not two.
        corps->addWidget(explicationBloc(
            QStringLiteral("LE TRANSPORT, JOUR PAR JOUR"),
            QStringLiteral("Chaque journée travaillée est examinée seule : ce qui a été fait ce jour-là, comparé à "
                           "l'objectif du jour. On additionne ensuite. Compter sur le total de la semaine paierait "
                           "deux journées à qui n'a travaillé qu'une fois."),
            contenu));
        // A period from 15 January to 14 February holds no complete calendar month, so by this
        // rule it opens no fixed salary.
        corps->addWidget(explicationBloc(
            QStringLiteral("LE FIXE, MOIS PAR MOIS"),
            QStringLiteral("Comparé aux ventes du mois civil. Une période qui ne couvre pas un mois entier n'ouvre "
                           "aucun fixe : mieux vaut ne rien dire que payer un fixe partiel qui serait faux dans les "
                           "deux sens."),
            contenu));
        corps->addWidget(explicationBloc(
            QStringLiteral("LA COMMISSION, À L'UNITÉ"),
            QStringLiteral("Comptée sur les quantités vendues des produits phares. Trois appareils font trois "
                           "commissions : c'est le même travail fait trois fois."),
            contenu));
        // Two points for the reader: the client's file decides who earns the commission, not the
        // till, and the choice is settled when the payment is taken.
        corps->addWidget(explicationBloc(
            QStringLiteral("QUI EST CRÉDITÉ D'UNE VENTE"),
            QStringLiteral("L'agent à qui le dossier du client appartient, et non celui qui tient la caisse. Le "
                           "commercial qui a fait le porte-à-porte ne doit pas voir sa commission partir au caissier. "
                           "C'est figé au moment de l'encaissement : un dossier réassigné plus tard ne déplace pas une "
                           "commission déjà payée."),
            contenu));
        // The totals of DecomptesCommerciauxModel follow the same rule, with one sum per currency
        // and no conversion.
        corps->addWidget(explicationBloc(
            QStringLiteral("DEUX DEVISES NE FONT JAMAIS UNE SOMME"),
            QStringLiteral("Un fixe en dollars et un transport en francs restent sur deux colonnes. Le taux du jour "
                           "n'est pas dans Zerya ; l'inventer donnerait un chiffre faux avec l'autorité d'un chiffre "
                           "juste."),
            contenu));
        QLabel* fin = explicationTexte(QStringLiteral("Rien n'est versé automatiquement : ces montants se lisent, se "
                                                      "vérifient, et se reportent sur le bulletin."),
                                       contenu, theme::TextRole::muted);
        fin->setStyleSheet(QStringLiteral("font-style:italic;"));
        corps->addWidget(fin);
        v->addLayout(corps);
        // Takes up the spare height, so the blocks stay together at the top when the sheet is
        // taller than its text.
        v->addStretch(1);
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The builder and the options are locals of the coroutine, so they stay alive while it is
    // suspended here. The task completes once the awaited sheet call does, and gives the caller no
    // result.
    co_await showZeryaSheet(from, construire, options);
}

} // namespace zerya::ui
