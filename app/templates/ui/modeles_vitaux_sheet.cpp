/*
 * Lists the automatic messages open to a workspace with the approved template each one uses, and
 * lets the user change that choice. show() reduces the session to an Espace and opens the sheet;
 * the constructor draws once, then starts charger(). The screen is rebuilt whole by redessiner()
 * from m_usages, m_templates, m_declarations and m_chargement, so a change to one of these shows
 * only after another call to it. choisir() changes m_declarations first, redraws, then writes, and
 * goes back to charger() when the write fails.
 */
#include "templates/ui/modeles_vitaux_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zerya::ui {

using data::DeclarationModele;
using models::ModeleVital;
using models::WhatsAppTemplate;

namespace {

// Language declared when no template is chosen, or when no approved template bears the chosen
// name.
const QString kFr = QStringLiteral("fr");

QColor vertOk()
{
    return SnackBar::colorFor(SnackKind::Success);
}

QColor orangeAlerte()
{
    return SnackBar::colorFor(SnackKind::Partial);
}

// darker(140) divides the colour's HSV value by 1.4, so a value of 210 becomes 150. This keeps the
// brand's hue but makes text easier to read on the pale red banner.
QColor rougeFonce()
{
    return theme::brandRed().darker(140);
}

// The colour is fixed in the style sheet when the label is made, unlike petitTexteGris(), which
// leaves it to a text role. It suits the status colours.
QLabel* petitTexte(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // arg() fills the lowest-numbered marker first: the colour goes to %1 and the size to %2,
    // although the size comes first in the text. Swapping the two calls would swap the values.
    l->setStyleSheet(QStringLiteral("font-size: %2px; color: %1;").arg(theme::css(colour)).arg(theme::text::hint));
    return l;
}

// Small text in the hint colour of the look of the moment.
QLabel* petitTexteGris(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

} // namespace

// Missing parts of the session leave the defaults in place: no user gives an empty tenantId, and
// no secteur gives an empty set of modules. The result holds copies, so it stays usable after the
// context has changed.
ModelesVitauxSheet::Espace ModelesVitauxSheet::espaceDe(const state::AppContext& context)
{
    Espace e;
    if (context.auth && context.auth->user())
        e.tenantId = context.auth->user()->tenantId;
    const QString operateur = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    // The emptiness test matters when nobody is signed in and no cloud app exists: both ids are
    // then empty, and comparing them alone would make that session the operator's.
    e.operateur = !e.tenantId.isEmpty() && e.tenantId == operateur;
    if (context.tenant && context.tenant->secteur())
        e.modulesOuverts = models::modulesOuverts(&*context.tenant->secteur());
    return e;
}

// The builder captures the Espace and the templates by value, so the sheet works on the state at
// opening time and does not follow later changes of the session. The sheet's result is ignored,
// since choices are written as they are made.
QCoro::Task<void> ModelesVitauxSheet::show(QWidget* from, state::AppContext context,
                                           QList<models::WhatsAppTemplate> templates)
{
    const Espace espace = espaceDe(context);
    SheetBuilder builder = [espace, templates](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("modelesVitauxSheetHost"));
        return new ModelesVitauxSheet(espace, templates);
    };
    SheetOptions options;
    options.closeButton = false; // the header has its own
    options.isScrollControlled = true;
    options.useSafeArea = true;
    co_await showZeryaSheet(from, builder, options);
}

