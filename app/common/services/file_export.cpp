/*
 * Turns bytes from screens into files, and raw names or URLs into file names. Writes to the
 * temporary folder and to a path from the save dialog share ecrireFichier, whose failures reach
 * the awaiting caller as FileExportException. Showing a PDF ends in montrerPdf, which picks the
 * installed viewer or the system's. The result of rangerFichier feeds annonceDeRangement, whose
 * action leads to montrerDansLeDossier.
 */
#include "common/services/file_export.h"

#include "base/background.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/log.h"
#include "platform/files/reveal.h"
#include "platform/files/save_dialog.h"
#include "platform/paths/standard_paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

namespace zerya::services {

namespace {

constexpr char exportTag[] = "[FICHIERS]";

PdfViewer& installedViewer()
{
    static PdfViewer viewer;
    return viewer;
}

QString writeNow(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Where no temporary file can be created beside the target, QSaveFile then writes into the
    // target directly instead of failing.
    file.setDirectWriteFallback(true);
    // The order matters: commit is reached only once all the bytes were accepted, so a short write
    // does not replace the existing file through the temporary one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Écriture impossible dans « %1 » : %2").arg(path, fileErrorText(file));
    return {};
}

// Writes on a worker thread; the caller resumes on its event loop.
QCoro::Task<void> ecrireFichier(QString path, QByteArray bytes)
{
    // Without an application object there is no event loop to report back to, so the write happens
    // in place and throws directly.
    if (!QCoreApplication::instance()) {
        const QString error = writeNow(path, bytes);
        if (!error.isEmpty())
            throw FileExportException(error);
        co_return;
    }
    // Shared by the worker's job, the queued call and this coroutine, so it lives until the last
    // of them is done with it.
    auto done = std::make_shared<Completion>();
    auto job = [path, bytes, done] {
        const QString error = writeNow(path, bytes);
        // Queued to the application object so that finish runs on that object's thread, not on the
        // worker. The error travels as an exception pointer because a throw cannot cross threads.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, error] {
                done->finish(error.isEmpty() ? std::exception_ptr()
                                             : std::make_exception_ptr(FileExportException(error)));
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start(std::move(job));
    co_await Completion::wait(done);
}

// Completes once the request is handed over, not when the document is closed. A failure is only
// logged, so montrerPdf still returns true.
QCoro::Task<void> systemViewer(QString chemin)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(chemin)))
        zlog(exportTag, QStringLiteral("Aucune application pour ouvrir « %1 ».").arg(chemin));
    co_return;
}

// The longest start of the text within `length` UTF-16 units and `bytes`
// UTF-8 bytes, never cutting through a character.
QString leftWithin(const QString& text, qsizetype length, qsizetype bytes)
{
    qsizetype units = 0, used = 0;
    while (units < text.size()) {
        const char32_t c = text.at(units).unicode();
        // A surrogate pair is taken or left as a whole. An emoji outside the basic plane costs two
        // units and four bytes, "é" one unit and two bytes.
        const bool pair = QChar::isHighSurrogate(c) && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (units + width > length || used + size > bytes)
            break;
        units += width;
        used += size;
    }
    return text.left(units);
}

