/*
 * Turns one worker's pay figures into the bytes of a pay slip. The build task waits for the logo,
 * then moves its inputs into a background job, where compose fills the document's body from top to
 * bottom and the result is painted. The helpers of the unnamed namespace either return a block or
 * append to the one they are given, so the order of calls in compose is the order on the page.
 * Amounts are printed as received: the lines are not added up here nor compared with the totals.
 */
#include "attendance/services/bulletin_pdf.h"

#include "attendance/services/entete_paie.h"
#include "base/background.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/montant_texte.h"
#include "common/models/palette.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace zerya::services {

namespace {

const QColor kBulletinNoir = QColor(Qt::black);
const QColor kBulletinPanneau = QColor::fromRgba(palette::paper::kPanel);
const QColor kBulletinFilet = QColor::fromRgba(palette::paper::kRuleCool);
const QColor kBulletinOrange = QColor::fromRgba(palette::kWarningOrange);

constexpr double kBulletinLibelle = 72; // the labels of the identity box
// Both the length of the drawn line and the width of its column in compose, so the two stay equal
// when it changes.
constexpr double kBulletinSignature = 150;
constexpr double kBulletinTrait = 0.8;

QString bulletinN(double montant)
{
    return models::montantTexte(montant);
}

documents::TextStyle bulletinStyle(double taille, bool gras = false, const QColor& couleur = kBulletinNoir,
                                   Qt::Alignment alignement = Qt::AlignLeft)
{
    return documents::styleRh(taille, gras, couleur, alignement);
}

// A label of the identity box, then its value.
void bulletinEntree(documents::PdfBlock& colonne, const QString& libelle, const QString& valeur, bool fort)
{
    documents::PdfBlock gauche;
    gauche.text(documents::pdfTexte(libelle), bulletinStyle(8, false, kPaieGris));
    documents::PdfBlock droite;
    droite.text(documents::pdfTexte(valeur), fort ? bulletinStyle(10.5, true) : bulletinStyle(9));
    std::vector<documents::PdfBlock> cellules;
    cellules.push_back(std::move(gauche));
    cellules.push_back(std::move(droite));
    // The label takes its 72 points and no share of the rest; the value has the only non-zero
    // weight and takes what is left of the column. The same pair of lists is used for the
    // signatures.
    colonne.columns({0, 1}, std::move(cellules), {kBulletinLibelle, 0});
    colonne.space(2);
}

// As the reply wrote it: 20 stays 20.
QString bulletinBrut(const QVariant& valeur)
{
    return valeur.toString();
}

documents::PdfBlock bulletinIdentite(const QString& nom, const QString& posteNom, const QString& periode,
                                     const QVariantMap& situation)
{
    documents::PdfBlock gauche;
    bulletinEntree(gauche, QStringLiteral("Nom et prénom"), nom, true);
    // A post made only of spaces counts as none, and its row is left out rather than printed with
    // an empty value.
    if (!posteNom.trimmed().isEmpty())
        bulletinEntree(gauche, QStringLiteral("Poste"), posteNom.trimmed(), false);
    documents::PdfBlock droite;
    bulletinEntree(droite, QStringLiteral("Période"), periode, false);
    const QVariant presents = situation.value(QStringLiteral("joursPresents"));
    // An absent or null count drops the row, while a real 0 keeps it: 0 present out of 22 reads "0
    // jours sur 22".
    if (presents.isValid() && !presents.isNull())
        bulletinEntree(droite, QStringLiteral("Présence"),
                       bulletinBrut(presents) + QStringLiteral(" jours sur ")
                           + bulletinBrut(situation.value(QStringLiteral("joursOuvres"))),
                       false);
    std::vector<documents::PdfBlock> colonnes;
    colonnes.push_back(std::move(gauche));
    colonnes.push_back(std::move(droite));
    documents::PdfBlock contenu;
    contenu.columns({1, 1}, std::move(colonnes));
    documents::PdfBlock boite;
    boite.box(std::move(contenu), kBulletinPanneau, {}, QMarginsF(9, 9, 9, 9), 0);
    return boite;
}

// Both the table of lines and the separate total row start from this grid. Their equal weights are
// what puts the total right under the amounts: 3.4 + 1 + 1.4 = 5.8, so the last column gets 1.4 /
// 5.8, about 24 % of the width in both.
documents::PdfTable bulletinGrille()
{
    documents::PdfTable table;
    table.widths = {3.4, 1, 1.4};
    table.alignments = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    table.style = bulletinStyle(9);
    table.headingStyle = bulletinStyle(8, true);
    table.headingBackground = kBulletinPanneau;
    table.gridColor = kBulletinFilet;
    table.gridWidth = 0.3;
    table.padding = 6;
    table.verticalPadding = 4;
    table.outerFrame = false;
    return table;
}

// Appends one section: its title, the table of lines, then the total as a table of its own. The
// total is the caller's figure, not a sum of the lines, and `largeur` has to be the width of the
// page's content because the rule above the total is drawn at a fixed size.
void bulletinTableau(documents::PdfBlock& corps, const QString& titre, const QList<models::LigneBulletin>& lignes,
                     const QString& libelleTotal, double total, const QString& devise, double largeur)
{
    corps.text(documents::pdfTexte(titre.toUpper()), bulletinStyle(9, true)).space(4);
    documents::PdfTable table = bulletinGrille();
    table.heading = {QStringLiteral("Libellé"), QStringLiteral("Pourcentage"), QStringLiteral("Montant")};
    // An empty section still shows its heading and its total, with one grey "-" row in between.
    if (lignes.isEmpty())
        table.rows.append({{QStringLiteral("-"), QString(), QString()}, {}, false, kPaieGris});
    // The currency is printed on the total row only; the lines carry bare amounts, and a line
    // entered in another currency says so in its label.
    for (const models::LigneBulletin& ligne : lignes)
        table.addRow({documents::pdfTexte(BulletinPdf::libelle(ligne)), ligne.pct(), bulletinN(ligne.montant)});
    corps.table(std::move(table));

    // The total row, under a strong rule of its own.
    documents::PdfTable pied = bulletinGrille();
    pied.style = bulletinStyle(9.5, true);
    pied.addRow({documents::pdfTexte(libelleTotal), QString(), bulletinN(total) + QLatin1Char(' ') + devise}, {}, true);
    // The rule and the total row go into one block kept together, so that a page break cannot
    // leave the rule on one page and its total on the next.
    documents::PdfBlock bas;
    // Painting happens once the document is built, after this function has returned, so the
    // callback holds its own copy of the width.
    bas.drawing(QSizeF(largeur, kBulletinTrait),
                [largeur](QPainter& p) { p.fillRect(QRectF(0, 0, largeur, kBulletinTrait), kBulletinNoir); });
    bas.table(std::move(pied));
    corps.keepTogether(std::move(bas));
}

// The 34 points between the label and the line are the room left to sign in.
documents::PdfBlock bulletinSignature(const QString& libelle)
{
    documents::PdfBlock bloc;
    bloc.text(documents::pdfTexte(libelle), bulletinStyle(9)).space(34);
    bloc.drawing(QSizeF(kBulletinSignature, kBulletinTrait),
                 [](QPainter& p) { p.fillRect(QRectF(0, 0, kBulletinSignature, kBulletinTrait), kPaieGris); });
    return bloc;
}

} // namespace

