/*
 * Checks the row shown for an outgoing message whose media has not finished uploading, by reading
 * its ring, texts and buttons and by clicking them. A scripted task is registered in Transferts
 * under the message id, and its reported snapshots travel from there to the row. With no task
 * registered, the row goes by the message, the local file and the note kept in the preferences,
 * and is either waiting or interrupted. The preferences must therefore point at the test's own
 * file before a row is built, and a note written later reaches the row only with the next
 * changed() signal.
 */
#include "conversation/ui/envoi_en_cours.h"

#include "platform/cloud/storage.h"
#include "platform/prefs/preferences.h"
#include "sync/data/transferts.h"
#include "tests/fixtures/picture_threads.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

using namespace zerya;
using data::EtatTransfert;
using data::Transfert;
using ui::EnvoiEnCours;
using ui::texteTailleEnvoi;

namespace {

// An upload that moves only when the test says so, and counts what it was asked.
class EnvoiScriptedTask final : public cloud::UploadTask {
public:
    StreamController<cloud::TaskSnapshot> events;
    cloud::TaskSnapshot current;
    int pauses = 0;
    int resumes = 0;

    Stream<cloud::TaskSnapshot> snapshotEvents() override { return events.stream(); }
    cloud::TaskSnapshot snapshot() const override { return current; }
    // The pre-increment makes the count at least 1, so this counts the request and answers true in
    // one step. The task's state stays as it was until the test calls report().
    bool pause() override { return ++pauses > 0; }
    bool resume() override { return ++resumes > 0; }
    bool cancel() override { return true; }
    // Finishes with the last reported snapshot without waiting for the upload to end.
    QCoro::Task<cloud::TaskSnapshot> result() override { const auto copy = current; co_return copy; }

    // current is set before the event goes out, so a listener that calls snapshot() from its
    // handler reads the same values as the event carries.
    void report(cloud::TaskState state, qint64 sent, qint64 total)
    {
        current = {state, sent, total, QString()};
        events.add(current);
    }
};

// The id is fixed: a task must be registered under "m1" for the row of this message to follow it.
// localPath stays unset, and the tests that need a file set it themselves.
models::Message uploadMessage(models::MessageType type, const QString& text = {}, std::optional<qint64> size = {})
{
    models::Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.direction = models::MessageDirection::Outgoing;
    m.status = models::MessageStatus::Queued;
    m.type = type;
    m.text = text;
    m.mediaSize = size;
    return m;
}

} // namespace

