/*
 * Follows an exported file from its bytes to the user: a name is cleaned, the bytes go to the
 * temporary folder or to a place the user picks, and the result is opened in a viewer or announced
 * with a way to reveal it. The first tests call the name and path functions with tables.
 * FileExportTest then installs a fake save dialog and a fake revealer through global setters and
 * sends temporary writes into a folder of its own. The file operations are coroutines, finished by
 * test::await, so what a test does before that await can matter.
 */
#include "common/services/file_export.h"

#include "platform/files/reveal.h"
#include "platform/files/save_dialog.h"
#include "platform/paths/standard_paths.h"
#include "tests/support/held_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zerya;
using namespace zerya::services;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so compare with
// non-empty content only.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(NomDeFichierSur, ReducesAnyNameToASafeBaseName)
{
    const QString longBase(200, QLatin1Char('a'));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("facture 12.pdf"), QStringLiteral("facture 12.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("..\\..\\win.ini"), QStringLiteral("win.ini")},
        {QStringLiteral("dossier/"), QStringLiteral("fichier")},
        {QStringLiteral(".."), QStringLiteral("fichier")},
        {QStringLiteral("..."), QStringLiteral("fichier")},
        {QStringLiteral(".cache"), QStringLiteral("cache")},
        {QStringLiteral("a..pdf"), QStringLiteral("a.pdf")},
        {QStringLiteral("re\nçu\t.pdf"), QStringLiteral("reçu.pdf")},
        {QStringLiteral("a:b?.pdf"), QStringLiteral("a_b_.pdf")},
        {QStringLiteral("   "), QStringLiteral("fichier")},
        {QString(), QStringLiteral("fichier")},
        {longBase + QStringLiteral(".pdf"), QString(116, QLatin1Char('a')) + QStringLiteral(".pdf")},
        // A cut keeps a plain extension of up to 16 characters, not one longer.
        {longBase + QStringLiteral(".abcdefghijklmnop"),
         QString(103, QLatin1Char('a')) + QStringLiteral(".abcdefghijklmnop")},
        {longBase + QStringLiteral(".abcdefghijklmnopq"), QString(120, QLatin1Char('a'))},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(nomDeFichierSur(name), safe) << name.toStdString();
    // The second argument replaces fichier as the fallback but goes through the same cleaning, so
    // ../ leaves nothing and fichier returns.
    EXPECT_EQ(nomDeFichierSur(QStringLiteral("/"), QStringLiteral("recu.pdf")), QStringLiteral("recu.pdf"));
    EXPECT_EQ(nomDeFichierSur(QStringLiteral("/"), QStringLiteral("../")), QStringLiteral("fichier"));
    // Never cut through a character made of two code units.
    const QString emoji = QString(119, QLatin1Char('a')) + QString::fromUtf8("😀😀");
    // The first emoji covers units 120 and 121, so a plain cut at 120 would end on half of it.
    const QString cut = nomDeFichierSur(emoji);
    EXPECT_LE(cut.size(), kLongueurMaxNomDeFichier);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

// Names are cut to what file systems take, 255 bytes of UTF-8, as well as
// to 120 characters, whole characters only and the extension kept.
TEST(NomDeFichierSur, CutsLongNamesToWhatFileSystemsTake)
{
    const auto repeat = [](const char* utf8, int n) { return QString::fromUtf8(utf8).repeated(n); };
    // With a leading letter the kept name takes 1 + 249 + 4 = 254 bytes, and one more character
    // would make 257. Without an extension, 85 characters fill the 255 bytes exactly. The 58 emoji
    // take 116 units, which with .pdf reach 120 while the bytes are only at 236.
    const std::pair<QString, QString> cases[] = {
        // 90 CJK characters are 270 bytes: 83 are kept, 253 bytes with ".pdf".
        {repeat("報", 90) + QStringLiteral(".pdf"), repeat("報", 83) + QStringLiteral(".pdf")},
        {QStringLiteral("a") + repeat("報", 90) + QStringLiteral(".pdf"),
         QStringLiteral("a") + repeat("報", 83) + QStringLiteral(".pdf")},
        {repeat("報", 100), repeat("報", 85)},
        // Two-byte letters reach the 120 characters first.
        {repeat("é", 100) + QStringLiteral(".pdf"), repeat("é", 100) + QStringLiteral(".pdf")},
        {repeat("é", 130) + QStringLiteral(".pdf"), repeat("é", 116) + QStringLiteral(".pdf")},
        // Four-byte characters take two units each.
        {repeat("😀", 70) + QStringLiteral(".pdf"), repeat("😀", 58) + QStringLiteral(".pdf")},
        {QString(254, QLatin1Char('a')), QString(120, QLatin1Char('a'))},
    };
    for (const auto& [name, safe] : cases) {
        const QString cut = nomDeFichierSur(name);
        EXPECT_EQ(cut, safe) << name.toStdString();
        EXPECT_LE(cut.toUtf8().size(), kOctetsMaxNomDeFichier);
    }
    // The name is written as given, in the temporary folder.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(nomDeFichierSur(repeat("報", 90) + QStringLiteral(".pdf")));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
}

TEST(NomDeFichierDepuisUrl, TakesTheLastSegmentThatLooksLikeAFileName)
{
    // A segment of 80 characters is accepted and one of 81 is not; these two stand on either side
    // of that limit.
    const QString seg81 = QString(77, QLatin1Char('x')) + QStringLiteral(".pdf");
    const QString seg80 = QString(76, QLatin1Char('x')) + QStringLiteral(".pdf");
    // Segments are tried from the last one back: telecharger has no extension, so contrat.pdf is
    // taken. Percent escapes are decoded, but + stays, since it stands for a space only in form
    // data. Decoding can bring in new slashes, so ..%2F..%2F.bashrc still has to be reduced to
    // bashrc afterwards.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("https://exemple.com/media/photo.jpg"), QStringLiteral("photo.jpg")},
        {QStringLiteral("https://exemple.com/docs/contrat.pdf/telecharger"), QStringLiteral("contrat.pdf")},
        {QStringLiteral("https://exemple.com/a/") + seg81, QStringLiteral("defaut.bin")},
        {QStringLiteral("https://exemple.com/a/") + seg80, seg80},
        {QStringLiteral("https://exemple.com/a/fin."), QStringLiteral("defaut.bin")},
        {QStringLiteral("https://exemple.com/r%C3%A9sum%C3%A9%20final.pdf"), QStringLiteral("résumé final.pdf")},
        {QStringLiteral("https://exemple.com/un+deux.pdf"), QStringLiteral("un+deux.pdf")},
        // A storage link: the decoded object path is cut to its base name.
        {QStringLiteral("https://firebasestorage.googleapis.com/v0/b/z/o/tenants%2Ft1%2Fconfig%2Finvoices%2Ff.pdf?alt=media"),
         QStringLiteral("f.pdf")},
        {QStringLiteral("https://exemple.com/x/..%2F..%2F.bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("http://[::1"), QStringLiteral("defaut.bin")},
        {QString(), QStringLiteral("defaut.bin")},
    };
    for (const auto& [url, name] : cases)
        EXPECT_EQ(nomDeFichierDepuisUrl(url, QStringLiteral("defaut.bin")), name) << url.toStdString();
    EXPECT_EQ(nomDeFichierDepuisUrl(QStringLiteral("https://exemple.com/rien"), QStringLiteral("../x.pdf")),
              QStringLiteral("x.pdf"));
}

TEST(DossierLisible, FolderPartForDisplay)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("facture.pdf"), QString()},
        {QStringLiteral("content://media/external/1"), QString()},
        {QString(), QString()},
        {std::nullopt, QString()},
        {QStringLiteral("  /home/awa/Documents/f.pdf "), QStringLiteral("/home/awa/Documents")},
        {QStringLiteral("C:\\Users\\awa\\f.pdf"), QStringLiteral("C:\\Users\\awa")},
        {QStringLiteral("/f.pdf"), QString()},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(dossierLisible(path), folder) << path.value_or(QStringLiteral("<none>")).toStdString();
}

// Answers at once without a window. An unset answer stands for a cancelled dialog, and suggestions
// keeps the names it was offered.
class FakeSaveDialog final : public files::SaveDialog {
public:
    std::optional<QString> answer;
    QStringList suggestions;
    std::optional<QString> askSavePath(const QString& suggestedName) override
    {
        suggestions << suggestedName;
        return answer;
    }
};

class FakeRevealer final : public files::FileRevealer {
public:
    QStringList revealed;
    QCoro::Task<bool> reveal(QString path) override
    {
        revealed << path;
        co_return true;
    }
};

class FileExportTest : public ::testing::Test {
protected:
    FileExportTest()
        : temporary(paths::Folder::Temporary, folder.filePath(QStringLiteral("tmp")))
    {
        files::setSaveDialog(&dialog);
        files::setFileRevealer(&revealer);
    }
    ~FileExportTest() override
    {
        // The setters were given pointers to members that are about to be destroyed, and a viewer
        // set by a test may hold references to its locals, so all three are cleared before the
        // next test.
        files::setSaveDialog(nullptr);
        files::setFileRevealer(nullptr);
        setPdfViewer({});
    }

    // Must stay before temporary, whose initializer takes a path from it: members are built in
    // declaration order and destroyed in reverse.
    QTemporaryDir folder;
    paths::ScopedFolder temporary;
    FakeSaveDialog dialog;
    FakeRevealer revealer;
};

TEST_F(FileExportTest, TemporaryWritesStayInTheFolderAndReplaceEarlierFiles)
{
    const QString tmp = QDir(folder.filePath(QStringLiteral("tmp"))).absolutePath();
    const QString first = test::await(ecrireTemporaire(QByteArray("un"), QStringLiteral("recu.pdf")));
    EXPECT_EQ(first, tmp + QStringLiteral("/recu.pdf"));
    const QString second = test::await(ecrireTemporaire(QByteArray("deux"), QStringLiteral("recu.pdf")));
    EXPECT_EQ(second, first);
    EXPECT_EQ(readAll(first), QByteArray("deux"));

    const QString escaped = test::await(ecrireTemporaire(QByteArray("x"), QStringLiteral("../../evil.sh")));
    EXPECT_EQ(escaped, tmp + QStringLiteral("/evil.sh"));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("evil.sh"))));
}