QString BulletinPdf::nomFichier(const QString& nom, int annee, int mois)
{
    // Built on the first call and kept for the later ones, so the pattern is not compiled again
    // for each file name.
    static const QRegularExpression autres(QStringLiteral("[^A-Za-z0-9]+"));
    QString propre = nom;
    propre.replace(autres, QStringLiteral("-"));
    // The month is padded to two digits, so 3 gives "03" and the files of one worker and year sort
    // by month.
    return QStringLiteral("Bulletin-") + propre + QLatin1Char('-') + QString::number(annee) + QLatin1Char('-')
           + QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0')) + QStringLiteral(".pdf");
}

QString BulletinPdf::libelle(const models::LigneBulletin& ligne)
{
    const QString origine = ligne.origine();
    if (origine.isEmpty())
        return ligne.nom;
    return ligne.nom + QStringLiteral("  (") + origine + QLatin1Char(')');
}

QString BulletinPdf::explication(const models::Bulletin& b)
{
    // The first two entries are halves of one sentence: the first ends with a semicolon and the
    // second goes on in lower case, so their order matters.
    QStringList phrases{
        QStringLiteral("Les pourcentages de rémunération se calculent sur le salaire de base (") + bulletinN(b.baseGains)
            + QLatin1Char(' ') + b.devise + QStringLiteral(") ;"),
        QStringLiteral("ceux des retenues sur le total de rémunération (") + bulletinN(b.baseRetenues)
            + QLatin1Char(' ') + b.devise + QStringLiteral(")."),
    };
    // The rate is mentioned only when one was applied. multiplie() merely picks the word for the
    // direction; no amount is converted here.
    if (b.applique)
        phrases << QStringLiteral("Montants ramenés en ") + b.devise + QStringLiteral(" au taux de ") + bulletinN(b.taux)
                       + QStringLiteral(" (") + (b.multiplie() ? QStringLiteral("multiplication") : QStringLiteral("division"))
                       + QStringLiteral(").");
    return phrases.join(QLatin1Char(' '));
}

