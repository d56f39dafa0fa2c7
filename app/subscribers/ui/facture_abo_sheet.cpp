/*
 * Shows one subscriber's invoice as a summary with three actions, and leaves the work itself to a
 * controller that the sheet owns. The way in is show(), which packs its arguments into an Entree,
 * opens the sheet and starts preparer() as soon as the content exists. The constructor fills the
 * summary once from the controller's invoice; after that, the controller's changed signal drives
 * rafraichir(), which only switches the rings and rows. Each row carries a key that is compared
 * with the controller's current action, so the keys here and the names the controller reports must
 * stay the same.
 */
#include "subscribers/ui/facture_abo_sheet.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr int kFactureAboLignesMontrees = 6;

QLabel* factureAboTexte(const QString& text, QWidget* parent, const QString& name, double px, bool bold = false,
                        const QColor& color = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Labels carry invoice text, and QLabel's default would render anything that looks like markup
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    // Pixel sizes are whole numbers, so a fractional size is rounded to the nearest: 13.5 gives
    // 14, 13.4 gives 13.
    f.setPixelSize(int(px + 0.5));
    f.setBold(bold);
    label->setFont(f);
    // The default colour is invalid and leaves the style sheet unset, so the label keeps the
    // colour of its palette or theme role.
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(color)));
    return label;
}

// In the grey of the theme of the moment.
QLabel* factureAboGris(QLabel* label)
{
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

} // namespace

