/*
 * Lets the user choose a cover page from live previews, then builds it as a PDF and opens it. The
 * sheet holds the shared state (chosen model, texts, colour, logo, settings) and pushes it into
 * every card on each change, and each card hands its part to a preview that paints with the same
 * kind of content object. PageGardeSheet::ouvrir() turns the sheet into an awaitable choice. The
 * free function pageDeGarde() runs the whole flow in order: fetch settings, fetch logo, ask,
 * build, open. It raises the busy flag around the fetches and the build and lowers it while the
 * user is choosing.
 */
#include "hr/ui/page_garde_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/services/page_garde_pdf.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDate>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui::rh {

namespace {

constexpr int kGardeBande = 250;      // the strip of cards
constexpr int kGardeEcartCartes = 12; // between two cards
constexpr int kGardeMargeCadre = 2;   // inside a card's frame
constexpr int kGardeCoins = 6;
// Width of the frame once a card is fully chosen; an unchosen card has a frame of 1.
constexpr double kGardeCadreChoisi = 2.4;
constexpr int kGardeRadio = 15;
constexpr int kGardeNom = 13;
constexpr int kGardeAnimationMs = 140;

// Fills in what does not depend on typing. The title, subtitle and mention are left for the caller
// to set.
services::ContenuPageGarde gardeContenu(const QString& cle, const models::InvoiceSettings& reglages,
                                        const QColor& couleur, const QImage& logo)
{
    services::ContenuPageGarde c;
    c.modele = cle;
    c.reglages = reglages;
    c.couleur = couleur;
    c.logo = logo;
    c.date = QDate::currentDate();
    return c;
}

QColor gardeMelange(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

// ---- ApercuPageGarde

ApercuPageGarde::ApercuPageGarde(services::ContenuPageGarde contenu, QWidget* parent)
    : QWidget(parent), m_contenu(std::move(contenu))
{
    // The widget is locked to its hint, so the layouts around it neither stretch nor squeeze the
    // page's proportions.
    setFixedSize(sizeHint());
}

void ApercuPageGarde::setContenu(services::ContenuPageGarde contenu)
{
    m_contenu = std::move(contenu);
    update();
}

QSize ApercuPageGarde::sizeHint() const
{
    return QSize(int(kLargeur), qRound(kHauteur));
}

void ApercuPageGarde::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setClipRect(rect());
    // Painted before the scale is set, so this rectangle is still in widget pixels.
    p.fillRect(rect(), Qt::white);
    // Millimetres of the page.
    p.scale(width() / 210.0, height() / 297.0);
    // From here the drawing works on a page of 210 by 297 units whatever the widget's size: the
    // point (105, 148.5) falls at the centre of the preview.
    services::dessinerPageDeGarde(p, m_contenu, true);
}

// ---- CartePageGarde

CartePageGarde::CartePageGarde(const models::ModelePageGarde& modele, QColor couleur, QWidget* parent)
    : QWidget(parent), m_couleur(std::move(couleur))
{
    setObjectName(QStringLiteral("carte_") + modele.cle);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(modele.nom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::space::s);

    m_cadre = new QWidget(this);
    m_cadre->setObjectName(QStringLiteral("cadre"));
    auto* cadre = new QVBoxLayout(m_cadre);
    // Room for the thickest frame: 2 + ceil(2.4) = 5 pixels on each side. The card paints the
    // frame beneath its children, so a preview without this margin would cover it.
    const int marge = kGardeMargeCadre + int(std::ceil(kGardeCadreChoisi));
    cadre->setContentsMargins(marge, marge, marge, marge);
    // Starts with blank content; PageGardeSheet::rafraichir() supplies the real one through
    // apercu().
    m_apercu = new ApercuPageGarde(services::ContenuPageGarde{}, m_cadre);
    m_apercu->setObjectName(QStringLiteral("apercu_") + modele.cle);
    // Mouse events go past the preview, so a click on the page counts as a click on the card.
    m_apercu->setAttribute(Qt::WA_TransparentForMouseEvents);
    cadre->addWidget(m_apercu);
    layout->addWidget(m_cadre, 0, Qt::AlignHCenter);
    // The effect belongs to m_cadre once set. It stays disabled until rafraichir() finds the card
    // chosen.
    auto* ombre = new QGraphicsDropShadowEffect(m_cadre);
    ombre->setOffset(0, 4);
    ombre->setBlurRadius(12);
    QColor teinte = m_couleur;
    teinte.setAlphaF(0.22f);
    ombre->setColor(teinte);
    ombre->setEnabled(false);
    m_cadre->setGraphicsEffect(ombre);

    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(theme::space::narrow);
    m_radio = new QLabel(this);
    m_radio->setFixedSize(kGardeRadio, kGardeRadio);
    rangee->addWidget(m_radio);
    m_nom = new QLabel(modele.nom, this);
    m_nom->setObjectName(QStringLiteral("nom"));
    rangee->addWidget(m_nom);
    rangee->addStretch();
    layout->addLayout(rangee);
    layout->addStretch();

    // Drives m_avance, the progress from unchosen (0) to chosen (1) that paintEvent() reads for
    // the frame's width and colour.
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kGardeAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_avance = v.toDouble();
        update();
    });
    // Sets the first look directly, since setChoisie() does nothing when the state it is given is
    // already the current one.
    rafraichir();
}

