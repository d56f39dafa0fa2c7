#pragma once

// A sales agent's pay for one period, read only: each pay item against its
// ceiling with its rule, then what is due, paid and left, and what his own
// sales collected. Holds nothing but the statement it was given, so any
// screen (an agent's card, the agent activity screen) can show it.

#include "pay/models/decompte_commercial.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace zerya::ui {

class SituationFinanciere : public QWidget {
public:
    // `titre` empty: no title and no subtitle. `compact`: the smaller title
    // and spacing used inside a card.
    explicit SituationFinanciere(models::DecompteCommercial decompte, QString titre = {}, QString sousTitre = {},
                                 bool compact = false, QWidget* parent = nullptr);

    // One pay item as the block draws it.
    struct Poste {
        QString libelle;
        double montant = 0;
        double plafond = 0; // 0: none
        QString devise;
        QString regle;
        QString detail; // may be empty
        bool operator==(const Poste&) const = default;
    };
    // Transport, fixed salary, commission: those the statement has.
    static QList<Poste> postes(const models::DecompteCommercial& decompte);
    // The rule of the fixed salary.
    static QString regleFixe(const QString& condition);
    // How full a ceiling's bar is: 0 to 1.
    static double remplissage(double montant, double plafond);
    // Green 388E3C: what is paid, a period settled.
    static QColor vert();
    // A thin bar filled to `part` (0 to 1) in `couleur` (invalid: the
    // theme's primary) on the muted colour at 16%.
    static QWidget* barre(double part, const QColor& couleur, const QString& objectName, QWidget* parent);
    // A plain-text label at a pixel size and weight, in `couleur`, or when
    // that is invalid in the muted colour (`discret`) or the text colour,
    // following the theme.
    static QLabel* texte(const QString& texte, const QString& objectName, QWidget* parent, int taille,
                         int graisse = 400, const QColor& couleur = {}, bool italique = false, bool discret = true);

    const models::DecompteCommercial& decompte() const { return m_decompte; }
    // Shows another statement: its texts and bars set in place when it has
    // the same lines as the one shown, the block built again otherwise.
    void setDecompte(models::DecompteCommercial decompte);

private:
    // The lines a statement shows, and what tells them apart: statements of
    // one shape differ only in their texts and bars.
    struct Forme {
        QList<Poste> postes;
        bool totaux = false; // a due amount
        bool paye = false;
        bool solde = false;
        bool encaisse = false;
        static Forme de(const models::DecompteCommercial& d);
        bool memesLignes(const Forme& autre) const;
    };
    // The widgets of one pay item a new statement may rewrite.
    struct PosteVue {
        QLabel* montant = nullptr;
        QLabel* plafond = nullptr;
        QLabel* devise = nullptr;
        QProgressBar* barre = nullptr;
        QLabel* detail = nullptr;
        QLabel* regle = nullptr;
    };

    void construire();
    void remplir();

    models::DecompteCommercial m_decompte;
    QString m_titre;
    QString m_sousTitre;
    bool m_compact = false;
    QVBoxLayout* m_col = nullptr;
    Forme m_forme;
    QList<PosteVue> m_vues;
    QLabel* m_du = nullptr;
    QLabel* m_verse = nullptr;
    QLabel* m_reste = nullptr;
    QLabel* m_encaisse = nullptr;
};

} // namespace zerya::ui
