/*
 * Shows a pay statement as a column of items, each with its amount, ceiling, bar and rule,
 * followed by the totals and the money collected. The work is split in two: construire() creates
 * the widgets a statement needs, and remplir() writes the figures into them. Forme records which
 * lines a statement calls for, and setDecompte() compares the new one with the current one to
 * choose between refilling and rebuilding. m_forme, m_vues and the total labels therefore have to
 * describe the same build. The static helpers texte() and barre() make the labels and bars.
 */
#include "pay/ui/situation_financiere.h"

#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "pay/models/schema_commercial.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

// The titles' and the figures' sizes of the block, from the type scale.
constexpr int kSituationChiffre = theme::text::subtitle;

QString situationEntier(qint64 valeur)
{
    return QString::number(valeur);
}

// A total line: its label at the left, one entry per currency at the right
// (`valeurs`, written by the caller).
QWidget* situationTotal(const QString& libelle, bool appuye, const QColor& couleur, const QString& objectName,
                        QWidget* parent, QLabel*& valeurs)
{
    // `valeurs` is a reference to the caller's pointer: the amounts' label is created here, empty,
    // and stored there for remplir() to write into later.
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(objectName);
    ligne->setProperty("appuye", appuye);
    auto* row = new QHBoxLayout(ligne);
    row->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    row->setSpacing(theme::space::s);
    QLabel* label = SituationFinanciere::texte(libelle, objectName + QStringLiteral("Libelle"), ligne,
                                               appuye ? theme::text::body : theme::text::label,
                                               appuye ? QFont::Bold : QFont::Medium, couleur, false, false);
    valeurs = SituationFinanciere::texte({}, objectName + QStringLiteral("Montants"), ligne,
                                         appuye ? theme::text::body : theme::text::label,
                                         appuye ? QFont::ExtraBold : QFont::DemiBold, couleur, false, false);
    valeurs->setWordWrap(false);
    valeurs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(valeurs);
    return ligne;
}

QString situationMontants(const models::MontantsParDevise& montants)
{
    // A dash stands for "no amount in any currency", so that the line never ends in a blank.
    return montants.isEmpty() ? QStringLiteral("—") : models::montantsTexte(montants, QStringLiteral("  ·  "));
}

int situationPart(double part)
{
    // Turns a share into the thousandths used by the bar's 0 to 1000 range: 0.333 gives 333, and
    // 1.2 is limited to 1000.
    return static_cast<int>(std::lround(std::clamp(part, 0.0, 1.0) * 1000));
}

} // namespace

double SituationFinanciere::remplissage(double montant, double plafond)
{
    // Without a positive ceiling there is nothing to divide by, and the negated test also catches
    // a NaN ceiling. For a ceiling of 200, an amount of 150 gives 0.75 and one of 250 is held at
    // 1.
    if (!(plafond > 0) || !std::isfinite(montant))
        return 0;
    return std::clamp(montant / plafond, 0.0, 1.0);
}

QColor SituationFinanciere::vert()
{
    return theme::settledGreen();
}

QString SituationFinanciere::regleFixe(const QString& condition)
{
    // The fixed salary counts sales, and is never paid above its amount.
    return models::conditionEnClair(condition, QStringLiteral("ventes"), false);
}

