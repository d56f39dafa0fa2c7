#pragma once

// A conversation's move to a sale stage, or out of every stage, as each
// writer (the local row, the cloud document, a bulk move) records it.

#include <QString>

#include <optional>

namespace zerya::models {

struct StageChange {
    std::optional<QString> stage; // none: the conversation leaves its stage
    std::optional<QString> lostReason;
    std::optional<QString> note;
    bool won = false; // the client records on the server hear of it

    // A missing or empty stage clears the stage with its time, reason and
    // note. Otherwise a reason is kept unless empty, and a note is trimmed
    // and kept unless nothing is left; won counts only with a stage.
    static StageChange of(const std::optional<QString>& stage, const std::optional<QString>& lostReason,
                          const std::optional<QString>& note, bool won = false);

    bool clears() const { return !stage; }

    bool operator==(const StageChange&) const = default;
};

} // namespace zerya::models
