#pragma once

// Files that screens produce: a PDF shown at once from the temporary folder,
// bytes saved where the user chooses, the confirmation that can reveal the
// saved file, and a file name taken from a URL.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

class QObject;

namespace zerya::services {

// A file could not be written; the message is French.
class FileExportException : public std::runtime_error {
public:
    explicit FileExportException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

inline constexpr int kLongueurMaxNomDeFichier = 120;
// What file systems allow for one name, in UTF-8 bytes.
inline constexpr int kOctetsMaxNomDeFichier = 255;
// The name used when nothing usable is left of the given one.
QString nomDeFichierParDefaut();

// A name safe to put under a folder: only the part after the last "/" or
// "\", without control characters, runs of dots collapsed and no leading
// or trailing dot, at most 120 characters and 255 UTF-8 bytes with the
// extension kept, never cut inside a character; the fallback (itself made
// safe, else the default name) when nothing is left.
QString nomDeFichierSur(const QString& name, const QString& fallback = {});

// The whole file, read on the thread pool: a video can weigh hundreds of
// megabytes. Throws FileExportException when it cannot be opened.
QCoro::Task<QByteArray> lireFichier(QString chemin);

// Writes the bytes to the temporary folder under the (made safe) name,
// replacing any file there; the path written. Throws FileExportException.
QCoro::Task<QString> ecrireTemporaire(QByteArray bytes, QString nom);

// Shows a document to the user and finishes when the user closes it. The
// in-app viewer installs itself here; without one the system viewer opens.
using PdfViewer = std::function<QCoro::Task<void>(QObject* ecran, QString chemin, QString titre, QString type)>;
void setPdfViewer(PdfViewer viewer);

// Writes the PDF to the temporary folder and shows it from the calling
// screen; false when the screen closed meanwhile (nothing is shown).
QCoro::Task<bool> ouvrirPdf(QObject* ecran, QByteArray bytes, QString nom);
// Shows a PDF already written at `chemin`; false when the screen closed.
QCoro::Task<bool> montrerPdf(QObject* ecran, QString chemin);

// The system save dialog, then the write; the path, or none when the user
// cancels. Write failures throw FileExportException.
QCoro::Task<std::optional<QString>> enregistrerSous(QByteArray bytes, QString nomPropose);

struct RangementFichier {
    std::optional<QString> chemin;
    bool ok = false; // exactly when chemin is set
};
QCoro::Task<RangementFichier> rangerFichier(QByteArray bytes, QString nomPropose);

// The confirmation snack bar of a save.
struct AnnonceRangement {
    QString texte;
    int dureeMs = 3000;
    bool croix = true;               // a close cross
    QString action;                  // "Ouvrir", or empty
    std::function<void()> surAction; // reveals the file
    bool gardeeJusquAuGeste = false; // stays until closed or acted on
};

// The screen's message area (its snack bars).
class ZoneMessages {
public:
    virtual ~ZoneMessages() = default;
    virtual void afficher(const AnnonceRangement& annonce) = 0;
};

// None after a cancelled save.
std::optional<AnnonceRangement> annonceDeRangement(const RangementFichier& rangement,
                                                   const QString& quoi = QStringLiteral("Fichier"));
void annoncerRangement(ZoneMessages& zone, const RangementFichier& rangement,
                       const QString& quoi = QStringLiteral("Fichier"));

// The folder part of a path for display; empty for a bare name, a
// "content://" address or an empty path.
QString dossierLisible(const std::optional<QString>& chemin);
// Opens the file manager on the file; false when it could not.
QCoro::Task<bool> montrerDansLeDossier(std::optional<QString> chemin);

// The last path segment of the URL that looks like a file name (decoded,
// with a dot not at its end, at most 80 characters), made safe; else the fallback.
QString nomDeFichierDepuisUrl(const QString& url, const QString& fallback);

} // namespace zerya::services
