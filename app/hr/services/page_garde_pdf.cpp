/*
 * Draws a one-page cover in one of three designs, with the same code for the PDF, measured in
 * points, and the preview, measured in millimetres. dessinerPageDeGarde paints the white page and
 * picks the design; the design draws its fixed shapes, then fills a GardeColonne from top to
 * bottom. Nothing in the column is painted until dessiner, because its flexible gaps depend on the
 * height of everything else. For the PDF, build gathers the contents and document wraps the
 * painting in a callback.
 */
#include "hr/services/page_garde_pdf.h"

#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/documents/texte_pdf.h"
#include "common/models/palette.h"
#include "hr/models/date_en_lettres.h"
#include "hr/models/page_garde.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace zerya::services {

namespace {

const QColor kGardeEncre = QColor::fromRgba(palette::paper::kInk);
const QColor kGardeGris = QColor::fromRgba(palette::paper::kGreyText);
const QColor kGardeFilet = QColor::fromRgba(palette::paper::kRule);

// The same A4 page in points and in millimetres, about 2.83 points to one millimetre. The paired
// measures further down follow roughly that ratio: 34 points beside 12 mm, for example.
constexpr double kGardePdfLargeur = 595.28;
constexpr double kGardePdfHauteur = 841.89;
constexpr double kGardeMmLargeur = 210;
constexpr double kGardeMmHauteur = 297;

// Filled by position in the designs, so the order of the fields matters: {27, ink, true, false,
// 0.6, 0, 3} is size, colour, bold, italic, letter spacing, line spacing and line limit. A new
// field belongs at the end.
struct GardeStyle {
    double taille = 10;
    QColor couleur = kGardeEncre;
    bool gras = false;
    bool italique = false;
    double espacement = 0; // between letters
    double interligne = 0; // added between wrapped lines
    int lignesMax = 2;     // the preview's; 0: no limit
};

// A text already wrapped and measured for one width. Its height counts the steps between lines,
// not the lines: three lines with a corps of 10 and a pas of 12 take 10 + 24 = 34, and no line
// takes 0.
struct GardeTexte {
    QFont font = {};
    QColor couleur = {};
    QStringList lignes = {};
    double pas = 0;   // from one line to the next
    double corps = 0; // one line's own height
    // From the top of a line down to its baseline.
    double ascent = 0;
    double hauteur() const { return lignes.isEmpty() ? 0 : corps + pas * double(lignes.size() - 1); }
};

// One element of a column, top to bottom.
struct GardeElement {
    // The kind decides how the fields are read. largeur is the side of the logo square for Logo
    // and Tete, but the pen's width for Filet; poids counts only for Souple.
    enum class Genre { Texte, Espace, Souple, Barre, Logo, Filet, Tete } genre = Genre::Espace;
    GardeTexte texte = {};
    double hauteur = 0;
    double largeur = 0;
    double poids = 0;
    QColor couleur = {};
    double marge = 0; // around the logo in its white square
    double ecart = 0; // between the logo and the name of a head row
};

// Collects the elements of one column, then places them in a single pass. It keeps a reference to
// the painter and measures each text on the painter's device as it is added, so the painter must
// be active from the first text on and outlive the column.
class GardeColonne {
public:
    GardeColonne(QPainter& p, bool apercu, double largeur, bool centre)
        : m_p(p), m_apercu(apercu), m_largeur(largeur), m_centre(centre)
    {
    }

    double largeur() const { return m_largeur; }