void CartePageGarde::setChoisie(bool choisie)
{
    // The sheet calls this for every card at each keystroke. Without this return, typing would
    // keep restarting the animation.
    if (choisie == m_choisie)
        return;
    m_choisie = choisie;
    // Starts from the current progress rather than from an end. A card deselected at 0.6 goes from
    // 0.6 back to 0, with no jump in its frame.
    m_animation->stop();
    m_animation->setStartValue(m_avance);
    m_animation->setEndValue(choisie ? 1.0 : 0.0);
    m_animation->start();
    rafraichir();
}

// The radio mark, the weight of the name and the shadow switch at once; the frame alone follows
// the animation.
void CartePageGarde::rafraichir()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    m_radio->setPixmap(icons::icon(m_choisie ? u"radio_button_checked" : u"radio_button_unchecked",
                                   m_choisie ? m_couleur : t.hint, kGardeRadio)
                           .pixmap(kGardeRadio, kGardeRadio));
    QFont f = m_nom->font();
    f.setPixelSize(kGardeNom);
    f.setWeight(m_choisie ? QFont::Bold : QFont::Medium);
    m_nom->setFont(f);
    if (auto* ombre = qobject_cast<QGraphicsDropShadowEffect*>(m_cadre->graphicsEffect()))
        ombre->setEnabled(m_choisie);
    update();
}

void CartePageGarde::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    // Goes from 1 to 2.4 with the progress: halfway through, 1 + 1.4 * 0.5 = 1.7.
    const double epaisseur = 1 + (kGardeCadreChoisi - 1) * m_avance;
    QPen pen(gardeMelange(t.divider, m_couleur, m_avance));
    pen.setWidthF(epaisseur);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the rectangle is drawn in by half the width. At 2.4 that is
    // 1.2, which keeps the outer edge of the line on the edge of m_cadre at every stage of the
    // animation.
    const QRectF cadre = QRectF(m_cadre->geometry()).adjusted(epaisseur / 2, epaisseur / 2, -epaisseur / 2, -epaisseur / 2);
    p.drawRoundedRect(cadre, kGardeCoins, kGardeCoins);
}

// Counts on release and inside the card, so sliding off before letting go cancels the choice.
void CartePageGarde::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit touchee();
    QWidget::mouseReleaseEvent(event);
}

// ---- PageGardeSheet

