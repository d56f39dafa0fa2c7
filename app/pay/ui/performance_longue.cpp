/*
 * Lays out, once at construction, a title and one block per period, each with a sales count and,
 * where known, a progress bar, a percentage and a sentence. construire() walks the rows in the
 * order given and has ligne() build each block. The labels and bars come from the static helpers
 * of SituationFinanciere, and couleur() links a level to the tint of its bar and percentage.
 */
#include "pay/ui/performance_longue.h"

#include "common/theme/zerya_theme.h"
#include "pay/ui/situation_financiere.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

} // namespace

// The level is matched exactly, case included. An unknown one gives back `discret` untouched, even
// if it is an invalid colour, which ligne() relies on to detect that case.
QColor PerformanceLongue::couleur(const QString& niveau, const QColor& discret)
{
    if (niveau == QStringLiteral("excellent"))
        return SituationFinanciere::vert();
    if (niveau == QStringLiteral("atteint"))
        return theme::reachedGreen();
    if (niveau == QStringLiteral("limite"))
        return theme::cautionAmber();
    if (niveau == QStringLiteral("insuffisant"))
        return theme::brandRed();
    return discret;
}

// Zero takes the singular, as French does: "0 vente", "1 vente", "2 ventes". The leading space is
// part of the text because the row that shows it has no spacing of its own.
QString PerformanceLongue::suffixeVentes(qint64 ventes)
{
    return ventes < 2 ? QStringLiteral(" vente") : QStringLiteral(" ventes");
}

PerformanceLongue::PerformanceLongue(Lignes lignes, QString titre, QString sousTitre, QWidget* parent)
    : QWidget(parent), m_lignes(std::move(lignes)), m_titre(std::move(titre)), m_sousTitre(std::move(sousTitre))
{
    // construire() reads the members, not the parameters, which have been moved from by now.
    setObjectName(QStringLiteral("performanceLongue"));
    construire();
}

void PerformanceLongue::construire()
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(theme::space::xs);
    // Leaves before the title, so a widget without rows shows no heading over an empty space; it
    // still has its layout.
    if (m_lignes.isEmpty())
        return;
    col->addWidget(SituationFinanciere::texte(m_titre, QStringLiteral("performanceTitre"), this, theme::text::subtitle,
                                              QFont::Bold, theme::brandRed()));
    if (!m_sousTitre.isEmpty())
        col->addWidget(SituationFinanciere::texte(m_sousTitre, QStringLiteral("performanceSousTitre"), this,
                                                  theme::text::hint));
    col->addSpacing(theme::space::xs);
    for (const auto& [libelle, perf] : m_lignes)
        col->addWidget(ligne(libelle, perf));
}

QWidget* PerformanceLongue::ligne(const QString& libelle, const models::PerformanceCommercial& perf)
{
    auto* bloc = new QWidget(this);
    bloc->setObjectName(QStringLiteral("performanceLigne"));
    bloc->setProperty("libelle", libelle);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    v->setSpacing(theme::space::xxs);

    auto* tete = new QHBoxLayout;
    tete->setSpacing(0);
    // The stretch of 1 gives the period all the spare width and pushes the count and its suffix to
    // the right edge.
    tete->addWidget(SituationFinanciere::texte(libelle, QStringLiteral("performancePeriode"), bloc, theme::text::body,
                                               QFont::DemiBold, {}, false, false),
                    1);
    QLabel* ventes = SituationFinanciere::texte(QString::number(perf.ventes), QStringLiteral("performanceVentes"),
                                                bloc, theme::text::subtitle, QFont::Bold, {}, false, false);
    ventes->setWordWrap(false);
    tete->addWidget(ventes, 0, Qt::AlignBaseline);
    QLabel* suffixe = SituationFinanciere::texte(suffixeVentes(perf.ventes), QStringLiteral("performanceSuffixe"),
                                                 bloc, theme::text::label);
    suffixe->setWordWrap(false);
    tete->addWidget(suffixe, 0, Qt::AlignBaseline);
    v->addLayout(tete);

    // Tests that a rate is present, not that it is above zero: a rate of 0 still shows an empty
    // bar and "0 % de l'objectif", while a missing one shows neither.
    if (perf.taux) {
        // Levels outside the four known ones take the muted colour, which
        // follows the theme: an invalid colour asks the helpers for it.
        const QColor niveau = couleur(perf.niveau, {});
        // The rate is a percentage and the bar takes a share: 85 becomes 0.85. A rate of 120
        // becomes 1.2, which barre() limits to a full bar, while the text below still says 120.
        // The muted colour is passed explicitly because barre() replaces an invalid colour with
        // the primary one.
        v->addWidget(SituationFinanciere::barre(double(*perf.taux) / 100.0,
                                                niveau.isValid() ? niveau : theme::ZeryaTheme::current().hint,
                                                QStringLiteral("performanceBarre"), bloc));
        v->addWidget(SituationFinanciere::texte(QString::number(*perf.taux) + QStringLiteral(" % de l'objectif"),
                                                QStringLiteral("performanceTaux"), bloc, theme::text::hint,
                                                QFont::DemiBold, niveau));
    }
    if (!perf.phrase.isEmpty())
        v->addWidget(SituationFinanciere::texte(perf.phrase, QStringLiteral("performancePhrase"), bloc,
                                                theme::text::hint));
    return bloc;
}

} // namespace zerya::ui