    // The text (cleaned, capitals when told, for the PDF) as lines.
    GardeTexte texte(const QString& brut, const GardeStyle& s, bool capitales, double largeur = -1) const
    {
        QString texte = m_apercu ? brut : documents::nettoyerPourPdf(brut);
        if (capitales)
            texte = texte.toUpper();
        QFont font(QStringLiteral("Helvetica"));
        // Font sizes in the painter's units, whatever the device's resolution.
        const double echelle = 72.0 / std::max(1, m_p.device()->logicalDpiY());
        // A font of n points covers n × dpi / 72 units. At 96 dpi echelle is 0.75, so a size of 12
        // is set as 9 points and measures 12 units again. The floor of 1 above prevents a division
        // by zero.
        font.setPointSizeF(s.taille * echelle);
        // The preview's titles (the texts of three lines) are extra bold.
        if (s.gras)
            font.setWeight(m_apercu && s.lignesMax == 3 ? QFont::ExtraBold : QFont::Bold);
        font.setItalic(s.italique);
        if (s.espacement > 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, s.espacement * echelle);
        const QFontMetricsF fm(font, m_p.device());
        GardeTexte out;
        out.font = font;
        out.couleur = s.couleur;
        // The preview gives each line a fixed height of 1.15 times the size, while the PDF follows
        // the font's own metrics. interligne therefore acts only in the PDF.
        out.corps = m_apercu ? s.taille * 1.15 : fm.height();
        out.pas = m_apercu ? s.taille * 1.15 : fm.lineSpacing() + s.interligne;
        // In the preview the font's height is centred in the fixed line: with a corps of 11.5, a
        // font height of 12 and an ascent of 9, the baseline falls at -0.25 + 9 = 8.75.
        out.ascent = m_apercu ? (out.corps - fm.height()) / 2 + fm.ascent() : fm.ascent();
        const double l = largeur > 0 ? largeur : m_largeur;
        QString seul = texte;
        // QTextLayout breaks at the line separator, not at "\n". One character replaces one
        // character, so the positions noted below stay valid in seul.
        seul.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(seul, font, m_p.device());
        QTextOption option;
        // A word wider than the column is cut inside rather than left to run past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<int> debuts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(l);
            // The start of each line is kept so that a shortened text can be taken up again from
            // the last line allowed.
            debuts << line.textStart();
            out.lignes << seul.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // Only the preview limits its lines. With a limit of 3 and five lines, the first two stay
        // and the third is rebuilt from its start to the end of the text, then elided to the
        // width. Forced breaks in that rest become spaces, as it has to fit on one line.
        const int max = m_apercu ? s.lignesMax : 0;
        if (max > 0 && out.lignes.size() > max) {
            out.lignes = out.lignes.mid(0, max);
            QString reste = seul.mid(debuts.at(max - 1));
            reste.replace(QChar::LineSeparator, QLatin1Char(' '));
            out.lignes[max - 1] = fm.elidedText(reste.trimmed(), Qt::ElideRight, l);
        }
        return out;
    }

    void ajouterTexte(const QString& brut, const GardeStyle& s, bool capitales = false)
    {
        GardeElement e{GardeElement::Genre::Texte};
        e.texte = texte(brut, s, capitales);
        m_elements.push_back(std::move(e));
    }
    void espace(double h) { m_elements.push_back({GardeElement::Genre::Espace, {}, h}); }
    void souple(double poids)
    {
        // The weight is a share of the free height, not a measure; it gets its size in dessiner.
        GardeElement e{GardeElement::Genre::Souple};
        e.poids = poids;
        m_elements.push_back(std::move(e));
    }
    void barre(double largeur, double hauteur, const QColor& couleur)
    {
        GardeElement e{GardeElement::Genre::Barre, {}, hauteur, largeur};
        e.couleur = couleur;
        m_elements.push_back(std::move(e));
    }
    // A square with the logo fitted inside, on a fill when given.
    void logo(double cote, double marge = 0, const QColor& fond = {})
    {
        GardeElement e{GardeElement::Genre::Logo, {}, cote, cote};
        e.marge = marge;
        e.couleur = fond;
        m_elements.push_back(std::move(e));
    }
    void filet(double epaisseur, const QColor& couleur)
    {
        // The preview's line takes no height: its pen is cosmetic, so its width is in device
        // pixels and cannot be added to millimetres. In the PDF the line takes up its own
        // thickness.
        GardeElement e{GardeElement::Genre::Filet, {}, m_apercu ? 0 : epaisseur};
        e.largeur = epaisseur;
        e.couleur = couleur;
        m_elements.push_back(std::move(e));
    }
    // The logo square (when there is one), a gap, then the text centred on it.
    void tete(double cote, double ecart, GardeTexte nom, bool avecLogo)
    {
        GardeElement e{GardeElement::Genre::Tete};
        // Without a logo both the square and the gap are zero, so the name starts at the column's
        // edge.
        e.largeur = avecLogo ? cote : 0;
        e.ecart = avecLogo ? ecart : 0;
        e.texte = std::move(nom);
        // The row is as tall as the taller of the two, which lets dessiner centre the shorter one.
        e.hauteur = std::max(avecLogo ? cote : 0.0, e.texte.hauteur());
        m_elements.push_back(std::move(e));
    }

