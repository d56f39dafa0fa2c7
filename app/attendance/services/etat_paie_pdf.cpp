/*
 * Reads a month's payroll out of a loosely typed map and lays it out as a landscape table with
 * totals and signature places. The compose step runs the three readers before any layout, so the
 * lists and the totals have their shape checked first; the amounts are checked later, one by one,
 * as their cells are written. A value found malformed ends in etatIllisible, whose exception stops
 * the whole document. The build task fetches the logo, then leaves reading, layout and painting to
 * a background job.
 */
#include "attendance/services/etat_paie_pdf.h"

#include "attendance/services/entete_paie.h"
#include "common/models/palette.h"

#include "base/background.h"
#include "base/errors.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/montant_texte.h"

#include <QMetaType>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace zerya::services {

namespace {

const QColor kEtatEncre = QColor(Qt::black);
const QColor kEtatFond = QColor::fromRgba(palette::paper::kPanelPay);
const QColor kEtatFilet = QColor::fromRgba(palette::paper::kRulePay);

constexpr double kEtatMarge = 24;
constexpr double kEtatLogo = 38;
constexpr double kEtatSignature = 130;
constexpr double kEtatCodeDevise = 46;
constexpr double kEtatChiffre = 78;
constexpr double kEtatChiffreReste = 92;
constexpr double kEtatEntreChiffres = 16;
// A line of the base font is about this many times its size: what the
// items of a totals line are levelled with (the layer aligns tops).
constexpr double kEtatInterligne = 1.15;

documents::TextStyle etatStyle(double taille, bool gras, const QColor& couleur, Qt::Alignment alignement = Qt::AlignLeft)
{
    return documents::styleRh(taille, gras, couleur, alignement);
}

// An estimate for centring only; the text itself is not measured. Size 11 counts as 12.65 points.
double etatHauteur(double taille)
{
    return taille * kEtatInterligne;
}

// Being [[noreturn]], it can end a branch that has no value to give, as in montant. `quoi` comes
// without a full stop, which is added here.
[[noreturn]] void etatIllisible(const QString& quoi)
{
    throw UserFacingError(QStringLiteral("État de paie illisible : ") + quoi + QLatin1Char('.'));
}

// Reads a list of maps. An absent or null entry is an empty list, but any other type throws, as
// does one wrong element among good ones.
QList<QVariantMap> etatCartes(const QVariantMap& etat, const QString& cle)
{
    const QVariant valeur = etat.value(cle);
    if (!valeur.isValid() || valeur.isNull())
        return {};
    // The exact type is tested because toList() gives an empty list for a value it cannot convert,
    // and a malformed statement would then pass for one without rows.
    if (valeur.metaType().id() != QMetaType::QVariantList)
        etatIllisible(QStringLiteral("« ") + cle + QStringLiteral(" » n'est pas une liste"));
    QList<QVariantMap> out;
    const QVariantList liste = valeur.toList();
    out.reserve(liste.size());
    for (const QVariant& element : liste) {
        if (element.metaType().id() != QMetaType::QVariantMap)
            etatIllisible(QStringLiteral("un élément de « ") + cle + QStringLiteral(" » n'est pas une fiche"));
        out << element.toMap();
    }
    return out;
}

// Tighter than the pay slip's head, and without the address and legal numbers. What is not set
// here, such as the title column's width, keeps the default of EntetePaie.
documents::PdfBlock etatEntete(int annee, int mois, const models::InvoiceSettings& settings, const QImage& logo)
{
    EntetePaie look;
    look.titre = QStringLiteral("ÉTAT DE PAIE");
    look.periode = periodePaie(annee, mois);
    look.logo = kEtatLogo;
    look.nom = 13;
    look.titreTaille = 12;
    look.periodeTaille = 9.5;
    look.coordonnees = false;
    look.avantFilet = 4;
    look.apresFilet = 6;
    return entetePaie(settings, logo, look);
}

// The amount of one pay item for one worker. An item the worker does not have gives an empty cell,
// not an error: with columns 7 and 9 and only "7" in the row's map, the second cell stays blank.
QString etatMontantColonne(const QVariantMap& ligne, const QVariant& id)
{
    const QVariant rubriques = ligne.value(QStringLiteral("rubriques"));
    if (!rubriques.isValid() || rubriques.isNull())
        return {};
    if (rubriques.metaType().id() != QMetaType::QVariantMap)
        etatIllisible(QStringLiteral("« rubriques » n'est pas une fiche"));
    // The map's keys are texts: an identifier sent as the number 7 finds
    // the amount kept under "7".
    const QVariantMap montants = rubriques.toMap();
    return EtatPaiePdf::n(montants.value(id.toString()));
}

// The columns are four fixed ones, one per pay item, then three closing ones. The heading, the
// widths, the alignments and the cells of a row are four separate lists in that same order, so a
// column added to one has to be added to the others at the same place.
documents::PdfTable etatGrille(const QList<QVariantMap>& lignes, const QList<QVariantMap>& colonnes)
{
    documents::PdfTable table;
    table.heading = {QStringLiteral("Nom"), QStringLiteral("Poste"), QStringLiteral("Base"), QStringLiteral("Brut")};
    table.widths = {2.4, 1.8, 1.2, 1.2};
    table.alignments = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    QVariantList ids;
    for (const QVariantMap& colonne : colonnes) {
        table.heading << colonne.value(QStringLiteral("nom")).toString();
        table.widths << 1.2;
        table.alignments << Qt::AlignRight;
        ids << colonne.value(QStringLiteral("id"));
    }
    table.heading << QStringLiteral("Net") << QStringLiteral("Avances") << QStringLiteral("Reste");
    table.widths << 1.2 << 1.2 << 1.2;
    table.alignments << Qt::AlignRight << Qt::AlignRight << Qt::AlignRight;
    // The column titles appear once; later pages open with the short title that compose sets
    // instead.
    table.repeatHeading = false;
    table.style = etatStyle(8, false, kEtatEncre);
    table.headingStyle = etatStyle(7.5, true, kEtatEncre);
    table.headingBackground = kEtatFond;
    table.gridColor = kEtatFilet;
    table.gridWidth = 0.3;
    table.outerFrame = false;
    table.padding = 3;

    // Indexes from 0, after the four fixed columns and the pay items. With two items the net is at
    // 4 + 2 = 6 and the rest to pay at 8; the advances, at 7, stay in plain type.
    const qsizetype colonneNet = 4 + ids.size();
    const qsizetype colonneReste = colonneNet + 2;
    for (const QVariantMap& ligne : lignes) {
        QStringList cellules{ligne.value(QStringLiteral("nom")).toString(),
                             ligne.value(QStringLiteral("posteNom")).toString(),
                             EtatPaiePdf::n(ligne.value(QStringLiteral("base"))),
                             EtatPaiePdf::n(ligne.value(QStringLiteral("brut")))};
        // Walks the columns, not the row's own items, so each row has as many cells as the heading
        // whatever the worker was paid.
        for (const QVariant& id : ids)
            cellules << etatMontantColonne(ligne, id);
        cellules << EtatPaiePdf::n(ligne.value(QStringLiteral("net")))
                 << EtatPaiePdf::n(ligne.value(QStringLiteral("avances")))
                 << EtatPaiePdf::n(ligne.value(QStringLiteral("resteAPayer")));
        table.addRow(std::move(cellules));
        // Has to follow addRow, since it marks the row just appended.
        table.rows.last().boldCells = {colonneNet, colonneReste};
    }
    return table;
}

// A small caption over its amount. A total that is 0 or absent leaves the caption without a
// figure.
documents::PdfBlock etatChiffre(const QString& libelle, const QVariant& valeur, double taille)
{
    documents::PdfBlock bloc;
    bloc.text(libelle, etatStyle(6.5, false, kPaieGris, Qt::AlignRight))
        .text(EtatPaiePdf::n(valeur), etatStyle(taille, true, kEtatEncre, Qt::AlignRight));
    return bloc;
}

// One line per currency, in the order of the map's keys, so "CDF" comes before "USD". Without
// totals the block is returned untouched, which compose tests to leave it out.
documents::PdfBlock etatLesTotaux(const QVariantMap& totaux)
{
    documents::PdfBlock bloc;
    if (totaux.isEmpty())
        return bloc;
    bloc.text(QStringLiteral("TOTAUX"), etatStyle(8, true, kPaieGris)).space(4);
    // Each line's items centred on the tallest, the "RESTE À PAYER" figure.
    const double haut = etatHauteur(6.5) + etatHauteur(11);
    for (auto it = totaux.cbegin(); it != totaux.cend(); ++it) {
        const QVariantMap t = it.value().toMap();
        std::vector<documents::PdfBlock> cases;
        documents::PdfBlock code;
        // Half of the height left over goes above the code: (20.125 - 10.925) / 2 = 4.6 points.
        code.space((haut - etatHauteur(9.5)) / 2).text(it.key(), etatStyle(9.5, true, kEtatEncre));
        cases.push_back(std::move(code));
        documents::PdfBlock effectif;
        effectif.space((haut - etatHauteur(8.5)) / 2)
            .text(t.value(QStringLiteral("effectif")).toString() + QStringLiteral(" travailleur(s)"),
                  etatStyle(8.5, false, kPaieGris));
        cases.push_back(std::move(effectif));
        // These two lists and `cases` advance in step: two entries each for the code and the
        // headcount, then two more per figure, a gap and the figure itself, so ten in the end. The
        // fixed widths add up to 46 + 4 x 16 + 3 x 78 + 92 = 436 points, and the headcount takes
        // the rest of the line.
        QList<double> parts{0, 1};
        QList<double> points{kEtatCodeDevise, 0};
        // Captures by reference, which holds because it is called only within the same turn of the
        // loop.
        const auto chiffre = [&](const QString& libelle, const char* cle, double taille, double largeur) {
            cases.emplace_back();
            parts << 0;
            points << kEtatEntreChiffres;
            documents::PdfBlock figure = etatChiffre(libelle, t.value(QLatin1String(cle)), taille);
            // The captions have one size, so only the figures differ in height: at size 9 the
            // block moves down by (12.65 - 10.35) / 2 = 1.15 points. The figure of 11 is the
            // tallest and needs no shift.
            if (taille < 11) {
                documents::PdfBlock centre;
                centre.space((etatHauteur(11) - etatHauteur(taille)) / 2);
                centre.keepTogether(std::move(figure));
                figure = std::move(centre);
            }
            cases.push_back(std::move(figure));
            parts << 0;
            points << largeur;
        };
        chiffre(QStringLiteral("Brut"), "brut", 9, kEtatChiffre);
        chiffre(QStringLiteral("Net"), "net", 9, kEtatChiffre);
        chiffre(QStringLiteral("Avances"), "avances", 9, kEtatChiffre);
        chiffre(QStringLiteral("RESTE À PAYER"), "resteAPayer", 11, kEtatChiffreReste);
        bloc.columns(parts, std::move(cases), points);
        bloc.space(3);
    }
    return bloc;
}

documents::PdfBlock etatSignature(const QString& libelle)
{
    documents::PdfBlock bloc;
    bloc.text(libelle, etatStyle(8.5, false, kEtatEncre)).space(28);
    bloc.drawing(QSizeF(kEtatSignature, 0.8),
                 [](QPainter& p) { p.fillRect(QRectF(0, 0, kEtatSignature, 0.8), kPaieGris); });
    return bloc;
}

documents::PdfBlock etatSignatures()
{
    // The first at the left edge, the last at the right one, the middle one
    // halfway.
    std::vector<documents::PdfBlock> places;
    places.push_back(etatSignature(QStringLiteral("Établi par")));
    places.emplace_back();
    places.push_back(etatSignature(QStringLiteral("Vérifié par")));
    places.emplace_back();
    places.push_back(etatSignature(QStringLiteral("Approuvé par")));
    documents::PdfBlock bloc;
    // The two empty columns share what the signatures leave: the page offers about 842 - 48 = 794
    // points, less 3 x 130, so about 202 between two places.
    bloc.columns({0, 1, 0, 1, 0}, std::move(places), {kEtatSignature, 0, kEtatSignature, 0, kEtatSignature});
    return bloc;
}

} // namespace

