#pragma once

// E-mail attachments kept on this device: the folder "zerya_pj" of the
// documents folder, one file per attachment named by a SHA-256 of its URL
// and its cleaned name, so that every later tile finds a file fetched once.
// A download streams into a temporary file that is renamed only once the
// whole body arrived; a failed or cut download leaves nothing behind.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;

namespace zerya::services {

// The folder, made with its parents when missing.
QString dossierPiecesJointes();
// Where the attachment of this URL and name lies (folder empty: the one above).
QString cheminPieceJointe(const QString& url, const QString& name, const QString& folder = {});

struct TelechargementPieceJointe {
    QString url;
    QString chemin;            // the final path
    qint64 tailleAttendue = 0; // the attachment's size, when the answer gives no length
    // 0 to 1, only while a size is known; called on the calling thread.
    std::function<void(double)> progression;
    QNetworkAccessManager* network = nullptr; // null: one of its own, for this transfer
    int delaiReponseMs = 180000;              // for the answer to begin
};

// Throws UserFacingError ("HTTP 404", a refused address, a network or file
// failure); the path exists only after success.
QCoro::Task<void> telechargerPieceJointe(TelechargementPieceJointe demande);

} // namespace zerya::services
