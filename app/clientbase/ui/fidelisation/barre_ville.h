#pragma once

// The branch bar of the follow-up screens: a city icon and a drop-down of
// "Toutes les villes" then the workspace's branches. The owner holds the
// choice; the bar shows it and says when the user picks another.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;

namespace zerya::ui {

class BarreVille : public QWidget {
    Q_OBJECT
public:
    // The first entry, whose value is the empty text.
    static QString toutesLesVilles();
    // The entry shown for `valeur`: 0 ("Toutes les villes") when it is not
    // one of `villes`, else its place after the first entry.
    static int entreeAffichee(const QStringList& villes, const QString& valeur);

    // `villes` in the order given; `valeur` empty for all. `onChanged`
    // receives the value the user picks (empty for "Toutes les villes").
    BarreVille(QStringList villes, QString valeur, std::function<void(const QString&)> onChanged,
               QWidget* parent = nullptr);

    // Shows other names and another choice without calling onChanged.
    void afficher(QStringList villes, QString valeur);

    const QStringList& villes() const { return m_villes; }
    const QString& valeur() const { return m_valeur; }
    // The text of the entry shown.
    QString texteAffiche() const;
    // The drop-down, named "barreVilleChoix", for tests and focus.
    QComboBox* choix() const { return m_choix; }

private:
    void remplir();

    QStringList m_villes;
    QString m_valeur;
    std::function<void(const QString&)> m_onChanged;
    QComboBox* m_choix = nullptr;
    bool m_remplissage = false;
};

} // namespace zerya::ui
