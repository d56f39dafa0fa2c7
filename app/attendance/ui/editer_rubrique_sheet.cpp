/*
 * Builds the form for a new or existing RubriquePaie and gives back the edited value. The segment
 * buttons write m_sens or m_mode, and rafraichir then redraws the checks, the help text and the
 * save button from those members and the name field, so the buttons follow the state and not the
 * reverse. resultat assembles the value from the copy kept at construction and the current inputs.
 * show opens the form in a sheet and returns what resultat gave when enregistre was emitted, or
 * none when the sheet closes otherwise.
 */
#include "attendance/ui/editer_rubrique_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace zerya::ui {

namespace {

constexpr int kEditerRubriqueIcone = 18;

// valeur goes into the edited rubrique and into the button's object name; libelle is what the user
// reads.
struct EditerRubriqueChoix {
    QString valeur;
    QString libelle;
    QString icone; // empty: none
};

} // namespace

// Without a rubrique the form starts from a default-constructed one. m_sens and m_mode are read
// from m_base, so m_base has to be declared before them in the class: declaration order, not this
// list, decides initialisation.
EditerRubriqueSheet::EditerRubriqueSheet(std::optional<models::RubriquePaie> rubrique, QWidget* parent)
    : QWidget(parent), m_base(rubrique.value_or(models::RubriquePaie{})), m_sens(m_base.sens), m_mode(m_base.modeDefaut)
{
    setObjectName(QStringLiteral("editerRubriqueSheet"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, theme::space::xl);
    v->setSpacing(theme::space::m);
    auto* tete = new SheetHeader(rubrique ? QStringLiteral("Modifier la rubrique") : QStringLiteral("Nouvelle rubrique"),
                                 {}, {}, SheetHeader::standardInsets(), this);
    tete->setObjectName(QStringLiteral("editerRubriqueTitre"));
    v->addWidget(tete);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::s);

    corps->addWidget(sheetCaption(QStringLiteral("Nom"), this));
    m_nom = new QLineEdit(m_base.nom, this);
    m_nom->setObjectName(QStringLiteral("editerRubriqueNom"));
    m_nom->setAccessibleName(QStringLiteral("Nom"));
    m_nom->setPlaceholderText(QStringLiteral("CNSS · Impôt professionnel · Prime de transport"));
    // Connected after the field got its text, so no signal reaches rafraichir before the widgets
    // it uses exist.
    connect(m_nom, &QLineEdit::textChanged, this, [this] { rafraichir(); });
    corps->addWidget(m_nom);
    corps->addSpacing(theme::space::s);

    // A choice of one value among segments.
    const auto segments = [this, corps](const QString& nom, const QList<EditerRubriqueChoix>& choix, QString& courant,
                                        QList<QPushButton*>& boutons) {
        auto* rangee = new QHBoxLayout;
        rangee->setSpacing(0);
        for (const EditerRubriqueChoix& c : choix) {
            auto* bouton = new QPushButton(c.libelle, this);
            // rafraichir finds a button by this ending, as in "editerRubriqueSens_gain", so name
            // and value must stay joined by an underscore.
            bouton->setObjectName(nom + QLatin1Char('_') + c.valeur);
            bouton->setCheckable(true);
            bouton->setCursor(Qt::PointingHandCursor);
            if (!c.icone.isEmpty())
                bouton->setIcon(icons::icon(c.icone, theme::brandRed(), kEditerRubriqueIcone));
            theme::ZeryaTheme::makeOutlined(bouton);
            // courant is held by reference after the constructor has returned, so segments may
            // only be given members such as m_sens. Clicking the segment already chosen makes Qt
            // uncheck it; rafraichir checks it again.
            connect(bouton, &QPushButton::clicked, this, [this, &courant, valeur = c.valeur] {
                courant = valeur;
                rafraichir();
            });
            rangee->addWidget(bouton, 1);
            boutons << bouton;
        }
        corps->addLayout(rangee);
    };

    corps->addWidget(sheetCaption(QStringLiteral("Cette rubrique…"), this));
    segments(QStringLiteral("editerRubriqueSens"),
             {{QStringLiteral("retenue"), QStringLiteral("Diminue"), QStringLiteral("remove")},
              {QStringLiteral("gain"), QStringLiteral("Augmente"), QStringLiteral("add")}},
             m_sens, m_sensBoutons);
    m_aideSens = sheetHint(QString(), this);
    m_aideSens->setObjectName(QStringLiteral("editerRubriqueSensAide"));
    corps->addWidget(m_aideSens);
    corps->addSpacing(theme::space::s);

    corps->addWidget(sheetCaption(QStringLiteral("Se renseigne le plus souvent en…"), this));
    segments(QStringLiteral("editerRubriqueMode"),
             {{QStringLiteral("pct"), QStringLiteral("Pourcentage"), {}},
              {QStringLiteral("abs"), QStringLiteral("Montant fixe"), {}}},
             m_mode, m_modeBoutons);
    corps->addWidget(sheetHint(QStringLiteral("Ce n'est qu'une proposition : chaque fiche peut choisir l'autre. Le "
                                              "pourcentage se calcule sur le salaire brut."),
                               this));
    corps->addSpacing(theme::space::m);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_enregistrer->setObjectName(QStringLiteral("editerRubriqueEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] {
        if (!m_nom->text().trimmed().isEmpty())
            emit enregistre();
    });
    corps->addWidget(m_enregistrer);
    v->addLayout(corps);
    v->addStretch(1);

    QTimer::singleShot(0, m_nom, [nom = m_nom] { nom->setFocus(Qt::OtherFocusReason); });
    // Comes last because it uses the buttons, the help label and the save button; it gives them
    // their first state.
    rafraichir();
}

