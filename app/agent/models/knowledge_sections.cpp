/*
 * Splits a plain text into titled sections and joins them back, counting the blank lines around
 * each body so that they can be written out again. analyserConnaissance cuts the text wherever
 * estUnTitre accepts a line and lets knowledgeFromBlock measure the block; serialiserConnaissance
 * reverses this through lignesBrutes. Pasted Markdown is converted beforehand, and its headings
 * must pass the same estUnTitre test, so the parser recognises what the conversion produced.
 * Searching works on folded copies and leaves the sections as they are.
 */
#include "agent/models/knowledge_sections.h"

namespace zerya::models {

namespace {

bool knowledgeBlank(const QString& line)
{
    for (const QChar c : line)
        if (!c.isSpace())
            return false;
    return true;
}

bool knowledgeLower(char16_t c)
{
    // The gap at 0x00F7 is the division sign, which is no letter; knowledgeUpper likewise skips
    // the multiplication sign at 0x00D7. Letters beyond Latin-1, such as "Œ", count as neither
    // case.
    return (c >= u'a' && c <= u'z') || (c >= 0x00E0 && c <= 0x00F6) || (c >= 0x00F8 && c <= 0x00FF);
}

bool knowledgeUpper(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00D6) || (c >= 0x00D8 && c <= 0x00DE);
}

SectionConnaissance knowledgeFromBlock(const QString& titre, const QStringList& bloc)
{
    // j ends on the first non-blank line and i one past the last. For "", "a", "", "b", "" that
    // gives j = 1 and i = 4: body "a\n\nb", one blank line before it and one after. In an
    // all-blank block both equal n, so the blanks count as following the title and none is counted
    // twice.
    const qsizetype n = bloc.size();
    qsizetype j = 0;
    while (j < n && knowledgeBlank(bloc.at(j)))
        ++j;
    qsizetype i = j;
    for (qsizetype k = n - 1; k >= j; --k) {
        if (!knowledgeBlank(bloc.at(k))) {
            i = k + 1;
            break;
        }
    }
    SectionConnaissance s;
    s.titre = titre;
    QString corps;
    for (qsizetype k = j; k < i; ++k) {
        if (k > j)
            corps += QLatin1Char('\n');
        corps += bloc.at(k);
    }
    s.corps = corps;
    s.videsApresTitre = titre.isEmpty() ? 0 : int(j);
    s.videsEnFin = int(n - i);
    return s;
}

// The title a Markdown heading line gives; none when the line is no heading
// or its text cannot be a title.
std::optional<QString> knowledgeMarkdownTitle(QStringView line)
{
    qsizetype level = 0;
    while (level < line.size() && line.at(level) == QLatin1Char('#'))
        ++level;
    // One to six "#" followed by white space are required, so "#Titre", a lone "##" and seven "#"
    // are all refused.
    if (level == 0 || level > 6 || level == line.size() || !line.at(level).isSpace())
        return std::nullopt;
    QStringView rest = line.mid(level).trimmed();
    // An optional closing run of "#" after a space: "## Tarifs ##".
    qsizetype end = rest.size();
    while (end > 0 && rest.at(end - 1) == QLatin1Char('#'))
        --end;
    // A run glued to a word belongs to the title: "Tarifs C#" keeps its "#". When the text is
    // nothing but "#", end reaches 0 and the title becomes empty, which estUnTitre refuses.
    if (end < rest.size() && (end == 0 || rest.at(end - 1).isSpace()))
        rest = rest.left(end).trimmed();
    // Capitals come before the test because estUnTitre refuses any lower-case letter. The true
    // stands for the blank line that titresDepuisMarkdown puts before the title.
    const QString title = rest.toString().toUpper();
    if (!estUnTitre(title, true))
        return std::nullopt;
    return title;
}

} // namespace

SectionConnaissance SectionConnaissance::nouvelle(const QString& titre)
{
    SectionConnaissance s;
    s.titre = titre;
    s.videsApresTitre = 1;
    s.videsEnFin = 2;
    return s;
}

QString SectionConnaissance::libelle() const
{
    const QString t = titre.trimmed();
    return t.isEmpty() ? QStringLiteral("Introduction") : t;
}

QString SectionConnaissance::apercu() const
{
    for (const QStringView line : QStringView(corps).split(u'\n'))
        if (!line.trimmed().isEmpty())
            return line.trimmed().toString();
    return {};
}

int SectionConnaissance::lignes() const
{
    int n = 0;
    for (const QStringView line : QStringView(corps).split(u'\n'))
        if (!line.trimmed().isEmpty())
            ++n;
    return n;
}

QStringList SectionConnaissance::lignesBrutes() const
{
    QStringList out;
    if (!sansTitre()) {
        out << titre;
        for (int k = 0; k < videsApresTitre; ++k)
            out << QString();
    }
    // An empty body must add no line at all: splitting an empty string gives one empty element,
    // which would lengthen the document by a line at each read and write.
    if (!corps.isEmpty())
        out << corps.split(QLatin1Char('\n'));
    for (int k = 0; k < videsEnFin; ++k)
        out << QString();
    return out;
}