    // Lays the column out in the height and draws it from (x, y).
    void dessiner(double x, double y, double hauteur, const QImage& image)
    {
        // First pass: the fixed heights and the weights are summed. A text has its height in its
        // own lines, not in e.hauteur.
        double fixe = 0;
        double poids = 0;
        for (const GardeElement& e : m_elements) {
            if (e.genre == GardeElement::Genre::Souple)
                poids += e.poids;
            else
                fixe += e.genre == GardeElement::Genre::Texte ? e.texte.hauteur() : e.hauteur;
        }
        // The free height is shared by weight: in a column of 700 with 520 fixed and weights 4 and
        // 5, the gaps get 80 and 100. When the fixed parts need the whole height or more, the gaps
        // shrink to zero.
        const double libre = std::max(0.0, hauteur - fixe);
        for (const GardeElement& e : m_elements) {
            switch (e.genre) {
            case GardeElement::Genre::Texte:
                poser(e.texte, x, y, m_largeur);
                y += e.texte.hauteur();
                break;
            case GardeElement::Genre::Espace:
                y += e.hauteur;
                break;
            case GardeElement::Genre::Souple:
                y += poids > 0 ? libre * e.poids / poids : 0;
                break;
            case GardeElement::Genre::Barre:
                m_p.fillRect(QRectF(aligner(x, e.largeur), y, e.largeur, e.hauteur), e.couleur);
                y += e.hauteur;
                break;
            case GardeElement::Genre::Logo: {
                const QRectF carre(aligner(x, e.largeur), y, e.largeur, e.largeur);
                // A default colour is invalid and means no square behind the logo.
                if (e.couleur.isValid())
                    m_p.fillRect(carre, e.couleur);
                dessinerLogo(image, carre.adjusted(e.marge, e.marge, -e.marge, -e.marge));
                y += e.hauteur;
                break;
            }
            case GardeElement::Genre::Filet: {
                QPen pen(e.couleur);
                pen.setWidthF(e.largeur);
                pen.setCosmetic(m_apercu); // the preview's lines keep their width
                m_p.setPen(pen);
                // A pen paints half its width on each side of its path, so the line is drawn at
                // mid-height: 0.8 thick, it covers exactly y to y + 0.8.
                const double milieu = y + e.hauteur / 2;
                m_p.drawLine(QPointF(x, milieu), QPointF(x + m_largeur, milieu));
                y += e.hauteur;
                break;
            }
            case GardeElement::Genre::Tete: {
                if (e.largeur > 0)
                    dessinerLogo(image, QRectF(x, y + (e.hauteur - e.largeur) / 2, e.largeur, e.largeur));
                // The name's width shrinks by the same amount as it is shifted, so its right limit
                // stays the column's. The caller must have wrapped the text to this width.
                const double decale = e.largeur + e.ecart;
                poser(e.texte, x + decale, y + (e.hauteur - e.texte.hauteur()) / 2, m_largeur - decale);
                y += e.hauteur;
                break;
            }
            }
        }
    }

private:
    double aligner(double x, double largeur) const { return m_centre ? x + (m_largeur - largeur) / 2 : x; }

    // Centring is done line by line, from widths measured on the device that wrapped them.
    // drawText expects a baseline, hence the ascent added to the top of each line.
    void poser(const GardeTexte& t, double x, double y, double largeur)
    {
        m_p.setFont(t.font);
        m_p.setPen(t.couleur);
        const QFontMetricsF fm(t.font, m_p.device());
        for (qsizetype i = 0; i < t.lignes.size(); ++i) {
            const QString& ligne = t.lignes.at(i);
            double gauche = x;
            if (m_centre)
                gauche += (largeur - fm.horizontalAdvance(ligne)) / 2;
            m_p.drawText(QPointF(gauche, y + t.pas * double(i) + t.ascent), ligne);
        }
    }

    void dessinerLogo(const QImage& image, const QRectF& carre)
    {
        if (image.isNull())
            return;
        // The picture keeps its proportions and is enlarged as well as reduced: 200 × 100 in a
        // square of 60 becomes 60 × 30, with 15 free above and below.
        const QSizeF taille = QSizeF(image.size()).scaled(carre.size(), Qt::KeepAspectRatio);
        const QPointF coin = carre.center() - QPointF(taille.width() / 2, taille.height() / 2);
        m_p.drawImage(QRectF(coin, taille), image);
    }

