/*
 * Builds the sheet where a job post is created or edited, has its job description drafted by a
 * callable function and turns it into a PDF. The constructor fills the widgets from the post;
 * after that they hold the edited state, and enregistrer reads it back through courant. Drafting
 * and PDF both save first, then await, and check that the sheet is still open before touching it
 * again. m_redaction and m_pdf mark work under way, and rafraichir turns them into button states.
 * A finished PDF goes into a slot shared with show, which opens it once the sheet has closed.
 */
#include "hr/ui/poste_sheet.h"

#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/message_echec.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/services/fiche_poste_pdf.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr double kPosteFicheTaille = 12.5;     // the job description's text size
constexpr int kPosteFicheInterligne = 140;     // its line height, in percent
constexpr int kPosteIconePdf = 20;
constexpr int kPosteAnneauPdf = 16;

// growWithLines in pixels, for a rich layout whose lines are taller than
// the font's: from `min` to `max` lines, then scrolling.
void posteAjusterHauteur(QTextEdit* edit, int min, int max)
{
    // Example with a font line of 16 px and a document margin of 4: a line counts 16 * 140 / 100 =
    // 22.4 px, so limits of 4 and 14 lines give 97.6 and 321.6 px before the frame is added.
    auto fit = [edit, min, max] {
        const double ligne = edit->fontMetrics().lineSpacing() * kPosteFicheInterligne / 100.0;
        const double marges = 2 * edit->frameWidth() + theme::space::xs;
        const double texte = edit->document()->documentLayout()->documentSize().height();
        // documentSize already includes the document's margin above and below, so both bounds add
        // it too; otherwise the limits would fall short of whole lines.
        const double interieur = std::clamp(texte, min * ligne + 2 * edit->document()->documentMargin(),
                                            max * ligne + 2 * edit->document()->documentMargin());
        edit->setFixedHeight(int(interieur + marges));
    };
    // The document size changes when text is typed and also when a new width wraps it differently.
    // Passing edit as the context ends the connection with the widget that the lambda points to.
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    // The signal tells of later changes only; this call sizes the text already there.
    fit();
}

// Every paragraph of the job description spaced alike, the new ones too.
void posteInterligne(QTextEdit* edit)
{
    // Only the line height is set, and merging leaves the paragraphs' other properties alone. A
    // paragraph started with Enter takes over the format of the one before it, but setPlainText
    // rebuilds the document with default formats, so this must run again after it.
    QTextBlockFormat format;
    format.setLineHeight(kPosteFicheInterligne, QTextBlockFormat::ProportionalHeight);
    QTextCursor tout(edit->document());
    tout.select(QTextCursor::Document);
    tout.mergeBlockFormat(format);
}

QLabel* posteLegende(const QString& texte, const char* nom, QWidget* parent)
{
    QLabel* label = sheetCaption(texte, parent);
    label->setObjectName(QString::fromLatin1(nom));
    return label;
}

} // namespace

