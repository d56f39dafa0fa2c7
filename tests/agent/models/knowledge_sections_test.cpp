/*
 * Checks how a plain text is cut into titled sections and written back, how Markdown headings are
 * turned into titles, and how a list model edits the sections. The text is the form that gets
 * saved and titles are recognized by their look alone, so many tests parse a text, serialize the
 * result and compare. Blank lines are counted per section to make that possible. For the model the
 * order is: reset loads the sections, ouvrir opens one, ranger stores its typed body, and scinder
 * cuts that body where it holds titles.
 */
#include "agent/models/knowledge_sections.h"
#include "agent/ui/knowledge_section_model.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace zerya;
using models::SectionConnaissance;

namespace {

// Whether a line is a title depends on the line before it as well as on its own characters, hence
// the flag beside the text.
struct KnowledgeTitleCase {
    const char* line;
    bool afterBlank;
    bool title;
};

TEST(KnowledgeSections, TitleRule)
{
    // A title starts in the first column after a blank line, has more than three characters and
    // more than one capital, and holds no lower-case letter, accented ones included. Digits and
    // punctuation are allowed but do not count as capitals.
    const KnowledgeTitleCase cases[] = {
        {"TARIFS 2024", true, true},
        {"HORAIRES D'OUVERTURE :", true, true},
        {"SÉCURITÉ", true, true},
        {"TARIFS 2024", false, false},          // under a non-blank line
        {" TARIFS 2024", true, false},          // indented
        {"\tTARIFS 2024", true, false},
        {"FAQ", true, false},                   // three characters
        {"A 1234", true, false},                // one capital
        {"Prix", true, false},
        {"GARANTIE ÉTENDUE à vie", true, false}, // a lower-case accented letter
        {"ΑΒΓΔ", true, false},                  // letters outside the classes count neither way
    };
    for (const KnowledgeTitleCase& c : cases)
        EXPECT_EQ(models::estUnTitre(QString::fromUtf8(c.line), c.afterBlank), c.title) << c.line;
    // 90 characters is the longest title accepted; one more and the line is body text.
    EXPECT_TRUE(models::estUnTitre(QString(90, QLatin1Char('A')), true));
    EXPECT_FALSE(models::estUnTitre(QString(91, QLatin1Char('A')), true));
}

// Builds an expected section: apres counts the blank lines between title and body, fin those after
// the body.
SectionConnaissance knowledgeTestSection(const char* titre, const char* corps, int apres, int fin)
{
    SectionConnaissance s;
    s.titre = QString::fromUtf8(titre);
    s.corps = QString::fromUtf8(corps);
    s.videsApresTitre = apres;
    s.videsEnFin = fin;
    return s;
}

struct KnowledgeParseCase {
    const char* name;
    const char* text;
    QList<SectionConnaissance> sections;
};

TEST(KnowledgeSections, SplitsIntoSections)
{
    // Blank lines before the first text are dropped, while those after a body are counted: "Des
    // vélos." is followed by two. When a section has no body, as with HORAIRES, its blank line
    // counts as following the title. A title keeps its trailing space, and a line in capitals
    // directly under another stays in the body.
    const KnowledgeParseCase cases[] = {
        {"empty", "", {}},
        {"blank", "  \n\t\n", {}},
        {"no title", "\n\nNous vendons.\n\nDes vélos.\n\n",
         {knowledgeTestSection("", "Nous vendons.\n\nDes vélos.", 0, 2)}},
        {"opens with a title", "\n\nQUI SOMMES-NOUS\n\nUne école.\n",
         {knowledgeTestSection("QUI SOMMES-NOUS", "Une école.", 1, 1)}},
        {"intro then titles",
         "Bonjour.\n\nTARIFS \nDix dollars.\n\n\nHORAIRES\n\nLUNDI AU VENDREDI\nde 8 h à 17 h",
         {knowledgeTestSection("", "Bonjour.", 0, 1), knowledgeTestSection("TARIFS ", "Dix dollars.", 0, 2),
          knowledgeTestSection("HORAIRES", "", 1, 0),
          knowledgeTestSection("LUNDI AU VENDREDI", "de 8 h à 17 h", 0, 0)}},
        {"capitals under a line stay in the body", "TARIFS\nPRIX NETS\n   \nFin.",
         {knowledgeTestSection("TARIFS", "PRIX NETS\n   \nFin.", 0, 0)}},
        {"crlf", "TARIFS\r\n\r\nDix.\r\n", {knowledgeTestSection("TARIFS", "Dix.", 1, 1)}},
    };
    for (const KnowledgeParseCase& c : cases)
        EXPECT_EQ(models::analyserConnaissance(QString::fromUtf8(c.text)), c.sections) << c.name;
}

struct KnowledgeMarkdownCase {
    const char* name;
    const char* pasted;
    const char* text;       // null: the pasted text unchanged
    QStringList libelles;   // of the sections it then reads as
};

TEST(KnowledgeSections, MarkdownHeadingsBecomeTitles)
{
    // A heading is put in capitals and gets a blank line before it if it lacks one, since
    // otherwise the title rule would read it as body. If the result would still not be a title, as
    // with "FAQ" or "2024", the line keeps its # and stays as pasted.
    const KnowledgeMarkdownCase cases[] = {
        {"levels one to six", "# Tarifs\nDix.\n## Horaires d'ouverture\nLundi.\n###### Été à Likasi",
         "TARIFS\nDix.\n\nHORAIRES D'OUVERTURE\nLundi.\n\nÉTÉ À LIKASI",
         {"TARIFS", "HORAIRES D'OUVERTURE", "ÉTÉ À LIKASI"}},
        {"text before the first heading", "Nous vendons des vélos.\n\n# Garantie\nDeux ans.",
         "Nous vendons des vélos.\n\nGARANTIE\nDeux ans.", {"Introduction", "GARANTIE"}},
        {"a closing run dropped, a # of the text kept", "## Livraison ##\n\nGratuite.\r\n# Cours de C#",
         "LIVRAISON\n\nGratuite.\n\nCOURS DE C#", {"LIVRAISON", "COURS DE C#"}},
        {"seven # are no heading", "####### Sept niveaux\nTexte.", nullptr, {"Introduction"}},
        {"# without a space", "#Tarifs\nDix.", nullptr, {"Introduction"}},
        {"a lone #", "#\nTexte.", nullptr, {"Introduction"}},
        {"too short to be a title", "Intro.\n# FAQ\nQuestions.", nullptr, {"Introduction"}},
        {"no capital letter", "# 2024\nBilan.", nullptr, {"Introduction"}},
        {"indented", "   # Tarifs\nDix.", nullptr, {"Introduction"}},
    };
    for (const KnowledgeMarkdownCase& c : cases) {
        const QString pasted = QString::fromUtf8(c.pasted);
        const QString text = c.text ? QString::fromUtf8(c.text) : pasted;
        EXPECT_EQ(models::titresDepuisMarkdown(pasted), text) << c.name;
        // The detection must agree with the conversion: it says yes exactly in the cases where the
        // text changes.
        EXPECT_EQ(models::aDesTitresMarkdown(pasted), c.text != nullptr) << c.name;
        QStringList libelles;
        // Parsing the converted text shows that the headings really open sections. Text without a
        // title appears under the label "Introduction".
        for (const SectionConnaissance& s : models::analyserConnaissance(text))
            libelles << s.libelle();
        EXPECT_EQ(libelles, c.libelles) << c.name;
    }
}

struct KnowledgeRoundTrip {
    const char* text;
    const char* written; // null: the text itself
};

TEST(KnowledgeSections, WritesBackTheSameText)
{
    // Only three things may change on the way: blank lines at both ends go, line endings become
    // plain newlines, and separating lines made of spaces become empty. Their number is kept, so
    // the two after "Dix." in the last case remain two.
    const KnowledgeRoundTrip cases[] = {
        {"Bonjour.\n\nTARIFS\n\nDix dollars.\n\n\nHORAIRES\nLundi.", nullptr},
        {"TARIFS\nDix.\n\nHORAIRES\n\nQUESTIONS\n\n  Indenté.\n\n\n\nFin.", nullptr},
        {"\n\n\nTARIFS\nDix.\n\n\n", "TARIFS\nDix."},
        {"TARIFS\r\nDix.\r\n", "TARIFS\nDix."},
        {"TARIFS\n  \nDix.\n \n\nHORAIRES\nLundi.", "TARIFS\n\nDix.\n\n\nHORAIRES\nLundi."},
    };
    for (const KnowledgeRoundTrip& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString expected = c.written ? QString::fromUtf8(c.written) : text;
        EXPECT_EQ(models::serialiserConnaissance(models::analyserConnaissance(text)), expected) << c.text;
    }
}

TEST(KnowledgeSections, JoiningPutsOneBlankLineBeforeAMovedTitle)
{
    QList<SectionConnaissance> s = models::analyserConnaissance(QStringLiteral("TARIFS\nDix.\n\nHORAIRES\nLundi."));
    ASSERT_EQ(s.size(), 2);
    // The moved section was last and had no blank line after it. Writing must add one, or TARIFS
    // would sit directly under "Lundi." and stop being a title. The blank line TARIFS carried is
    // dropped now that it ends the text.
    s.move(1, 0);
    EXPECT_EQ(models::serialiserConnaissance(s), QStringLiteral("HORAIRES\nLundi.\n\nTARIFS\nDix."));
    // A title typed in lower case is written as typed, and read back as body.
    s << SectionConnaissance::nouvelle(QStringLiteral("Garantie"));
    const QString written = models::serialiserConnaissance(s);
    EXPECT_EQ(written, QStringLiteral("HORAIRES\nLundi.\n\nTARIFS\nDix.\n\nGarantie"));
    // Two sections, not three: "Garantie" fails the title rule and joins the body of TARIFS.
    EXPECT_EQ(models::analyserConnaissance(written).size(), 2);
}

TEST(KnowledgeSections, DerivedValuesAndSearch)
{
    const QList<SectionConnaissance> s = models::analyserConnaissance(
        QStringLiteral("  Nous sommes une école.\nDepuis 1990.\n\nSÉCURITÉ\n\nCaméras partout.\n\n\nTARIFS\nDix."));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s.at(0).libelle(), QStringLiteral("Introduction"));
    // The preview is the first line without its indentation.
    EXPECT_EQ(s.at(0).apercu(), QStringLiteral("Nous sommes une école."));
    EXPECT_EQ(s.at(0).lignes(), 2);
    // The raw lines rebuild the section in full: title, one blank line, body, then the two blank
    // lines that follow it.
    EXPECT_EQ(s.at(1).lignesBrutes(), (QStringList{"SÉCURITÉ", "", "Caméras partout.", "", ""}));

