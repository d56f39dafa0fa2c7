#include "hr/ui/champs_travailleur.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zerya::ui {

QLabel* travTexte(const QString& texte, QWidget* parent, const QString& name)
{
    auto* l = new QLabel(texte, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

QLabel* travAide(const QString& texte, QWidget* parent, const QString& name)
{
    QLabel* l = sheetHint(texte, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// A field under its caption.
QLineEdit* travChamp(QVBoxLayout* v, QWidget* parent, const QString& caption, const QString& name,
                     const QString& texte)
{
    v->addWidget(sheetCaption(caption, parent));
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(name);
    v->addWidget(e);
    return e;
}

// A switch with its title and, under it, a grey line.
ToggleSwitch* travInterrupteur(QVBoxLayout* v, QWidget* parent, const QString& titre, const QString& sousTitre,
                               const QString& name, bool on)
{
    auto* ligne = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(travTexte(titre, parent));
    textes->addWidget(travAide(sousTitre, parent));
    ligne->addLayout(textes, 1);
    auto* bouton = new ToggleSwitch(parent);
    bouton->setObjectName(name);
    bouton->setChecked(on);
    ligne->addWidget(bouton, 0, Qt::AlignVCenter);
    v->addLayout(ligne);
    return bouton;
}

// A heading in capitals, small and grey, as the form's sections have.
QLabel* travTitreSection(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The list drops under its field, whatever the style would do: a menu-like
// popup set over the field strays from it while nothing is chosen.
void travSousLeChamp(DropDown* box)
{
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

DropDown* travDevises(QWidget* parent, const QString& name)
{
    auto* box = new DropDown(parent);
    travSousLeChamp(box);
    box->setObjectName(name);
    box->addItem(QStringLiteral("USD"), QStringLiteral("USD"));
    box->addItem(QStringLiteral("CDF"), QStringLiteral("CDF"));
    return box;
}

void travChoisirDonnee(DropDown* box, const QString& valeur)
{
    box->setCurrentIndex(box->findData(valeur));
}

} // namespace zerya::ui