QString EtatPaiePdf::nomFichier(int annee, int mois)
{
    return QStringLiteral("Etat-de-paie-") + QString::number(annee) + QLatin1Char('-')
           + QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0')) + QStringLiteral(".pdf");
}

double EtatPaiePdf::montant(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull())
        return 0;
    switch (valeur.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
        return valeur.toDouble();
    default:
        etatIllisible(QStringLiteral("le montant « ") + valeur.toString() + QStringLiteral(" » n'est pas un nombre"));
    }
}

QString EtatPaiePdf::n(const QVariant& valeur)
{
    const double v = montant(valeur);
    // Only an exact 0 is blank; a negative amount or a tiny fraction still goes through
    // montantTexte.
    return v == 0 ? QString() : models::montantTexte(v);
}

QList<QVariantMap> EtatPaiePdf::colonnes(const QVariantMap& etat)
{
    return etatCartes(etat, QStringLiteral("colonnes"));
}

QList<QVariantMap> EtatPaiePdf::lignes(const QVariantMap& etat)
{
    const QList<QVariantMap> lues = etatCartes(etat, QStringLiteral("lignes"));
    // Sorted on keys made once: a plain comparison of UTF-16 code units, no
    // collation, so "Émile" comes after "zoé".
    std::vector<std::pair<QString, qsizetype>> cles;
    cles.reserve(static_cast<size_t>(lues.size()));
    for (qsizetype i = 0; i < lues.size(); ++i)
        cles.emplace_back(lues.at(i).value(QStringLiteral("nom")).toString().toLower(), i);
    // Only the names are compared, and the stable sort leaves equal ones in the statement's order:
    // "Zoé", "Awa", "awa" become the indexes 1, 2, 0. The maps themselves are not moved while
    // sorting; they are copied out afterwards by index.
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QVariantMap> out;
    out.reserve(lues.size());
    for (const auto& cle : cles)
        out << lues.at(cle.second);
    return out;
}