    const auto titles = [](const QList<SectionConnaissance>& found) {
        QStringList out;
        for (const SectionConnaissance& f : found)
            out << f.libelle();
        return out;
    };
    // The query is trimmed, and case and accents are ignored on both sides. The next check finds
    // its word in a body instead of a title.
    EXPECT_EQ(titles(models::filtrerSections(s, QStringLiteral(" securite "))), QStringList{"SÉCURITÉ"});
    EXPECT_EQ(titles(models::filtrerSections(s, QStringLiteral("ECOLE"))), QStringList{"Introduction"});
    // The label given to untitled text is not part of the document, so searching for it finds
    // nothing.
    EXPECT_TRUE(models::filtrerSections(s, QStringLiteral("introduction")).isEmpty());
    EXPECT_EQ(models::filtrerSections(s, QStringLiteral("  ")), s);
}

struct KnowledgeMoveCase {
    int from;
    int to;
    int open;
    const char* order;
    int openAfter;
};

TEST(KnowledgeSectionModel, MovesCarryTheOpenSection)
{
    // The target is the position after the move. When AAAA goes from 0 to 3, the open CCCC slides
    // from 2 to 1; when DDDD goes from 3 to 1, it is pushed from 2 to 3.
    const KnowledgeMoveCase cases[] = {
        {0, 2, 0, "BBBB CCCC AAAA DDDD", 2}, // the open one moves with itself
        {2, 0, 2, "CCCC AAAA BBBB DDDD", 0},
        {0, 3, 2, "BBBB CCCC DDDD AAAA", 1}, // across it, downwards
        {3, 1, 2, "AAAA DDDD BBBB CCCC", 3}, // across it, upwards
        {3, 2, 0, "AAAA BBBB DDDD CCCC", 0}, // elsewhere
        {1, 1, 1, "AAAA BBBB CCCC DDDD", 1}, // in place: nothing
    };
    for (const KnowledgeMoveCase& c : cases) {
        ui::KnowledgeSectionModel model;
        model.reset(models::analyserConnaissance(QStringLiteral("AAAA\na\n\nBBBB\nb\n\nCCCC\nc\n\nDDDD\nd")));
        const QList<quint64> keys = model.keys();
        model.ouvrir(c.open);
        model.deplacer(c.from, c.to);
        QStringList order;
        for (const SectionConnaissance& s : model.sections())
            order << s.libelle();
        EXPECT_EQ(order.join(QLatin1Char(' ')), QString::fromLatin1(c.order)) << c.from << "→" << c.to;
        EXPECT_EQ(model.openIndex(), c.openAfter) << c.from << "→" << c.to;
        // A key belongs to its section and travels with it, so a section can be followed whatever
        // its position.
        EXPECT_EQ(model.keys().at(c.to), keys.at(c.from));
        // Opening a section or dropping it where it was does not mark the document as modified.
        EXPECT_EQ(model.modified(), c.from != c.to);
    }
}