// The list of messages is worked out once here and stays the same for the sheet's life.
// redessiner() comes first so that the progress ring, shown while m_chargement is true, is there
// during the first read. The task returned by charger() is dropped on purpose: a QCoro task starts
// at once and runs on without its handle.
ModelesVitauxSheet::ModelesVitauxSheet(Espace espace, QList<WhatsAppTemplate> templates,
                                       std::shared_ptr<cloud::DocumentStore> documents, QWidget* parent)
    : QWidget(parent),
      m_repo(espace.tenantId, std::move(documents)),
      m_templates(std::move(templates)),
      m_usages(models::modelesVitauxPour(espace.operateur, espace.modulesOuverts))
{
    setObjectName(QStringLiteral("modelesVitauxSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_scroll = new FittingScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);
    redessiner();
    charger();
}

ModelesVitauxSheet::~ModelesVitauxSheet() = default;

// value() gives a default DeclarationModele for a key the map lacks, so a line without a
// declaration is judged on an empty name. While the first read is under way this would apply to
// all lines, which is why corps() returns before it counts.
int ModelesVitauxSheet::bloquants() const
{
    int n = 0;
    for (const ModeleVital& l : m_usages)
        if (l.bloquant(m_declarations.value(l.cle).modele))
            ++n;
    return n;
}

// Keeps one element per approved template, so a name approved in two languages appears twice.
// choisir() needs these duplicates to find a language; corps() removes them for the drop-downs.
QList<WhatsAppTemplate> ModelesVitauxSheet::approuves() const
{
    QList<WhatsAppTemplate> out;
    for (const WhatsAppTemplate& t : m_templates)
        if (t.isApproved())
            out << t;
    return out;
}

// Reads the declarations and replaces the whole map, which also wipes an optimistic entry left by
// choisir(). m_chargement is not set back to true, so a second read leaves the rows on screen
// instead of the ring. On failure the map keeps what it held.
QCoro::Task<void> ModelesVitauxSheet::charger()
{
    // The repository and the lines are copied into the coroutine's frame, so the read works on
    // objects that last through the suspension whatever happens to the sheet's members.
    const data::ModelesVitauxRepository repo = m_repo;
    const QList<ModeleVital> lignes = m_usages;
    Attempt<QMap<QString, DeclarationModele>> lues = co_await attempt(this, repo.lire(lignes));
    if (lues) {
        m_declarations = std::move(*lues);
        m_chargement = false;
        redessiner();
    } else {
        // The flag must fall on failure too, and before the redraw: corps() stops at the progress
        // ring as long as it is true, and the sheet would appear to load for ever.
        m_chargement = false;
        redessiner();
        SnackBar::showMessage(this, QStringLiteral("Réglages illisibles : ") + errorText(lues.error()),
                              SnackKind::Failure, SnackBar::kDefaultDurationMs, true);
    }
}

// Both parameters are taken by value because they are used after redessiner() has discarded the
// row, and the drop-down's handler, they came from.
QCoro::Task<void> ModelesVitauxSheet::choisir(ModeleVital ligne, QString nom)
{
    QString langue = kFr;
    if (!nom.isEmpty()) {
        // The first approved template with this name decides the language: if the list holds the
        // name in "en" and then in "fr", "en" is declared. An empty name skips the search and
        // keeps kFr.
        for (const WhatsAppTemplate& t : approuves()) {
            if (t.name() == nom) {
                langue = t.language();
                break;
            }
        }
    }
    QMap<QString, DeclarationModele> suivantes = m_declarations;
    // The language comes first here, while ecrire() below takes the name first. Both are strings,
    // so the compiler would not notice a swap. insert() replaces an earlier declaration of the
    // same line.
    suivantes.insert(ligne.cle, DeclarationModele{langue, nom});
    m_declarations = std::move(suivantes);
    redessiner();

    const data::ModelesVitauxRepository repo = m_repo;
    const Attempt<void> ecrit = co_await attempt(this, repo.ecrire(ligne, nom, langue));
    if (ecrit)
        co_return;
    const QString erreur = errorText(ecrit.error());
    // Undo the optimistic change with what the cloud holds.
    co_await charger();
    // Shown after the reload, so when charger() fails as well, its own message comes first and
    // this one follows.
    SnackBar::showMessage(this, QStringLiteral("Le réglage n'a pas pu être enregistré : ") + erreur,
                          SnackKind::Failure, SnackBar::kDefaultDurationMs, true);
}

// Replaces the whole body and keeps the reader's place in the list, so that choosing a template
// far down does not jump back to the top.
void ModelesVitauxSheet::redessiner()
{
    // The old body may hold the drop-down whose signal led here.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() is needed because setWidget() would delete the previous body at once, while one
    // of its drop-downs may still be emitting. Once taken, the body has no parent: it is hidden
    // and deleted when control is back in the event loop.
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(corps());
    // setWidget() turns the body's background filling on, so this must come after it for the
    // sheet's own background to show through.
    m_scroll->widget()->setAutoFillBackground(false);
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Builds a body without a parent; setWidget() in redessiner() takes ownership of it. The contents
// are the header and the hint, then either the ring alone or the alert and one row per message.
QWidget* ModelesVitauxSheet::corps()
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("modelesVitauxBody"));
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(new SheetHeader(QStringLiteral("Modèles vitaux"), {}, {}, SheetHeader::standardInsets(), body));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, 0);
    content->setSpacing(theme::space::m);
    lay->addLayout(content);
    auto* hint
        = petitTexteGris(QStringLiteral("Ces messages partent quand le client n'a rien écrit depuis plus de 24 h. "
                                        "WhatsApp n'accepte alors qu'un modèle approuvé : sans nom déclaré ici, "
                                        "rien ne part — et rien ne le dit."),
                         body);
    hint->setObjectName(QStringLiteral("modelesVitauxHint"));
    content->addWidget(hint);

    // Leaves before any row exists. A drop-down drawn now would show the default for a line whose
    // declaration has not been read, and the user could overwrite it unknowingly.
    if (m_chargement) {
        auto* ring = new ProgressRing(28, 3, body);
        ring->setObjectName(QStringLiteral("modelesVitauxLoading"));
        content->addWidget(ring, 0, Qt::AlignHCenter);
        lay->addStretch(1);
        return body;
    }

    const int n = bloquants();
    if (n > 0) {
        auto* alerte = new QFrame(body);
        alerte->setObjectName(QStringLiteral("modelesVitauxAlerte"));
        // The rule names the object because QLabel derives from QFrame: a plain QFrame rule would
        // also give the icon and the text inside their own background and rounded corners.
        alerte->setStyleSheet(QStringLiteral("QFrame#modelesVitauxAlerte { background: %1; border-radius: %2px; }")
                                  .arg(theme::css(theme::brandRed(0.1)))
                                  .arg(theme::radius::l));
        auto* row = new QHBoxLayout(alerte);
        row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        auto* icon = new QLabel(alerte);
        icons::setGlyph(icon, u"error", theme::brandRed(), 22);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QLabel(n == 1 ? QStringLiteral("1 message ne peut pas partir aujourd'hui.")
                                       : QString::number(n) + QStringLiteral(" messages ne peuvent pas partir aujourd'hui."),
                                alerte);
        text->setObjectName(QStringLiteral("modelesVitauxCompte"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme::css(rougeFonce())));
        row->addWidget(text, 1);
        content->addWidget(alerte);
    }

    // A name approved in several languages is offered once.
    QStringList nomsApprouves;
    for (const WhatsAppTemplate& t : approuves())
        if (!nomsApprouves.contains(t.name()))
            nomsApprouves << t.name();
    for (const ModeleVital& l : m_usages)
        content->addWidget(ligne(l, nomsApprouves));
    content->addSpacing(theme::space::xl);
    lay->addStretch(1);
    return body;
}

