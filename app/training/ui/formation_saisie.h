#pragma once

// How the training screens write amounts and lay out their labelled fields.

#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QPlainTextEdit;
class QWidget;

namespace zerya::ui {

// A typed amount as the shared parser reads it; 0 when empty or refused.
double lireMontantFormation(const QString& texte);
// Why the typed amount is refused, in French; empty when it is read. A
// payment or an expense (`positif`) must be above 0.
QString refusMontantFormation(const QString& texte, bool positif);

enum class ClavierFormation { texte, telephone, email, decimal };

struct OptionsChampFormation {
    bool actif = true;
    bool autofocus = false;
    ClavierFormation clavier = ClavierFormation::texte;
    QString hint;
    int lignes = 1; // above 1: a text on several lines
};

// A dense labelled field; exactly one of the two inputs is set.
struct ChampFormation {
    QWidget* widget = nullptr;
    QLineEdit* ligne = nullptr;
    QPlainTextEdit* zone = nullptr;

    QString texte() const;
};

ChampFormation champFormation(const QString& label, const QString& texte, const QString& objectName, QWidget* parent,
                              OptionsChampFormation options = {});

// `corps` in the dialog's scroll area, which takes the fields' height up to
// a bound, never scrolling sideways.
void defilementFormation(QScrollArea* scroll, QWidget* corps);

// A dialog's main action, filled in the brand red.
QPushButton* boutonRougeFormation(const QString& label, const QString& objectName, QWidget* parent);

// A dialog's refusal in red, hidden until it has something to say.
QLabel* erreurFormation(const QString& objectName, QWidget* parent);
// `bouton` accepts `dialog` only when `refus` says nothing; otherwise the
// dialog stays open with what was typed and `erreur` shows why.
void validerFormation(QDialog* dialog, QPushButton* bouton, QLabel* erreur, std::function<QString()> refus);

} // namespace zerya::ui