QString reduce(const QString& name)
{
    QString text = name;
    // With one kind of separator a single cut is enough: "docs\old/a.pdf" leaves "a.pdf". A name
    // ending in a separator leaves nothing, which sends the caller to its fallback.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.section(QLatin1Char('/'), -1);
    QString kept;
    kept.reserve(text.size());
    QChar previous;
    for (QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c == QChar(0x7f))
            continue;
        // Reserved by other systems' file names; harmless to replace here.
        if (QStringView(u"<>:\"|?*").contains(c))
            c = QLatin1Char('_');
        // The comparison is with the last character kept, so two dots parted only by a dropped
        // control character still collapse into one.
        if (c == QLatin1Char('.') && previous == QLatin1Char('.'))
            continue;
        kept.append(c);
        previous = c;
    }
    kept = kept.trimmed();
    while (kept.startsWith(QLatin1Char('.')))
        kept.remove(0, 1);
    // Dots and spaces go in the same loop because they can alternate: "a. ." becomes "a".
    while (kept.endsWith(QLatin1Char('.')) || kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    // Removing the leading dots can bare a space: ". a" is " a" by now.
    kept = kept.trimmed();
    // Both limits are needed: 100 "€" signs are well under 120 units but take 300 bytes.
    if (kept.size() > kLongueurMaxNomDeFichier || kept.toUtf8().size() > kOctetsMaxNomDeFichier) {
        // The extension (plain ASCII, at most 16 long) survives the cut.
        const QString ext = paths::plainExtension(kept, 16);
        QString base = kept.left(kept.size() - ext.size());
        // An ASCII extension weighs the same in units and bytes, so its size comes off both
        // limits. With four characters of extension the base may take 116 units and 251 bytes,
        // which is 83 "€" signs.
        base = leftWithin(base, kLongueurMaxNomDeFichier - ext.size(), kOctetsMaxNomDeFichier - ext.size()).trimmed();
        while (base.endsWith(QLatin1Char('.')))
            base.chop(1);
        // An extension alone is not kept as a name; the empty result makes the caller use its
        // fallback.
        kept = base.isEmpty() ? QString() : base + ext;
    }
    return kept;
}

} // namespace

QString nomDeFichierParDefaut()
{
    return QStringLiteral("fichier");
}

QString nomDeFichierSur(const QString& name, const QString& fallback)
{
    QString safe = reduce(name);
    if (safe.isEmpty())
        safe = reduce(fallback);
    return safe.isEmpty() ? nomDeFichierParDefaut() : safe;
}

QCoro::Task<QByteArray> lireFichier(QString chemin)
{
    auto read = [chemin]() -> QByteArray {
        QFile file(chemin);
        if (!file.open(QIODevice::ReadOnly))
            throw FileExportException(file.errorString());
        return file.readAll();
    };
    co_return co_await inBackground(std::move(read));
}

QCoro::Task<QString> ecrireTemporaire(QByteArray bytes, QString nom)
{
    const QString path = QDir(paths::temporaryFolder()).filePath(nomDeFichierSur(nom));
    co_await ecrireFichier(path, std::move(bytes));
    co_return path;
}

void setPdfViewer(PdfViewer viewer)
{
    installedViewer() = std::move(viewer);
}

QCoro::Task<bool> ouvrirPdf(QObject* ecran, QByteArray bytes, QString nom)
{
    if (!ecran)
        co_return false;
    // Closed while the file is written: nothing is shown.
    const QPointer<QObject> screen(ecran);
    const QString chemin = co_await ecrireTemporaire(std::move(bytes), nom);
    // The pointer reads null if the screen was destroyed during the write; montrerPdf then returns
    // false and the written file stays in the temporary folder.
    const bool shown = co_await montrerPdf(screen.data(), chemin);
    co_return shown;
}

QCoro::Task<bool> montrerPdf(QObject* ecran, QString chemin)
{
    if (!ecran)
        co_return false;
    // A copy, so that a setPdfViewer call made while the document is open does not destroy the
    // function being run.
    const PdfViewer viewer = installedViewer();
    const QString titre = QFileInfo(chemin).fileName();
    const QString type = QStringLiteral("application/pdf");
    if (viewer)
        co_await viewer(ecran, chemin, titre, type);
    else
        co_await systemViewer(chemin);
    co_return true;
}

QCoro::Task<std::optional<QString>> enregistrerSous(QByteArray bytes, QString nomPropose)
{
    // Only the proposed name is cleaned; the path that comes back is written to as it stands. An
    // empty answer ends here, before any write.
    const std::optional<QString> chemin = files::saveDialog().askSavePath(nomDeFichierSur(nomPropose));
    if (!chemin)
        co_return std::nullopt;
    co_await ecrireFichier(*chemin, std::move(bytes));
    co_return chemin;
}

