#pragma once

// The "Manuel" tab's article cards as a list: the whole manual in the
// stream's order, and the search that narrows the rows shown. What a card
// shows is worked out once per list received, not at each paint; the texts
// the search reads are folded once per list, off the UI thread unless a
// search waits for them.

#include "hr/models/article_procedure.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace zerya::ui {

class ArticlesManuelModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitreRole = Qt::DisplayRole,
        SectionRole = Qt::UserRole + 1,
        JoursRole,    // the card's first chip: "1 jour", "3 jours"
        TableauRole,  // bool
        ReecritRole,  // bool: reworded by the AI
        PucesRole,    // QStringList: the chips' texts, in order
        IdRole,
    };

    explicit ArticlesManuelModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setArticles(QList<models::ArticleProcedure> articles);
    const QList<models::ArticleProcedure>& articles() const { return m_articles; }
    // The days of sending of the whole manual, whatever the search.
    int joursTotal() const { return m_joursTotal; }

    // Rows whose title, part or text holds the search, with no regard to
    // case, accents nor spaces at both ends; all rows when it is blank.
    void setRecherche(const QString& recherche);
    const QString& recherche() const { return m_recherche; }
    // The list's texts are folded for the search.
    bool plie() const { return m_plies; }

    // The article a row shows.
    const models::ArticleProcedure& article(int row) const;

    // "1 jour", "2 jours".
    static QString texteJours(int jours);

private:
    struct Carte {
        int jours = 0;
        QString jour;
        bool tableau = false;
    };
    // The title, part and text folded as the search field folds.
    using Plis = QList<std::array<QString, 3>>;
    static Plis plisDe(const QList<models::ArticleProcedure>& articles);
    void plierEnFond();
    void plier();
    bool garde(const std::array<QString, 3>& plis) const;
    void refiltrer();

    QList<models::ArticleProcedure> m_articles;
    QList<Carte> m_cartes;
    Plis m_plis;
    bool m_plies = false;
    quint64 m_liste = 0; // the list received, counted
    int m_joursTotal = 0;
    QList<int> m_lignes; // index in m_articles of each row
    QString m_recherche;
    QString m_plie;
};

} // namespace zerya::ui
