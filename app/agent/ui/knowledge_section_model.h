#pragma once

// The knowledge editor's document as a list: its sections with a key each,
// the search that narrows the rows shown, the one open section and whether
// anything changed since the last read or save. Rows are the shown
// sections; every action names a section by its place in the whole document.

#include "agent/models/knowledge_sections.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace zerya::ui {

class KnowledgeSectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LibelleRole = Qt::DisplayRole,
        ApercuRole = Qt::UserRole + 1,
        LignesRole,
        SansTitreRole,
        OpenRole,
        DocumentIndexRole,
    };

    explicit KnowledgeSectionModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A fresh document: new keys, nothing open, nothing modified.
    void reset(QList<models::SectionConnaissance> sections);
    const QList<models::SectionConnaissance>& sections() const { return m_sections; }
    const QList<quint64>& keys() const { return m_keys; }
    int total() const { return int(m_sections.size()); }
    QString texte() const { return models::serialiserConnaissance(m_sections); }
    // texte()'s length, kept until the next change.
    qsizetype longueurTexte() const;

    // The trimmed query; a new one closes the open section.
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }
    // Only the whole document, unfiltered, can be reordered.
    bool reorderable() const { return m_query.isEmpty(); }
    int documentIndex(int row) const;
    // The row showing the section; invalid when it is filtered out.
    QModelIndex indexOfDocument(int index) const;

    // -1: none.
    int openIndex() const { return m_open; }
    // Opens the section, or closes it when it is the open one.
    void ouvrir(int index);
    void fermer();
    // The open section's body as typed; modified only when it differs.
    void ranger(const QString& corps);
    // `to` is the section's final place.
    void deplacer(int from, int to);
    void supprimer(int index);
    void renommer(int index, const QString& titre);
    // Appends the section, opens it and clears the search; its index.
    int ajouter(const QString& titre);
    // Cuts the section where its body holds titles (pasted ones): the text
    // before the first stays its body, each title opens a section after
    // it. The open place stays open. How many sections it added.
    int scinder(int index);

    bool modified() const { return m_modified; }
    void setModified(bool modified);

signals:
    void modifiedChanged(bool modified);
    // The open section changed (opened, closed, or moved to another place).
    void openChanged(int index);

private:
    // What the rows show and the search reads, worked out once per change
    // of the section rather than at each keystroke and each layout.
    struct Derived {
        QString plat; // folded title, line end and body
        QString apercu;
        int lignes = 0;
    };
    static Derived derive(const models::SectionConnaissance& section);
    void refilter();
    void changeRow(int index);
    void changed(int index);

    QList<models::SectionConnaissance> m_sections;
    QList<quint64> m_keys;
    QList<Derived> m_derived;
    mutable qsizetype m_length = -1;
    QList<int> m_shown; // document index of each row
    QString m_query;
    QString m_folded;
    int m_open = -1;
    bool m_modified = false;
    quint64 m_nextKey = 1;
};

} // namespace zerya::ui
