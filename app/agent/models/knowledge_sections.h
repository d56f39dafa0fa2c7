#pragma once

// The agent's knowledge document (`knowledgeText` of AiConfig) read as
// sections without changing its stored form: a capitals line after a blank
// line opens a section, whose body runs to the next such line. Writing the
// sections back gives the same text, bar the blank lines at both ends.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zerya::models {

struct SectionConnaissance {
    QString titre; // the line as it stood, untrimmed; empty for the opening text
    QString corps; // first to last non-blank line, joined with "\n"
    int videsApresTitre = 0;
    int videsEnFin = 0;

    // The section the editor adds: the typed title, an empty body.
    static SectionConnaissance nouvelle(const QString& titre);

    bool sansTitre() const { return titre.trimmed().isEmpty(); }
    // The trimmed title, or "Introduction".
    QString libelle() const;
    // The body's first non-blank line, trimmed.
    QString apercu() const;
    // The body's non-blank lines.
    int lignes() const;
    // What the section adds to the document, line by line.
    QStringList lignesBrutes() const;
    // Either text replaced; both blank-line counts kept.
    SectionConnaissance copyWith(std::optional<QString> nouveauTitre, std::optional<QString> nouveauCorps = {}) const;

    bool operator==(const SectionConnaissance&) const = default;
};

// Whether the line opens a section.
bool estUnTitre(const QString& ligne, bool precedenteVide);
QList<SectionConnaissance> analyserConnaissance(const QString& texte);
QString serialiserConnaissance(const QList<SectionConnaissance>& sections);

// Pasted Markdown's headings ("# Titre" to "###### Titre") made the
// document's titles: in capitals, after a blank line. A heading that cannot
// be one (too short or long, no capitals) and "#Titre" stay as they were.
QString titresDepuisMarkdown(const QString& texte);
// Whether the text holds a heading that titresDepuisMarkdown turns into a title.
bool aDesTitresMarkdown(const QString& texte);

// Lower case with the common French accents folded; other letters stay.
QString platConnaissance(const QString& texte);
// Whether the section holds an already folded, non-empty query.
bool sectionContient(const SectionConnaissance& section, const QString& requetePlate);
// The sections that hold the query, in order; all of them for a blank query.
QList<SectionConnaissance> filtrerSections(const QList<SectionConnaissance>& sections, const QString& requete);

} // namespace zerya::models
