#pragma once

// The edits the automatic replies screen makes before anything is written:
// the working days of the opening hours and a keyword rule's form values.

#include "common/models/auto_message_content.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

// The days (1 = Monday … 7 = Sunday) after one chip is toggled. An empty
// list means every day, so it is first filled with all seven; the result is
// sorted and empty again when the last day goes.
QList<int> toggleOpeningDay(QList<int> days, int day, bool selected);

// The keywords typed in one text: split on ",", trimmed, blanks dropped.
QStringList splitKeywords(const QString& text);

// A rule is worth writing with one keyword and something to do: a reply
// that can be sent or a stage to apply.
bool keywordRuleAcceptable(const QStringList& keywords, const AutoMessageContent& reply, const QString& applyStage);

} // namespace zerya::models
