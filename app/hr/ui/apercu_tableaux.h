#pragma once

// The tables of an article body drawn as the manual's PDF prints them,
// under the body field, following its text.

#include "hr/models/tableau_texte.h"

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zerya::ui {

// A bordered grid, scrolling sideways when wider than its place: the titles
// in bold on a tint when `entetes` is set, then at most `maxLignes` rows
// (-1: all), each with one cell per title, or two without titles.
QWidget* grilleDeTableau(const models::TableauManuel& tableau, bool entetes, int maxLignes, QWidget* parent);

// Small bold capitals in the hint colour, over a part of a sheet.
QLabel* etiquetteTableau(const QString& texte, QWidget* parent);

class ApercuTableaux : public QWidget {
    Q_OBJECT
public:
    explicit ApercuTableaux(const QString& corps = {}, QWidget* parent = nullptr);

    // Redraws for this body; hidden when it holds no table with lines.
    void setCorps(const QString& corps);
    // Tables drawn now.
    int nombreDeTableaux() const { return m_nombre; }

private:
    QString m_corps;
    int m_nombre = -1;
    QLabel* m_legende = nullptr;
    QVBoxLayout* m_grilles = nullptr;
};

} // namespace zerya::ui