TEST(EnvoiEnCoursSizeTest, SaysWhatIsKnownOfTheUpload)
{
    auto upload = [](qint64 sent, qint64 total, EtatTransfert etat) {
        Transfert t;
        t.bytesSent = sent;
        t.totalBytes = total;
        t.etat = etat;
        return t;
    };
    const Transfert running = upload(1024, 2048, EtatTransfert::EnCours);
    const Transfert nothingSent = upload(0, 1000, EtatTransfert::EnCours);
    const Transfert paused = upload(512, 2048, EtatTransfert::EnPause);
    const Transfert pausedAtZero = upload(0, 2048, EtatTransfert::EnPause);
    // A transfer wins over the media size: with 99 in the message, 1024 of 2048 bytes still reads
    // "1,0 Ko sur 2,0 Ko". Without a transfer, a size of 0 reads the same as no size. Units change
    // at 1024, so 1000 stays in "o". The entries point at the locals above, which must outlive the
    // loop.
    const struct {
        const Transfert* transfert;
        std::optional<qint64> mediaSize;
        QString expected;
    } cases[] = {
        {nullptr, std::nullopt, QStringLiteral("En attente du réseau")},
        {nullptr, 0, QStringLiteral("En attente du réseau")},
        {nullptr, 2048, QStringLiteral("2,0 Ko")},
        {&running, 99, QStringLiteral("1,0 Ko sur 2,0 Ko")},
        // No byte sent yet: formatBytes says nothing for zero.
        {&nothingSent, std::nullopt, QStringLiteral(" sur 1000 o")},
        {&paused, std::nullopt, QStringLiteral("En pause · 512 o sur 2,0 Ko")},
        {&pausedAtZero, std::nullopt, QStringLiteral("En pause ·  sur 2,0 Ko")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texteTailleEnvoi(c.transfert, c.mediaSize), c.expected) << c.expected.toStdString();
}

class EnvoiEnCoursTest : public ::testing::Test {
protected:
    // The device's unfinished uploads start empty.
    void SetUp() override { prefs::Preferences::useFile(prefsDir.filePath(QStringLiteral("prefs.ini"))); }
    // Runs before the fixture's members are destroyed, so the preferences leave the temporary path
    // before prefsDir deletes it.
    void TearDown() override { prefs::Preferences::useFile({}); }

    // All rows of one test add to the same cancels counter. A null registry is accepted.
    EnvoiEnCours* view(const models::Message& message, data::Transferts* registry)
    {
        auto* made = new EnvoiEnCours(message, [this] { ++cancels; }, registry, &host);
        made->show();
        return made;
    }

    QTemporaryDir prefsDir;
    // Never shown itself, so the tests ask isHidden(), which looks at a widget's own flag and not
    // at whether its parents are on screen.
    QWidget host;
    data::Transferts transferts;
    int cancels = 0;
};

TEST_F(EnvoiEnCoursTest, WithoutARegisteredUploadSpinsAndOffersOnlyTheCancel)
{
    EnvoiEnCours* row = view(uploadMessage(models::MessageType::Document, {}, 0), &transferts);
    EXPECT_EQ(row->forme(), EnvoiEnCours::Forme::Fichier);
    EXPECT_EQ(row->texteTaille(), QStringLiteral("En attente du réseau"));
    // No value means a ring that spins. That is not the same as 0.0, which is a ring standing
    // still at its start.
    EXPECT_FALSE(row->anneau()->valeur());
    EXPECT_TRUE(row->boutonPause()->isHidden());
    row->controle()->click();
    EXPECT_EQ(cancels, 1);

    // With no registry the row still has the message's own size to show: 4096 / 1024 gives "4,0
    // Ko".
    EnvoiEnCours* unknown = view(uploadMessage(models::MessageType::Audio, QStringLiteral("a.m4a"), 4096), nullptr);
    EXPECT_EQ(unknown->texteTaille(), QStringLiteral("4,0 Ko"));
}

TEST_F(EnvoiEnCoursTest, FollowsTheUploadAndPausesResumesOrCancelsIt)
{
    auto task = std::make_shared<EnvoiScriptedTask>();
    // Registered before the row is built, under the id of its message. The 0 leaves the total
    // unknown, where a later test passes the file's 8 bytes.
    transferts.suivre(QStringLiteral("m1"), task, 0);
    EnvoiEnCours* row = view(uploadMessage(models::MessageType::Document, QStringLiteral("devis.pdf")), &transferts);

    // The total is not known yet: the ring spins, the pause sits beside it.
    EXPECT_FALSE(row->anneau()->valeur());
    EXPECT_FALSE(row->boutonPause()->isHidden());

    task->report(cloud::TaskState::Running, 10, 40);
    // The snapshot reaches the row through a stream, hence the wait. 10 of 40 bytes is 0.25; this
    // and the other fractions used here are exact in binary, so comparing with == is sound.
    ASSERT_TRUE(test::waitUntil([&] { return row->anneau()->valeur() == 0.25; }));
    EXPECT_EQ(row->texteTaille(), QStringLiteral("10 o sur 40 o"));
    row->boutonPause()->click();
    EXPECT_EQ(task->pauses, 1);
    // The pause click only asked the task. Until the task reports Paused the row keeps its running
    // controls, so this click still cancels.
    row->controle()->click();
    EXPECT_EQ(cancels, 1);

    // Paused: a still ring where it got to, the play control, no pause.
    task->report(cloud::TaskState::Paused, 30, 40);
    ASSERT_TRUE(test::waitUntil([&] { return row->anneau()->valeur() == 0.75; }));
    EXPECT_EQ(row->texteTaille(), QStringLiteral("En pause · 30 o sur 40 o"));
    EXPECT_TRUE(row->boutonPause()->isHidden());
    EXPECT_EQ(row->controle()->toolTip(), QStringLiteral("Reprendre"));
    // The same control now resumes: cancels stays at 1, the count left by the click made while the
    // upload was running.
    row->controle()->click();
    EXPECT_EQ(task->resumes, 1);
    EXPECT_EQ(cancels, 1);

    // Paused before the total was known: the ring stands at zero.
    auto other = std::make_shared<EnvoiScriptedTask>();
    // A second task under the same id takes the place of the first, and the row already on show
    // follows it without being built again.
    transferts.suivre(QStringLiteral("m1"), other, 0);
    other->report(cloud::TaskState::Paused, 0, 0);
    ASSERT_TRUE(test::waitUntil([&] { return row->anneau()->valeur() == 0.0; }));
    // Both sizes are zero and formatBytes gives nothing for either, which leaves only the spaces
    // around the words.
    EXPECT_EQ(row->texteTaille(), QStringLiteral("En pause ·  sur "));
}

TEST_F(EnvoiEnCoursTest, ChoosesItsFormAndTitleByType)
{
    // A voice message ignores its text, so "note.m4a" is not shown. A document shows its text as
    // the title and falls back to "Document" when it has none.
    const struct {
        models::Message message;
        EnvoiEnCours::Forme forme;
        QString titre; // file rows only
    } cases[] = {
        {uploadMessage(models::MessageType::Audio, QStringLiteral("note.m4a")), EnvoiEnCours::Forme::Fichier,
         QStringLiteral("Message vocal")},
        {uploadMessage(models::MessageType::Document), EnvoiEnCours::Forme::Fichier, QStringLiteral("Document")},
        {uploadMessage(models::MessageType::Document, QStringLiteral("contrat.pdf")), EnvoiEnCours::Forme::Fichier,
         QStringLiteral("contrat.pdf")},
        {uploadMessage(models::MessageType::Image), EnvoiEnCours::Forme::Image, {}},
        {uploadMessage(models::MessageType::Video), EnvoiEnCours::Forme::Video, {}},
    };
    for (const auto& c : cases) {
        EnvoiEnCours* row = view(c.message, &transferts);
        EXPECT_EQ(row->forme(), c.forme);
        auto* titre = row->findChild<QLabel*>(QStringLiteral("envoiTitre"));
        // A row without the title label counts as having an empty title, so one check serves the
        // file rows and the previews alike.
        EXPECT_EQ(titre ? titre->property("texteComplet").toString() : QString(), c.titre);
        // Previews draw in white, file rows in the brand red.
        EXPECT_EQ(row->anneau()->color() == QColor(Qt::white), c.forme != EnvoiEnCours::Forme::Fichier);
    }
}

// Read, scaled and cut on the pictures' pool; the row only shows it.
TEST_F(EnvoiEnCoursTest, APictureIsReadAndScaledAwayFromTheUiThread)
{
    // Created before the row, so that it is in place when the picture work starts.
    test::PictureThreads work;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));
    models::Message message = uploadMessage(models::MessageType::Image, {}, 5000);
    message.localPath = path;

    EnvoiEnCours* preview = view(message, &transferts);
    QLabel* image = nullptr; // 400 × 300 shown 240 wide
    ASSERT_TRUE(test::waitUntil([&] {
        // The label is recognised by the size of its pixmap: at 240 wide the height is 300 × 240 /
        // 400 = 180. A null pixmap means the picture has not arrived yet.
        for (QLabel* label : preview->findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->pixmap().size() == QSize(240, 180))
                image = label;
        return image != nullptr;
    }));
    EXPECT_FALSE(preview->apercuManquant());
    // On an empty list the next check would pass without proving anything.
    ASSERT_FALSE(work.threads().isEmpty());
    EXPECT_FALSE(work.threads().contains(QThread::currentThread()));
}

