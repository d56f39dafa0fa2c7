/*
 * Shows a tenant's subscription plans and billable services on two tabs, and builds the sheets
 * that create, edit, delete or import them. The sheets write nothing themselves: each holds its
 * answer and emits fini, then its show coroutine copies the answer, closes the sheet and returns
 * it to the page. The page's action coroutines hand that answer to the controller, whose change
 * signals redraw the matching tab from scratch. Sheets and the delete question are called through
 * Deps, so a replacement must keep the same meaning for an empty answer: the user closed without
 * deciding.
 */
#include "subscribers/ui/offre_abo_screen.h"

#include "base/guarded_await.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "subscribers/ui/saisie_abo_sheets.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// The size is relative: facteur 0.85 gives a font at 85 % of the label's own. An invalid couleur,
// the default, sets no style sheet and so leaves the colour to the theme or to a later call such
// as offreAboGris.
QLabel* offreAboTexte(const QString& text, QWidget* parent, const QString& name = {}, double facteur = 1.0,
                      bool gras = false, const QColor& couleur = {})
{
    auto* label = new QLabel(text, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    // Names and descriptions typed by users pass through here. QLabel guesses the format by
    // default, so a name holding something like <b> would be read as markup instead of being shown
    // as typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = theme::ZeryaTheme::scaled(label->font(), facteur);
    f.setBold(gras);
    label->setFont(f);
    if (couleur.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(couleur)));
    return label;
}

// In the grey of the theme of the moment.
QLabel* offreAboGris(QLabel* label)
{
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// An icon in the grey of the theme of the moment, or in `couleur` when valid.
void offreAboIcone(QLabel* label, QStringView glyphe, int taille, const QColor& couleur = {})
{
    // The callback outlives this call, so the glyph name is captured as an owned QString: the view
    // passed in may point at characters that are gone by the time it runs. The colour test sits
    // inside the callback so that the grey is taken from the theme in force at that moment.
    theme::ZeryaTheme::follow(label, [label, glyphe = glyphe.toString(), taille, couleur] {
        const QColor c = couleur.isValid() ? couleur : theme::ZeryaTheme::current().hint;
        label->setPixmap(icons::icon(glyphe, c, taille).pixmap(taille, taille));
    });
}

// Stacks a caption over its field. The layout comes back without an owner, so the caller must add
// it to another layout or set it on a widget. The caption belongs to parent, which decides what
// hides it: see the amount block of the plan sheet.
QVBoxLayout* offreAboColonne(QWidget* parent, const QString& titre, QWidget* champ)
{
    auto* col = new QVBoxLayout;
    col->setSpacing(theme::space::xs);
    col->addWidget(offreAboTexte(titre, parent));
    col->addWidget(champ);
    return col;
}

// Installs the sheet's only layout, header first, and returns the inner column that the caller
// fills. The side margins are on that inner column alone, so the header spans the full width. Call
// it once per sheet, since a widget accepts a single layout.
QVBoxLayout* offreAboCorps(QWidget* sheet, const QString& titre)
{
    auto* lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(titre, {}, {}, SheetHeader::standardInsets(), sheet));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    lay->addLayout(corps);
    return corps;
}

// "USD" and "CDF"; a stored currency outside them is kept as a third entry.
DropDown* offreAboDevises(QWidget* parent, const QString& name, const QString& actuelle)
{
    auto* d = new DropDown(parent);
    d->setObjectName(name);
    d->addItems({QStringLiteral("USD"), QStringLiteral("CDF")});
    // With "EUR" stored, nothing matches, so it is appended and selected at index 2; saving the
    // sheet untouched then keeps "EUR". An empty currency is not appended: findText gives -1, max
    // raises it to 0 and "USD" is selected.
    if (d->findText(actuelle) < 0 && !actuelle.isEmpty())
        d->addItem(actuelle);
    d->setCurrentIndex(std::max(0, d->findText(actuelle)));
    return d;
}

QLineEdit* offreAboChamp(QWidget* parent, const QString& name, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(name);
    return e;
}

QPushButton* offreAboSupprimer(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("Supprimer"), parent);
    b->setObjectName(name);
    theme::ZeryaTheme::makeTextButton(b);
    b->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    return b;
}