TEST(KnowledgeSectionModel, ABodyHoldingTitlesIsCutIntoSections)
{
    const struct {
        const char* name;
        const char* document;
        int open;
        const char* corps; // the open body as typed
        QStringList libelles;
        int openAfter;
        bool sameKey; // the open place keeps the section's key
        const char* text;
    } cases[] = {
        {"text before the titles stays in the body", "AAAA\na\n\n\nBBBB\nb", 0, "a\n\nCCCC\nc\n\nDDDD\nd",
         {"AAAA", "CCCC", "DDDD", "BBBB"}, 0, true, "AAAA\na\n\nCCCC\nc\n\nDDDD\nd\n\n\nBBBB\nb"},
        {"a body opening with a title", "AAAA\n\na\n\nBBBB\nb", 0, "CCCC\nc",
         {"AAAA", "CCCC", "BBBB"}, 0, true, "AAAA\n\nCCCC\nc\n\nBBBB\nb"},
        {"the opening text gives way to the first title", "Intro.\n\nBBBB\nb", 0, "CCCC\nc",
         {"CCCC", "BBBB"}, 0, false, "CCCC\nc\n\nBBBB\nb"},
        {"no title: nothing to cut", "AAAA\na", 0, "a\nCCCC\nc", {"AAAA"}, 0, true, "AAAA\na\nCCCC\nc"},
    };
    for (const auto& c : cases) {
        ui::KnowledgeSectionModel model;
        model.reset(models::analyserConnaissance(QString::fromUtf8(c.document)));
        const quint64 key = model.keys().at(c.open);
        model.ouvrir(c.open);
        // The typed body has to be stored first, because the cut works on the section as the model
        // holds it.
        model.ranger(QString::fromUtf8(c.corps));
        model.scinder(c.open);
        QStringList libelles;
        for (const SectionConnaissance& s : model.sections())
            libelles << s.libelle();
        EXPECT_EQ(libelles, c.libelles) << c.name;
        EXPECT_EQ(model.openIndex(), c.openAfter) << c.name;
        EXPECT_EQ(model.texte(), QString::fromUtf8(c.text)) << c.name;
        // What was cut reads back the same once saved.
        EXPECT_EQ(models::analyserConnaissance(model.texte()), model.sections()) << c.name;
        EXPECT_EQ(model.keys().at(c.openAfter) == key, c.sameKey) << c.name;
        // A set drops duplicates, so equal sizes prove that each piece of the cut has a key of its
        // own.
        EXPECT_EQ(QSet<quint64>(model.keys().cbegin(), model.keys().cend()).size(), model.keys().size()) << c.name;
    }
}