TEST_F(EnvoiEnCoursTest, APictureWhoseFileWentAwayShowsTheGreyPlaceholder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));
    models::Message message = uploadMessage(models::MessageType::Image, {}, 5000);
    message.localPath = path;
    // Noted before the row is built: with the file present and no note, the row would count as
    // interrupted and show that text instead of the size.
    data::noterMediaEnAttente(message.conversationId, message.id, path, QStringLiteral("image/png"));

    EnvoiEnCours* preview = view(message, &transferts);
    EXPECT_FALSE(preview->apercuManquant());
    // 5000 / 1024 is about 4.88, rounded to one decimal.
    EXPECT_EQ(preview->texteTaille(), QStringLiteral("4,9 Ko"));

    // Checked again at the next progress event of any upload.
    ASSERT_TRUE(QFile::remove(path));
    // No upload is running here, so the signal is emitted by hand. The checks follow without a
    // wait, so the row must have looked for the file again by the time emit returns.
    emit transferts.changed();
    EXPECT_TRUE(preview->apercuManquant());
    EXPECT_EQ(preview->texteTaille(), QStringLiteral("4,9 Ko"));
    EXPECT_FALSE(preview->anneau()->valeur());

    // No path at all leads to the same placeholder as a path whose file is gone.
    message.localPath.reset();
    EXPECT_TRUE(view(message, &transferts)->apercuManquant());
}

