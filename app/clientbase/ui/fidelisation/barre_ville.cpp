/*
 * Fills a drop-down from a list of names and passes the user's pick to a callback. Each entry
 * carries its value as item data, apart from its text, which lets the first one stand for an empty
 * value. A pick does not change the stored value: the owner does that through afficher(), which
 * rebuilds the entries.
 */
#include "clientbase/ui/fidelisation/barre_ville.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zerya::ui {

QString BarreVille::toutesLesVilles()
{
    return QStringLiteral("Toutes les villes");
}

int BarreVille::entreeAffichee(const QStringList& villes, const QString& valeur)
{
    if (valeur.isEmpty())
        return 0;
    // With the names Lyon and Nice, "Nice" is found at 1 and shown at entry 2, since entry 0 means
    // all. An unknown name falls back to 0.
    const int place = int(villes.indexOf(valeur));
    return place < 0 ? 0 : place + 1;
}

BarreVille::BarreVille(QStringList villes, QString valeur, std::function<void(const QString&)> onChanged,
                       QWidget* parent)
    : QWidget(parent)
    , m_villes(std::move(villes))
    , m_valeur(std::move(valeur))
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("barreVille"));
    auto* rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    rangee->setSpacing(theme::space::s);
    QLabel* icone = icons::glyphLabel(u"location_city", QColor(), 20, this);
    theme::ZeryaTheme::follow(icone, [icone] {
        icons::setGlyph(icone, u"location_city", theme::ZeryaTheme::current().hint, 20);
    });
    rangee->addWidget(icone);

    m_choix = new DropDown(this);
    m_choix->setObjectName(QStringLiteral("barreVilleChoix"));
    m_choix->setAccessibleName(QStringLiteral("Ville"));
    rangee->addWidget(m_choix, 1);
    remplir();

    // The signal also comes when the user picks the entry already shown, so onChanged may receive
    // an unchanged value.
    QObject::connect(m_choix, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (m_remplissage || index < 0)
            return;
        const QString choisie = m_choix->itemData(index).toString();
        if (m_onChanged)
            m_onChanged(choisie);
    });
}

void BarreVille::afficher(QStringList villes, QString valeur)
{
    m_villes = std::move(villes);
    m_valeur = std::move(valeur);
    remplir();
}

QString BarreVille::texteAffiche() const
{
    return m_choix->currentText();
}

void BarreVille::remplir()
{
    m_remplissage = true;
    m_choix->clear();
    m_choix->addItem(toutesLesVilles(), QString());
    for (const QString& nom : m_villes)
        m_choix->addItem(nom, nom);
    // Done after the entries are added, as the index counts them, the first one included.
    m_choix->setCurrentIndex(entreeAffichee(m_villes, m_valeur));
    m_remplissage = false;
}

} // namespace zerya::ui