TEST_F(FileExportTest, PdfOpensInTheViewerUnlessTheScreenClosedMeanwhile)
{
    QStringList shown;
    setPdfViewer([&shown](QObject*, QString chemin, QString titre, QString type) -> QCoro::Task<void> {
        shown << chemin << titre << type;
        co_return;
    });
    QObject screen;
    EXPECT_TRUE(test::await(ouvrirPdf(&screen, QByteArray("%PDF"), QStringLiteral("facture.pdf"))));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("/tmp/facture.pdf")));
    EXPECT_EQ(shown[1], QStringLiteral("facture.pdf"));
    EXPECT_EQ(shown[2], QStringLiteral("application/pdf"));

    shown.clear();
    auto* closing = new QObject;
    // A QCoro task starts running at once and returns here at its first suspension. The screen is
    // deleted before test::await lets it resume, so it must notice that the screen is gone, skip
    // the viewer and give false.
    QCoro::Task<bool> opening = ouvrirPdf(closing, QByteArray("%PDF"), QStringLiteral("devis.pdf"));
    delete closing; // the write has not come back yet
    EXPECT_FALSE(test::await(std::move(opening)));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FileExportTest, SaveWritesWhereTheUserChoseAndAnnouncesIt)
{
    const QString target = folder.filePath(QStringLiteral("choisi.csv"));
    dialog.answer = target;
    // Only the suggested name is cleaned; the path that comes back from the dialog is used as it
    // is.
    const RangementFichier saved = test::await(rangerFichier(QByteArray("a;b"), QStringLiteral("../export.csv")));
    EXPECT_EQ(dialog.suggestions, QStringList{QStringLiteral("export.csv")});
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.chemin, target);
    EXPECT_EQ(readAll(target), QByteArray("a;b"));

    const auto annonce = annonceDeRangement(saved, QStringLiteral("Document"));
    ASSERT_TRUE(annonce.has_value());
    EXPECT_EQ(annonce->texte, QStringLiteral("Document enregistré dans ") + QDir(folder.path()).path());
    EXPECT_EQ(annonce->action, QStringLiteral("Ouvrir"));
    EXPECT_EQ(annonce->dureeMs, 5000);
    EXPECT_TRUE(annonce->croix);
    EXPECT_TRUE(annonce->gardeeJusquAuGeste);
    annonce->surAction();
    // The reveal started by the action may still be under way, so pending events are run before
    // the recorded paths are checked.
    test::drainEvents();
    EXPECT_EQ(revealer.revealed, QStringList{target});
}

