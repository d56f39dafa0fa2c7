#pragma once

// The client rows of the usage screen's open tier: a list model over at
// most 60 files and the delegate that paints each row with its round
// contact buttons, so that no row costs a widget. The screen maps a click
// to a button through the delegate's geometry.

#include "clientbase/models/parc.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace zerya::ui {

class ParcUsageIndex;

// The colour of a usage state.
QColor parcCouleur(models::UsageEtat etat);
QColor parcBleuGris();
QColor parcSarcelle();

// The row's title: the name, else "+" and the phone.
QString parcTitreFiche(const models::ParcFiche& fiche);
// "+243… · a@b.cd · sans compte Dosra · client depuis 2 ans".
QString parcDetailsFiche(const models::ParcFiche& fiche, const QDateTime& now);
// The emoji of a mark's type; "•" for an unknown one.
QString parcEmojiMarque(const QString& type);
// "📞  Appelé par Awa il y a 2 jours — rappelle lundi".
QString parcTexteMarque(const models::ParcAction& marque, const QDateTime& now);

// The buttons of a row, left to right; the last stands at the right end.
enum class ParcBouton { whatsapp, appeler, email, echanges, noter, numeros };
inline constexpr int kParcBoutons = 6;

struct ParcLigne {
    int position = -1; // in the reading
    QString titre;
    QString age;      // of the last sale
    QString activite; // "activité il y a …", or ""
    QString details;
    QString marque;   // the mark's chip, or ""
    bool marquee = false;
    bool avecId = false;
    bool avecPhone = false;
    bool avecEmail = false;

    bool actif(ParcBouton bouton) const;
};

class ParcLignesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LigneRole = Qt::UserRole + 1 };

    explicit ParcLignesModel(QObject* parent = nullptr);

    // The first kParcLignesMax of `positions`, in the colour of their tier.
    void montrer(const ParcUsageIndex& index, const QList<int>& positions,
                 const QMap<QString, models::ParcAction>& marques, const QColor& couleur, const QDateTime& now);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const ParcLigne& ligne(int row) const { return m_lignes[row]; }
    QColor couleur() const { return m_couleur; }

private:
    QList<ParcLigne> m_lignes;
    QColor m_couleur;
};

class ParcLigneDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString tooltip(ParcBouton bouton);
    // Where a button stands in a row drawn in `rangee`.
    static QRect rectBouton(const QRect& rangee, ParcBouton bouton);
    // The button under `pos` in that row, if any.
    static std::optional<ParcBouton> boutonEn(const QRect& rangee, const QPoint& pos);
    // The row's height at that width.
    static int hauteur(const ParcLigne& ligne, int largeur);

    void setLargeur(int largeur) { m_largeur = largeur; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_largeur = 600;
};

} // namespace zerya::ui
