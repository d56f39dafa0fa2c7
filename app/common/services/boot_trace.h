#pragma once

// How long after start-up each milestone was first reached, for the
// workspace diagnostic screen. Only the first mark of a step counts.

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <optional>

namespace zerya::services {

class BootTrace {
public:
    // The steps, in the order they are listed to the user. The first is the
    // backend's opening: the remote one's or the embedded one's.
    static inline const QString kFirebase = QStringLiteral("Firebase initialisé");
    static inline const QString kLocalBackend = QStringLiteral("Serveur local ouvert");
    static inline const QString kSession = QStringLiteral("Session ouverte");
    static inline const QString kWorkspaceName = QStringLiteral("Nom de l'entreprise");
    static inline const QString kFirstList = QStringLiteral("Première liste de discussions");
    static inline const QString kChipCounters = QStringLiteral("Compteurs des puces");
    // Those of the process's trace.
    static QStringList steps();
    // The embedded backend's opening in place of Firebase's once marked.
    QStringList listedSteps() const;

    // The process's trace, created (and its stopwatch started) on first use.
    static BootTrace& instance();
    // Another one, for a test.
    BootTrace();

    void mark(const QString& step, const std::optional<QString>& detail = std::nullopt);

    // Milliseconds after start-up; none when the step was never reached.
    std::optional<qint64> time(const QString& step) const;
    std::optional<QString> detail(const QString& step) const;

private:
    QElapsedTimer m_chrono;
    QHash<QString, qint64> m_temps;
    QHash<QString, QString> m_details;
};

} // namespace zerya::services
