#pragma once

// What the attachments menu decides about a chosen file before anything is
// uploaded: the MIME type it is sent with, and WhatsApp's format and size
// verdict for its kind.

#include "common/cloud/storage_media.h"

#include <QString>

#include <optional>

namespace zerya::ui::attachments {

// The type a file is sent with, from the text after the name's last "."
// (case ignored); "application/octet-stream" for anything unknown.
QString mimeForName(const QString& fileName);
// The type a path's extension announces for the media kinds WhatsApp knows;
// none for anything else (and for a path without ".").
std::optional<QString> mimeDepuisChemin(const QString& path);

// A picked image: its format and its size against the limit of the type its
// extension announces. An unknown extension (HEIC…) is refused as unknown.
services::VerdictTaille verdictImage(qint64 size, const QString& path);
// A picked video: its container's format, and its size against the MP4
// limit whatever the container, since it is sent as "video/mp4".
services::VerdictTaille verdictVideo(qint64 size, const QString& path);
// A document: only the 100 Mo limit.
services::VerdictTaille verdictDocument(qint64 size);

// How long a refusal stays on screen: longer when it proposes the document route.
int refusalDurationMs(const services::VerdictTaille& verdict);

} // namespace zerya::ui::attachments
