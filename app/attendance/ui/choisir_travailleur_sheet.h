#pragma once

// "Qui arrive ?" / "Qui part ?": the worker a manager clocks in by hand at
// the station, picked from a list that a name typed in its search narrows.

#include "common/models/travailleur.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;

class ChoisirTravailleurSheet : public QWidget {
    Q_OBJECT
public:
    // sens: "arrivee" or "sortie".
    ChoisirTravailleurSheet(QList<models::Travailleur> travailleurs, const QString& sens, QWidget* parent = nullptr);

    // Opens the sheet; the chosen worker, none when closed without a choice.
    static QCoro::Task<std::optional<models::Travailleur>> choisir(QWidget* from,
                                                                    QList<models::Travailleur> travailleurs,
                                                                    QString sens);

    ZeryaSearchField* recherche() const { return m_recherche; }

signals:
    void choisi(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The workers whose name, lower-cased, holds the trimmed, lower-cased
    // query; all of them for an empty one.
    void afficher(const QString& requete);

    QList<models::Travailleur> m_travailleurs;
    ZeryaSearchField* m_recherche = nullptr;
    QVBoxLayout* m_lignes = nullptr;
};

} // namespace zerya::ui