// Opens a Sheet built from args, waits until it closes and returns its answer. Sheet needs a
// constructor taking args, a fini signal and a resultat() reader. If the sheet closes without
// emitting fini, the optional is still empty and the caller gets nullopt. The arguments are taken
// by value because the coroutine suspends, and references to a caller's temporaries would not
// survive that.
template<class Resultat, class Sheet, class... Args>
QCoro::Task<std::optional<Resultat>> offreAboOuvrir(QWidget* context, Args... args)
{
    // The answer lives in shared storage because both the signal handler and this coroutine use
    // it: the handler fills it while the sheet is open, and the coroutine reads it once the sheet
    // has closed.
    auto resultat = std::make_shared<std::optional<Resultat>>();
    SheetBuilder builder = [resultat, args...](ZeryaSheet& sheet) -> QWidget* {
        auto* s = new Sheet(args...);
        // The answer is copied before pop, as the widget that holds it goes away with the sheet.
        // Using the sheet as context drops the connection when the sheet is destroyed, so the
        // captured reference is not used after that.
        QObject::connect(s, &Sheet::fini, &sheet, [resultat, s, &sheet] {
            *resultat = s->resultat();
            sheet.pop(true);
        });
        return s;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.closeButton = false; // the header has its own
    QCoro::Task<QVariant> feuille = showZeryaSheet(context, std::move(builder), options);
    // Resumes however the sheet was closed. The value of the sheet's own task is ignored: only the
    // shared slot tells an answer from a dismissal.
    co_await std::move(feuille);
    co_return *resultat;
}

// The equal stretches above and below keep the icon and texts centred vertically, whatever height
// the caller's layout grants. The two texts get names derived from name: "offreAboFormulesVide"
// gives "offreAboFormulesVideTitre" and "offreAboFormulesVideTexte".
QWidget* offreAboVide(QWidget* parent, const QString& name, QStringView icone, const QString& titre,
                      const QString& texte)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    col->addStretch(1);
    auto* ic = new QLabel(w);
    offreAboIcone(ic, icone, 48);
    ic->setAlignment(Qt::AlignCenter);
    col->addWidget(ic);
    auto* t = offreAboTexte(titre, w, name + QStringLiteral("Titre"), 1.2, true);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    auto* p = offreAboGris(offreAboTexte(texte, w, name + QStringLiteral("Texte"), 0.95, false));
    p->setAlignment(Qt::AlignCenter);
    col->addWidget(p);
    col->addStretch(1);
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// Plan sheet

FormuleAboSheet::FormuleAboSheet(std::optional<models::FormuleAbo> formule, QList<models::ServiceAbo> services,
                                 bool peutSupprimer, QWidget* parent)
    : QWidget(parent), m_formule(formule.value_or(models::FormuleAbo{})), m_services(std::move(services))
{
    setObjectName(QStringLiteral("formuleAboSheet"));
    // A plan passed in without an id counts as new: its values prefill the fields, but the title
    // says so and no delete button is offered.
    const bool existante = formule.has_value() && !m_formule.id.isEmpty();
    // The mode and the chosen services are the two values kept in members while the sheet is open,
    // because buttons and chips change them step by step. The other fields stay in their widgets
    // until enregistrer reads them.
    m_mode = m_formule.mode;
    m_choisis = m_formule.services;
    QVBoxLayout* corps = offreAboCorps(this, existante ? QStringLiteral("Formule") : QStringLiteral("Nouvelle formule"));

    m_nom = offreAboChamp(this, QStringLiteral("formuleAboNom"), m_formule.nom);
    m_nom->setPlaceholderText(QStringLiteral("Abonnement mensuel, Passage à l'acte…"));
    corps->addLayout(offreAboColonne(this, QStringLiteral("Nom de la formule"), m_nom));

    corps->addWidget(
        offreAboGris(offreAboTexte(QStringLiteral("COMMENT LE MONTANT SE CONSTITUE"), this, {}, 0.8, true)));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A QButtonGroup is exclusive by default, so checking one of the two buttons unchecks the
    // other. choisirMode relies on this.
    auto* groupe = new QButtonGroup(this);
    m_fixe = new QPushButton(QStringLiteral("Montant fixe"), this);
    m_fixe->setObjectName(QStringLiteral("formuleAboModeFixe"));
    m_prestation = new QPushButton(QStringLiteral("Aux prestations"), this);
    m_prestation->setObjectName(QStringLiteral("formuleAboModePrestation"));
    for (QPushButton* b : {m_fixe, m_prestation}) {
        b->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(b);
        groupe->addButton(b);
        segments->addWidget(b, 1);
    }
    connect(m_fixe, &QPushButton::clicked, this, [this] { choisirMode(models::ModeAbo::fixe); });
    connect(m_prestation, &QPushButton::clicked, this, [this] { choisirMode(models::ModeAbo::prestation); });
    corps->addLayout(segments);
    m_aideMode = offreAboGris(offreAboTexte(QString(), this, QStringLiteral("formuleAboAideMode"), 0.85, false));
    corps->addWidget(m_aideMode);

    auto* rangee = new QHBoxLayout;
    m_rythme = new DropDown(this);
    m_rythme->setObjectName(QStringLiteral("formuleAboRythme"));
    for (models::Periodicite p : models::kPeriodicites)
        m_rythme->addItem(models::libelle(p), models::cle(p));
    // The entries carry the key of the period as data, and enregistrer reads that key back, so the
    // labels can change freely. A period absent from the list selects the first entry instead of
    // leaving the box empty.
    m_rythme->setCurrentIndex(std::max(0, m_rythme->findData(models::cle(m_formule.periodicite))));
    rangee->addLayout(offreAboColonne(this, QStringLiteral("Rythme"), m_rythme), 1);
    m_blocMontant = new QWidget(this);
    // Caption and field are both children of m_blocMontant, so rafraichir hides them together with
    // a single call. A zero amount shows as an empty field, which spares the user from erasing a 0
    // before typing.
    auto* bm = offreAboColonne(m_blocMontant, QStringLiteral("Montant"),
                               m_montant = offreAboChamp(m_blocMontant, QStringLiteral("formuleAboMontant"),
                                                         m_formule.montantFixe == 0
                                                             ? QString()
                                                             : texteDecimalAbo(m_formule.montantFixe)));
    // A layout set directly on a widget takes the style's default margins, unlike the nested
    // columns beside it. Zero margins keep this field level with the rhythm and currency fields.
    bm->setContentsMargins(0, 0, 0, 0);
    m_blocMontant->setLayout(bm);
    rangee->addWidget(m_blocMontant, 1);
    m_devise = offreAboDevises(this, QStringLiteral("formuleAboDevise"), m_formule.devise);
    rangee->addLayout(offreAboColonne(this, QStringLiteral("Devise"), m_devise));
    corps->addLayout(rangee);

    m_blocServices = new QWidget(this);
    m_blocServices->setObjectName(QStringLiteral("formuleAboServices"));
    auto* bs = new QVBoxLayout(m_blocServices);
    bs->setContentsMargins(0, 0, 0, 0);
    bs->addWidget(offreAboGris(offreAboTexte(QStringLiteral("SERVICES COUVERTS"), m_blocServices, {}, 0.8, true)));
    m_compteServices = offreAboTexte(QString(), m_blocServices, QStringLiteral("formuleAboCompteServices"), 0.85);
    bs->addWidget(m_compteServices);
    if (m_services.isEmpty()) {
        bs->addWidget(offreAboTexte(QStringLiteral("Aucun service n'est encore défini — onglet « Services facturables »."),
                                    m_blocServices, QStringLiteral("formuleAboAucunService"), 0.85, false,
                                    theme::warningOrange()));
    } else {
        auto* puces = new QWidget(m_blocServices);
        auto* flow = new FlowLayout(puces, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const models::ServiceAbo& s : m_services) {
            auto* puce = new QPushButton(s.nom, puces);
            puce->setObjectName(QStringLiteral("formuleAboPuce_") + s.id);
            puce->setCheckable(true);
            // The initial state is set before toggled is connected, so filling the chips does not
            // run the handler and leaves the order of m_choisis as stored.
            puce->setChecked(m_choisis.contains(s.id));
            theme::ZeryaTheme::makeOutlined(puce);
            const QString id = s.id;
            connect(puce, &QPushButton::toggled, this, [this, id](bool on) {
                // Removing before adding keeps each toggled id at most once in the list. A service
                // checked again goes to the end: from [a, b], unchecking a leaves [b], and
                // checking it again gives [b, a].
                m_choisis.removeAll(id);
                if (on)
                    m_choisis << id;
                rafraichir();
            });
            flow->addWidget(puce);
        }
        bs->addWidget(puces);
    }
    corps->addWidget(m_blocServices);

    // An unset threshold shows as an empty field, while a stored 0 shows as "0". enregistrer keeps
    // the same distinction on the way back.
    m_seuil = offreAboChamp(this, QStringLiteral("formuleAboSeuil"),
                            m_formule.seuilAlerte ? QString::number(*m_formule.seuilAlerte) : QString());
    m_seuil->setPlaceholderText(QStringLiteral("Laissé vide : le réglage de la maison"));
    // This only asks an on-screen keyboard for digits. It does not restrict what can be typed or
    // pasted, so the text still has to be parsed on saving.
    m_seuil->setInputMethodHints(Qt::ImhDigitsOnly);
    corps->addLayout(offreAboColonne(this, QStringLiteral("Prévenir combien de jours avant ?"), m_seuil));
    auto* aideSeuil = offreAboGris(offreAboTexte(
        QStringLiteral("Une formule journalière ne se prévient pas sept jours à l'avance."), this, {}, 0.8, false));
    // Caps the wrapped hint at two text lines plus 2 pixels. A longer text would be cut off, so
    // this limit must follow the wording.
    aideSeuil->setMaximumHeight(aideSeuil->fontMetrics().lineSpacing() * 2 + 2);
    corps->addWidget(aideSeuil);

    m_description = new QPlainTextEdit(m_formule.description, this);
    m_description->setObjectName(QStringLiteral("formuleAboDescription"));
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 2 + 16);
    corps->addLayout(offreAboColonne(this, QStringLiteral("Description (facultatif)"), m_description));

    auto* actif = new QHBoxLayout;
    auto* textesActif = new QVBoxLayout;
    textesActif->addWidget(offreAboTexte(QStringLiteral("Formule proposée"), this));
    textesActif->addWidget(offreAboGris(offreAboTexte(
        QStringLiteral("Désactivée, elle disparaît des nouveaux abonnements — ceux qui la portent la gardent."), this,
        {}, 0.8, false)));
    actif->addLayout(textesActif, 1);
    m_actif = new ToggleSwitch(this);
    m_actif->setObjectName(QStringLiteral("formuleAboActif"));
    m_actif->setChecked(m_formule.actif);
    actif->addWidget(m_actif);
    corps->addLayout(actif);

    auto* bouton = new QPushButton(QStringLiteral("Enregistrer"), this);
    bouton->setObjectName(QStringLiteral("formuleAboEnregistrer"));
    theme::ZeryaTheme::makeRaised(bouton);
    connect(bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    corps->addWidget(bouton);
    // Both conditions are needed: a new plan has nothing to delete, and an existing one may be
    // open to a user without the right to remove it.
    if (existante && peutSupprimer) {
        QPushButton* suppr = offreAboSupprimer(this, QStringLiteral("formuleAboSupprimer"));
        connect(suppr, &QPushButton::clicked, this, &FormuleAboSheet::supprimer);
        corps->addWidget(suppr);
    }
    // Has to come last: it sets the mode buttons, then reaches the help text, the amount block and
    // the services block through rafraichir, so those widgets must exist by now.
    choisirMode(m_mode);
}

// Default for Deps::feuilleFormule. Gives nullopt when the sheet is dismissed, a result with
// supprimer set when deletion was asked, and otherwise the edited plan. Nothing has been stored at
// that point: writing is left to editerFormule.
QCoro::Task<std::optional<ResultatFormuleAbo>> FormuleAboSheet::show(QWidget* context,
                                                                     std::optional<models::FormuleAbo> formule,
                                                                     QList<models::ServiceAbo> services,
                                                                     bool peutSupprimer)
{
    QCoro::Task<std::optional<ResultatFormuleAbo>> feuille =
        offreAboOuvrir<ResultatFormuleAbo, FormuleAboSheet>(context, formule, services, peutSupprimer);
    co_return co_await std::move(feuille);
}

void FormuleAboSheet::choisirMode(models::ModeAbo mode)
{
    // The mode is stored first because rafraichir derives everything from it.
    m_mode = mode;
    // In an exclusive group, Qt refuses to uncheck the button that is currently checked. Going
    // from fixed to per-service, this line therefore has no effect and the next one, by checking
    // the other button, does the switch. Both calls are needed to cover the two directions.
    m_fixe->setChecked(mode == models::ModeAbo::fixe);
    m_prestation->setChecked(mode == models::ModeAbo::prestation);
    rafraichir();
}

// Brings the visible parts in line with m_mode and m_choisis, and changes neither. The hidden
// block keeps its content: an amount typed before switching to services is still there when the
// user switches back. The unused half is only dropped in enregistrer.
void FormuleAboSheet::rafraichir()
{
    const bool fixe = m_mode == models::ModeAbo::fixe;
    m_aideMode->setText(fixe ? QStringLiteral("Le même montant à chaque période, quel que soit l'usage.")
                             : QStringLiteral("La facture de la période est la somme des actes enregistrés. "
                                              "Aucun montant à saisir ici."));
    m_blocMontant->setVisible(fixe);
    m_blocServices->setVisible(!fixe);
    // An empty choice is not an error: it means that all active services can be billed on the
    // plan. With two chips checked the text reads "2 service(s) choisi(s).".
    m_compteServices->setText(
        m_choisis.isEmpty() ? QStringLiteral("Aucun choisi : TOUS les services actifs seront facturables sur cette formule.")
                            : QStringLiteral("%1 service(s) choisi(s).").arg(m_choisis.size()));
}

// Checks the fields, builds the edited plan and emits fini, which closes the sheet. On a missing
// name or an unreadable fixed amount it shows a message and returns false, with the sheet still
// open and the input intact.
bool FormuleAboSheet::enregistrer()
{
    const QString nom = m_nom->text().trimmed();
    if (nom.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Donnez un nom à la formule."), SnackKind::Info, 4000, true);
        return false;
    }
    bool ok = false;
    // ok decides between two different changes further down. "7" sets the threshold to 7 and "0"
    // sets it to 0, while an empty field fails to parse and clears the threshold, so that the
    // general setting applies, as the placeholder announces.
    const int seuil = m_seuil->text().trimmed().toInt(&ok);
    const bool fixe = m_mode == models::ModeAbo::fixe;
    // The amount is parsed in both modes but only blocks saving in fixed mode. In the other mode
    // the field is hidden, and a leftover in it must not stop a user who cannot see it.
    if (const models::MontantSaisi lu = models::lireMontantSaisi(m_montant->text()); fixe && !lu.ok()) {
        SnackBar::showMessage(this, QStringLiteral("Montant : ") + lu.erreur, SnackKind::Info, 4000, true);
        return false;
    }
    models::FormuleAbo::Changes c;
    c.nom = nom;
    c.description = m_description->toPlainText().trimmed();
    c.mode = m_mode;
    c.periodicite = models::periodiciteDepuis(m_rythme->currentData().toString());
    // Only the half that matches the mode is kept. A fixed plan of 20 with two services chosen
    // earlier is saved as 20 with no services; in the other mode it is saved as 0 with those two
    // services.
    c.montantFixe = fixe ? lireNombreAbo(m_montant->text()) : 0.0;
    c.devise = m_devise->currentText();
    c.services = fixe ? QStringList() : m_choisis;
    c.actif = m_actif->isChecked();
    if (ok)
        c.seuilAlerte = seuil;
    else
        c.effacerSeuil = true;
    // The changes are applied on top of the plan the sheet was opened with, and the id is not
    // among them, so the page can tell an edit from a creation. The result must be in place before
    // fini, since the handler in offreAboOuvrir reads it during the emit.
    m_resultat = {m_formule.copyWith(c), false};
    emit fini();
    return true;
}

// Only records the request. The right and the user's confirmation are checked by editerFormule
// once the sheet has closed.
void FormuleAboSheet::supprimer()
{
    m_resultat = {std::nullopt, true};
    emit fini();
}

// ---------------------------------------------------------------------------
// Service sheet

ServiceAboSheet::ServiceAboSheet(std::optional<models::ServiceAbo> service, bool peutSupprimer, QWidget* parent)
    : QWidget(parent), m_service(service.value_or(models::ServiceAbo{}))
{
    setObjectName(QStringLiteral("serviceAboSheet"));
    // As with plans, a service without an id is treated as new and gets no delete button, even
    // when its other fields are prefilled.
    const bool existant = service.has_value() && !m_service.id.isEmpty();
    QVBoxLayout* corps = offreAboCorps(this, existant ? QStringLiteral("Service") : QStringLiteral("Nouveau service"));

    m_nom = offreAboChamp(this, QStringLiteral("serviceAboNom"), m_service.nom);
    corps->addLayout(offreAboColonne(this, QStringLiteral("Nom du service"), m_nom));
    auto* rangee = new QHBoxLayout;
    // A zero price shows as an empty field, like the amount of a plan.
    m_prix = offreAboChamp(this, QStringLiteral("serviceAboPrix"),
                           m_service.prixUnitaire == 0 ? QString() : texteDecimalAbo(m_service.prixUnitaire));
    rangee->addLayout(offreAboColonne(this, QStringLiteral("Prix unitaire"), m_prix), 1);
    m_devise = offreAboDevises(this, QStringLiteral("serviceAboDevise"), m_service.devise);
    rangee->addLayout(offreAboColonne(this, QStringLiteral("Devise"), m_devise));
    corps->addLayout(rangee);
    m_unite = offreAboChamp(this, QStringLiteral("serviceAboUnite"), m_service.unite);
    m_unite->setPlaceholderText(QStringLiteral("séance, heure, kg, passage…"));
    corps->addLayout(offreAboColonne(this, QStringLiteral("Unité comptée (facultatif)"), m_unite));
    corps->addWidget(offreAboGris(offreAboTexte(
        QStringLiteral("C'est elle qui empêche de facturer des heures au prix de la séance."), this, {}, 0.8, false)));
    auto* actif = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    textes->addWidget(offreAboTexte(QStringLiteral("Actif"), this));
    textes->addWidget(offreAboGris(offreAboTexte(
        QStringLiteral(
            "Inactif, il ne se propose plus à l'enregistrement — les prestations déjà saisies ne bougent pas."),
        this, {}, 0.8, false)));
    actif->addLayout(textes, 1);
    m_actif = new ToggleSwitch(this);
    m_actif->setObjectName(QStringLiteral("serviceAboActif"));
    m_actif->setChecked(m_service.actif);
    actif->addWidget(m_actif);
    corps->addLayout(actif);

    auto* bouton = new QPushButton(QStringLiteral("Enregistrer"), this);
    bouton->setObjectName(QStringLiteral("serviceAboEnregistrer"));
    theme::ZeryaTheme::makeRaised(bouton);
    connect(bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    corps->addWidget(bouton);
    if (existant && peutSupprimer) {
        QPushButton* suppr = offreAboSupprimer(this, QStringLiteral("serviceAboSupprimer"));
        connect(suppr, &QPushButton::clicked, this, &ServiceAboSheet::supprimer);
        corps->addWidget(suppr);
    }
}

QCoro::Task<std::optional<ResultatServiceAbo>> ServiceAboSheet::show(QWidget* context,
                                                                     std::optional<models::ServiceAbo> service,
                                                                     bool peutSupprimer)
{
    QCoro::Task<std::optional<ResultatServiceAbo>> feuille =
        offreAboOuvrir<ResultatServiceAbo, ServiceAboSheet>(context, service, peutSupprimer);
    co_return co_await std::move(feuille);
}

// Returns false and leaves the sheet open while the name is blank or the price cannot be read.
// Otherwise it stores the result and emits fini, in that order, because the handler reads the
// result during the emit.
bool ServiceAboSheet::enregistrer()
{
    const QString nom = m_nom->text().trimmed();
    if (nom.isEmpty())
        return false;
    if (const models::MontantSaisi lu = models::lireMontantSaisi(m_prix->text()); !lu.ok()) {
        SnackBar::showMessage(this, QStringLiteral("Prix : ") + lu.erreur, SnackKind::Info, 4000, true);
        return false;
    }
    models::ServiceAbo::Changes c;
    c.nom = nom;
    c.prixUnitaire = lireNombreAbo(m_prix->text());
    c.devise = m_devise->currentText();
    // The unit is optional and may be saved empty; the list then shows the price without a " / "
    // part.
    c.unite = m_unite->text().trimmed();
    c.actif = m_actif->isChecked();
    m_resultat = {m_service.copyWith(c), false};
    emit fini();
    return true;
}

void ServiceAboSheet::supprimer()
{
    m_resultat = {std::nullopt, true};
    emit fini();
}

// ---------------------------------------------------------------------------
// Import sheet

ImportAboSheet::ImportAboSheet(QList<models::CatalogItem> items, QWidget* parent)
    : QWidget(parent), m_items(std::move(items))
{
    setObjectName(QStringLiteral("importAboSheet"));
    QVBoxLayout* corps = offreAboCorps(this, QStringLiteral("Reprendre du catalogue"));
    corps->addWidget(offreAboGris(
        offreAboTexte(QStringLiteral("Les prix sont RECOPIÉS, pas liés : les ajuster ici ne touche pas au catalogue."),
                      this, {}, 0.9, false)));
    // One checkbox is appended per item, in the same order, so m_cases and m_items share their
    // indexes. coches() depends on it: skipping or sorting rows here would make it return the
    // wrong items.
    for (const models::CatalogItem& item : m_items) {
        auto* ligne = new QHBoxLayout;
        auto* c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("importAboCase"));
        // rafraichir writes to m_reprendre, which is created after this loop. The boxes must
        // therefore stay unchecked until the constructor has finished building the button.
        connect(c, &QCheckBox::toggled, this, &ImportAboSheet::rafraichir);
        m_cases << c;
        ligne->addWidget(c);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(0);
        textes->addWidget(offreAboTexte(item.name, this));
        textes->addWidget(offreAboGris(offreAboTexte(models::montantAbo(item.devise, item.pv), this, {}, 0.85, false)));
        ligne->addLayout(textes, 1);
        corps->addLayout(ligne);
    }
    m_reprendre = new QPushButton(this);
    m_reprendre->setObjectName(QStringLiteral("importAboReprendre"));
    theme::ZeryaTheme::makeRaised(m_reprendre);
    // fini is emitted only with at least one box checked, so an empty list returned by show can
    // only mean that the sheet was dismissed.
    connect(m_reprendre, &QPushButton::clicked, this, [this] {
        if (!coches().isEmpty())
            emit fini();
    });
    corps->addWidget(m_reprendre);
    // Sets the first state of the button, which has no text until then: "Reprendre 0 service(s)",
    // disabled.
    rafraichir();
}

// Same hand-over as offreAboOuvrir, but with a plain list in place of an optional, since an empty
// list already says that nothing was chosen. The items are read from the checkboxes before the
// sheet is popped.
QCoro::Task<QList<models::CatalogItem>> ImportAboSheet::show(QWidget* context, QList<models::CatalogItem> items)
{
    auto resultat = std::make_shared<QList<models::CatalogItem>>();
    SheetBuilder builder = [resultat, items](ZeryaSheet& sheet) -> QWidget* {
        auto* s = new ImportAboSheet(items);
        QObject::connect(s, &ImportAboSheet::fini, &sheet, [resultat, s, &sheet] {
            *resultat = s->coches();
            sheet.pop(true);
        });
        return s;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QCoro::Task<QVariant> feuille = showZeryaSheet(context, std::move(builder), options);
    co_await std::move(feuille);
    co_return *resultat;
}

// Checks or unchecks a row from code, with the same effect as a click, since toggled then updates
// the button. An index outside the list is ignored.
void ImportAboSheet::cocher(int index, bool coche)
{
    if (index >= 0 && index < m_cases.size())
        m_cases.at(index)->setChecked(coche);
}

// Walks the boxes from top to bottom, so the result follows the order of the items and not the
// order of the clicks: checking row 3 and then row 0 gives items 0 and 3.
QList<models::CatalogItem> ImportAboSheet::coches() const
{
    QList<models::CatalogItem> out;
    for (qsizetype i = 0; i < m_cases.size(); ++i) {
        if (m_cases.at(i)->isChecked())
            out << m_items.at(i);
    }
    return out;
}

void ImportAboSheet::rafraichir()
{
    const qsizetype n = coches().size();
    m_reprendre->setText(QStringLiteral("Reprendre %1 service(s)").arg(n));
    m_reprendre->setEnabled(n > 0);
}

// ---------------------------------------------------------------------------
// The page

OffreAboScreen::OffreAboScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("offreAboScreen"));
    // Slots already filled by the caller are kept; only empty ones receive the real sheets and
    // dialog. After these tests the actions can call all four without checking them.
    if (!m_deps.feuilleFormule)
        m_deps.feuilleFormule = &FormuleAboSheet::show;
    if (!m_deps.feuilleService)
        m_deps.feuilleService = &ServiceAboSheet::show;
    if (!m_deps.feuilleImport)
        m_deps.feuilleImport = &ImportAboSheet::show;
    if (!m_deps.confirmerSuppression) {
        // The lambda captures nothing, and its parameters are taken by value, so they are copied
        // into the coroutine's frame. A capture would live in the closure instead and could be
        // gone when the coroutine resumes.
        m_deps.confirmerSuppression = [](QWidget* from, QString titre, QString texte) -> QCoro::Task<bool> {
            QCoro::Task<bool> question =
                confirmAlert(from, QStringLiteral("offreAboSuppression"), std::move(titre), std::move(texte));
            co_return co_await std::move(question);
        };
    }
    // The controller is a child of the page and goes away with it. Without a user the repository
    // gets an empty tenant id instead of a null pointer being read.
    m_controleur = new state::OffreAboController(
        data::AbonnementRepository(m_deps.user ? m_deps.user->tenantId : QString(), m_deps.user, m_deps.documents),
        m_deps.catalogue, this);
    connect(m_controleur, &state::OffreAboController::annonce, this, [this](const QString& m) { annoncer(m); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Offre d'abonnement"), {}, nullptr, m_deps.showBack, this);
    bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    m_onglets = new QTabWidget(this);
    m_onglets->setObjectName(QStringLiteral("offreAboOnglets"));
    // Builds one scrollable tab and hands back two things: the scroll area as return value, and
    // the column to fill through the reference parameter. The column is set on contenu, which the
    // redraw methods find again with parentWidget().
    auto page = [this](QVBoxLayout*& liste) {
        auto* defile = new QScrollArea(m_onglets);
        defile->setWidgetResizable(true);
        defile->setFrameShape(QFrame::NoFrame);
        auto* contenu = new QWidget(defile);
        liste = new QVBoxLayout(contenu);
        liste->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        defile->setWidget(readableColumn(contenu, defile));
        return defile;
    };
    m_pageFormules = page(m_listeFormules);
    m_pageServices = page(m_listeServices);
    m_onglets->addTab(m_pageFormules, QStringLiteral("Formules"));
    m_onglets->addTab(m_pageServices, QStringLiteral("Services facturables"));
    lay->addWidget(m_onglets, 1);

    // The signals are connected before the first drawing, and both tabs are then drawn once by
    // hand, so that each shows its rows or its empty state without waiting for a change.
    connect(m_controleur, &state::OffreAboController::formulesChanged, this, [this] { redessinerFormules(); });
    connect(m_controleur, &state::OffreAboController::servicesChanged, this, [this] { redessinerServices(); });
    redessinerFormules();
    redessinerServices();
}

OffreAboScreen::~OffreAboScreen() = default;

void OffreAboScreen::annoncer(const QString& message, int dureeMs)
{
    SnackBar::showMessage(this, message, SnackKind::Info, dureeMs, true);
}

// Empties a list before it is redrawn. Only direct widgets and spacers are handled: widgets inside
// a nested layout would stay on screen, so rows have to be single widgets, as they are in both
// redraw methods.
static void offreAboVider(QVBoxLayout* liste)
{
    while (QLayoutItem* item = liste->takeAt(0)) {
        // Deferred deletion matters because a redraw may be started from the click of one of these
        // very buttons. Deleting it at once would destroy an object whose signal is still being
        // delivered.
        if (QWidget* w = item->widget())
            w->deleteLater();
        // takeAt gives up ownership of the item, so it has to be deleted here. This frees the
        // layout's wrapper, not the widget.
        delete item;
    }
}

// Rebuilds the whole tab from the controller's list, either rows or the empty state, and then adds
// the creation button. In both cases something with stretch 1 sits before that button and pushes
// it to the bottom of the page.
void OffreAboScreen::redessinerFormules()
{
    offreAboVider(m_listeFormules);
    QWidget* hote = m_listeFormules->parentWidget();
    const QList<models::FormuleAbo>& formules = m_controleur->formules();
    if (formules.isEmpty()) {
        m_listeFormules->addWidget(offreAboVide(
            hote, QStringLiteral("offreAboFormulesVide"), u"sell", QStringLiteral("Aucune formule"),
            QStringLiteral("Une formule dit ce qu'un abonné paie et à quel rythme.\n\n"
                           "Au FORFAIT : un montant fixe par mois, par semaine ou par jour, qu'il vienne dix fois ou zéro.\n\n"
                           "SELON LES PRESTATIONS : chaque acte a son prix, et la facture de la période est la somme "
                           "des actes rendus.")),
                                   1);
    } else {
        for (const models::FormuleAbo& f : formules) {
            // The row is a flat button that holds its own layout. Plain labels let mouse presses
            // through to their parent, so a click anywhere on the row reaches the button.
            auto* ligne = new QPushButton(hote);
            ligne->setObjectName(QStringLiteral("offreAboFormule"));
            ligne->setFlat(true);
            auto* rl = new QHBoxLayout(ligne);
            auto* ic = new QLabel(ligne);
            // An active plan gets the brand red. An inactive one passes an invalid colour, which
            // offreAboIcone turns into the theme's grey.
            offreAboIcone(ic, f.mode == models::ModeAbo::fixe ? u"lock_clock" : u"checklist", 22,
                          f.actif ? theme::brandRed() : QColor());
            rl->addWidget(ic);
            auto* textes = new QVBoxLayout;
            textes->addWidget(offreAboTexte(f.nom.isEmpty() ? QStringLiteral("Sans nom") : f.nom, ligne,
                                            QStringLiteral("offreAboFormuleNom"), 1.0, true));
            textes->addWidget(
                offreAboGris(offreAboTexte(f.resume() + (f.actif ? QString() : QStringLiteral(" · inactive")), ligne,
                                           QStringLiteral("offreAboFormuleResume"), 0.85, false)));
            rl->addLayout(textes, 1);
            auto* chevron = new QLabel(ligne);
            offreAboIcone(chevron, u"chevron_right", 20);
            rl->addWidget(chevron);
            // A QPushButton computes its size from its own text and icon, not from a layout placed
            // inside it. Without this minimum the row would have the height of an empty button and
            // squeeze its two lines of text.
            ligne->setMinimumHeight(56);
            // The plan is captured by copy, because the controller's list can change while the row
            // is still on screen. The coroutine starts at once; the callback is empty as nothing
            // here depends on its end.
            connect(ligne, &QPushButton::clicked, this, [this, f] { QCoro::connect(editerFormule(f), this, [] {}); });
            m_listeFormules->addWidget(ligne);
            m_listeFormules->addWidget(theme::ZeryaTheme::divider(hote));
        }
        m_listeFormules->addStretch(1);
    }
    auto* nouvelle = new QPushButton(QStringLiteral("Nouvelle formule"), hote);
    nouvelle->setObjectName(QStringLiteral("offreAboNouvelleFormule"));
    theme::ZeryaTheme::makeRaised(nouvelle);
    connect(nouvelle, &QPushButton::clicked, this, [this] { QCoro::connect(editerFormule(std::nullopt), this, [] {}); });
    m_listeFormules->addWidget(nouvelle);
}

// Same construction as redessinerFormules, with two buttons at the bottom: one takes services over
// from the catalogue, the other creates one by hand.
void OffreAboScreen::redessinerServices()
{
    offreAboVider(m_listeServices);
    QWidget* hote = m_listeServices->parentWidget();
    const QList<models::ServiceAbo>& services = m_controleur->services();
    if (services.isEmpty()) {
        m_listeServices->addWidget(
            offreAboVide(hote, QStringLiteral("offreAboServicesVide"), u"price_change",
                         QStringLiteral("Aucun service facturable"),
                         QStringLiteral("Un service est un acte que vous rendez, avec son prix unitaire : une séance, "
                                        "un passage, un kilo.\n\n"
                                        "C'est la brique des formules « selon les prestations » : quand l'acte est rendu, "
                                        "on l'enregistre, et ce que doit l'abonné se constitue tout seul.")),
            1);
    } else {
        for (const models::ServiceAbo& s : services) {
            auto* ligne = new QPushButton(hote);
            ligne->setObjectName(QStringLiteral("offreAboService"));
            ligne->setFlat(true);
            auto* rl = new QHBoxLayout(ligne);
            auto* textes = new QVBoxLayout;
            textes->addWidget(offreAboTexte(s.nom.isEmpty() ? QStringLiteral("Sans nom") : s.nom, ligne,
                                            QStringLiteral("offreAboServiceNom"), 1.0, true));
            // The second line is put together from what is known: the amount, then the unit, then
            // the state. An inactive service counted in kg ends with " / kg · inactif", and an
            // active one without a unit shows the amount alone.
            QString sous = models::montantAbo(s.devise, s.prixUnitaire);
            if (!s.unite.isEmpty())
                sous += QStringLiteral(" / ") + s.unite;
            if (!s.actif)
                sous += QStringLiteral(" · inactif");
            textes->addWidget(
                offreAboGris(offreAboTexte(sous, ligne, QStringLiteral("offreAboServicePrix"), 0.85, false)));
            rl->addLayout(textes, 1);
            auto* chevron = new QLabel(ligne);
            offreAboIcone(chevron, u"chevron_right", 20);
            rl->addWidget(chevron);
            ligne->setMinimumHeight(56);
            connect(ligne, &QPushButton::clicked, this, [this, s] { QCoro::connect(editerService(s), this, [] {}); });
            m_listeServices->addWidget(ligne);
            m_listeServices->addWidget(theme::ZeryaTheme::divider(hote));
        }
        m_listeServices->addStretch(1);
    }
    auto* importer = new QPushButton(QStringLiteral("Reprendre des services du catalogue"), hote);
    importer->setObjectName(QStringLiteral("offreAboImporter"));
    theme::ZeryaTheme::follow(importer, [importer] {
        importer->setIcon(icons::icon(u"download", theme::ZeryaTheme::current().primary, 18));
    });
    theme::ZeryaTheme::makeTextButton(importer);
    connect(importer, &QPushButton::clicked, this, [this] { QCoro::connect(importerDuCatalogue(), this, [] {}); });
    m_listeServices->addWidget(importer);
    auto* nouveau = new QPushButton(QStringLiteral("Nouveau service"), hote);
    nouveau->setObjectName(QStringLiteral("offreAboNouveauService"));
    theme::ZeryaTheme::makeRaised(nouveau);
    connect(nouveau, &QPushButton::clicked, this, [this] { QCoro::connect(editerService(std::nullopt), this, [] {}); });
    m_listeServices->addWidget(nouveau);
}

// ---------------------------------------------------------------------------
// Actions

QCoro::Task<void> OffreAboScreen::editerFormule(std::optional<models::FormuleAbo> formule)
{
    // The services are read before the sheet opens because it needs them for its chips. Having no
    // list at all ends the action here, while an empty list still opens the sheet, which then
    // points the user to the services tab.
    QCoro::Task<std::optional<QList<models::ServiceAbo>>> lecture = m_controleur->lireServices();
    const std::optional<QList<models::ServiceAbo>> services = co_await std::move(lecture);
    if (!services)
        co_return;
    // The function is copied into the coroutine's frame, so it stays alive until the coroutine
    // ends, independently of m_deps. The other actions do the same with theirs.
    auto feuille = m_deps.feuilleFormule;
    QCoro::Task<std::optional<ResultatFormuleAbo>> ouverte =
        feuille(this, formule, *services, m_controleur->peutGerer());
    const std::optional<ResultatFormuleAbo> r = co_await guarded(this, std::move(ouverte));
    if (!r)
        co_return;
    if (r->supprimer) {
        // A plan that was never stored has nothing to delete. The sheet offers no delete button in
        // that case, but feuilleFormule can be replaced, so the condition is checked again here.
        if (!formule || formule->id.isEmpty())
            co_return;
        // The sheet only learned the right when it was opened. Reading it again before the
        // question covers a change made in the meantime, and avoids asking for a confirmation that
        // could not be followed.
        if (!m_controleur->peutGerer()) {
            annoncer(QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
            co_return;
        }
        // Subscribers on the plan keep its identifier and lose their amounts:
        // the user confirms first.
        const QString nom = formule->nom.isEmpty() ? QStringLiteral("Sans nom") : formule->nom;
        auto confirmer = m_deps.confirmerSuppression;
        // The question names the plan, with the same "Sans nom" fallback as the list, so that the
        // user recognises the row that was clicked.
        QCoro::Task<bool> question = confirmer(
            this, QStringLiteral("Supprimer cette formule ?"),
            QStringLiteral("« %1 » disparaît de l'offre : ses abonnés afficheront « Formule supprimée ».").arg(nom));
        const bool oui = co_await guarded(this, std::move(question));
        if (!oui)
            co_return;
        QCoro::Task<void> suppression = m_controleur->supprimerFormule(formule->id);
        co_await std::move(suppression);
        co_return;
    }
    if (!r->formule)
        co_return;
    // Covers creation and edit alike. The tab is not touched here: it is redrawn when the
    // controller emits formulesChanged.
    QCoro::Task<void> ecriture = m_controleur->enregistrerFormule(*r->formule);
    co_await std::move(ecriture);
}

// Follows the path of editerFormule without the first read, since the service sheet needs no other
// data. A null answer ends the action with nothing written.
QCoro::Task<void> OffreAboScreen::editerService(std::optional<models::ServiceAbo> service)
{
    auto feuille = m_deps.feuilleService;
    QCoro::Task<std::optional<ResultatServiceAbo>> ouverte = feuille(this, service, m_controleur->peutGerer());
    const std::optional<ResultatServiceAbo> r = co_await guarded(this, std::move(ouverte));
    if (!r)
        co_return;
    if (r->supprimer) {
        // Deletion needs a stored id, so a request for a service that was never saved ends here.
        if (!service || service->id.isEmpty())
            co_return;
        QCoro::Task<void> suppression = m_controleur->supprimerService(service->id);
        co_await std::move(suppression);
        co_return;
    }
    if (!r->service)
        co_return;
    QCoro::Task<void> ecriture = m_controleur->enregistrerService(*r->service);
    co_await std::move(ecriture);
}

QString OffreAboScreen::texteImport(const data::ImportServicesAbo& r)
{
    return state::OffreAboController::texteImport(r);
}

// Runs in three steps: read the catalogue's services, let the user check some, then write them and
// report. The first two can end the action without a message from this method: no list from the
// controller, or nothing chosen.
QCoro::Task<void> OffreAboScreen::importerDuCatalogue()
{
    QCoro::Task<std::optional<QList<models::CatalogItem>>> lecture = m_controleur->servicesDuCatalogue();
    const std::optional<QList<models::CatalogItem>> retenus = co_await std::move(lecture);
    if (!retenus)
        co_return;
    auto feuille = m_deps.feuilleImport;
    QCoro::Task<QList<models::CatalogItem>> ouverte = feuille(this, *retenus);
    const QList<models::CatalogItem> coches = co_await guarded(this, std::move(ouverte));
    if (coches.isEmpty())
        co_return;
    // The import waits for the server, batch after batch: its report may come
    // after the page was left, and then shows over the window that held it.
    QPointer<OffreAboScreen> self(this);
    // Both pointers have to be taken before the wait, because window() can no longer be called on
    // a page that has been destroyed. QPointer turns null by itself when its widget goes away.
    QPointer<QWidget> fenetre(window());
    QCoro::Task<data::ImportServicesAbo> ecriture = m_controleur->importer(coches);
    const data::ImportServicesAbo r = co_await std::move(ecriture);
    // Three cases: the page still exists and shows the report; only its window is left and shows
    // it instead; both are gone and nothing is shown. From here on the page may no longer exist,
    // so the code works with locals and reads no member. A report that carries a failure stays 8
    // seconds instead of 4.
    QWidget* ou = self ? static_cast<QWidget*>(self.data()) : fenetre.data();
    if (ou)
        SnackBar::showMessage(ou, texteImport(r), SnackKind::Info, r.echec.isEmpty() ? 4000 : 8000, true);
}

} // namespace zerya::ui