// The controller is a child of the sheet and goes with it. The page is held through a QPointer
// because it may be destroyed first.
FactureAboSheet::FactureAboSheet(Entree entree, Services services, QWidget* page, QWidget* parent)
    : QWidget(parent)
    , m_controleur(new state::FactureAboController(std::move(entree), std::move(services), this))
    , m_page(page)
{
    setObjectName(QStringLiteral("factureAboSheet"));
    // A reference into the controller, read only while building. rafraichir() doesn't touch these
    // labels, so an invoice that changed later would need its summary redrawn.
    const models::FactureAbo& facture = m_controleur->facture();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->addWidget(new SheetHeader(QStringLiteral("Facture d'abonnement"), {}, {}, SheetHeader::standardInsets(), this));
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    lay->addLayout(corps);

    // The summary.
    auto* resume = new QFrame(this);
    resume->setObjectName(QStringLiteral("factureAboResume"));
    // The tint is the theme's text colour at 4 % opacity, taken from the theme passed in. The
    // selector names the frame so that the labels inside don't get the background too.
    theme::ZeryaTheme::styleWith(resume, [](const theme::ThemeData& th) {
        QColor teinte = th.onSurface;
        teinte.setAlphaF(0.04);
        return QStringLiteral("#factureAboResume { background: %1; border-radius: %2px; }")
            .arg(theme::css(teinte))
            .arg(theme::radius::l);
    });
    auto* rl = new QVBoxLayout(resume);
    rl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* tete = new QHBoxLayout;
    tete->addWidget(
        factureAboTexte(facture.numero, resume, QStringLiteral("factureAboNumero"), theme::text::body, true), 1);
    tete->addWidget(factureAboGris(
        factureAboTexte(facture.periode, resume, QStringLiteral("factureAboPeriode"), theme::text::hint, false)));
    rl->addLayout(tete);
    rl->addWidget(theme::ZeryaTheme::divider(resume));
    // The type is spelled out because the limit is an int and size() a qsizetype, which std::min
    // can't reconcile by itself.
    for (qsizetype i = 0; i < std::min<qsizetype>(kFactureAboLignesMontrees, facture.lignes.size()); ++i) {
        const models::LigneFacture& l = facture.lignes.at(i);
        auto* ligne = new QHBoxLayout;
        const QString texte = l.detail.isEmpty() ? l.libelle : l.libelle + QStringLiteral(" · ") + l.detail;
        auto* libelle = factureAboTexte(texte, resume, QStringLiteral("factureAboLigne"), theme::text::hint);
        libelle->setMinimumWidth(0);
        // Ignoring the text's own width lets a long label shrink instead of widening the sheet.
        // The amount beside it keeps its room, and the tooltip gives the full text.
        libelle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        libelle->setToolTip(texte);
        ligne->addWidget(libelle, 1);
        ligne->addWidget(factureAboTexte(models::montantAbo(facture.devise, l.montant()), resume,
                                         QStringLiteral("factureAboLigneMontant"), theme::text::hint));
        rl->addLayout(ligne);
    }
    // With 8 lines, the first 6 are listed and this says 2 more; with exactly 6, nothing is added.
    if (facture.lignes.size() > kFactureAboLignesMontrees) {
        rl->addWidget(factureAboGris(factureAboTexte(
            QStringLiteral("… et %1 autre(s) ligne(s)").arg(facture.lignes.size() - kFactureAboLignesMontrees),
            resume, QStringLiteral("factureAboPlus"), theme::text::caption, false)));
    }
    rl->addWidget(theme::ZeryaTheme::divider(resume));
    auto* pied = new QHBoxLayout;
    // One flag picks both the wording and the colour: "Net à payer" in the expired colour while
    // something is due, "Soldé" in the up-to-date colour otherwise.
    const bool du = !facture.estSoldee();
    pied->addWidget(factureAboTexte(du ? QStringLiteral("Net à payer") : QStringLiteral("Soldé"), resume,
                                    QStringLiteral("factureAboNetLabel"), theme::text::label, true),
                    1);
    auto* net = factureAboTexte(
        models::montantAbo(facture.devise, facture.netAPayer), resume, QStringLiteral("factureAboNet"),
        theme::text::title, true,
        QColor::fromRgb(models::couleurStatut(du ? models::StatutAbo::expire : models::StatutAbo::aJour)));
    // The helper only knows bold, so the heavier weight is set on a copy of the font, which has to
    // be given back to the label.
    QFont lourd = net->font();
    lourd.setWeight(QFont::Black);
    net->setFont(lourd);
    pied->addWidget(net);
    rl->addLayout(pied);
    corps->addWidget(resume);
    corps->addSpacing(theme::space::l);

    m_preparation = new ProgressRing(24, 2, this);
    m_preparation->setObjectName(QStringLiteral("factureAboPreparation"));
    corps->addSpacing(0);
    corps->addWidget(m_preparation, 0, Qt::AlignHCenter);

    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("factureAboActions"));
    // This layout must exist before the first ajouterRangee(), which adds its button to it.
    auto* al = new QVBoxLayout(m_actions);
    al->setContentsMargins(0, 0, 0, 0);
    corps->addWidget(m_actions);
    const bool numero = m_controleur->aUnNumero();
    // The rows are connected below by position, so their order here must match the indices 0, 1
    // and 2.
    m_rangees << ajouterRangee(QStringLiteral("apercu"), QStringLiteral("picture_as_pdf"),
                               QStringLiteral("Aperçu et impression"),
                               QStringLiteral("Ouvre le sélecteur d'imprimante du système."));
    m_rangees << ajouterRangee(QStringLiteral("fichier"), QStringLiteral("save"),
                               QStringLiteral("Enregistrer ou partager"),
                               QStringLiteral("Le fichier PDF, à envoyer par le moyen de votre choix."));
    m_rangees << ajouterRangee(
        QStringLiteral("envoi"), QStringLiteral("send"), QStringLiteral("Envoyer sur WhatsApp"),
        numero ? QStringLiteral("Le PDF part sur son fil. WhatsApp n'accepte un document que dans les 24 h qui suivent "
                                "SON dernier message — au-delà, il faut un modèle approuvé, et le message le dira.")
               : QStringLiteral("Cet abonné n'a pas de numéro."));
    // The callbacks are empty because progress, messages and the end of a sending come back
    // through the controller's signals.
    connect(m_rangees[0].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(imprimer(), this, [] {}); });
    connect(m_rangees[1].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    connect(m_rangees[2].bouton, &QPushButton::clicked, this, [this] { QCoro::connect(envoyer(), this, [] {}); });
    lay->addStretch(1);
    connect(m_controleur, &state::FactureAboController::changed, this, [this] { rafraichir(); });
    connect(m_controleur, &state::FactureAboController::annonce, this, [this](const QString& m) { annoncer(m); });
    connect(m_controleur, &state::FactureAboController::envoyee, this, [this] {
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
    });
    // Sets the first state, since no signal has been received yet.
    rafraichir();
}