TEST_F(FileExportTest, CancelledSaveShowsNothingAndABareNameGetsTheShortConfirmation)
{
    dialog.answer.reset();
    // A cancelled dialog is an ordinary result with no path, not an exception, and it produces no
    // message below.
    const RangementFichier cancelled = test::await(rangerFichier(QByteArray("x"), QStringLiteral("a.pdf")));
    EXPECT_FALSE(cancelled.ok);
    EXPECT_FALSE(cancelled.chemin.has_value());

    struct Zone final : ZoneMessages {
        QList<AnnonceRangement> shown;
        void afficher(const AnnonceRangement& a) override { shown << a; }
    } zone;
    annoncerRangement(zone, cancelled);
    EXPECT_TRUE(zone.shown.isEmpty());

    // a.pdf has no folder part to display, so the message takes its short form: 3000 ms instead of
    // 5000, and no Ouvrir action.
    annoncerRangement(zone, RangementFichier{QStringLiteral("a.pdf"), true});
    ASSERT_EQ(zone.shown.size(), 1);
    EXPECT_EQ(zone.shown[0].texte, QStringLiteral("Fichier enregistré ✅"));
    EXPECT_EQ(zone.shown[0].dureeMs, 3000);
    EXPECT_TRUE(zone.shown[0].action.isEmpty());
    EXPECT_TRUE(zone.shown[0].croix);
}

