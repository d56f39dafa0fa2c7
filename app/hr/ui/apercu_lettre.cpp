/*
 * Builds two finished widget trees from plain values: a letter on a white sheet, and a message in
 * a bubble with its character count below. Both draw their texts through one shared label builder
 * that fixes colour, size and weight at creation. Nothing here keeps the widgets or follows later
 * edits, so a changed letter or message needs a new call and a new tree. Images are passed in
 * already loaded, and a null one leaves its place without a picture.
 */
#include "hr/ui/apercu_lettre.h"

#include "common/theme/zerya_theme.h"
#include "hr/models/blancs.h"
#include "hr/services/lettre_pdf.h"
#include "hr/ui/lettre_composer_screen.h"

#include <QDateTime>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::Lettre;

// The shadow under the letter's preview (its paper and inks are those the
// PDF prints with: theme::paperInk() and the like).
const QColor kApercuOmbre = theme::black(40);

// Sizes in pixels, apart from the character limit. The logo value is the side of a square box, and
// the two signature heights are alternatives for the same label.
constexpr int kApercuLogo = 34;
constexpr int kApercuSignatureHaute = 34;
constexpr int kApercuSansSignature = 30;
constexpr int kApercuFiletSignature = 130;
// Used for the comparison in apercuMessage. The sentence shown to the user spells the same number
// out in its text, so a change here must be made there too.
constexpr int kApercuLimiteModele = 1024;
constexpr int kApercuRayonBulle = 10;

// Tests the text after models::rogner, so one that it trims to nothing gets no label and leaves no
// gap in the layout.
bool apercuBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

// A `largeur` of 0 or less sets no width, and the layout then stretches the rule across the sheet,
// as under the letterhead. The signature's rule passes 130 and stays that wide.
QFrame* apercuFilet(const QColor& couleur, int largeur, QWidget* parent)
{
    auto* filet = new QFrame(parent);
    filet->setFixedHeight(1);
    if (largeur > 0)
        filet->setFixedWidth(largeur);
    filet->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(theme::css(couleur)));
    return filet;
}

} // namespace

QLabel* apercuTexte(const QString& texte, const QColor& couleur, int taille, bool gras, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    // The colour is written into the label's own style sheet, so it stays as given when the
    // application's theme changes.
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;background:transparent;")
                             .arg(theme::css(couleur))
                             .arg(taille)
                             .arg(gras ? 700 : 400));
    return label;
}