// m_id starts from m_poste.id, so m_poste has to be declared before it in the class. It is kept
// apart because a save can give the sheet an id that the post it was opened with did not have.
PosteSheet::PosteSheet(RhOnglet onglet, std::optional<models::Poste> poste, QWidget* parent)
    : QWidget(parent), m_onglet(std::move(onglet)), m_poste(poste.value_or(models::Poste())), m_id(m_poste.id)
{
    setObjectName(QStringLiteral("posteSheet"));
    // Taken from the argument, since m_poste holds a value in both cases. It decides the heading
    // and whether there is a delete button.
    const bool existant = poste.has_value();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::m);
    layout->addWidget(new SheetHeader(existant ? QStringLiteral("Poste") : QStringLiteral("Nouveau poste"), {}, {},
                                      SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::s);
    layout->addLayout(corps);

    corps->addWidget(posteLegende(QStringLiteral("Titre du poste"), "posteTitreLegende", this));
    m_titre = new QLineEdit(m_poste.titre, this);
    m_titre->setObjectName(QStringLiteral("posteTitre"));
    m_titre->setAccessibleName(QStringLiteral("Titre du poste"));
    m_titre->setPlaceholderText(QStringLiteral("Chargé de relation client, Caissier…"));
    corps->addWidget(m_titre);

    corps->addSpacing(theme::space::xs);
    corps->addWidget(posteLegende(QStringLiteral("Description"), "posteDescriptionLegende", this));
    m_description = new QPlainTextEdit(m_poste.description, this);
    m_description->setObjectName(QStringLiteral("posteDescription"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setTabChangesFocus(true);
    corps->addWidget(m_description);
    growWithLines(m_description, 3, 5);
    QLabel* explication =
        sheetHint(QStringLiteral("Trois lignes suffisent : ce que la personne fait, et ce sur quoi on la juge."), this);
    explication->setObjectName(QStringLiteral("posteDescriptionAide"));
    // Two lines at most.
    explication->setMaximumHeight(2 * explication->fontMetrics().lineSpacing());
    corps->addWidget(explication);

    corps->addSpacing(theme::space::s);
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(theme::space::s);
    QLabel* legende = posteLegende(QStringLiteral("FICHE DE POSTE"), "posteFicheLegende", this);
    QFont gras = legende->font();
    gras.setBold(true);
    legende->setFont(gras);
    rangee->addWidget(legende);
    rangee->addStretch(1);
    // The click handler can't await, so QCoro::connect ties the coroutine to this widget. The
    // callback is empty because genererLaFiche shows its own result and errors.
    m_rediger = new BoutonIA([this] { QCoro::connect(genererLaFiche(), this, [] {}); }, false,
                             QStringLiteral("Rédiger"), QStringLiteral("Rédaction…"), false, false, 18, this);
    m_rediger->setObjectName(QStringLiteral("posteRediger"));
    rangee->addWidget(m_rediger);
    m_ouvrirPdf = new QToolButton(this);
    m_ouvrirPdf->setObjectName(QStringLiteral("posteOuvrirPdf"));
    m_ouvrirPdf->setToolTip(QStringLiteral("Ouvrir en PDF"));
    m_ouvrirPdf->setAccessibleName(QStringLiteral("Ouvrir en PDF"));
    m_ouvrirPdf->setAutoRaise(true);
    m_ouvrirPdf->setCursor(Qt::PointingHandCursor);
    m_ouvrirPdf->setIconSize(QSize(kPosteIconePdf, kPosteIconePdf));
    theme::ZeryaTheme::follow(m_ouvrirPdf, [b = m_ouvrirPdf] {
        b->setIcon(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().primary, kPosteIconePdf));
    });
    // The ring sits inside the button, centred where the icon is drawn; rafraichir shows one or
    // the other.
    auto* anneauLayout = new QHBoxLayout(m_ouvrirPdf);
    anneauLayout->setContentsMargins(0, 0, 0, 0);
    m_anneauPdf = new ProgressRing(kPosteAnneauPdf, 2, m_ouvrirPdf);
    m_anneauPdf->setObjectName(QStringLiteral("posteAnneauPdf"));
    anneauLayout->addWidget(m_anneauPdf, 0, Qt::AlignCenter);
    m_anneauPdf->hide();
    connect(m_ouvrirPdf, &QToolButton::clicked, this, [this] { QCoro::connect(ouvrirLePdf(), this, [] {}); });
    rangee->addWidget(m_ouvrirPdf);
    corps->addLayout(rangee);

    m_fiche = new QTextEdit(this);
    m_fiche->setObjectName(QStringLiteral("posteFiche"));
    m_fiche->setAccessibleName(QStringLiteral("Fiche de poste"));
    // The description is read back as plain text, so pasted formatting would be lost on saving; it
    // is refused from the start.
    m_fiche->setAcceptRichText(false);
    m_fiche->setTabChangesFocus(true);
    // setPixelSize takes whole numbers, hence the detour through points: at 96 dpi, 12.5 * 72 / 96
    // gives 9.375 points.
    QFont police = m_fiche->font();
    // Pixels have no fractions: the same size in points.
    police.setPointSizeF(kPosteFicheTaille * 72.0 / m_fiche->logicalDpiY());
    m_fiche->setFont(police);
    m_fiche->setPlaceholderText(QStringLiteral(
        "Mission, activités, résultats attendus. Rédigée à partir de la description ci-dessus, puis relue par vous."));
    // The order matters: the text first, because setting it resets the paragraph formats, then the
    // line height, then the fitting, whose first measure needs font, text and spacing in place.
    m_fiche->setPlainText(m_poste.fiche);
    posteInterligne(m_fiche);
    corps->addWidget(m_fiche);
    posteAjusterHauteur(m_fiche, 4, 14);

    QLabel* note = sheetHint(
        QStringLiteral("La fiche est remise au travailleur : ce qui y figure engage l'entreprise. Relisez-la."), this);
    note->setObjectName(QStringLiteral("posteNote"));
    corps->addWidget(note);

    corps->addSpacing(theme::space::s);
    auto* ouvert = new QHBoxLayout;
    auto* ouvertTextes = new QVBoxLayout;
    ouvertTextes->setSpacing(theme::space::xxs);
    ouvertTextes->addWidget(new QLabel(QStringLiteral("Poste ouvert"), this));
    QLabel* ouvertAide =
        sheetHint(QStringLiteral("Fermé, il ne se propose plus — ceux qui l'occupent le gardent."), this);
    ouvertTextes->addWidget(ouvertAide);
    ouvert->addLayout(ouvertTextes, 1);
    m_actif = new ToggleSwitch(this);
    m_actif->setObjectName(QStringLiteral("posteActif"));
    m_actif->setAccessibleName(QStringLiteral("Poste ouvert"));
    m_actif->setChecked(m_poste.actif);
    ouvert->addWidget(m_actif, 0, Qt::AlignVCenter);
    corps->addLayout(ouvert);

    corps->addSpacing(theme::space::s);
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_enregistrer->setObjectName(QStringLiteral("posteEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(true); });
    corps->addWidget(m_enregistrer);

    // A post that is only being created has nothing stored to delete.
    if (existant) {
        auto* supprimerBouton = new QPushButton(QStringLiteral("Supprimer"), this);
        supprimerBouton->setObjectName(QStringLiteral("posteSupprimer"));
        theme::ZeryaTheme::makeTextButton(supprimerBouton);
        supprimerBouton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::brandRed())));
        connect(supprimerBouton, &QPushButton::clicked, this, [this] { QCoro::connect(supprimer(), this, [] {}); });
        corps->addWidget(supprimerBouton, 0, Qt::AlignHCenter);
    }

    // A taller window leaves its room under the buttons.
    layout->addStretch(1);

    // Connected last on purpose: rafraichir uses m_enregistrer and the PDF button, and filling
    // m_fiche earlier would have called it before the save button existed. The direct call then
    // sets the first state.
    connect(m_fiche, &QTextEdit::textChanged, this, &PosteSheet::rafraichir);
    rafraichir();
}

