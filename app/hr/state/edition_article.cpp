/*
 * Runs the actions of the article sheet one at a time and reports each outcome through signals.
 * Saving and removing both start their repository call and hand the task to ecrire, which waits
 * for it, lowers the busy flag and tells the result. Restarting the sending and rewording follow
 * the same pattern by themselves. m_occupe is the state they share: each flow returns at once
 * while it is up, and a flow that raises it has to lower it on success and on failure alike.
 */
#include "hr/state/edition_article.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/message_echec.h"
#include "hr/models/blancs.h"

namespace zerya::hr {

namespace {

bool articleBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

// Gives the adding the same Task<void> type as saveArticle, so that enregistrer can choose between
// the two in one expression.
QCoro::Task<void> articleAjouter(data::RhRepository repo, models::ArticleProcedure a)
{
    co_await repo.ajouterArticle(a);
}

// The article as the manual holds it once the cloud has reworded it.
QCoro::Task<std::optional<models::ArticleProcedure>> articleReformule(data::RhRepository repo, QString id)
{
    // The rewording has to be finished before the manual is read, as the new text is taken from
    // that reading. The result is none when the manual no longer holds the identifier.
    co_await repo.reformuler(id);
    const QList<models::ArticleProcedure> manuel = co_await repo.fetchManuel();
    std::optional<models::ArticleProcedure> trouve;
    for (const models::ArticleProcedure& a : manuel)
        if (a.id == id)
            trouve = a;
    co_return trouve;
}

} // namespace

EditionArticle::EditionArticle(data::RhRepository repo, std::optional<models::ArticleProcedure> article,
                               QObject* parent)
    : QObject(parent), m_repo(std::move(repo)), m_article(std::move(article))
{
}

EditionArticle::~EditionArticle() = default;

// Emits on every call, even when the value stays the same.
void EditionArticle::marquerOccupe(bool occupe)
{
    m_occupe = occupe;
    emit occupeChange(occupe);
}

QCoro::Task<void> EditionArticle::enregistrer(models::ArticleProcedure a)
{
    if (m_occupe)
        co_return;
    if (articleBlanc(a.titre)) {
        emit message(QStringLiteral("Donnez un titre à l'article."));
        co_return;
    }
    if (articleBlanc(a.corps)) {
        emit message(QStringLiteral("Un article sans texte ne partirait jamais : il serait écarté."));
        co_return;
    }
    // Busy while it writes: a second press would add the article twice.
    marquerOccupe(true);
    // The copy outlives this, which may be gone (the sheet closed) while it writes.
    const data::RhRepository repo = m_repo;
    // The repository call starts here, as a QCoro task runs from its creation; ecrire merely waits
    // for its end.
    QCoro::Task<void> ecriture = neuf() ? articleAjouter(repo, a) : repo.saveArticle(a);
    co_await ecrire(std::move(ecriture));
}

QCoro::Task<void> EditionArticle::supprimer()
{
    // Without a way to ask the user, nothing is removed: a missing confirmerRetrait counts as a
    // no.
    if (m_occupe || !m_article || !m_demandes.confirmerRetrait)
        co_return;
    QCoro::Task<bool> question = m_demandes.confirmerRetrait();
    const bool retirer = co_await guarded(this, std::move(question));
    if (!retirer)
        co_return;
    // Raised after the yes, so a refusal has no flag to lower.
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    QCoro::Task<void> retrait = repo.supprimerArticle(m_article->id);
    co_await ecrire(std::move(retrait));
}

QCoro::Task<void> EditionArticle::ecrire(QCoro::Task<void> ecriture)
{
    const auto fait = co_await attempt(this, std::move(ecriture));
    // Lowered before either outcome is told, so whoever receives message() or ecrit() already
    // finds occupe() false and can start another flow.
    marquerOccupe(false);
    if (!fait) {
        // The sheet stays open with what was typed.
        emit message(models::messageEchec(fait.error()));
        co_return;
    }
    emit ecrit();
}

QCoro::Task<void> EditionArticle::reprendreIci()
{
    if (m_occupe || !m_article)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const QString id = m_article->id;
    QCoro::Task<models::PositionEnvoi> appel = repo.replacer(models::ActionEnvoi::Article, id);
    const auto position = co_await attempt(this, std::move(appel));
    marquerOccupe(false);
    if (!position) {
        emit message(QStringLiteral("Impossible : ") + failureText(position.error()));
        co_return;
    }
    emit message(QStringLiteral("Prochain envoi : « ") + position->prochainTitre + QStringLiteral(" » (")
                 + position->position + QStringLiteral(")."));
}

QCoro::Task<void> EditionArticle::reformuler()
{
    // This test also guarantees that m_article holds a value when its identifier is read below.
    if (neuf()) {
        // The cloud rewords the stored text, not the fields.
        emit message(QStringLiteral("Enregistrez d'abord l'article : l'IA lit le texte du manuel."));
        co_return;
    }
    if (m_occupe)
        co_return;
    marquerOccupe(true);
    const data::RhRepository repo = m_repo;
    const QString id = m_article->id;
    QCoro::Task<std::optional<models::ArticleProcedure>> appel = articleReformule(repo, id);
    const auto reformule = co_await attempt(this, std::move(appel));
    if (!reformule) {
        marquerOccupe(false);
        emit message(QStringLiteral("Reformulation impossible : ") + failureText(reformule.error()));
        co_return;
    }
    const std::optional<models::ArticleProcedure>& trouve = *reformule;
    // A blank text is passed on too, so the field shows what the manual holds; the message below
    // then explains it. The flag is still up while the field is filled.
    if (trouve)
        emit texteEnvoiRecu(trouve->texteEnvoi);
    marquerOccupe(false);
    // Two cases share this message: the article is gone from the manual, or its WhatsApp text is
    // blank.
    if (!trouve || articleBlanc(trouve->texteEnvoi))
        emit message(QStringLiteral("L'IA n'a rien rendu. Le texte du manuel partira tel quel."));
}

} // namespace zerya::hr