// Stacks the sheet from top to bottom: letterhead, rule, date, addressee, subject, body, then the
// signature block on the right. The widgets are children of the returned frame, which belongs to
// `parent`; the caller still has to place it in a layout.
QWidget* apercuLettre(const Lettre& lettre, const models::InvoiceSettings& settings, const QString& entreprise,
                      const QPixmap& logoImage, const QPixmap& signatureImage, QWidget* parent)
{
    auto* feuille = new QFrame(parent);
    feuille->setObjectName(QStringLiteral("composerFeuille"));
    // The selector names this one frame. A bare background rule would cascade to the labels and
    // rules inside it.
    feuille->setStyleSheet(QStringLiteral("QFrame#composerFeuille{background:%1;border-radius:%2px;}")
                               .arg(theme::css(QColor(Qt::white)))
                               .arg(theme::radius::s));
    // setGraphicsEffect hands the effect to the frame, which deletes it.
    auto* ombre = new QGraphicsDropShadowEffect(feuille);
    ombre->setBlurRadius(theme::space::l);
    ombre->setOffset(0, theme::space::xxs);
    ombre->setColor(kApercuOmbre);
    feuille->setGraphicsEffect(ombre);
    auto* v = new QVBoxLayout(feuille);
    v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);

    auto* entete = new QHBoxLayout;
    entete->setSpacing(theme::space::s);
    // Both tests are needed: an image passed along with a blank address is not drawn, nor is an
    // address whose image is null. Without a logo the company's name starts at the left margin.
    if (!settings.logoUrl.trimmed().isEmpty() && !logoImage.isNull()) {
        auto* logo = new QLabel(feuille);
        logo->setObjectName(QStringLiteral("composerLogo"));
        logo->setFixedSize(kApercuLogo, kApercuLogo);
        logo->setAlignment(Qt::AlignCenter);
        // Fits inside the square without distortion: a 200 by 100 image becomes 34 by 17, centred
        // by the label's alignment.
        logo->setPixmap(logoImage.scaled(kApercuLogo, kApercuLogo, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        entete->addWidget(logo, 0, Qt::AlignTop);
    }
    auto* societe = new QVBoxLayout;
    societe->setSpacing(0);
    // A blank name is replaced by a sample one, so the letterhead keeps its first line.
    const QString nom = models::rogner(entreprise);
    QLabel* nomLabel = apercuTexte(nom.isEmpty() ? QStringLiteral("Votre entreprise") : nom, theme::paperInk(),
                                     theme::text::body, true, feuille);
    nomLabel->setObjectName(QStringLiteral("composerSociete"));
    societe->addWidget(nomLabel);
    if (!apercuBlanc(settings.address))
        societe->addWidget(apercuTexte(settings.address, theme::paperGrey(), theme::text::caption, false, feuille));
    // The stretch gives this column the width the logo leaves, which is where a long name or
    // address wraps.
    entete->addLayout(societe, 1);
    v->addLayout(entete);
    v->addWidget(apercuFilet(theme::paperInk(), 0, feuille));

    // The day comes from the clock when the preview is built, not from the letter.
    QLabel* date = apercuTexte(hr::LettrePdf::dateEnLettres(QDateTime::currentDateTime()), theme::paperInk(),
                                 theme::text::label, false, feuille);
    date->setAlignment(Qt::AlignRight);
    v->addWidget(date);
    // An empty addressee becomes a dash and an empty subject an ellipsis, so the lines below keep
    // their place while the letter is being written.
    const QString aQui = lettre.ligneDestinataire();
    QLabel* destinataire =
        apercuTexte(aQui.isEmpty() ? QStringLiteral("—") : aQui, theme::paperInk(), theme::text::label, true,
                      feuille);
    destinataire->setObjectName(QStringLiteral("composerApercuDestinataire"));
    v->addWidget(destinataire);
    QLabel* objet = apercuTexte(QStringLiteral("Objet : ") +
                                      (lettre.objet.isEmpty() ? QStringLiteral("…") : lettre.objet),
                                  theme::paperInk(), theme::text::label, true, feuille);
    objet->setObjectName(QStringLiteral("composerApercuObjet"));
    v->addWidget(objet);
    // One flag picks both the sample sentence and its grey ink, so the two cannot disagree.
    const bool vide = lettre.corps.isEmpty();
    QLabel* corps = apercuTexte(vide ? QStringLiteral("Le texte de la lettre…") : lettre.corps,
                                  vide ? theme::paperGrey() : theme::paperInk(), theme::text::label, false, feuille);
    corps->setObjectName(QStringLiteral("composerApercuCorps"));
    corps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(corps);

    v->addSpacing(theme::space::l);
    auto* signature = new QVBoxLayout;
    signature->setSpacing(theme::space::xxs);
    auto* image = new QLabel(feuille);
    image->setObjectName(QStringLiteral("composerSignature"));
    image->setAlignment(Qt::AlignCenter);
    // The height is fixed and the width follows: a 300 by 100 signature is drawn 102 by 34. With
    // no address or no image, an empty strip of 30 pixels stays above the rule.
    if (!lettre.signatureUrl.isEmpty() && !signatureImage.isNull()) {
        image->setPixmap(signatureImage.scaledToHeight(kApercuSignatureHaute, Qt::SmoothTransformation));
        image->setFixedHeight(kApercuSignatureHaute);
    } else {
        image->setFixedHeight(kApercuSansSignature);
    }
    signature->addWidget(image, 0, Qt::AlignHCenter);
    signature->addWidget(apercuFilet(theme::paperRule(), kApercuFiletSignature, feuille), 0, Qt::AlignHCenter);
    QLabel* auteur = apercuTexte(lettre.auteurNom, theme::paperInk(), theme::text::label, true, feuille);
    auteur->setAlignment(Qt::AlignHCenter);
    signature->addWidget(auteur, 0, Qt::AlignHCenter);
    if (!apercuBlanc(lettre.auteurPoste)) {
        QLabel* poste = apercuTexte(lettre.auteurPoste, theme::paperGrey(), theme::text::caption, false, feuille);
        poste->setAlignment(Qt::AlignHCenter);
        signature->addWidget(poste, 0, Qt::AlignHCenter);
    }
    // The stretch before the block pushes it to the right edge of the sheet.
    auto* aDroite = new QHBoxLayout;
    aDroite->addStretch(1);
    aDroite->addLayout(signature);
    v->addLayout(aDroite);
    return feuille;
}

// Puts the bubble above its count in a margin-free column, so the caller decides the space around
// them.
QWidget* apercuMessage(const QString& texte, QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    auto* bulle = new QFrame(bloc);
    bulle->setObjectName(QStringLiteral("composerBulle"));
    bulle->setStyleSheet(QStringLiteral("QFrame#composerBulle{background:%1;border-radius:%2px;}")
                             .arg(theme::css(vertWhatsApp()))
                             .arg(kApercuRayonBulle));
    auto* dedans = new QVBoxLayout(bulle);
    dedans->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    QLabel* message = apercuTexte(texte, theme::paperInk(), theme::text::body, false, bulle);
    message->setObjectName(QStringLiteral("composerBulleTexte"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dedans->addWidget(message);
    v->addWidget(bulle);

    // Counts the text as given, untrimmed, in UTF-16 units: an accented letter in its composed
    // form is one, while many emoji take two.
    const int longueur = int(texte.size());
    auto* compte =
        new QLabel(QStringLiteral("%1 caractères — un modèle WhatsApp en accepte 1024.").arg(longueur), bloc);
    compte->setObjectName(QStringLiteral("composerCompteCaracteres"));
    compte->setWordWrap(true);
    // The limit itself still fits: 1024 keeps the hint style, 1025 turns the line red and bold.
    // The property exposes the same result by name.
    const bool tropLong = longueur > kApercuLimiteModele;
    compte->setProperty("tropLong", tropLong);
    if (tropLong)
        compte->setStyleSheet(QStringLiteral("color:%1;font-weight:700;font-size:%2px;")
                                  .arg(theme::css(theme::brandRed()))
                                  .arg(theme::text::hint));
    else
        theme::ZeryaTheme::setTextRole(compte, theme::TextRole::hint);
    v->addWidget(compte);
    return bloc;
}

} // namespace zerya::ui