// Two separate questions drive the row: whether the message is blocked (bloque) and whether the
// declared name is among the approved ones (connu). With "rappel" declared and only "promo"
// approved, connu is false, the box falls back to its first entry and the warning at the bottom
// appears, whatever bloquant() answered.
QWidget* ModelesVitauxSheet::ligne(const ModeleVital& l, const QStringList& nomsApprouves)
{
    const QString declare = m_declarations.value(l.cle).modele;
    const bool bloque = l.bloquant(declare);
    const bool connu = nomsApprouves.contains(declare);

    auto* bloc = new QWidget;
    bloc->setObjectName(QStringLiteral("vital_") + l.cle);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    v->setSpacing(theme::space::xs);

    auto* titre = new QHBoxLayout;
    auto* icon = new QLabel(bloc);
    icon->setObjectName(QStringLiteral("vitalEtat"));
    // The first match wins, so a blocked line never gets the check mark even if a name is
    // declared. The "etat" property records the case, which the glyph alone would not let other
    // code read.
    if (bloque) {
        icons::setGlyph(icon, u"error_outline", theme::brandRed(), 20);
        icon->setProperty("etat", QStringLiteral("bloquant"));
    } else if (!declare.isEmpty()) {
        icons::setGlyph(icon, u"check_circle_outline", vertOk(), 20);
        icon->setProperty("etat", QStringLiteral("declare"));
    } else {
        theme::ZeryaTheme::follow(
            icon, [icon] { icons::setGlyph(icon, u"info_outline", theme::ZeryaTheme::current().hint, 20); });
        icon->setProperty("etat", QStringLiteral("defaut"));
    }
    titre->addWidget(icon);
    auto* libelle = new QLabel(l.libelle, bloc);
    libelle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    titre->addWidget(libelle, 1);
    if (l.reserveOperateur) {
        auto* badge = new QLabel(QStringLiteral("Nous seuls"), bloc);
        badge->setObjectName(QStringLiteral("vitalNousSeuls"));
        theme::ZeryaTheme::styleWith(badge, [](const theme::ThemeData& t) {
            // The two-string arg() fills %1 and %2 together; the calls after it fill %3, %4 and %5
            // in turn. Their order therefore follows the numbers, not the positions in the text.
            return QStringLiteral("font-size: %3px; color: %1; background: %2; border-radius: %4px; padding: 1px %5px;")
                .arg(theme::css(t.primary), theme::css(t.primaryContainer))
                .arg(theme::text::caption)
                .arg(theme::radius::m)
                .arg(theme::space::s);
        });
        titre->addWidget(badge);
    }
    v->addLayout(titre);

    auto* choix = new DropDown(bloc);
    choix->setObjectName(QStringLiteral("vitalChoix"));
    // Entry 0 stands for "nothing declared" and carries an empty string, which choisir() takes as
    // no name. Its text tells a default with a known name from an unnamed default, and from no
    // default at all, when nothing will leave.
    choix->addItem(l.modeleParDefaut.isEmpty()
                       ? (l.aUnDefaut() ? QStringLiteral("Par défaut") : QStringLiteral("Aucun — rien ne partira"))
                       : QStringLiteral("Par défaut (") + l.modeleParDefaut + QStringLiteral(")"),
                   QString());
    for (const QString& nom : nomsApprouves)
        choix->addItem(nom, nom);
    // A declared name that is not approved has no entry, and findData() would return -1 and leave
    // the box blank. Entry 0 is shown instead, and the warning below gives the declared name.
    choix->setCurrentIndex(connu ? choix->findData(declare) : 0);
    if (bloque)
        choix->setStyleSheet(
            QStringLiteral("QComboBox { border: 1px solid %1; border-radius: %2px; padding: %3px %4px; }")
                .arg(theme::css(theme::brandRed()))
                .arg(theme::radius::s)
                .arg(theme::space::xs)
                .arg(theme::space::s));
    const QPointer<ModelesVitauxSheet> self(this);
    // activated comes only from the user, so the setCurrentIndex() above does not trigger a write.
    // It also comes when the current entry is picked again, which lets the user clear an unknown
    // declaration while the box already stands on entry 0. The line is captured by value, as l is
    // only a reference.
    connect(choix, qOverload<int>(&QComboBox::activated), this, [self, choix, l](int index) {
        if (self)
            self->choisir(l, choix->itemData(index).toString());
    });
    v->addWidget(choix);

    // The order of the tests matters: the sentence about the default template is only true when
    // the line is neither blocked nor declared. With nothing declared and "rappel" as default, the
    // legend reads "Le modèle « rappel » sera employé."
    QLabel* legende = nullptr;
    if (bloque)
        legende = petitTexte(QStringLiteral("⛔ ") + l.explication, rougeFonce(), bloc);
    else if (!declare.isEmpty())
        legende = petitTexteGris(l.explication, bloc);
    else if (!l.modeleParDefaut.isEmpty())
        legende = petitTexteGris(
            QStringLiteral("Le modèle « ") + l.modeleParDefaut + QStringLiteral(" » sera employé."), bloc);
    else
        legende = petitTexteGris(l.explication, bloc);
    legende->setObjectName(QStringLiteral("vitalLegende"));
    v->addWidget(legende);

    if (!declare.isEmpty() && !connu) {
        auto* avert = petitTexte(QStringLiteral("⚠ « ") + declare
                                     + QStringLiteral(" » est déclaré mais ne figure pas parmi vos modèles approuvés. "
                                                      "Il a pu être supprimé ou refusé chez Meta."),
                                 orangeAlerte(), bloc);
        avert->setObjectName(QStringLiteral("vitalInconnu"));
        v->addWidget(avert);
    }
    return bloc;
}

} // namespace zerya::ui