    QPainter& m_p;
    bool m_apercu;
    double m_largeur;
    bool m_centre;
    std::vector<GardeElement> m_elements;
};

bool gardeBlanc(const QString& texte)
{
    return texte.trimmed().isEmpty();
}

// The mention, the rule, the contact lines and the edition date.
void gardePied(GardeColonne& col, const ContenuPageGarde& c, bool a)
{
    // Each measure is given twice, points first, and this picks the one for the current output.
    // The three designs use the same helper.
    const auto v = [a](double pdf, double mm) { return a ? mm : pdf; };
    if (!gardeBlanc(c.mention)) {
        col.ajouterTexte(c.mention, {v(9.5, 3.4), kGardeGris, false, true});
        col.espace(v(12, 4));
    }
    col.filet(v(0.8, 0.5), kGardeFilet);
    col.espace(v(8, 3));
    const models::InvoiceSettings& s = c.reglages;
    const GardeStyle contact{v(8.5, 3), kGardeGris};
    if (!gardeBlanc(s.address))
        col.ajouterTexte(s.address, contact);
    // Phone, email and register numbers are for the PDF only, along with the space that follows
    // them; the preview goes straight from the address to the date.
    if (!a) {
        const QString joints = documents::joindreRenseignes({s.phone, s.email}, QStringLiteral(" · "));
        if (!joints.isEmpty())
            col.ajouterTexte(joints, contact);
        // The label is attached only to a number that is filled in; otherwise an empty string is
        // passed, never a bare "RCCM ".
        const QString registres =
            documents::joindreRenseignes({gardeBlanc(s.rccm) ? QString() : QStringLiteral("RCCM ") + s.rccm,
                                   gardeBlanc(s.idNational) ? QString() : QStringLiteral("Id. Nat. ") + s.idNational},
                                  QStringLiteral(" · "));
        if (!registres.isEmpty())
            col.ajouterTexte(registres, contact);
        col.espace(4);
    }
    // dateEnLettres takes a date with a time. Noon is far from both ends of the day, so a shift of
    // a few hours would not change the date shown.
    col.ajouterTexte(QStringLiteral("Édition du ") + models::dateEnLettres(QDateTime(c.date, QTime(12, 0))),
                     contact);
}

void gardeFilet(QPainter& p, const ContenuPageGarde& c, bool a, const QSizeF& page, const QImage& logo)
{
    const auto v = [a](double pdf, double mm) { return a ? mm : pdf; };
    const double marge = v(34, 12);
    const double ext = v(2, 1.2);
    const double in = v(0.8, 0.6);
    const QRectF exterieur(QPointF(marge, marge), page - QSizeF(2 * marge, 2 * marge));
    // Distance between the centres of the two frames. In the PDF it leaves 6 points clear between
    // their edges by adding half of each pen: 6 + (2 + 0.8) / 2 = 7.4. The preview's pens are
    // cosmetic, so a plain 2.2 mm is used.
    const double entre = a ? 2.2 : 6 + (ext + in) / 2;
    const QRectF interieur = exterieur.adjusted(entre, entre, -entre, -entre);
    // drawRect also fills with the current brush; without this the frames could cover the page
    // with a colour the painter already had.
    p.setBrush(Qt::NoBrush);
    QPen pen(c.couleur);
    pen.setWidthF(ext);
    pen.setCosmetic(a);
    p.setPen(pen);
    p.drawRect(exterieur);
    pen.setColor(kGardeFilet);
    pen.setWidthF(in);
    p.setPen(pen);
    p.drawRect(interieur);

    const QRectF zone = interieur.adjusted(v(38, 13), v(46, 16), -v(38, 13), -v(34, 12));
    GardeColonne col(p, a, zone.width(), true);
    // The square is added only when there is a picture, because the column would otherwise reserve
    // its height and leave a hole.
    if (!logo.isNull()) {
        col.logo(v(74, 26));
        col.espace(v(16, 5));
    }
    col.ajouterTexte(c.reglages.companyName, {v(15, 5.2), kGardeEncre, true, false, v(1.6, 0.6)}, true);
    if (!a && !gardeBlanc(c.reglages.address)) {
        col.espace(5);
        col.ajouterTexte(c.reglages.address, {9, kGardeGris});
    }
    // With 4 parts above and 5 below, the title group sits a little above the middle of the free
    // space.
    col.souple(4);
    col.barre(v(62, 22), v(2.4, 1.1), c.couleur);
    col.espace(v(22, 7));
    // The limit of 3 does two things in the preview: it allows a third line and selects the extra
    // bold weight. Another limit would change the title's look there.
    col.ajouterTexte(c.titre, {v(27, 9.4), kGardeEncre, true, false, v(0.6, 0), 0, 3}, true);
    if (!gardeBlanc(c.sousTitre)) {
        col.espace(v(12, 4));
        col.ajouterTexte(c.sousTitre, {v(12, 4.3), kGardeGris});
    }
    col.espace(v(22, 7));
    col.barre(v(62, 22), v(2.4, 1.1), c.couleur);
    col.souple(5);
    gardePied(col, c, a);
    col.dessiner(zone.x(), zone.y(), zone.height(), logo);
}

void gardeLaterale(QPainter& p, const ContenuPageGarde& c, bool a, const QSizeF& page, const QImage& logo)
{
    const auto v = [a](double pdf, double mm) { return a ? mm : pdf; };
    const double bande = v(26, 9);
    p.fillRect(QRectF(0, 0, bande, page.height()), c.couleur);
    // What is left beside the band: 595.28 - 26 - 40 - 46 = 483.28 points wide in the PDF, and
    // 841.89 - 52 - 40 = 749.89 high.
    const QRectF zone(bande + v(40, 14), v(52, 18), page.width() - bande - v(40, 14) - v(46, 16),
                      page.height() - v(52, 18) - v(40, 14));
    GardeColonne col(p, a, zone.width(), false);
    const double cote = v(46, 16);
    const double ecart = v(12, 4);
    const bool avecLogo = !logo.isNull();
    // The name is wrapped before the row exists, so the logo and gap are deducted here: 483.28 -
    // 58 = 425.28 points in the PDF. This must equal the width dessiner leaves beside the logo.
    col.tete(cote, ecart,
             col.texte(c.reglages.companyName, {v(12, 4.2), kGardeEncre, true, false, v(1.4, 0.5)}, true,
                       zone.width() - (avecLogo ? cote + ecart : 0)),
             avecLogo);
    col.souple(3);
    col.ajouterTexte(c.titre, {v(32, 11.2), kGardeEncre, true, false, 0, v(2, 0), 3});
    if (!gardeBlanc(c.sousTitre)) {
        col.espace(v(14, 5));
        col.ajouterTexte(c.sousTitre, {v(13, 4.6), kGardeGris});
    }
    col.espace(v(20, 7));
    col.barre(v(96, 34), v(3, 1.3), c.couleur);
    col.souple(4);
    gardePied(col, c, a);
    col.dessiner(zone.x(), zone.y(), zone.height(), logo);
}

void gardeBandeau(QPainter& p, const ContenuPageGarde& c, bool a, const QSizeF& page, const QImage& logo)
{
    const auto v = [a](double pdf, double mm) { return a ? mm : pdf; };
    // 300 points high in the PDF; the proportion gives about 105.8 mm in the preview.
    p.fillRect(QRectF(0, 0, page.width(), page.height() * 300 / kGardePdfHauteur), c.couleur);
    const QRectF zone = QRectF(QPointF(0, 0), page).adjusted(v(46, 16), v(46, 16), -v(46, 16), -v(40, 14));
    GardeColonne col(p, a, zone.width(), false);
    // The white square, with its inner margin, keeps the logo apart from the coloured band behind
    // it.
    if (!logo.isNull())
        col.logo(v(78, 27), v(9, 3), Qt::white);
    col.espace(v(20, 7));
    // White text is meant for the band, so no flexible gap comes before the title: these elements
    // stay measured from the top of the page.
    col.ajouterTexte(c.reglages.companyName, {v(11, 3.9), Qt::white, true, false, v(2, 0.7)}, true);
    col.espace(v(14, 5));
    col.ajouterTexte(c.titre, {v(30, 10.5), Qt::white, true, false, 0, v(2, 0), 3});
    // The only flexible gap takes all the free height and pushes the subtitle and the foot to the
    // bottom of the zone.
    col.souple(1);
    // The bar belongs to the subtitle; without one, neither it nor the spaces are added.
    if (!gardeBlanc(c.sousTitre)) {
        col.barre(v(48, 17), v(2.4, 1.1), c.couleur);
        col.espace(v(12, 4));
        col.ajouterTexte(c.sousTitre, {v(13, 4.6), kGardeEncre});
        col.espace(v(26, 9));
    }
    gardePied(col, c, a);
    col.dessiner(zone.x(), zone.y(), zone.height(), logo);
}

} // namespace

