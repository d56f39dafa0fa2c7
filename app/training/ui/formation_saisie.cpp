/*
 * Builds the labelled inputs, the error line and the red button that training dialogs are put
 * together from, and reads the amounts typed in them. A dialog creates its fields with
 * champFormation, places them in a scroll area with defilementFormation, then wires its button
 * through validerFormation, whose callback returns the reason for a refusal. For an amount, that
 * reason comes from refusMontantFormation, while lireMontantFormation gives the number itself. No
 * state is kept here: the widgets belong to their Qt parents.
 */
#include "training/ui/formation_saisie.h"

#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// Beyond this, a dialog's fields scroll.
constexpr int kFormationHauteurDefilement = 520;

} // namespace

// The result alone does not tell a typed 0 from a refused text; refusMontantFormation makes that
// difference.
double lireMontantFormation(const QString& texte)
{
    return models::montantOuZero(texte);
}

QString refusMontantFormation(const QString& texte, bool positif)
{
    const models::MontantSaisi lu = models::lireMontantSaisi(texte);
    if (!lu.ok())
        return lu.erreur;
    // Written as a negation so that a NaN would be refused too. With `positif`, 0 is refused and
    // 0.5 passes; without it, whatever the parser accepted passes.
    if (positif && !(lu.valeur > 0))
        return QStringLiteral("Indiquez un montant supérieur à 0.");
    return {};
}

QString ChampFormation::texte() const
{
    // A ChampFormation not built by champFormation has neither input and gives an empty text.
    if (ligne)
        return ligne->text();
    return zone ? zone->toPlainText() : QString();
}

ChampFormation champFormation(const QString& label, const QString& texte, const QString& objectName, QWidget* parent,
                              OptionsChampFormation options)
{
    ChampFormation champ;
    champ.widget = new QWidget(parent);
    auto* v = new QVBoxLayout(champ.widget);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xxs);
    auto* titre = new QLabel(label, champ.widget);
    theme::ZeryaTheme::setTextRole(titre, theme::TextRole::hint);
    v->addWidget(titre);
    QWidget* saisie = nullptr;
    if (options.lignes > 1) {
        champ.zone = new QPlainTextEdit(texte, champ.widget);
        champ.zone->setPlaceholderText(options.hint);
        // Tab moves on to the next field instead of typing a tab character into the text.
        champ.zone->setTabChangesFocus(true);
        champ.zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The lines asked for, inside the field's padding.
        const int ligne = QFontMetrics(champ.zone->font()).lineSpacing();
        // The height is fixed, so a longer text scrolls inside the field. With a line spacing of
        // 16 and 3 lines asked for, the text gets 48 pixels, the spacing terms coming on top.
        champ.zone->setFixedHeight(ligne * options.lignes + 2 * theme::space::l + theme::space::m);
        saisie = champ.zone;
    } else {
        champ.ligne = new QLineEdit(texte, champ.widget);
        champ.ligne->setPlaceholderText(options.hint);
        // These hints guide the input method only and reject nothing typed, so a decimal field
        // still needs refusMontantFormation.
        switch (options.clavier) {
        case ClavierFormation::telephone:
            champ.ligne->setInputMethodHints(Qt::ImhDialableCharactersOnly);
            break;
        case ClavierFormation::email:
            champ.ligne->setInputMethodHints(Qt::ImhEmailCharactersOnly);
            break;
        case ClavierFormation::decimal:
            champ.ligne->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            break;
        case ClavierFormation::texte:
            break;
        }
        saisie = champ.ligne;
    }
    saisie->setObjectName(objectName);
    saisie->setAccessibleName(label);
    saisie->setEnabled(options.actif);
    v->addWidget(saisie);
    titre->setBuddy(saisie);
    // Put off to the event loop, because the dialog is still being built at this point. With
    // `saisie` as the timer's context, the call is dropped if the input is destroyed first.
    if (options.autofocus)
        QTimer::singleShot(0, saisie, [saisie] { saisie->setFocus(Qt::OtherFocusReason); });
    return champ;
}

void defilementFormation(QScrollArea* scroll, QWidget* corps)
{
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(corps);
    // As wide as the dialog leaves it, where the chips wrap.
    const QWidget* dialog = scroll->window();
    // `scroll` must already sit in the dialog, and the dialog must have its minimum width, since
    // both are read here. If that width is 440 and space::l were 16, the fields are measured at
    // 408, or wider if they cannot shrink that far.
    const int largeur = std::max(corps->minimumSizeHint().width(),
                                 (dialog ? dialog->minimumWidth() : 0) - 2 * theme::space::l);
    // The height is measured before anything is shown, so the style and the layout are brought up
    // to date first. `corps` must have a layout.
    corps->ensurePolished();
    corps->layout()->activate();
    const int hauteur = corps->hasHeightForWidth() ? corps->heightForWidth(largeur) : corps->sizeHint().height();
    // Fields 300 high get 300 plus space::xl; fields 900 high are held at 520 and scroll.
    scroll->setMinimumHeight(std::min(hauteur + theme::space::xl, kFormationHauteurDefilement));
}

QPushButton* boutonRougeFormation(const QString& label, const QString& objectName, QWidget* parent)
{
    auto* bouton = new QPushButton(label, parent);
    bouton->setObjectName(objectName);
    // Keeps Enter in a field from clicking this button as the dialog's automatic default.
    bouton->setAutoDefault(false);
    // The two colours go in one arg() call for %1 and %2; each later call fills the lowest marker
    // left, so their order must follow %3, %4, %5.
    bouton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                                         "padding:%4px %5px;font-weight:600;}")
                              .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                              .arg(theme::radius::m)
                              .arg(theme::space::s)
                              .arg(theme::space::l));
    return bouton;
}

QLabel* erreurFormation(const QString& objectName, QWidget* parent)
{
    auto* erreur = new QLabel(parent);
    erreur->setObjectName(objectName);
    erreur->setWordWrap(true);
    theme::ZeryaTheme::styleWith(erreur, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::brandRed()));
    });
    erreur->hide();
    return erreur;
}

void validerFormation(QDialog* dialog, QPushButton* bouton, QLabel* erreur, std::function<QString()> refus)
{
    // `refus` runs again at each click, so it has to read the fields' present content. With
    // `dialog` as context the connection ends with the dialog, and `erreur`, held as a plain
    // pointer, must live as long as it does.
    QObject::connect(bouton, &QPushButton::clicked, dialog, [dialog, erreur, refus = std::move(refus)] {
        const QString raison = refus();
        if (raison.isEmpty()) {
            dialog->accept();
            return;
        }
        erreur->setText(raison);
        erreur->show();
    });
}

} // namespace zerya::ui
