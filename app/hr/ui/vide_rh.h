#pragma once

// The empty state of the HR screen's lists (workers, job posts): a large
// icon, a bold title and a centred explanation in the hint colour, in a
// scrollable box so a short window still shows all of it.

#include <QString>
#include <QStringView>

class QWidget;

namespace zerya::ui {

// The box is named "rhVide"; its title "rhVideTitre", its text "rhVideTexte".
QWidget* videRh(QStringView icone, const QString& titre, const QString& texte, QWidget* parent = nullptr);

} // namespace zerya::ui
