#pragma once

// One article of the procedures manual, read and corrected in a sheet: its
// heading, part, text and WhatsApp text, the AI rewording, a composed table,
// restarting the daily sending at it, or removing it. Opened without an
// article, it adds one. Its flows run in its EditionArticle.

#include "hr/data/rh_repository.h"
#include "hr/models/article_procedure.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::hr {
class EditionArticle;
}

namespace zerya::ui {

class ApercuTableaux;
class BoutonIA;

// A table's text put in place of the selection [debut, fin) of a body, with
// the line feeds that keep it apart from the text around it.
struct TableauInsere {
    QString texte;
    int curseur = 0; // right after the inserted block
    bool operator==(const TableauInsere&) const = default;
};
TableauInsere insererLeTableau(const QString& texte, int debut, int fin, const QString& tableau);

class ArticleSheet : public QWidget {
    Q_OBJECT
public:
    ArticleSheet(data::RhRepository repo, std::optional<models::ArticleProcedure> article, QWidget* parent = nullptr);
    ~ArticleSheet() override;

    // Opens the sheet over the context's window; completes when it closes.
    static QCoro::Task<void> show(QWidget* from, data::RhRepository repo,
                                  std::optional<models::ArticleProcedure> article = std::nullopt);

    // The article as typed now: the opened one's identifier, number, flag
    // and order, the fields' texts, no suffix (the store derives it).
    models::ArticleProcedure vivant() const;
    bool neuf() const;
    bool busy() const;

private:
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> supprimer();
    QCoro::Task<void> reprendreIci();
    QCoro::Task<void> reformuler();
    QCoro::Task<void> insererUnTableau();

    void rafraichir();
    void setBusy(bool busy);
    void message(const QString& texte);
    void fermer();

    hr::EditionArticle* m_edition = nullptr;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_entete = nullptr;
    QString m_titreEntete;
    QLabel* m_info = nullptr;
    QLineEdit* m_titre = nullptr;
    QLineEdit* m_section = nullptr;
    QPlainTextEdit* m_corps = nullptr;
    ApercuTableaux* m_apercu = nullptr;
    BoutonIA* m_reformuler = nullptr;
    QPlainTextEdit* m_envoi = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_enregistrer = nullptr;
    QPushButton* m_reprendre = nullptr;
    QPushButton* m_retirer = nullptr;
};

} // namespace zerya::ui