// Builds the displayed items from the statement, skipping those that don't apply. The list may be
// empty, in which case construire() shows a single sentence instead.
QList<SituationFinanciere::Poste> SituationFinanciere::postes(const models::DecompteCommercial& d)
{
    QList<Poste> out;
    // A ceiling alone is enough to show the transport, so an agent who has earned nothing yet
    // still sees what can be earned. The amount alone is enough too, for a transport without a
    // ceiling.
    if (d.transportPlafond > 0 || d.transportTotal > 0) {
        Poste p{QStringLiteral("Transport"), d.transportTotal, d.transportPlafond, d.transportDevise,
                models::conditionEnClair(d.transportCondition, d.transportIndicateur, d.transportDeborde), {}};
        // The detail explains a daily rate, for example "5 USD par jour ouvré · 22 jour(s)" for a
        // rate of 5 in USD over 22 days. Without a daily rate it stays empty, and construire()
        // then creates no label for it.
        if (d.transportMontantJour > 0)
            p.detail = models::montantTexte(d.transportMontantJour) + QLatin1Char(' ') + d.transportDevise
                       + QStringLiteral(" par jour ouvré · ") + situationEntier(d.jours) + QStringLiteral(" jour(s)");
        out << p;
    }
    // The fixed salary depends on its ceiling only, so it appears with an amount of 0 as long as
    // the target has not earned anything.
    if (d.fixePlafond > 0) {
        Poste p{QStringLiteral("Salaire fixe"), d.fixeMontant, d.fixePlafond, d.fixeDevise, regleFixe(d.fixeCondition),
                {}};
        if (d.fixeObjectif >= 1)
            p.detail = situationEntier(d.fixeFait) + QStringLiteral(" vente(s) sur ") + situationEntier(d.fixeObjectif)
                       + QStringLiteral(" attendues");
        out << p;
    }
    if (d.commissionTotal > 0 || !d.commissionDetail.isEmpty()) {
        QStringList lignes;
        qint64 unites = 0;
        // Units are added up over all the products before any text is written, because the first
        // line gives the total and the product lines follow it.
        for (const models::CommissionProduit& c : d.commissionDetail)
            unites += c.unites;
        if (unites > 0) {
            QString tete = situationEntier(unites) + QStringLiteral(" appareil(s)");
            if (d.ventesMois >= 1)
                tete += QStringLiteral(" sur ") + situationEntier(d.ventesMois) + QStringLiteral(" attendus ce mois");
            lignes << tete;
        }
        for (const models::CommissionProduit& c : d.commissionDetail) {
            // The unit price is worked out from the line's total: 45 for 3 units is shown as "3 ×
            // 15". A line with no units shows a price of 0 instead of dividing by zero.
            const double prix = c.unites == 0 ? 0 : c.montant / double(c.unites);
            lignes << c.nom + QStringLiteral(" : ") + situationEntier(c.unites) + QStringLiteral(" × ")
                          + models::montantTexte(prix);
        }
        // The ceiling of 0 means there is none: construire() then creates neither the " / ceiling"
        // label nor the bar for this item.
        out << Poste{QStringLiteral("Commission"), d.commissionTotal, 0, d.commissionDevise,
                     QStringLiteral("à l'unité vendue"), lignes.join(QLatin1Char('\n'))};
    }
    return out;
}

QLabel* SituationFinanciere::texte(const QString& texte, const QString& objectName, QWidget* parent, int taille,
                                   int graisse, const QColor& couleur, bool italique, bool discret)
{
    // The last two flags are in the opposite order in the two functions: italic then muted here,
    // muted then italic in styledLabel(). Both are booleans, so a swap would compile without a
    // word.
    return styledLabel(texte, objectName, parent, taille, graisse, couleur, discret, italique);
}

QWidget* SituationFinanciere::barre(double part, const QColor& couleur, const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // Thousandths instead of percents, so that the fill moves in finer steps.
    bar->setRange(0, 1000);
    bar->setValue(situationPart(part));
    bar->setTextVisible(false);
    bar->setFixedHeight(theme::space::xs + theme::space::xxs);
    theme::ZeryaTheme::styleWith(bar, [couleur](const theme::ThemeData& t) {
        QColor fond = t.hint;
        fond.setAlphaF(0.16f);
        return QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                              "QProgressBar::chunk { border-radius: 3px; background: %2; }")
            .arg(theme::css(fond), theme::css(couleur.isValid() ? couleur : t.primary));
    });
    return bar;
}

SituationFinanciere::Forme SituationFinanciere::Forme::de(const models::DecompteCommercial& d)
{
    Forme f;
    f.postes = SituationFinanciere::postes(d);
    f.totaux = !d.du.isEmpty();
    f.paye = !d.paye.isEmpty();
    // The balance counts as settled only when something has been paid; a statement without
    // payments shows just its total due.
    f.solde = f.paye && d.solde();
    f.encaisse = !d.encaisse.isEmpty();
    return f;
}

