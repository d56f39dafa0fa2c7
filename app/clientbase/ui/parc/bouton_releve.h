#pragma once
// The app bar's "Refaire le relevé" of the installed-base screens: the
// refresh icon, and a small white ring in its place while a new reading is
// asked for.
#include <QString>

class QToolButton;
class QWidget;

namespace zerya::ui {

class ProgressRing;

struct BoutonReleve {
    QToolButton* bouton = nullptr;
    ProgressRing* anneau = nullptr;

    void setOccupe(bool occupe) const;
};

// Named `nom`, its ring `nom` + "Anneau"; both hidden but the button.
BoutonReleve boutonReleve(QWidget* parent, const QString& nom);

} // namespace zerya::ui