documents::PdfDocument BulletinPdf::compose(int annee, int mois, const models::Bulletin& b, const QString& nom,
                                            const QString& posteNom, const models::InvoiceSettings& settings,
                                            const QVariantMap& situation, const QImage& logo)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(36, 34, 36, 34)));
    const QString periode = periodePaie(annee, mois);
    doc.setTitle(QStringLiteral("Bulletin de paie - ") + nom + QStringLiteral(" - ") + periode);
    doc.setAuthor(settings.companyName);
    // A4 is about 595 points wide, less 36 on each side: about 523 points for the rules above the
    // totals.
    const double largeur = doc.format().contentWidth();

    EntetePaie look;
    look.titre = QStringLiteral("BULLETIN DE PAIE");
    look.periode = periode;
    documents::PdfBlock& corps = doc.body();
    corps.keepTogether(entetePaie(settings, logo, look));
    corps.keepTogether(bulletinIdentite(nom, posteNom, periode, situation));

    corps.space(16);
    bulletinTableau(corps, QStringLiteral("Éléments de rémunération"), b.remuneration,
                    QStringLiteral("TOTAL RÉMUNÉRATION"), b.totalRemuneration, b.devise, largeur);
    corps.space(14);
    bulletinTableau(corps, QStringLiteral("Retenues et charges"), b.retenues,
                    QStringLiteral("TOTAL RETENUES ET CHARGES"), b.totalRetenues, b.devise, largeur);

    corps.space(16);
    // The figure is the slip's resteAPayer as received, not a difference worked out here between
    // the two totals.
    documents::PdfBlock net;
    net.pair(QStringLiteral("NET À PAYER"), bulletinN(b.resteAPayer) + QLatin1Char(' ') + b.devise,
             bulletinStyle(12, true), bulletinStyle(15, true, kBulletinNoir, Qt::AlignRight));
    corps.box(std::move(net), {}, kBulletinNoir, QMarginsF(10, 9, 10, 9), 1);
    // The gap of 8 belongs to the same chain as the sentence, so a slip with nothing carried over
    // shows neither.
    if (b.reportAvance > 0)
        corps.space(8).text(QStringLiteral("Avance supérieure au net : ") + bulletinN(b.reportAvance)
                                + QLatin1Char(' ') + b.devise
                                + QStringLiteral(" restent à récupérer sur le mois suivant."),
                            bulletinStyle(9, false, kBulletinOrange));
    corps.space(14).text(documents::pdfTexte(explication(b)), bulletinStyle(7.5, false, kPaieGris));

    corps.space(26);
    std::vector<documents::PdfBlock> signatures;
    signatures.push_back(bulletinSignature(QStringLiteral("L'employeur")));
    // The empty middle column has the only weight and pushes the two signatures to the edges:
    // about 523 - 2 x 150 = 223 points between them.
    signatures.emplace_back();
    signatures.push_back(bulletinSignature(QStringLiteral("L'employé, pour réception")));
    corps.columns({0, 1, 0}, std::move(signatures), {kBulletinSignature, 0, kBulletinSignature});
    return doc;
}

// The parameters are taken by value so that they live in the coroutine's frame: the caller's own
// objects may be gone by the time the logo arrives.
QCoro::Task<QByteArray> BulletinPdf::build(int annee, int mois, models::Bulletin bulletin, QString nom,
                                           QString posteNom, models::InvoiceSettings settings, QVariantMap situation)
{
    const QString url = settings.logoUrl;
    const std::optional<QByteArray> octets = co_await documents::fetchLogo(url);
    const QImage logo = documents::imageRh(octets);
    // The job owns everything it reads, since it runs on another thread. The moved parameters must
    // not be used after this statement.
    auto travail = [annee, mois, bulletin = std::move(bulletin), nom = std::move(nom), posteNom = std::move(posteNom),
                    settings = std::move(settings), situation = std::move(situation), logo] {
        return compose(annee, mois, bulletin, nom, posteNom, settings, situation, logo).build();
    };
    QByteArray pdf = co_await inBackground(std::move(travail));
    co_return pdf;
}

} // namespace zerya::services
