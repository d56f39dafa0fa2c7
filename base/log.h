#pragma once

// Plain debug lines with bracketed French tags ("[SYNC] …"), written to
// stderr and, when configured, appended to a log file.

#include <QString>
#include <functional>

namespace zerya {

namespace LogTag {
inline constexpr char sync[] = "[SYNC]";
inline constexpr char outbox[] = "[OUTBOX]";
inline constexpr char auth[] = "[AUTH]";
inline constexpr char push[] = "[PUSH]";
inline constexpr char reseau[] = "[RESEAU]";
inline constexpr char demarrage[] = "[DEMARRAGE]";
inline constexpr char impression[] = "[IMPRESSION]";
inline constexpr char stream[] = "[FLUX]";
} // namespace LogTag

// Writes "<tag> <message>". The tag is any bracketed text, not only those above;
// an empty tag writes the message alone.
void zlog(const char* tag, const QString& message);

namespace logging {
// Also append every line, time-stamped, to this file (empty path: stop).
// Returns false when the file cannot be opened.
bool setLogFile(const QString& path);
// Replaces stderr as the console output; for tests. Null restores stderr.
void setSink(std::function<void(const QString& line)> sink);
} // namespace logging

} // namespace zerya