bool SituationFinanciere::Forme::memesLignes(const Forme& autre) const
{
    // Compares only what decides which widgets exist, not the figures. A transport amount going
    // from 100 to 120 keeps the shape; a ceiling dropping to 0, or a detail appearing, changes it.
    if (totaux != autre.totaux || paye != autre.paye || solde != autre.solde || encaisse != autre.encaisse
        || postes.size() != autre.postes.size())
        return false;
    for (int i = 0; i < postes.size(); ++i) {
        const Poste& a = postes.at(i);
        const Poste& b = autre.postes.at(i);
        // The label has to match as well, because construire() writes it once and remplir() does
        // not touch it. The amounts, currency and rule are rewritten at each refill and are left
        // out of the test.
        if (a.libelle != b.libelle || (a.plafond > 0) != (b.plafond > 0) || a.detail.isEmpty() != b.detail.isEmpty())
            return false;
    }
    return true;
}

SituationFinanciere::SituationFinanciere(models::DecompteCommercial decompte, QString titre, QString sousTitre,
                                         bool compact, QWidget* parent)
    : QWidget(parent), m_decompte(std::move(decompte)), m_titre(std::move(titre)), m_sousTitre(std::move(sousTitre)),
      m_compact(compact)
{
    setObjectName(QStringLiteral("situationFinanciere"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(theme::space::xs);
    construire();
}

void SituationFinanciere::setDecompte(models::DecompteCommercial decompte)
{
    if (decompte == m_decompte)
        return;
    // Worked out from the new statement before it is moved into the member.
    Forme forme = Forme::de(decompte);
    m_decompte = std::move(decompte);
    if (forme.memesLignes(m_forme)) {
        // The shape is replaced even though its lines match, because remplir() takes the items'
        // new amounts and texts from m_forme.postes.
        m_forme = std::move(forme);
        remplir();
        return;
    }
    // The layout is emptied first since construire() adds to the same m_col; it also forgets the
    // pointers to the former widgets before making new ones.
    clearLayout(m_col);
    construire();
}

void SituationFinanciere::construire()
{
    QVBoxLayout* col = m_col;
    m_forme = Forme::de(m_decompte);
    m_vues.clear();
    // A null pointer means that the line is not part of this build. remplir() tests each of them,
    // so one left over from the previous build would be written to after its widget is gone.
    m_du = m_verse = m_reste = m_encaisse = nullptr;
    const QList<Poste>& items = m_forme.postes;
    // With no item, neither the title nor any total is shown, and m_vues stays empty, so a later
    // refill has nothing to write.
    if (items.isEmpty()) {
        col->addWidget(texte(QStringLiteral("Aucun traitement réglé pour cet agent."),
                             QStringLiteral("situationVide"), this, theme::text::label));
        return;
    }

    if (!m_titre.isEmpty()) {
        col->addWidget(texte(m_titre, QStringLiteral("situationTitre"), this,
                             m_compact ? theme::text::hint : theme::text::label, QFont::Bold, theme::brandRed()));
        // Nested under the title: a subtitle given without a title is not shown.
        if (!m_sousTitre.isEmpty())
            col->addWidget(texte(m_sousTitre, QStringLiteral("situationSousTitre"), this, theme::text::hint));
        col->addSpacing(m_compact ? theme::space::xxs : theme::space::s - theme::space::xxs);
    }

    // One PosteVue is added per item, in the same order, since remplir() pairs the two lists by
    // index. The labels for figures are created empty; the optional ones stay null in the view
    // when the item has no ceiling or no detail.
    for (const Poste& p : items) {
        PosteVue vue;
        auto* bloc = new QWidget(this);
        bloc->setObjectName(QStringLiteral("situationPoste"));
        bloc->setProperty("libelle", p.libelle);
        auto* v = new QVBoxLayout(bloc);
        v->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        v->setSpacing(theme::space::xxs);
        auto* tete = new QHBoxLayout;
        tete->setSpacing(theme::space::xs);
        tete->addWidget(
            texte(p.libelle, QStringLiteral("posteLibelle"), bloc, theme::text::body, QFont::Medium, {}, false, false), 1);
        vue.montant = texte({}, QStringLiteral("posteMontant"), bloc, kSituationChiffre, QFont::Bold, {}, false, false);
        vue.montant->setWordWrap(false);
        tete->addWidget(vue.montant, 0, Qt::AlignBaseline);
        if (p.plafond > 0) {
            vue.plafond = texte({}, QStringLiteral("postePlafond"), bloc, theme::text::label);
            vue.plafond->setWordWrap(false);
            tete->addWidget(vue.plafond, 0, Qt::AlignBaseline);
        }
        vue.devise = texte({}, QStringLiteral("posteDevise"), bloc, theme::text::label);
        vue.devise->setWordWrap(false);
        tete->addWidget(vue.devise, 0, Qt::AlignBaseline);
        v->addLayout(tete);
        if (p.plafond > 0) {
            // barre() returns a plain QWidget but always creates a QProgressBar, which makes the
            // cast valid. The invalid colour asks for the theme's primary one.
            vue.barre = static_cast<QProgressBar*>(barre(0, {}, QStringLiteral("posteBarre"), bloc));
            v->addWidget(vue.barre);
        }
        if (!p.detail.isEmpty()) {
            vue.detail = texte({}, QStringLiteral("posteDetail"), bloc, theme::text::caption);
            v->addWidget(vue.detail);
        }
        vue.regle = texte({}, QStringLiteral("posteRegle"), bloc, theme::text::caption, QFont::Normal, {}, true);
        v->addWidget(vue.regle);
        col->addWidget(bloc);
        m_vues << vue;
    }

    if (m_forme.totaux) {
        col->addWidget(theme::ZeryaTheme::divider(this));
        const bool paye = m_forme.paye;
        // One total is emphasised at a time: the amount due while nothing has been paid, then what
        // is left to pay once there are payments.
        col->addWidget(situationTotal(QStringLiteral("Total dû"), !paye, {}, QStringLiteral("totalDu"), this, m_du));
        if (paye) {
            col->addWidget(situationTotal(QStringLiteral("Déjà versé"), false, vert(), QStringLiteral("totalVerse"),
                                          this, m_verse));
            // A settled statement gets a sentence in place of the remaining amount, so m_reste
            // stays null in that case.
            if (m_forme.solde) {
                auto* ligne = new QWidget(this);
                ligne->setObjectName(QStringLiteral("situationSolde"));
                auto* row = new QHBoxLayout(ligne);
                row->setContentsMargins(0, theme::space::xxs, 0, 0);
                row->setSpacing(theme::space::xs);
                row->addWidget(icons::glyphLabel(u"check_circle", vert(), theme::text::subtitle, ligne));
                row->addWidget(texte(QStringLiteral("Tout est soldé sur cette période."),
                                     QStringLiteral("situationSoldeTexte"), ligne, theme::text::label, QFont::Bold,
                                     vert()),
                               1);
                col->addWidget(ligne);
            } else {
                col->addWidget(situationTotal(QStringLiteral("Reste à payer"), true, theme::brandRed(),
                                              QStringLiteral("totalReste"), this, m_reste));
            }
        }
    }

    if (m_forme.encaisse) {
        m_encaisse = texte({}, QStringLiteral("situationEncaisse"), this, theme::text::hint);
        col->addWidget(m_encaisse);
    }
    // The same call serves the first build and later refills, so the figures are formatted in one
    // place.
    remplir();
}

// The texts and bars of the widgets built for the statement's shape.
void SituationFinanciere::remplir()
{
    // Runs over the views, each index standing for the same item in m_forme.postes; both lists
    // come from the same shape.
    for (int i = 0; i < m_vues.size(); ++i) {
        const Poste& p = m_forme.postes.at(i);
        const PosteVue& vue = m_vues.at(i);
        vue.montant->setText(models::montantTexte(p.montant));
        if (vue.plafond)
            vue.plafond->setText(QStringLiteral(" / ") + models::montantTexte(p.plafond));
        vue.devise->setText(p.devise);
        // The bar goes through two steps: 150 out of 200 gives a share of 0.75, then a value of
        // 750.
        if (vue.barre)
            vue.barre->setValue(situationPart(remplissage(p.montant, p.plafond)));
        if (vue.detail)
            vue.detail->setText(p.detail);
        vue.regle->setText(p.regle);
    }
    // The totals come straight from the statement, not from the items, with one entry per
    // currency. The lines absent from this build are skipped.
    if (m_du)
        m_du->setText(situationMontants(m_decompte.du));
    if (m_verse)
        m_verse->setText(situationMontants(m_decompte.payeParDevise()));
    if (m_reste)
        m_reste->setText(situationMontants(m_decompte.reste()));
    if (m_encaisse)
        m_encaisse->setText(QStringLiteral("Encaissé par ses ventes : ")
                            + models::montantsTexte(m_decompte.encaisse, QStringLiteral(" + ")));
}

} // namespace zerya::ui
