#pragma once

// The flows of the article sheet: the article written (added when new) or
// removed, the daily sending restarted at it, and the AI's rewording of
// its WhatsApp text, one at a time under the busy flag. The sheet holds
// the fields, asks the user (Demandes) and shows what this tells.

#include "hr/data/rh_repository.h"
#include "hr/models/article_procedure.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::hr {

class EditionArticle : public QObject {
    Q_OBJECT
public:
    // What the flows ask the user on their way.
    struct Demandes {
        // The article taken out of the manual: yes or no.
        std::function<QCoro::Task<bool>()> confirmerRetrait;
    };

    // Without an article, one is added.
    EditionArticle(data::RhRepository repo, std::optional<models::ArticleProcedure> article,
                   QObject* parent = nullptr);
    ~EditionArticle() override;

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }

    const std::optional<models::ArticleProcedure>& article() const { return m_article; }
    bool neuf() const { return !m_article.has_value(); }
    bool occupe() const { return m_occupe; }

    // `article` as typed; a heading and a text are needed. Written: ecrit().
    QCoro::Task<void> enregistrer(models::ArticleProcedure article);
    QCoro::Task<void> supprimer();
    QCoro::Task<void> reprendreIci();
    QCoro::Task<void> reformuler();

signals:
    void occupeChange(bool occupe);
    // The write or the removal is done: the sheet closes.
    void ecrit();
    // The AI's WhatsApp text, to put in its field.
    void texteEnvoiRecu(const QString& texte);
    // What to tell the user: a refusal, an outcome or a failure.
    void message(const QString& texte);

private:
    void marquerOccupe(bool occupe);
    // Busy already; ecrit() once `ecriture` is done, else its failure is told.
    QCoro::Task<void> ecrire(QCoro::Task<void> ecriture);

    data::RhRepository m_repo;
    std::optional<models::ArticleProcedure> m_article;
    Demandes m_demandes;
    bool m_occupe = false;
};

} // namespace zerya::hr
