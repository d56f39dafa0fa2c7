#pragma once

// The worker sheet's pieces of form: texts, fields under their caption,
// switches, section headings and the currency lists.

#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace zerya::ui {

class DropDown;
class ToggleSwitch;

QLabel* travTexte(const QString& texte, QWidget* parent, const QString& name = {});
QLabel* travAide(const QString& texte, QWidget* parent, const QString& name = {});
// A field under its caption.
QLineEdit* travChamp(QVBoxLayout* v, QWidget* parent, const QString& caption, const QString& name,
                     const QString& texte);
// A switch with its title and, under it, a grey line.
ToggleSwitch* travInterrupteur(QVBoxLayout* v, QWidget* parent, const QString& titre, const QString& sousTitre,
                               const QString& name, bool on);
// A heading in capitals, small and grey, as the form's sections have.
QLabel* travTitreSection(const QString& texte, QWidget* parent);
// The list drops under its field, whatever the style would do: a menu-like
// popup set over the field strays from it while nothing is chosen.
void travSousLeChamp(DropDown* box);
// USD and CDF.
DropDown* travDevises(QWidget* parent, const QString& name);
void travChoisirDonnee(DropDown* box, const QString& valeur);

} // namespace zerya::ui