TEST(KnowledgeSectionModel, SearchAddAndDelete)
{
    ui::KnowledgeSectionModel model;
    model.reset(models::analyserConnaissance(QStringLiteral("Intro.\n\nSÉCURITÉ\nCaméras.\n\nTARIFS\nDix.")));
    model.ouvrir(2);
    model.setQuery(QStringLiteral("securite"));
    EXPECT_EQ(model.rowCount(), 1);
    // Rows count the matches only: row 0 of the search is section 1 of the document.
    EXPECT_EQ(model.documentIndex(0), 1);
    EXPECT_EQ(model.openIndex(), -1); // a search closes the open section
    // Moving is switched off during a search, when neighbouring rows need not be neighbours in the
    // document.
    EXPECT_FALSE(model.reorderable());

    // Adding trims the title, ends the search so that the new section is visible, and opens it.
    // The returned index is its position in the document.
    EXPECT_EQ(model.ajouter(QStringLiteral("  LA GARANTIE ")), 3);
    EXPECT_TRUE(model.query().isEmpty());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.openIndex(), 3);
    model.ranger(QStringLiteral("Deux ans."));
    // The new section is written with a blank line before its title and another between title and
    // body, though neither was typed.
    EXPECT_EQ(model.texte(),
              QStringLiteral("Intro.\n\nSÉCURITÉ\nCaméras.\n\nTARIFS\nDix.\n\nLA GARANTIE\n\nDeux ans."));

    model.reset(models::analyserConnaissance(QStringLiteral("Seul.")));
    // Loading a document clears the mark left by the earlier edits.
    EXPECT_FALSE(model.modified());
    model.supprimer(0);
    // Deleting the last section leaves an empty text, which still counts as a change to be saved.
    EXPECT_TRUE(model.modified());
    EXPECT_EQ(model.total(), 0);
    EXPECT_EQ(model.texte(), QString());
}

} // namespace