EditerRubriqueSheet::~EditerRubriqueSheet() = default;

models::RubriquePaie EditerRubriqueSheet::resultat() const
{
    // Starting from m_base keeps the fields this form does not edit. actif is set whatever it was,
    // so saving an inactive rubrique activates it.
    models::RubriquePaie rubrique = m_base;
    rubrique.nom = m_nom->text().trimmed();
    rubrique.sens = m_sens;
    rubrique.modeDefaut = m_mode;
    rubrique.actif = true;
    return rubrique;
}

void EditerRubriqueSheet::rafraichir()
{
    // Any stored direction but "gain" takes from the net pay.
    const bool gain = m_sens == u"gain";
    for (QPushButton* bouton : m_sensBoutons)
        bouton->setChecked(bouton->objectName().endsWith(gain ? QStringLiteral("_gain") : QStringLiteral("_retenue")));
    // The underscore makes the whole value count: mode "pct" checks "editerRubriqueMode_pct"
    // alone. A mode that is neither "pct" nor "abs" leaves both unchecked.
    for (QPushButton* bouton : m_modeBoutons)
        bouton->setChecked(bouton->objectName().endsWith(QLatin1Char('_') + m_mode));
    m_aideSens->setText(gain ? QStringLiteral("Elle s'AJOUTE au net à payer. C'est le cas des primes et des indemnités.")
                             : QStringLiteral("Elle se RETIRE du net à payer. C'est le cas des cotisations et des "
                                              "impôts."));
    m_enregistrer->setEnabled(!m_nom->text().trimmed().isEmpty());
}

QCoro::Task<std::optional<models::RubriquePaie>> EditerRubriqueSheet::show(QWidget* context,
                                                                           std::optional<models::RubriquePaie> rubrique)
{
    // Written by the handler below and read after the wait, when the form may be gone; it stays
    // empty if enregistre is not emitted.
    auto resultat = std::make_shared<std::optional<models::RubriquePaie>>();
    SheetBuilder builder = [rubrique, resultat](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new EditerRubriqueSheet(rubrique, &sheet);
        connect(contenu, &EditerRubriqueSheet::enregistre, &sheet, [contenu, resultat, &sheet] {
            *resultat = contenu->resultat();
            // Called after the copy, since resultat() reads widgets that belong to the sheet. The
            // popped value itself is not used by show.
            sheet.pop(true);
        });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    co_await showZeryaSheet(context, builder, options);
    co_return *resultat;
}

} // namespace zerya::ui