// After a restart, on this device or for another user of it: the file is
// here, but nothing will take the upload up again.
TEST_F(EnvoiEnCoursTest, AnUploadNothingHereWillTakeUpOffersToSendItAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devis.pdf"));
    {
        // The inner scope closes the file, so its 8 bytes are written out before the row looks for
        // it. They match the size given to the message.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    models::Message message = uploadMessage(models::MessageType::Document, QStringLiteral("devis.pdf"), 8);
    message.localPath = path;
    int renvois = 0;

    // Three things together make this row interrupted: no upload is registered for it, its file is
    // here, and the preferences hold no note for it.
    EnvoiEnCours* row = view(message, &transferts);
    EXPECT_EQ(row->etat(), EnvoiEnCours::Etat::Interrompu);
    EXPECT_EQ(row->texteTaille(), QStringLiteral("Envoi interrompu"));
    EXPECT_EQ(row->anneau()->valeur(), 0.0) << "a still ring: nothing moves";
    // Without a way to send again, only the cancel.
    EXPECT_EQ(row->controle()->toolTip(), QStringLiteral("Annuler"));
    EXPECT_TRUE(row->boutonPause()->isHidden());

    // The handler may come after the row is built, and the controls change at once: the main one
    // takes the sending again, and the cancel moves to the pause button.
    row->setRenvoyer([&] { ++renvois; });
    EXPECT_EQ(row->controle()->toolTip(), QStringLiteral("Renvoyer"));
    row->controle()->click();
    // A quick second click must not start the same upload twice, so it has no effect on the count.
    row->controle()->click();
    EXPECT_EQ(renvois, 1) << "sent again once";
    ASSERT_FALSE(row->boutonPause()->isHidden());
    EXPECT_EQ(row->boutonPause()->toolTip(), QStringLiteral("Annuler"));
    row->boutonPause()->click();
    EXPECT_EQ(cancels, 1);

    // This device means to take it up (a resume, a send again): waiting.
    data::noterMediaEnAttente(message.conversationId, message.id, path, QStringLiteral("application/pdf"));
    // The note goes to the preferences without passing through the registry, so the signal is what
    // makes the row read it. The state then leaves Interrompu although no task exists yet.
    emit transferts.changed();
    EXPECT_EQ(row->etat(), EnvoiEnCours::Etat::EnAttente);
    EXPECT_EQ(row->texteTaille(), QStringLiteral("8 o"));
    EXPECT_FALSE(row->anneau()->valeur());
    EXPECT_EQ(row->controle()->toolTip(), QStringLiteral("Annuler"));

    // Then it runs: its progress.
    auto task = std::make_shared<EnvoiScriptedTask>();
    transferts.suivre(message.id, task, 8);
    task->report(cloud::TaskState::Running, 4, 8);
    ASSERT_TRUE(test::waitUntil([&] { return row->anneau()->valeur() == 0.5; }));
    EXPECT_EQ(row->etat(), EnvoiEnCours::Etat::EnCours);
    EXPECT_EQ(row->boutonPause()->toolTip(), QStringLiteral("Pause"));

    // Another device's upload has no file here: it is waited for, never sent from here.
    models::Message elsewhere = message;
    // Like the interrupted row, "m2" has neither a task nor a note. Only its path differs, as it
    // leads to no file here, and that is enough to make the row wait and leave the resend handler
    // unused.
    elsewhere.id = QStringLiteral("m2");
    elsewhere.localPath = QStringLiteral("/chez/un/autre/poste/devis.pdf");
    EnvoiEnCours* other = view(elsewhere, &transferts);
    other->setRenvoyer([&] { ++renvois; });
    EXPECT_EQ(other->etat(), EnvoiEnCours::Etat::EnAttente);
    EXPECT_EQ(other->controle()->toolTip(), QStringLiteral("Annuler"));
}