PageGardeSheet::PageGardeSheet(QColor couleur, std::optional<QByteArray> logo, models::InvoiceSettings reglages,
                               QWidget* parent)
    : QWidget(parent), m_couleur(std::move(couleur)), m_reglages(std::move(reglages))
{
    setObjectName(QStringLiteral("pageGardeSheet"));
    // With no logo, or with bytes that cannot be decoded as an image, m_logo remains a null image.
    if (logo)
        m_logo = QImage::fromData(*logo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::m);
    layout->addWidget(new SheetHeader(QStringLiteral("Page de garde"), QStringLiteral("Trois modèles, choisis en les voyant"),
                                      {}, SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    layout->addLayout(corps);

    auto* intro = new QLabel(QStringLiteral("Une première page qui porte votre logo, votre nom et la date. Elle se "
                                            "génère à part : votre manuel ne change pas."),
                             this);
    intro->setWordWrap(true);
    corps->addWidget(intro);

    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("modeles"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setFixedHeight(kGardeBande);
    // The cards stand on the sheet itself.
    defilement->viewport()->setAutoFillBackground(false);
    auto* bande = new QWidget(defilement);
    bande->setObjectName(QStringLiteral("bandeModeles"));
    bande->setAttribute(Qt::WA_TranslucentBackground);
    bande->setStyleSheet(QStringLiteral("#bandeModeles { background: transparent; }"));
    auto* rangee = new QHBoxLayout(bande);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(kGardeEcartCartes);
    // Cards are appended in the order of modelesPageGarde(), and rafraichir() pairs the two lists
    // by index, so both must keep the same order and length. The key is captured by value for the
    // click handler.
    for (const models::ModelePageGarde& modele : models::modelesPageGarde()) {
        auto* carte = new CartePageGarde(modele, m_couleur, bande);
        connect(carte, &CartePageGarde::touchee, this, [this, cle = modele.cle] { choisir(cle); });
        rangee->addWidget(carte);
        m_cartes << carte;
    }
    rangee->addStretch();
    defilement->setWidget(bande);
    StripScroller::install(defilement);
    corps->addWidget(defilement);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setWordWrap(true);
    corps->addWidget(m_description);

    corps->addWidget(sheetCaption(QStringLiteral("Titre"), this));
    m_titre = new QLineEdit(QStringLiteral("Manuel des procédures internes"), this);
    m_titre->setObjectName(QStringLiteral("titre"));
    m_titre->setAccessibleName(QStringLiteral("Titre"));
    corps->addWidget(m_titre);

    corps->addWidget(sheetCaption(QStringLiteral("Sous-titre (facultatif)"), this));
    m_sousTitre = new QLineEdit(this);
    m_sousTitre->setObjectName(QStringLiteral("sousTitre"));
    m_sousTitre->setAccessibleName(QStringLiteral("Sous-titre (facultatif)"));
    m_sousTitre->setPlaceholderText(QStringLiteral("Édition 2026 · Applicable à tout le personnel"));
    corps->addWidget(m_sousTitre);

    corps->addWidget(sheetCaption(QStringLiteral("Mention (facultatif)"), this));
    m_mention = new QPlainTextEdit(this);
    m_mention->setObjectName(QStringLiteral("mention"));
    m_mention->setAccessibleName(QStringLiteral("Mention (facultatif)"));
    m_mention->setPlaceholderText(QStringLiteral("Document interne — reproduction interdite"));
    // Tab moves on to the next control instead of typing a tab character into the mention.
    m_mention->setTabChangesFocus(true);
    // Two lines of text.
    const QFontMetrics fm(m_mention->font());
    m_mention->setFixedHeight(2 * fm.lineSpacing() + 2 * theme::space::m);
    corps->addWidget(m_mention);

    corps->addWidget(sheetHint(QStringLiteral("La date d'édition s'ajoute toute seule : un manuel sans date se retrouve "
                                              "un an plus tard sur un bureau sans que personne sache s'il est encore en "
                                              "vigueur."),
                               this));

    m_generer = new QPushButton(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().onPrimary, 20),
                                QStringLiteral("Générer la page A4"), this);
    m_generer->setObjectName(QStringLiteral("generer"));
    m_generer->setProperty("kind", QStringLiteral("filled"));
    m_generer->setMinimumHeight(44);
    // The title is tested again on the trimmed result, so a title of spaces emits nothing even if
    // the click gets past the disabled button.
    connect(m_generer, &QPushButton::clicked, this, [this] {
        if (models::PageDeGarde choix = resultat(); !choix.titre.isEmpty())
            emit generee(choix);
    });
    corps->addWidget(m_generer);

    // Connected once every field exists, because rafraichir() reads all three and also writes to
    // the description and the button.
    connect(m_titre, &QLineEdit::textChanged, this, &PageGardeSheet::rafraichir);
    connect(m_sousTitre, &QLineEdit::textChanged, this, &PageGardeSheet::rafraichir);
    connect(m_mention, &QPlainTextEdit::textChanged, this, &PageGardeSheet::rafraichir);
    // The default title was set before the connections were made, so the first fill of the
    // previews has to be asked for here.
    rafraichir();
}

// The values are matched by position: mention, model, subtitle, title. Texts are trimmed here,
// while the previews show them as typed.
models::PageDeGarde PageGardeSheet::resultat() const
{
    return {m_mention->toPlainText().trimmed(), m_modele, m_sousTitre->text().trimmed(), m_titre->text().trimmed()};
}

void PageGardeSheet::choisir(const QString& cle)
{
    m_modele = cle;
    rafraichir();
}

// Pushes the current texts and choice into all the cards, chosen or not, so the models can be
// compared with the user's own words. It runs at each keystroke and at each choice.
void PageGardeSheet::rafraichir()
{
    for (qsizetype i = 0; i < m_cartes.size(); ++i) {
        const models::ModelePageGarde& modele = models::modelesPageGarde().at(i);
        services::ContenuPageGarde c = gardeContenu(modele.cle, m_reglages, m_couleur, m_logo);
        c.titre = m_titre->text();
        c.sousTitre = m_sousTitre->text();
        c.mention = m_mention->toPlainText();
        m_cartes.at(i)->apercu()->setContenu(std::move(c));
        m_cartes.at(i)->setChoisie(modele.cle == m_modele);
        // The description changes when a card's key equals m_modele; if no key matched, the
        // previous text would remain.
        if (modele.cle == m_modele)
            m_description->setText(modele.description);
    }
    // A blank title disables the button, by the same trimmed test that the click handler applies.
    m_generer->setEnabled(!m_titre->text().trimmed().isEmpty());
}

QCoro::Task<std::optional<models::PageDeGarde>> PageGardeSheet::ouvrir(QWidget* context, QColor couleur,
                                                                       std::optional<QByteArray> logo,
                                                                       models::InvoiceSettings reglages)
{
    // Shared between this coroutine and the signal handler inside the sheet, so the slot exists
    // for as long as either still holds it.
    auto choix = std::make_shared<std::optional<models::PageDeGarde>>();
    SheetBuilder builder = [couleur, logo, reglages, choix](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new PageGardeSheet(couleur, logo, reglages, &sheet);
        QObject::connect(contenu, &PageGardeSheet::generee, &sheet, [choix, &sheet](const models::PageDeGarde& c) {
            *choix = c;
            // Closes after the choice is stored: the code waiting on the sheet reads the slot once
            // it has closed.
            sheet.pop(true);
        });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    // A sheet closed without a value gives an invalid QVariant, which becomes "no choice".
    // pop(true) gives a valid one, and the slot then holds the page.
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return *choix;
}

QCoro::Task<void> pageDeGarde(QWidget* ecran, FluxPageDeGarde flux)
{
    // Leaves without a word when another action is running. Each callback is tested before it is
    // called, so a caller may leave some unset.
    if (flux.occupe && flux.occupe())
        co_return;
    // The screen may be destroyed during one of the waits. The flag callback is then skipped,
    // being meant for a screen that is gone.
    QPointer<QWidget> garde(ecran);
    const auto occupe = [&](bool oui) {
        if (garde && flux.marquerOccupe)
            flux.marquerOccupe(oui);
    };
    // Common exit for a failed step: reports the error's text, then lowers the flag, so no failure
    // leaves the screen busy.
    const auto echouer = [&](const std::exception_ptr& echec) {
        const QString texte = errorText(echec);
        if (flux.echec)
            flux.echec(texte);
        occupe(false);
    };
    // Raised before the first wait, so that a second call arriving during the fetch is turned away
    // by the test at the top.
    occupe(true);
    const data::CatalogRepository catalogue(flux.tenantId);
    QCoro::Task<models::InvoiceSettings> lecture = catalogue.fetchInvoice();
    const auto reglages = co_await attempt(ecran, std::move(lecture));
    if (!reglages) {
        echouer(reglages.error());
        co_return;
    }
    // Two levels to tell apart: logo without a value means the fetch failed and ends the flow,
    // while *logo being empty means there is no logo, and the page is built without one.
    QCoro::Task<std::optional<QByteArray>> lectureLogo = services::PageGardePdf::logoDe(*reglages);
    const auto logo = co_await attempt(ecran, std::move(lectureLogo));
    if (!logo) {
        echouer(logo.error());
        co_return;
    }
    const QColor couleur = flux.couleurMarque.value_or(services::PageGardePdf::couleurParDefaut());
    // Lowered while the sheet is open, since waiting for the user is not work in progress.
    occupe(false);
    QCoro::Task<std::optional<models::PageDeGarde>> feuille = PageGardeSheet::ouvrir(ecran, couleur, *logo, *reglages);
    const auto choix = co_await attempt(ecran, std::move(feuille));
    if (!choix) {
        echouer(choix.error());
        co_return;
    }
    // Here the sheet worked but was dismissed. The flow ends quietly, with no error and the flag
    // already down.
    if (!*choix)
        co_return;
    // Refers into choix, which lives in this coroutine's frame until the end, so it stays valid
    // across the waits below.
    const models::PageDeGarde& page = **choix;
    occupe(true);
    // The texts are passed as mention, model, settings, subtitle, title; several share a type, so
    // swapping two would still compile.
    QCoro::Task<QByteArray> fabrication = services::PageGardePdf::build(services::PageGardePdf::pdfDe(couleur), *logo,
                                                                        page.mention, page.modele, *reglages,
                                                                        page.sousTitre, page.titre);
    const auto pdf = co_await attempt(ecran, std::move(fabrication));
    if (!pdf) {
        echouer(pdf.error());
        co_return;
    }
    // Lowered once the bytes exist, so the screen is free again while the document is being
    // opened.
    occupe(false);
    QCoro::Task<bool> ouverture = services::ouvrirPdf(ecran, *pdf, services::PageGardePdf::fileName(page.titre));
    const auto ouvert = co_await attempt(ecran, std::move(ouverture));
    if (!ouvert) {
        echouer(ouvert.error());
        co_return;
    }
    occupe(false);
}

} // namespace zerya::ui::rh