TEST_F(FileExportTest, FilesAreReadOffTheCallingThreadAndAMissingOneFails)
{
    // Read on this thread, the held file would never let the test write it.
    test::HeldFile held(folder.filePath(QStringLiteral("video.mp4")));
    ASSERT_TRUE(held.made());
    QCoro::Task<QByteArray> reading = lireFichier(held.path());
    const QByteArray video(300 * 1024, 'v'); // beyond a pipe's buffer
    // This write can finish only while something drains the other end, and this thread is busy
    // writing, so lireFichier has to read on another one.
    ASSERT_TRUE(held.release(video));
    EXPECT_EQ(test::await(std::move(reading)), video);

    EXPECT_THROW(test::await(lireFichier(folder.filePath(QStringLiteral("absent.pdf")))), FileExportException);
}

TEST_F(FileExportTest, FailedWritesReachTheCallerAndEmptyPathsRevealNothing)
{
    // The folders in this path do not exist, so the write fails after the dialog has answered; it
    // must throw so that it is not mistaken for a cancelled save.
    dialog.answer = folder.filePath(QStringLiteral("absent/dossier/f.pdf"));
    EXPECT_THROW(test::await(enregistrerSous(QByteArray("x"), QStringLiteral("f.pdf"))), FileExportException);

    EXPECT_FALSE(test::await(montrerDansLeDossier(QStringLiteral("   "))));
    EXPECT_FALSE(test::await(montrerDansLeDossier(std::nullopt)));
    EXPECT_TRUE(revealer.revealed.isEmpty());
    EXPECT_TRUE(test::await(montrerDansLeDossier(QStringLiteral(" /x/f.pdf "))));
    EXPECT_EQ(revealer.revealed, QStringList{QStringLiteral("/x/f.pdf")});
}

} // namespace