PosteSheet::~PosteSheet() = default;

QCoro::Task<void> PosteSheet::show(QWidget* context, RhOnglet onglet, std::optional<models::Poste> poste)
{
    // Shared by this coroutine and the sheet's content, so the result can still be read when the
    // content widget is gone.
    const auto pret = std::make_shared<std::optional<PdfPret>>();
    SheetBuilder builder = [onglet, poste, pret](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new PosteSheet(onglet, poste, &sheet);
        contenu->m_pdfPret = pret;
        // Work still awaited when the sheet is popped comes back to a widget that may not be
        // deleted yet; this flag records that it has been closed.
        QObject::connect(&sheet, &ZeryaSheet::popped, contenu, [contenu] { contenu->m_fermee = true; });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The wait lasts until the sheet ends. The slot is filled by ouvrirLePdf alone, so saving,
    // deleting or dismissing leaves it empty and the flow stops at the test below.
    co_await guarded(context, showZeryaSheet(context, builder, options));
    if (!*pret)
        co_return;
    const PdfPret pdf = **pret;
    QCoro::Task<bool> ouverture = services::ouvrirPdf(context, pdf.octets, pdf.nom);
    const auto ouvert = co_await attempt(context, std::move(ouverture));
    // The sheet is gone by now, so the failure is shown on the context it was opened from.
    if (!ouvert)
        SnackBar::showMessage(context, QStringLiteral("PDF impossible : ") + models::messageEchec(ouvert.error()),
                              SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// The texts are trimmed, and what the sheet doesn't edit comes from the post as it was opened.
// That includes the id, which enregistrer therefore replaces with m_id.
models::Poste PosteSheet::courant() const
{
    return m_poste.copyWith(m_titre->text().trimmed(), m_description->toPlainText().trimmed(),
                            m_fiche->toPlainText().trimmed(), m_actif->isChecked());
}

// Derives the state of the buttons from m_redaction, m_pdf and the description's text, so whoever
// changes a flag must call it afterwards. Typing calls it too. A description made of spaces counts
// as empty: the button offers to write rather than rewrite, and there is no PDF to open.
void PosteSheet::rafraichir()
{
    const bool ficheVide = m_fiche->toPlainText().trimmed().isEmpty();
    m_rediger->setLabel(ficheVide ? QStringLiteral("Rédiger") : QStringLiteral("Réécrire"));
    m_rediger->setBusy(m_redaction);
    m_ouvrirPdf->setEnabled(!m_pdf && !ficheVide);
    m_anneauPdf->setVisible(m_pdf);
    // The icon shrinks to nothing while the PDF is being built, so that it doesn't show behind the
    // ring.
    m_ouvrirPdf->setIconSize(m_pdf ? QSize(0, 0) : QSize(kPosteIconePdf, kPosteIconePdf));
    m_enregistrer->setEnabled(!m_redaction);
}

void PosteSheet::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

void PosteSheet::fermer()
{
    // A coroutine can end after the user has dismissed the sheet; the test on ouverte keeps it
    // from popping a second time.
    if (ZeryaSheet* sheet = ZeryaSheet::of(this); sheet && ouverte())
        sheet->pop();
}

// Returns true once the store has accepted the post, and false after telling the user why not: a
// blank title or an exception from savePoste. Drafting and PDF pass false to keep the sheet open,
// as they still have work to do in it.
bool PosteSheet::enregistrer(bool fermerEnsuite)
{
    if (m_titre->text().trimmed().isEmpty()) {
        dire(QStringLiteral("Donnez un titre au poste."));
        return false;
    }
    // m_id is the current id, and the one savePoste returns replaces it. A new post saved for
    // drafting is thus saved again under that same id when the user presses the save button.
    models::Poste poste = courant();
    poste.id = m_id;
    try {
        // Not awaited: the store writes in the background, offline included.
        m_id = m_onglet.repo.savePoste(poste);
    } catch (...) {
        // This catches what savePoste throws on the spot; a background write that fails later does
        // not come through here.
        dire(models::messageEchec(std::current_exception()));
        return false;
    }
    if (fermerEnsuite)
        fermer();
    return true;
}

QCoro::Task<void> PosteSheet::genererLaFiche()
{
    if (m_description->toPlainText().trimmed().isEmpty()) {
        dire(QStringLiteral("Décrivez le poste en quelques lignes : la fiche part de ce texte."));
        co_return;
    }
    // Raised before the save so that the button shows the work at once. Each way out with the
    // sheet still open has to lower it and refresh, or the save button would stay disabled.
    m_redaction = true;
    rafraichir();
    // The function reads the stored post: without a saved one there is nothing to draft from.
    if (!enregistrer(false)) {
        m_redaction = false;
        rafraichir();
        co_return;
    }
    // A copy held by the coroutine, so the call doesn't depend on m_onglet, which goes away with
    // the sheet.
    const data::CallableClient client = m_onglet.client;
    QVariantMap args;
    args.insert(QStringLiteral("id"), m_id);
    QCoro::Task<QVariantMap> appel = client.call(QStringLiteral("rhGenererFiche"), args);
    const auto resultat = co_await attempt(this, std::move(appel));
    // The sheet may have been closed during the call; the reply is then dropped and no widget is
    // touched.
    if (!ouverte())
        co_return;
    m_redaction = false;
    if (!resultat) {
        rafraichir();
        dire(models::messageEchec(resultat.error()));
        co_return;
    }
    // A reply without this key gives an empty string, and the text already in the editor then
    // stays as it is.
    const QString fiche = resultat->value(QStringLiteral("fiche")).toString().trimmed();
    if (!fiche.isEmpty()) {
        // The draft replaces the whole text but isn't saved here: it reaches the store with the
        // next save, after the user has had a chance to read it.
        m_fiche->setPlainText(fiche);
        posteInterligne(m_fiche);
    }
    rafraichir();
}

namespace {

// The post's PDF under the workspace's name and invoice settings.
QCoro::Task<QByteArray> posteSheetPdf(models::Poste poste, QString tenantId,
                                      std::shared_ptr<cloud::DocumentStore> documents,
                                      std::optional<models::Tenant> espace)
{
    // The parameters are taken by value, so they live in the coroutine itself and the work needs
    // nothing from the sheet across its awaits. An exception from the fetch or the build reaches
    // the attempt in ouvrirLePdf.
    const data::CatalogRepository catalogue(tenantId, documents);
    const models::InvoiceSettings lus = co_await catalogue.fetchInvoice();
    const models::InvoiceSettings reglages = documents::nommerEntreprise(lus, espace);
    QByteArray pdf = co_await hr::FichePostePdf::build(poste, reglages);
    co_return pdf;
}

} // namespace

// Saves the post, builds its PDF and leaves it to show to open. It needs the slot that show puts
// in m_pdfPret.
QCoro::Task<void> PosteSheet::ouvrirLePdf()
{
    m_pdf = true;
    rafraichir();
    if (!enregistrer(false)) {
        m_pdf = false;
        rafraichir();
        co_return;
    }
    // A snapshot taken after the save, so it carries the id just returned. Typing during the build
    // changes neither the document nor its file name.
    const models::Poste poste{m_id, m_titre->text().trimmed(), m_description->toPlainText().trimmed(),
                              m_fiche->toPlainText().trimmed(), true};
    const QString tenantId = m_onglet.repo.tenantId();
    const std::shared_ptr<cloud::DocumentStore> documents = m_onglet.documents;
    const std::optional<models::Tenant> espace = m_onglet.espace();
    QCoro::Task<QByteArray> fabrication = posteSheetPdf(poste, tenantId, documents, espace);
    const auto pdf = co_await attempt(this, std::move(fabrication));
    // If the user closed the sheet meanwhile, the slot stays empty and show opens nothing.
    if (!ouverte())
        co_return;
    m_pdf = false;
    rafraichir();
    if (!pdf) {
        dire(QStringLiteral("PDF impossible : ") + models::messageEchec(pdf.error()));
        co_return;
    }
    // The post is saved: the sheet gives way to the document.
    *m_pdfPret = PdfPret{*pdf, hr::FichePostePdf::fileName(poste)};
    // Comes after the slot is filled, because show reads it as soon as the sheet has ended.
    fermer();
}

QCoro::Task<void> PosteSheet::supprimer()
{
    // Copied so that the repository outlives the sheet if it is closed while the deletion runs.
    const data::RhRepository repo = m_onglet.repo;
    QCoro::Task<void> retrait = repo.deletePoste(m_id);
    const auto retire = co_await attempt(this, std::move(retrait));
    // On failure the sheet stays open with its content, and the message is shown only if there is
    // still a sheet to show it on.
    if (!retire) {
        if (ouverte())
            dire(models::messageEchec(retire.error()));
        co_return;
    }
    fermer();
}

} // namespace zerya::ui
