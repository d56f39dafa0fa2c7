#pragma once

// The statements screen's agents as a list: every statement of the last
// load in the cloud's order, the search that narrows the rows shown, and
// what the cash desk must still hand out per currency (all agents, whatever
// the search). What a card writes, the names the search reads and the totals
// are worked out once per load, off the UI thread (preparer), not at each
// paint or keystroke.

#include "common/models/field_operation.h"
#include "pay/models/decompte_commercial.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace zerya::pay {

class DecomptesCommerciauxModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NomRole = Qt::DisplayRole,
        ComptesRole = Qt::UserRole + 1, // "5 jour(s) ouvré(s) · …"
        BaseRole,                       // the basis of the targets
        UidRole,
    };

    // What the rows of one load need, worked out by preparer.
    struct Lot {
        QList<models::DecompteCommercial> decomptes;
        QStringList comptes; // per statement, as comptes()
        QStringList bases;   // per statement, as surQuoi()
        QStringList noms;    // lower-cased, for the search
        models::MontantsParDevise totaux;
    };

    explicit DecomptesCommerciauxModel(QObject* parent = nullptr);
    ~DecomptesCommerciauxModel() override;

    // Pure: safe on any thread, for a load of thousands of agents.
    static Lot preparer(QList<models::DecompteCommercial> decomptes);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setLot(Lot lot);
    void setDecomptes(QList<models::DecompteCommercial> decomptes) { setLot(preparer(std::move(decomptes))); }
    const QList<models::DecompteCommercial>& decomptes() const { return m_lot.decomptes; }
    // A statement's texts, by its index in decomptes().
    const QString& comptesDe(int index) const { return m_lot.comptes.at(index); }
    const QString& baseDe(int index) const { return m_lot.bases.at(index); }
    // What is left to pay, summed per currency over every agent.
    const models::MontantsParDevise& totaux() const { return m_lot.totaux; }

    // Trimmed and lower-cased; rows whose name holds it, all when empty.
    void setRecherche(const QString& texte);
    const QString& recherche() const { return m_recherche; }

    const models::DecompteCommercial& decompte(int row) const;
    // The index in decomptes() of a row.
    int indexDe(int row) const { return m_lignes.at(row); }

    // "3 jour(s) ouvré(s) · 4 visite(s) · 1 démo(s) · 2 vente(s)".
    static QString comptes(const models::DecompteCommercial& d);
    // The targets, their source and the calendar the statement stands on.
    static QString surQuoi(const models::DecompteCommercial& d);
    // A day key as a short French day: "mer 05/02"; the key unchanged when
    // it is not three parts.
    static QString jourLisible(const QString& cle);

private:
    void filtrer();

    Lot m_lot;
    QList<int> m_lignes; // index in m_lot.decomptes of each row
    QString m_recherche;
};

} // namespace zerya::pay