QCoro::Task<RangementFichier> rangerFichier(QByteArray bytes, QString nomPropose)
{
    // A failed write throws through this call, so ok is false only after a cancelled dialog.
    std::optional<QString> chemin = co_await enregistrerSous(std::move(bytes), std::move(nomPropose));
    const bool ok = chemin.has_value();
    co_return RangementFichier{std::move(chemin), ok};
}

std::optional<AnnonceRangement> annonceDeRangement(const RangementFichier& rangement, const QString& quoi)
{
    if (!rangement.ok)
        return std::nullopt;
    const QString dossier = dossierLisible(rangement.chemin);
    AnnonceRangement annonce;
    // With no folder to name, the message is short and offers no button, even though the save
    // succeeded.
    if (dossier.isEmpty()) {
        annonce.texte = quoi + QStringLiteral(" enregistré ✅");
        annonce.dureeMs = 3000;
        return annonce;
    }
    annonce.texte = quoi + QStringLiteral(" enregistré dans ") + dossier;
    annonce.dureeMs = 5000;
    annonce.action = QStringLiteral("Ouvrir");
    annonce.gardeeJusquAuGeste = true;
    // The path is copied into the action, which can run long after the caller's result is gone.
    annonce.surAction = [chemin = rangement.chemin] {
        // Runs on its own; the result only matters to the file manager.
        QCoro::Task<bool> reveal = montrerDansLeDossier(chemin);
        Q_UNUSED(reveal);
    };
    return annonce;
}

void annoncerRangement(ZoneMessages& zone, const RangementFichier& rangement, const QString& quoi)
{
    if (const auto annonce = annonceDeRangement(rangement, quoi))
        zone.afficher(*annonce);
}

QString dossierLisible(const std::optional<QString>& chemin)
{
    const QString path = chemin.value_or(QString()).trimmed();
    if (path.isEmpty() || path.startsWith(QLatin1String("content://")))
        return {};
    // A single backslash makes the whole path count as backslash-separated: "C:\docs\a.pdf" gives
    // "C:\docs".
    const QChar separator = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const qsizetype last = path.lastIndexOf(separator);
    // Neither a bare name (-1) nor a file directly under the root (0) gives a folder to show.
    return last > 0 ? path.left(last) : QString();
}

QCoro::Task<bool> montrerDansLeDossier(std::optional<QString> chemin)
{
    const QString path = chemin.value_or(QString()).trimmed();
    if (path.isEmpty())
        co_return false;
    // Revealing is a convenience after the save, so an exception becomes false and does not reach
    // the caller.
    try {
        co_return co_await files::fileRevealer().reveal(path);
    } catch (...) {
        co_return false;
    }
}

QString nomDeFichierDepuisUrl(const QString& url, const QString& fallback)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    if (url.trimmed().isEmpty() || !parsed.isValid())
        return nomDeFichierSur(fallback);
    // Split while still encoded, so that "%2F" does not act as a separator here. A segment
    // "a%2Fb.pdf" is decoded afterwards and nomDeFichierSur reduces it to "b.pdf".
    const QStringList segments = parsed.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Searched from the end: "/files/photo.jpg/download" gives "photo.jpg", since "download" has
    // no dot.
    for (auto it = segments.crbegin(); it != segments.crend(); ++it) {
        // fromPercentEncoding leaves "+" alone, as wanted.
        const QString segment = QUrl::fromPercentEncoding(it->toUtf8()).trimmed();
        if (segment.contains(QLatin1Char('.')) && segment.size() <= 80 && !segment.endsWith(QLatin1Char('.')))
            return nomDeFichierSur(segment, fallback);
    }
    return nomDeFichierSur(fallback);
}

} // namespace zerya::services
