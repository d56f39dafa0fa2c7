#pragma once

// Putting a table into a manual article without knowing its text form:
// the composer (column titles and cells, the bullet lines to insert) and
// the paste sheet that reads a table copied from Word or a spreadsheet.

#include "hr/models/tableau_texte.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

// Opens the composer over the context's window: the text to insert, or
// nothing when it was closed without inserting.
QCoro::Task<std::optional<QString>> composerUnTableau(QWidget* context);

class TableauManuelSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColonnesMax = 5;
    static constexpr int kColonnesMin = 2;

    explicit TableauManuelSheet(QWidget* parent = nullptr);

    // The text that "Insérer dans l'article" gives.
    const QString& rendu() const { return m_rendu; }
    const QStringList& entetes() const { return m_entetes; }
    const QList<QStringList>& lignes() const { return m_lignes; }

    void ajouterColonne();
    void retirerColonne(int position);
    void ajouterLigne();
    void retirerLigne(int position);
    // Replaces the titles and rows by a pasted table, taken whole.
    void poserLeTableau(const models::TableauManuel& tableau);

private:
    QCoro::Task<void> collerDepuisWord();
    // The fields again from the titles and rows.
    void reconstruire();
    // The inserted text again from the fields' texts.
    void rendre();

    QStringList m_entetes;
    QList<QStringList> m_lignes;
    QString m_rendu;

    QVBoxLayout* m_colonnes = nullptr;
    QPushButton* m_ajouterColonne = nullptr;
    QVBoxLayout* m_rangees = nullptr;
    QList<QList<QLineEdit*>> m_cellules;
    QWidget* m_apercu = nullptr;
    QLabel* m_renduLabel = nullptr;
    QPushButton* m_inserer = nullptr;
};

class CollerTableauSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLignesMontrees = 8;

    explicit CollerTableauSheet(QWidget* parent = nullptr);

    // The table read from the field now.
    const models::TableauManuel& lu() const { return m_lu; }

private:
    void relire();

    QPlainTextEdit* m_texte = nullptr;
    QCheckBox* m_premiereLigne = nullptr;
    QLabel* m_compte = nullptr;
    QVBoxLayout* m_grille = nullptr;
    QLabel* m_plus = nullptr;
    QLabel* m_rien = nullptr;
    QPushButton* m_reprendre = nullptr;
    models::TableauManuel m_lu;
};

} // namespace zerya::ui