QVariantMap EtatPaiePdf::totaux(const QVariantMap& etat)
{
    const QVariant valeur = etat.value(QStringLiteral("totaux"));
    if (!valeur.isValid() || valeur.isNull())
        return {};
    if (valeur.metaType().id() != QMetaType::QVariantMap)
        etatIllisible(QStringLiteral("« totaux » n'est pas une fiche"));
    const QVariantMap out = valeur.toMap();
    // Checked here so that etatLesTotaux can turn each entry into a map without testing it. The
    // figures inside are checked only when they are printed.
    for (auto it = out.cbegin(); it != out.cend(); ++it)
        if (it.value().metaType().id() != QMetaType::QVariantMap)
            etatIllisible(QStringLiteral("les totaux de « ") + it.key() + QStringLiteral(" » ne sont pas une fiche"));
    return out;
}

documents::PdfDocument EtatPaiePdf::compose(int annee, const QVariantMap& etat, int mois,
                                            const models::InvoiceSettings& settings, const QImage& logo)
{
    const QList<QVariantMap> lesColonnes = colonnes(etat);
    const QList<QVariantMap> lesLignes = lignes(etat);
    const QVariantMap lesTotaux = totaux(etat);

    documents::PdfDocument doc(
        documents::PageFormat::a4Landscape(QMarginsF(kEtatMarge, kEtatMarge, kEtatMarge, kEtatMarge)));
    doc.setTitle(QStringLiteral("État de paie - ") + periodePaie(annee, mois));
    doc.setAuthor(settings.companyName);
    doc.setPageNumbers(true, etatStyle(8, false, kPaieGris, Qt::AlignRight));
    doc.setPageNumberFormat(QStringLiteral("%1 / %2"));
    // The full head stands in the body and so appears once; this short title tells the reader of a
    // later page which month the rows belong to.
    documents::PdfBlock suite;
    suite.text(QStringLiteral("État de paie - ") + periodePaie(annee, mois) + QStringLiteral(" (suite)"),
               etatStyle(9, false, kPaieGris))
        .space(8);
    doc.setLaterPageHeader(std::move(suite));

    documents::PdfBlock& corps = doc.body();
    corps.keepTogether(etatEntete(annee, mois, settings, logo));
    // The table is added without keepTogether, unlike the head, the totals and the signatures,
    // because its rows may run over several pages.
    if (lesLignes.isEmpty())
        corps.text(QStringLiteral("Aucun travailleur actif."), etatStyle(10, false, kPaieGris));
    else
        corps.table(etatGrille(lesLignes, lesColonnes));
    corps.space(14);
    documents::PdfBlock totauxBloc = etatLesTotaux(lesTotaux);
    if (!totauxBloc.isEmpty())
        corps.keepTogether(std::move(totauxBloc));
    corps.space(26);
    corps.keepTogether(etatSignatures());
    return doc;
}

// Taken by value because the task is suspended while the logo is fetched, and the caller's map and
// settings need not last that long.
QCoro::Task<QByteArray> EtatPaiePdf::build(int annee, QVariantMap etat, int mois, models::InvoiceSettings settings)
{
    const QString url = settings.logoUrl;
    const std::optional<QByteArray> octets = co_await documents::fetchLogo(url);
    const QImage logo = documents::imageRh(octets);
    // Reading and sorting three hundred rows is done on the pool too, not
    // only the layout and the painting.
    auto travail = [annee, etat = std::move(etat), mois, settings = std::move(settings), logo] {
        return compose(annee, etat, mois, settings, logo).build();
    };
    QByteArray pdf = co_await inBackground(std::move(travail));
    co_return pdf;
}

} // namespace zerya::services
