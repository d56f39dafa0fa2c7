#pragma once

// The point-of-sale clients inside the loyalty block: closed at first, then
// a segment (all, with or without an account in the accounting product), a
// search, and the first 80 clients that match.

#include "clientbase/models/fidelisation_report.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;

class ListeBrevlo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLignesMax = 80;

    explicit ListeBrevlo(QList<models::BrevloRow> rows, QWidget* parent = nullptr);

    // New rows; the open flag, the segment and the search stay.
    void setRows(QList<models::BrevloRow> rows);

    bool ouverte() const { return m_ouverte; }
    void basculer();
    // "" for all, "dosra", "sans".
    const QString& segment() const { return m_segment; }
    void setSegment(const QString& segment);
    void setRecherche(const QString& text);

    // The rows kept by a segment and a search text (trimmed, lower case).
    static QList<models::BrevloRow> filtrer(const QList<models::BrevloRow>& rows, const QString& segment,
                                            const QString& requete);
    // "15/03/2026 (15 j)", "(11 mois)", "(1 an)", "(2 ans)"; the date alone
    // when the text is no date; "" when shorter than ten characters.
    static QString depuis(const QString& stocke, const QDateTime& maintenant);

private:
    void rebuild();
    QWidget* ligne(const models::BrevloRow& row, const QDateTime& maintenant);

    QList<models::BrevloRow> m_rows;
    bool m_ouverte = false;
    QString m_segment;
    QString m_requete;

    QPushButton* m_entete = nullptr;
    QWidget* m_corps = nullptr;
    QList<QPushButton*> m_puces;
    ZeryaSearchField* m_recherche = nullptr;
    QVBoxLayout* m_lignes = nullptr;
};

} // namespace zerya::ui