void dessinerPageDeGarde(QPainter& painter, const ContenuPageGarde& contenu, bool apercu)
{
    const QSizeF page = apercu ? QSizeF(kGardeMmLargeur, kGardeMmHauteur) : QSizeF(kGardePdfLargeur, kGardePdfHauteur);
    // The caller's pen, brush, font and hints come back at restore. The painter must already be
    // scaled so that the page measures 210 × 297 units for the preview or 595.28 × 841.89 for the
    // PDF.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(QRectF(QPointF(0, 0), page), Qt::white);
    // Any result other than the two names tested below gets the framed design, so there is no case
    // without a drawing.
    const QString modele = models::modeleDessine(contenu.modele);
    if (modele == QLatin1String("bandeau"))
        gardeBandeau(painter, contenu, apercu, page, contenu.logo);
    else if (modele == QLatin1String("laterale"))
        gardeLaterale(painter, contenu, apercu, page, contenu.logo);
    else
        gardeFilet(painter, contenu, apercu, page, contenu.logo);
    painter.restore();
}

documents::PdfDocument PageGardePdf::document(const ContenuPageGarde& contenu)
{
    documents::PdfDocument doc(
        documents::PageFormat::custom(QSizeF(kGardePdfLargeur, kGardePdfHauteur), QMarginsF(0, 0, 0, 0)));
    doc.setTitle(contenu.titre);
    doc.setAuthor(contenu.reglages.companyName);
    // The contents are copied into the callback, which can run after this function has returned
    // and its argument is gone. With zero margins the drawing has the full page.
    doc.body().drawing(QSizeF(kGardePdfLargeur, kGardePdfHauteur),
                       [contenu](QPainter& p) { dessinerPageDeGarde(p, contenu, false); });
    return doc;
}

