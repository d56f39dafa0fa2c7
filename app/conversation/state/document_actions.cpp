/*
 * Fetches a document's file through the media cache, then either shows it or stores it on the
 * device. open() and save() share one busy flag: each returns at once when it is set, raises it
 * before its first wait and lowers it at the end of its run. Results of the awaited steps come
 * back as Attempt values, so a failure becomes a branch (the next fallback in open(), saveFailed()
 * in save()) and the flag is still lowered.
 */
#include "conversation/state/document_actions.h"

#include "base/guarded_await.h"
#include "conversation/data/media_cache.h"

#include <utility>

namespace zerya::conversation {

DocumentActions::DocumentActions(QString name, QUrl url, QString mimeType, MediaCache& cache, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_url(std::move(url)), m_mimeType(std::move(mimeType)),
      m_cache(cache)
{
}

// Either sign is enough, so "Facture.PDF" sent as "application/octet-stream" still counts as a
// PDF. The MIME type must match exactly, while the name's case is ignored.
bool DocumentActions::isPdf(const QString& mimeType, const QString& name)
{
    return mimeType == u"application/pdf" || name.toLower().endsWith(u".pdf");
}

void DocumentActions::setBusy(bool busy)
{
    // Stored before the signal, so a slot that calls busy() reads the new value.
    m_busy = busy;
    emit busyChanged(busy);
}

QCoro::Task<void> DocumentActions::open(External external)
{
    if (m_busy)
        co_return;
    setBusy(true);
    const QUrl url = m_url;
    bool opened = false;
    const Attempt<QString> path = co_await attempt(this, m_cache.file(url));
    if (path && isPdf(m_mimeType, m_name)) {
        Attempt<QByteArray> bytes = co_await attempt(this, services::lireFichier(*path));
        if (bytes) {
            // The viewer's title ends in ".pdf": "Contrat" becomes "Contrat.pdf", "Contrat.PDF"
            // stays as it is.
            QString title = m_name.toLower().endsWith(u".pdf") ? m_name : m_name + QStringLiteral(".pdf");
            // Waits until the viewer is closed; the row stays busy meanwhile.
            QCoro::Task<bool> shown = services::ouvrirPdf(parent(), std::move(*bytes), std::move(title));
            const Attempt<bool> viewed = co_await attempt(this, std::move(shown));
            opened = viewed.ok();
        }
    } else if (path) {
        opened = external && external(QUrl::fromLocalFile(*path));
    }
    // Reached after a failed fetch, read or viewer, and when external refused the local file.
    if (!opened && external)
        external(url); // a second failure ends quietly
    setBusy(false);
}

QCoro::Task<void> DocumentActions::save()
{
    if (m_busy)
        co_return;
    setBusy(true);
    const QUrl url = m_url;
    // Trimmed so that a name of spaces counts as empty below and is replaced by one taken from the
    // address.
    const QString name = m_name.trimmed();
    const Attempt<QString> path = co_await attempt(this, m_cache.file(url));
    if (!path) {
        emit saveFailed();
        setBusy(false);
        co_return;
    }
    Attempt<QByteArray> bytes = co_await attempt(this, services::lireFichier(*path));
    if (!bytes) {
        emit saveFailed();
        setBusy(false);
        co_return;
    }
    // The sender chose the name: only its safe base name is offered.
    const QString proposed =
        name.isEmpty() ? services::nomDeFichierDepuisUrl(url.toString(), QStringLiteral("document")) : name;
    QString safe = services::nomDeFichierSur(proposed, QStringLiteral("document"));
    QCoro::Task<services::RangementFichier> storing = services::rangerFichier(std::move(*bytes), std::move(safe));
    const Attempt<services::RangementFichier> stored = co_await attempt(this, std::move(storing));
    if (stored)
        emit saved(*stored);
    else
        emit saveFailed();
    setBusy(false);
}

} // namespace zerya::conversation