// An absent value keeps the current text, whereas an empty string replaces it and so clears it.
SectionConnaissance SectionConnaissance::copyWith(std::optional<QString> nouveauTitre,
                                                  std::optional<QString> nouveauCorps) const
{
    SectionConnaissance s = *this;
    if (nouveauTitre)
        s.titre = std::move(*nouveauTitre);
    if (nouveauCorps)
        s.corps = std::move(*nouveauCorps);
    return s;
}

// "PRIX" passes; "TVA" is too short, "PRIX du jour" has lower-case letters, and "2024" lacks the
// two capitals. Changing these limits changes where stored documents are cut.
bool estUnTitre(const QString& ligne, bool precedenteVide)
{
    if (!precedenteVide || ligne.isEmpty())
        return false;
    if (ligne.front() == QLatin1Char(' ') || ligne.front() == QLatin1Char('\t'))
        return false;
    const QString t = ligne.trimmed();
    if (t.size() < 4 || t.size() > 90)
        return false;
    int capitales = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (knowledgeLower(u))
            return false;
        if (knowledgeUpper(u))
            ++capitales;
    }
    return capitales >= 2;
}

QList<SectionConnaissance> analyserConnaissance(const QString& texte)
{
    QString source = texte;
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QList<SectionConnaissance> out;
    if (knowledgeBlank(source))
        return out;
    QString titre;
    QStringList bloc;
    bool blocPlein = false; // a non-blank line in the block
    // Closes the section in progress, so it must run before titre takes the new line. A title with
    // no body is still kept; blank lines ahead of the first title are dropped.
    const auto fermer = [&] {
        if (!titre.isEmpty() || blocPlein)
            out << knowledgeFromBlock(titre, bloc);
        bloc.clear();
        blocPlein = false;
    };
    // Starts true so that the very first line can be a title. After a title it becomes false: in
    // "PRIX\nTARIFS" the second line is body text.
    bool precedenteVide = true;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        const bool vide = knowledgeBlank(line);
        if (estUnTitre(line, precedenteVide)) {
            fermer();
            titre = line;
        } else {
            bloc << line;
            blocPlein = blocPlein || !vide;
        }
        precedenteVide = vide;
    }
    fermer();
    return out;
}

QString serialiserConnaissance(const QList<SectionConnaissance>& sections)
{
    QStringList out;
    for (const SectionConnaissance& s : sections) {
        // A title is recognised only after a blank line. Without this one, a title following a
        // section that ends with no blank would be read back as part of that section's body.
        if (!s.sansTitre() && !out.isEmpty() && !knowledgeBlank(out.constLast()))
            out << QString();
        out << s.lignesBrutes();
    }
    while (!out.isEmpty() && knowledgeBlank(out.constLast()))
        out.removeLast();
    return out.join(QLatin1Char('\n'));
}

QString titresDepuisMarkdown(const QString& texte)
{
    // Text without a usable heading is returned untouched, its "\r\n" line ends included.
    if (!aDesTitresMarkdown(texte))
        return texte;
    QString source = texte;
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        if (const std::optional<QString> title = knowledgeMarkdownTitle(line)) {
            // "Bonjour\n# Nos tarifs" becomes "Bonjour\n\nNOS TARIFS"; no blank line is added at
            // the start or after an existing one.
            if (!out.isEmpty() && !knowledgeBlank(out.constLast()))
                out << QString();
            out << *title;
        } else {
            out << line;
        }
    }
    return out.join(QLatin1Char('\n'));
}

bool aDesTitresMarkdown(const QString& texte)
{
    // "\r\n" needs no replacing here, since knowledgeMarkdownTitle trims the "\r" left at the end
    // of a heading.
    for (const QStringView line : QStringView(texte).split(u'\n'))
        if (knowledgeMarkdownTitle(line))
            return true;
    return false;
}

QString platConnaissance(const QString& texte)
{
    // Lowering first means the table needs only small letters: "Étape À" gives "etape a".
    QString out = texte.toLower();
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'à': case u'â': case u'ä': case u'á': c = QLatin1Char('a'); break;
        case u'é': case u'è': case u'ê': case u'ë': c = QLatin1Char('e'); break;
        case u'î': case u'ï': c = QLatin1Char('i'); break;
        case u'ô': case u'ö': c = QLatin1Char('o'); break;
        case u'û': case u'ü': case u'ù': c = QLatin1Char('u'); break;
        case u'ç': c = QLatin1Char('c'); break;
        default: break;
        }
    }
    return out;
}

bool sectionContient(const SectionConnaissance& section, const QString& requetePlate)
{
    // The line break keeps the title's end and the body's start from forming a word that neither
    // contains.
    return platConnaissance(section.titre + QLatin1Char('\n') + section.corps).contains(requetePlate);
}

QList<SectionConnaissance> filtrerSections(const QList<SectionConnaissance>& sections, const QString& requete)
{
    // The query is folded once, in the same way as the sections, so "LIVRÉ" and "livre" find the
    // same ones.
    const QString q = platConnaissance(requete.trimmed());
    if (q.isEmpty())
        return sections;
    QList<SectionConnaissance> out;
    for (const SectionConnaissance& s : sections)
        if (sectionContient(s, q))
            out << s;
    return out;
}

} // namespace zerya::models
