#pragma once

// The rows of one social conversation as a list view draws them: day pills,
// the "Nouveaux messages" line and the bubbles, painted by one delegate over
// rows held in memory so that long conversations stay light. Row 0 is the
// header beyond the oldest message (a gap, a ring while older messages load,
// or "Début de la conversation").

#include "mail/models/conversation_sociale.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace zerya::ui {

enum class EnteteFil { vide, chargement, debut };

struct RangeeFil {
    models::LigneConversation ligne;
    bool vu = false; // "Vu" under this bubble
};

// The composed rows, "Vu" only on the newest outgoing message and only when
// the person read strictly after its time.
QList<RangeeFil> rangeesDuFil(const QList<models::LigneConversation>& lignes,
                              const std::optional<QDateTime>& luParLuiA);

struct CoinsBulle {
    int hautGauche = 0;
    int hautDroit = 0;
    int basDroit = 0;
    int basGauche = 0;
    bool operator==(const CoinsBulle&) const = default;
};
// 14 everywhere but on the sender's side: 6 on top inside a breath, 4 at
// the bottom of the breath's last bubble.
CoinsBulle coinsDeBulle(bool entrant, bool debutDeSouffle, bool finDeSouffle);

struct LienPiece {
    QString icone; // Material symbol
    QString libelle;
};
// The link form of an attachment, from its type in lower case.
LienPiece lienDePiece(const QString& pieceType);

class RangeesFilModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void remplacer(QList<RangeeFil> rangees);
    void setEntete(EnteteFil entete);
    EnteteFil entete() const { return m_entete; }
    const QList<RangeeFil>& rangees() const { return m_rangees; }
    // Null for the header row.
    const RangeeFil* rangeeDe(const QModelIndex& index) const;
    // Changes with every change of the rows or the header.
    quint64 generation() const { return m_generation; }

private:
    QList<RangeeFil> m_rangees;
    EnteteFil m_entete = EnteteFil::vide;
    quint64 m_generation = 0;
};

// The list, its newest row at the bottom; rows stand at the bottom when they
// do not fill it, and a new set of rows keeps the distance to the bottom.
class ListeDuFil : public QListView {
public:
    explicit ListeDuFil(QWidget* parent = nullptr);

    void remplacer(RangeesFilModel* modele, QList<RangeeFil> rangees);
    // Lays the rows out again (a height changed) at the same distance from the bottom.
    void replacer();
    // A move of the scroll bar made by the list itself, not by the user.
    bool deplacementProgramme() const { return m_programme; }

protected:
    void updateGeometries() override;

private:
    int distanceDuBas() const;

    bool m_programme = false;
    int m_distance = 0; // from the bottom, as the user left it
};

class BulleFilDelegate : public QStyledItemDelegate {
public:
    static constexpr int kImageLargeur = 200;
    static constexpr int kImageHauteur = 150;
    static constexpr int kAvatar = 28;
    static constexpr double kLargeurMax = 0.72;

    struct Deps {
        QString photo; // the person's picture, may be empty
        std::function<void(const QString& piece)> ouvrir; // an attachment's link was clicked
    };

    // Where each part of a row stands at a given width.
    struct Place {
        int hauteur = 0;
        QRect bulle;
        QRect piece; // the picture or the link
        bool image = false; // the picture, else the link form when piece is set
        QString lien; // the link's label
        QString lienIcone;
        QRect texte;
        QRect heure;
        QString heureTexte; // on a breath's last bubble
        QRect vu;
        QRect avatar; // incoming, at a breath's end
        QRect pilule; // jour rows
        CoinsBulle coins;
    };

    BulleFilDelegate(ListeDuFil* liste, Deps deps);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    Place placer(const QModelIndex& index, int largeur) const;
    // The header's ring turns with this angle.
    void setAngle(int angle) { m_angle = angle; }

private:
    // The picture of that address when it has arrived; asks for it once.
    const QImage* image(const QString& adresse) const;
    bool imageEnEchec(const QString& adresse) const;
    void paintEntete(QPainter* p, const QRect& r, EnteteFil entete) const;
    void paintBulle(QPainter* p, const QRect& r, const RangeeFil& rangee, const Place& place) const;

    struct Polices {
        QFont base;
        QFont petite, petiteDemi, petiteGras, corps, lien;
    };
    const Polices& polices() const;
    Place calculer(const RangeesFilModel& modele, const QModelIndex& index, int largeur) const;

    QPointer<ListeDuFil> m_liste;
    Deps m_deps;
    // Rows are placed once per set of rows and width.
    mutable QHash<int, Place> m_places;
    mutable quint64 m_generation = ~quint64(0);
    mutable int m_largeur = -1;
    mutable std::optional<Polices> m_polices;
    int m_angle = 0;
    mutable QHash<QString, QImage> m_images;
    mutable QSet<QString> m_demandes;
    mutable QSet<QString> m_echecs;
};

} // namespace zerya::ui
