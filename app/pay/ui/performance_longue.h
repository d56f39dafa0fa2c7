#pragma once

// A sales agent's sales over each long period (quarter, half-year, year),
// read only: the count, the share of the target in the colour of the level
// the cloud gave, and its sentence. Holds nothing but the rows it was given.

#include "pay/models/decompte_commercial.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

namespace zerya::ui {

class PerformanceLongue : public QWidget {
public:
    // (period label, performance), shown in this order; an empty list shows
    // nothing at all.
    using Lignes = QList<QPair<QString, models::PerformanceCommercial>>;

    explicit PerformanceLongue(Lignes lignes, QString titre, QString sousTitre = {}, QWidget* parent = nullptr);

    // The colour of a level; `discret` for "sans_objectif" and any other.
    static QColor couleur(const QString& niveau, const QColor& discret);
    // " vente" below 2, " ventes" from 2.
    static QString suffixeVentes(qint64 ventes);

    const Lignes& lignes() const { return m_lignes; }

private:
    void construire();
    QWidget* ligne(const QString& libelle, const models::PerformanceCommercial& perf);

    Lignes m_lignes;
    QString m_titre;
    QString m_sousTitre;
};

} // namespace zerya::ui