QCoro::Task<QByteArray> PageGardePdf::build(QColor couleur, std::optional<QByteArray> logo, QString mention,
                                            QString modele, models::InvoiceSettings reglages, QString sousTitre,
                                            QString titre)
{
    // A logo given by the caller is used as it is and saves the fetch. The fetch must come before
    // the moves below, which empty reglages.
    if (!logo)
        logo = co_await documents::fetchLogo(reglages.logoUrl);
    ContenuPageGarde contenu;
    contenu.modele = std::move(modele);
    contenu.reglages = std::move(reglages);
    contenu.couleur = couleur;
    contenu.titre = std::move(titre);
    contenu.sousTitre = std::move(sousTitre);
    contenu.mention = std::move(mention);
    if (logo)
        contenu.logo = QImage::fromData(*logo); // not a picture: null, no logo
    // The edition date is the day of the build, not one chosen by the caller.
    contenu.date = QDate::currentDate();
    co_return co_await documents::buildInBackground(document(contenu));
}

QString PageGardePdf::fileName(const QString& titre)
{
    return models::nomFichierPageDeGarde(titre);
}

QCoro::Task<std::optional<QByteArray>> PageGardePdf::logoDe(models::InvoiceSettings reglages)
{
    // The await stays inside the try so that a failed fetch ends as "no logo" instead of an
    // exception. build does not do this: there, the same failure goes on to its caller.
    try {
        co_return co_await documents::fetchLogo(reglages.logoUrl);
    } catch (...) {
        co_return std::nullopt;
    }
}

QColor PageGardePdf::pdfDe(const QColor& couleur)
{
    // Each channel is rounded to a whole step, so 0.5 gives 127.5 and then 128. The limits matter
    // for extended colours, whose channels can leave 0 to 1. Alpha is not passed on: the result is
    // opaque.
    const auto canal = [](float f) { return std::clamp(qRound(f * 255.0f), 0, 255); };
    return QColor(canal(couleur.redF()), canal(couleur.greenF()), canal(couleur.blueF()));
}

} // namespace zerya::services
