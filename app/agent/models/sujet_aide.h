#pragma once

// A help subject: titled blocks of paragraphs and bullets, shown in the
// help sheet of the screen it explains. One exists: what the agent learns.

#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

struct BlocAide {
    QString titre;
    QStringList paragraphes; // shown first
    QStringList puces;
};

struct SujetAide {
    QString titre;
    QString intro;
    QList<BlocAide> blocs;
};

// What triggers a lesson, what it brings, what it costs, how to use it.
const SujetAide& sujetApprentissage();

} // namespace zerya::models