// Builds one row as a button with its own layout and appends it to m_actions. The returned struct
// only holds pointers; the widgets belong to their Qt parents. The key also ends the object names,
// as in "factureAbo_envoi".
FactureAboSheet::Rangee FactureAboSheet::ajouterRangee(const QString& cle, const QString& icone, const QString& titre,
                                                      const QString& sousTitre)
{
    Rangee r;
    r.cle = cle;
    r.bouton = new QPushButton(m_actions);
    r.bouton->setObjectName(QStringLiteral("factureAbo_") + cle);
    r.bouton->setFlat(true);
    r.bouton->setCursor(Qt::PointingHandCursor);
    auto* rl = new QHBoxLayout(r.bouton);
    rl->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    r.icone = new QLabel(r.bouton);
    // The callback captures the label pointer, not r, which is a local returned by value.
    theme::ZeryaTheme::follow(r.icone, [label = r.icone, icone] {
        icons::setGlyph(label, icone, theme::ZeryaTheme::current().onSurface, 22);
    });
    rl->addWidget(r.icone, 0, Qt::AlignVCenter);
    r.anneau = new ProgressRing(20, 2, r.bouton);
    r.anneau->setObjectName(QStringLiteral("factureAboAnneau_") + cle);
    rl->addWidget(r.anneau, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(factureAboTexte(titre, r.bouton, QStringLiteral("factureAboTitre_") + cle, theme::text::body));
    auto* sous = factureAboGris(
        factureAboTexte(sousTitre, r.bouton, QStringLiteral("factureAboSous_") + cle, theme::text::caption, false));
    sous->setWordWrap(true);
    textes->addWidget(sous);
    rl->addLayout(textes, 1);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height is set by hand.
    r.bouton->setMinimumHeight(64);
    m_actions->layout()->addWidget(r.bouton);
    return r;
}

// Brings the widgets in line with the controller. During preparation the ring replaces all the
// rows. Afterwards, if the action is "fichier", that row swaps its icon for its ring and all three
// buttons are disabled; once the action is empty they are enabled again, except "envoi" when the
// subscriber has no number.
void FactureAboSheet::rafraichir()
{
    const bool enPreparation = m_controleur->enPreparation();
    m_preparation->setVisible(enPreparation);
    m_actions->setVisible(!enPreparation);
    const QString& travail = m_controleur->action();
    const bool libre = travail.isEmpty();
    const bool numero = m_controleur->aUnNumero();
    for (Rangee& r : m_rangees) {
        const bool enCours = travail == r.cle;
        r.icone->setVisible(!enCours);
        r.anneau->setVisible(enCours);
        r.bouton->setEnabled(libre && (r.cle != QLatin1String("envoi") || numero));
    }
}

void FactureAboSheet::annoncer(const QString& message)
{
    // The message goes on the page behind, which remains when a sending closes the sheet. If that
    // page has been destroyed, the QPointer is null and the sheet itself takes it.
    SnackBar::showMessage(m_page ? m_page.data() : this, message, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// The data is taken by value because the coroutine stays suspended while the sheet is open, when
// references to the caller's objects could dangle.
QCoro::Task<void> FactureAboSheet::show(QWidget* context, models::Abonne abonne, models::EtatAbonne etat,
                                        std::optional<models::FormuleAbo> formule,
                                        QList<models::Prestation> prestations, QString tenantId, Services services)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false; // the header has its own
    QPointer<QWidget> page(context);
    Entree entree{std::move(abonne), std::move(etat), std::move(formule), std::move(prestations), std::move(tenantId), {}};
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [entree = std::move(entree), services = std::move(services),
                                  page](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new FactureAboSheet(entree, services, page, &sheet);
        // Preparation starts here and not in the constructor, so building the widget alone
        // launches nothing.
        QCoro::connect(contenu->preparer(), contenu, [] {});
        return contenu;
    };
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
