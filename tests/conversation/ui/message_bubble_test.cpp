/*
 * Draws message bubbles and document tiles into an on-screen host widget and checks what they
 * show, found by object name, and where their actions lead. Most tests build a message with
 * bubbleMessage, hand it to a MessageBubble and read labels, ticks and geometry back, waiting when
 * a picture or an upload ends later. MessageBubbleTest swaps process-wide hooks (audio playback,
 * PDF viewer, save dialog, external opener) and puts them back in TearDown. The upload tests run
 * against a SendingWorld instead, with preferences moved to a temporary file, and follow a cancel
 * or a second send through to the cloud documents. In both fixtures the member order matters,
 * since bubbles hold pointers to the cache and the services declared before their parent widget.
 */
#include "conversation/ui/message_bubble.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/audio_playback.h"
#include "conversation/ui/envoi_en_cours.h"
#include "conversation/ui/media_preview.h"
#include "platform/files/save_dialog.h"
#include "platform/prefs/preferences.h"
#include "sync/data/transferts.h"
#include "tests/conversation/media_server.h"
#include "tests/conversation/sending_world.h"
#include "tests/fixtures/picture_threads.h"
#include "tests/fixtures/recording_save_dialog.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace zerya;
using models::MessageDirection;
using models::MessageStatus;
using models::MessageType;
using ui::BubbleInputs;
using ui::DocumentTile;
using ui::MessageBubble;
using ui::StatusTick;

namespace {

// Smallest message the tests need: media address, size, caption and reaction stay unset until a
// test fills them. The ids are the same for each call, so tests that seed a cloud document must
// overwrite id and conversationId to match it.
models::Message bubbleMessage(MessageType type, MessageDirection direction, MessageStatus status = MessageStatus::Sent,
                              const QString& text = {})
{
    models::Message m;
    m.id = QStringLiteral("m1");
    m.conversationId = QStringLiteral("c1");
    m.type = type;
    m.direction = direction;
    m.status = status;
    m.text = text;
    // Fixed at five past nine so that the time labels can be compared with "09:05", leading zeros
    // included.
    m.timestamp = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    return m;
}

// A label's whole text, before any ellipsis.
QString labelText(const QWidget* root, const QString& name)
{
    // A missing label comes back as a marker text instead of failing, so a table row can expect
    // absence with the same comparison as a text. The marker also differs from an empty string,
    // which keeps "no label" apart from "label with nothing in it".
    const auto* label = root->findChild<QLabel*>(name);
    if (!label)
        return QStringLiteral("<absent>");
    // A label that elides its text carries the whole of it in this property; without the property,
    // text() is already complete. Comparing text() alone would make results depend on the label's
    // width.
    const QVariant full = label->property("fullText");
    return full.isValid() ? full.toString() : label->text();
}

// Stands in for real audio output: each call is a no-op and the listener is dropped, so a voice
// note bubble can be built but gets no playback news.
class BubbleSilentPlayback final : public conversation::AudioPlayback {
public:
    void setListener(Listener) override {}
    void play(const QUrl&) override {}
    void pause() override {}
    void seek(qint64) override {}
};

using BubbleSaveDialog = test::RecordingSaveDialog;

// Gives each test a visible 900 by 600 host, a media server and a cache in a temporary folder.
// Bubbles and tiles are children of the host, which owns them, so tests need not delete them.
class MessageBubbleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is shared by the whole process, so the earlier one is kept for TearDown. The
        // replacement must be in place before a bubble is built, since a voice note may ask for
        // its player then.
        previousPlayback = conversation::AudioPlayback::factory();
        conversation::AudioPlayback::factory() = [] { return std::make_unique<BubbleSilentPlayback>(); };
        host.resize(900, 600);
        // A layout built with a widget as parent installs itself on it; bubble() relies on
        // host.layout() not being null.
        new QVBoxLayout(&host);
        host.show();
    }
    void TearDown() override
    {
        // The viewer and opener set by a test capture its local variables by reference, and the
        // save dialog is a local object. They are unhooked here so that no later test reaches them
        // after they are gone.
        conversation::AudioPlayback::factory() = previousPlayback;
        services::setPdfViewer({});
        files::setSaveDialog(nullptr);
        conversation::MediaViewers::current().external = previousExternal;
    }
    MessageBubble* bubble(BubbleInputs inputs)
    {
        // The braces hold the chat controller, the transfers and the cache, in that order. The
        // controller is null in this fixture, so a cancel has nobody to go to.
        auto* made = new MessageBubble(std::move(inputs), {nullptr, &transferts, &cache}, &host);
        host.layout()->addWidget(made);
        made->show();
        // Lets pending layout and show events run, so that callers can read geometry and children
        // straight away.
        test::drainEvents();
        return made;
    }
    // Short form for a message alone: no quoted text, not quoting oneself, no author, no tap
    // callback, not highlighted.
    MessageBubble* bubble(const models::Message& message) { return bubble(BubbleInputs{message, {}, false, {}, {}, false}); }
    DocumentTile* tile(const QString& name, const QString& path, const QString& mime = {})
    {
        // Unlike a bubble, the tile is not put in the host's layout: the tests call open() and
        // enregistrer() on it directly and do not look at its place.
        auto* made = new DocumentTile(name, server.url(path), Qt::black, 1024, mime, &host, &cache);
        made->show();
        return made;
    }
    QString snack() const
    {
        // Gives an empty string when no bar is up, so an isEmpty() check on the result also covers
        // "nothing was said".
        auto* bar = ui::SnackBar::current(&host);
        return bar ? bar->message() : QString();
    }
    // A real picture in the cache under that URL.
    QUrl cachedPicture(const QString& path)
    {
        const QUrl url = server.url(path);
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The format is named because the cache path need not end in .png, and QImage would
        // otherwise guess it from the suffix.
        EXPECT_TRUE(picture.save(cache.pathFor(url), "PNG"));
        return url;
    }

    // Members are destroyed in reverse order: the host goes first and takes its bubbles with it
    // while the cache and transfers they point to still exist. The cache also needs dir to be
    // built before it.
    test::MediaServer server;
    QTemporaryDir dir;
    conversation::MediaCache cache{dir.path()};
    data::Transferts transferts;
    conversation::AudioPlayback::Factory previousPlayback;
    // Copied while the fixture is being constructed, thus before the test body can replace the
    // opener.
    std::function<bool(const QUrl&)> previousExternal = conversation::MediaViewers::current().external;
    QWidget host;
};

} // namespace

// Checks the static rules without drawing a widget: the tick for each status, the width limit and
// what counts as a PDF.
TEST(MessageBubbleRulesTest, TicksFollowTheStatusOfOutgoingMessagesOnly)
{
    // Queued and Pending share the clock. The loop also runs each status as an incoming message,
    // where the answer must be None whatever the status.
    const struct {
        MessageStatus status;
        StatusTick tick;
    } cases[] = {
        {MessageStatus::Queued, StatusTick::Clock},  {MessageStatus::Pending, StatusTick::Clock},
        {MessageStatus::Sent, StatusTick::Single},   {MessageStatus::Delivered, StatusTick::Double},
        {MessageStatus::Read, StatusTick::Read},     {MessageStatus::Failed, StatusTick::Failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::statusTickFor(bubbleMessage(MessageType::Text, MessageDirection::Outgoing, c.status)), c.tick);
        EXPECT_EQ(ui::statusTickFor(bubbleMessage(MessageType::Text, MessageDirection::Incoming, c.status)),
                  StatusTick::None);
    }
    // Below 700 the limit is 80% of the window, cut to a whole number: 600 gives 480 and 699 gives
    // 559 (559.2). From 700 on it is a fixed 540, so the limit drops by 19 pixels at that point
    // instead of growing.
    EXPECT_EQ(MessageBubble::maxBubbleWidth(600), 480);
    EXPECT_EQ(MessageBubble::maxBubbleWidth(699), 559);
    EXPECT_EQ(MessageBubble::maxBubbleWidth(700), 540);
    EXPECT_EQ(MessageBubble::maxBubbleWidth(1400), 540);
    // Either sign is enough: the MIME type when the name has no extension, or the extension, in
    // upper or lower case, when the type is empty.
    EXPECT_TRUE(DocumentTile::isPdf(QStringLiteral("application/pdf"), QStringLiteral("Facture")));
    EXPECT_TRUE(DocumentTile::isPdf({}, QStringLiteral("devis.PDF")));
    EXPECT_FALSE(DocumentTile::isPdf(QStringLiteral("application/vnd.ms-excel"), QStringLiteral("tableau.xlsx")));
}

// One table covers the types. Each row lists the labels to compare and the expected tick; the loop
// adds the checks that hold for all rows.
TEST_F(MessageBubbleTest, DrawsEachMessageByItsType)
{
    // Takes the message by value, edits that copy and returns it, so that a row can be written as
    // a single expression.
    auto with = [](models::Message m, auto edit) {
        edit(m);
        return m;
    };
    using In = MessageDirection;
    const QString absent = QStringLiteral("<absent>");
    const struct {
        const char* what;
        models::Message message;
        QList<std::pair<QString, QString>> labels; // object name → whole text
        std::optional<StatusTick> tick;            // none: no ticks
    } cases[] = {
        {"incoming text never shows a caption",
         with(bubbleMessage(MessageType::Text, In::Incoming, MessageStatus::Read, QStringLiteral("Bonjour")),
              [](auto& m) {
                  // Caption and agent name are filled in on purpose: the row expects both labels
                  // to be absent, since an incoming text shows neither.
                  m.caption = QStringLiteral("légende");
                  m.agentName = QStringLiteral("Awa");
              }),
         {{"bubbleText", "Bonjour"}, {"bubbleCaption", absent}, {"bubbleAgent", absent}, {"bubbleTime", "09:05"}},
         std::nullopt},
        {"outgoing text with its agent in lower case",
         with(bubbleMessage(MessageType::Text, In::Outgoing, MessageStatus::Read, QStringLiteral("Merci")),
              [](auto& m) { m.agentName = QStringLiteral("Awa DIALLO"); }),
         {{"bubbleText", "Merci"}, {"bubbleAgent", "awa diallo"}},
         StatusTick::Read},
        {"outgoing text without agent",
         with(bubbleMessage(MessageType::Text, In::Outgoing, MessageStatus::Delivered, QStringLiteral("Ok")),
              [](auto& m) { m.agentName = QString(); }),
         {{"bubbleAgent", absent}},
         StatusTick::Double},
        {"incoming document not yet there",
         bubbleMessage(MessageType::Document, In::Incoming),
         {{"bubbleMediaChipLabel", "Document"}},
         std::nullopt},
        {"incoming picture not yet there",
         bubbleMessage(MessageType::Image, In::Incoming),
         {{"bubbleMediaChipLabel", "Photo"}},
         std::nullopt},
        {"incoming voice note not yet there",
         bubbleMessage(MessageType::Audio, In::Incoming),
         {{"bubbleMediaChipLabel", "Message vocal"}},
         std::nullopt},
        {"failed outgoing video",
         bubbleMessage(MessageType::Video, In::Outgoing, MessageStatus::Failed),
         {{"bubbleMediaChipLabel", "Vidéo"}},
         StatusTick::Failed},
        {"video with its length and size",
         with(bubbleMessage(MessageType::Video, In::Incoming),
              [](auto& m) {
                  // The labels are read right after drawing, so this row does not depend on the
                  // media being fetched.
                  m.mediaUrl = QStringLiteral("http://127.0.0.1:1/v.mp4");
                  // 65000 ms is 65 seconds, shown as 1:05; 2 * 1024 * 1024 bytes is shown as 2,0
                  // Mo, with a decimal comma. The next row leaves both unset and expects no badge
                  // at all.
                  m.mediaDurationMs = 65000;
                  m.mediaSize = 2 * 1024 * 1024;
                  m.caption = QStringLiteral("Le chantier");
              }),
         {{"bubbleVideoBadge", "1:05  ·  2,0 Mo"}, {"bubbleCaption", "Le chantier"}},
         std::nullopt},
        {"video of unknown length and size",
         with(bubbleMessage(MessageType::Video, In::Incoming),
              [](auto& m) { m.mediaUrl = QStringLiteral("http://127.0.0.1:1/v.mp4"); }),
         {{"bubbleVideoBadge", absent}},
         std::nullopt},
        {"document with its name",
         with(bubbleMessage(MessageType::Document, In::Incoming, MessageStatus::Sent, QStringLiteral("Facture")),
              [](auto& m) {
                  m.mediaUrl = QStringLiteral("http://127.0.0.1:1/f.pdf");
                  // 2048 / 1024 gives "2,0 Ko". The document's name comes from the message text
                  // here, not from the address.
                  m.mediaSize = 2048;
              }),
         {{"documentName", "Facture"}, {"documentSize", "2,0 Ko"}},
         std::nullopt},
        {"voice note with a transcript",
         with(bubbleMessage(MessageType::Audio, In::Incoming),
              [](auto& m) {
                  m.mediaUrl = QStringLiteral("http://127.0.0.1:1/a.m4a");
                  // Spaces at both ends are trimmed before display; the row after this one trims
                  // to nothing, and the transcript label is then left out.
                  m.transcript = QStringLiteral("  Je passe demain  ");
              }),
         {{"bubbleTranscriptText", "Je passe demain"}},
         std::nullopt},
        {"voice note whose transcript is only spaces",
         with(bubbleMessage(MessageType::Audio, In::Incoming),
              [](auto& m) {
                  m.mediaUrl = QStringLiteral("http://127.0.0.1:1/a.m4a");
                  m.transcript = QStringLiteral("   ");
              }),
         {{"bubbleTranscriptText", absent}},
         std::nullopt},
        {"template with every part",
         with(bubbleMessage(MessageType::Template, In::Outgoing, MessageStatus::Pending, QStringLiteral("Votre colis")),
              [](auto& m) {
                  m.templateHeader = QStringLiteral("Livraison");
                  m.templateFooter = QStringLiteral("Zerya");
                  // Two buttons, but findChild returns a single label, so the row names just the
                  // first. The count in the loop below covers the second.
                  m.templateButtons = QStringList{QStringLiteral("Oui"), QStringLiteral("Non")};
              }),
         {{"bubbleTemplateHeader", "Livraison"},
          {"bubbleText", "Votre colis"},
          {"bubbleTemplateFooter", "Zerya"},
          {"bubbleTemplateButtonLabel", "Oui"}},
         StatusTick::Clock},
        {"interactive message without header or footer",
         with(bubbleMessage(MessageType::Interactive, In::Outgoing, MessageStatus::Sent, QStringLiteral("Choisissez")),
              [](auto& m) { m.templateButtons = QStringList{}; }),
         {{"bubbleTemplateHeader", absent}, {"bubbleTemplateFooter", absent}, {"bubbleText", "Choisissez"}},
         StatusTick::Single},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBubble* b = bubble(c.message);
        for (const auto& [name, text] : c.labels)
            EXPECT_EQ(labelText(b, name), text) << name.toStdString();
        auto* ticks = b->findChild<QLabel*>(QStringLiteral("bubbleTicks"));
        // The tick is stored on the label as an int and cast back. Incoming messages have no ticks
        // label at all, which is nullopt here and not StatusTick::None.
        EXPECT_EQ(ticks ? std::optional(StatusTick(ticks->property("tick").toInt())) : std::nullopt, c.tick);
        // The list is optional: unset and empty both count as 0, and then neither a button nor the
        // divider may appear.
        const int buttons = int(c.message.templateButtons.value_or(QStringList()).size());
        EXPECT_EQ(b->findChildren<QWidget*>(QStringLiteral("bubbleTemplateButton")).size(), buttons);
        EXPECT_EQ(b->findChild<QFrame*>(QStringLiteral("bubbleTemplateDivider")) != nullptr, buttons > 0);
        // Holds for the failed outgoing video too: it has no media address, yet it is drawn as a
        // chip and not as a running upload.
        EXPECT_FALSE(b->findChild<ui::EnvoiEnCours*>());
        // Deleting the widget also takes it out of the host's layout, so that rows do not pile up
        // and squeeze each other.
        delete b;
    }
}

// Outgoing, queued and without media address is what makes a video an upload view in place of the
// media chip.
TEST_F(MessageBubbleTest, AnOutgoingMediaWithoutAddressIsDrawnAsItsUpload)
{
    models::Message video = bubbleMessage(MessageType::Video, MessageDirection::Outgoing, MessageStatus::Queued);
    // 4096 / 1024 gives the "4,0 Ko" expected below.
    video.mediaSize = 4096;
    MessageBubble* sending = bubble(video);
    auto* upload = sending->findChild<ui::EnvoiEnCours*>();
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->forme(), ui::EnvoiEnCours::Forme::Video);
    EXPECT_EQ(upload->texteTaille(), QStringLiteral("4,0 Ko"));
    EXPECT_FALSE(sending->findChild<QWidget*>(QStringLiteral("bubbleMediaChip")));
    upload->controle()->click(); // no controller: nothing to cancel, nothing breaks

    // A text is never an upload, even without media address.
    MessageBubble* text =
        bubble(bubbleMessage(MessageType::Text, MessageDirection::Outgoing, MessageStatus::Queued, QStringLiteral("a")));
    EXPECT_FALSE(text->findChild<ui::EnvoiEnCours*>());
}

// Read, scaled and cut on the pictures' pool; the bubble only shows it.
TEST_F(MessageBubbleTest, APictureIsReadAndScaledAwayFromTheUiThread)
{
    // In place before the bubble is built, because the bubble starts reading the picture on its
    // own and those threads have to be recorded.
    test::PictureThreads work;
    models::Message picture = bubbleMessage(MessageType::Image, MessageDirection::Incoming);
    picture.mediaUrl = cachedPicture(QStringLiteral("vitrine.png")).toString();
    MessageBubble* shown = bubble(picture);
    // The picture widget appears once the background work has delivered, so its presence is polled
    // rather than checked at once.
    ASSERT_TRUE(test::waitUntil([&] { return shown->findChild<QWidget*>(QStringLiteral("bubbleImagePicture")); }));
    // 800 x 600 scaled by 3/8 gives 300 x 225: the width is held to 300 and the ratio is kept.
    EXPECT_EQ(shown->findChild<QWidget*>(QStringLiteral("bubbleImagePicture"))->size(), QSize(300, 225));
    test::shootWidget(shown, QStringLiteral("bubble-picture"));
    // Must come first: on an empty list the next check would pass without proving anything.
    ASSERT_FALSE(work.threads().isEmpty());
    EXPECT_FALSE(work.threads().contains(QThread::currentThread()));
}

// Follows one picture message through three states: uploaded but pending, sent, then with an
// address that yields no picture. The same message object is edited between bubbles, so size and
// caption carry over.
TEST_F(MessageBubbleTest, AnUploadedPictureIsDrawnWithoutSpinnerItsTicksTellTheSendAndItFallsBackToTheChip)
{
    models::Message picture = bubbleMessage(MessageType::Image, MessageDirection::Outgoing, MessageStatus::Pending);
    picture.mediaUrl = cachedPicture(QStringLiteral("photo.png")).toString();
    picture.mediaSize = 300 * 1024;
    picture.caption = QStringLiteral("La façade");

    // Up, and waiting for WhatsApp: the upload is over, the clock says the rest.
    MessageBubble* pending = bubble(picture);
    ASSERT_TRUE(test::waitUntil([&] { return pending->findChild<QWidget*>(QStringLiteral("bubbleImagePicture")); }));
    EXPECT_FALSE(pending->findChild<QWidget*>(QStringLiteral("bubbleSendingOverlay")));
    EXPECT_FALSE(pending->findChild<QWidget*>(QStringLiteral("bubbleSendingSpinner")));
    EXPECT_FALSE(pending->findChild<ui::AnneauProgression*>()) << "no ring left turning";
    EXPECT_FALSE(pending->findChild<ui::EnvoiEnCours*>());
    EXPECT_EQ(StatusTick(pending->findChild<QLabel*>(QStringLiteral("bubbleTicks"))->property("tick").toInt()),
              StatusTick::Clock);
    // 300 * 1024 bytes reads "300 Ko", without the decimal that small values such as "2,0 Ko"
    // have.
    EXPECT_EQ(labelText(pending, QStringLiteral("bubbleSizeBadge")), QStringLiteral("300 Ko"));
    EXPECT_EQ(labelText(pending, QStringLiteral("bubbleCaption")), QStringLiteral("La façade"));
    auto* shown = pending->findChild<QWidget*>(QStringLiteral("bubbleImagePicture"));
    // Upper bound on the height; a picture 300 wide with a 4:3 ratio is 225 high and stays under
    // it.
    EXPECT_LE(shown->height(), 280);

    picture.status = MessageStatus::Sent;
    MessageBubble* sent = bubble(picture);
    ASSERT_TRUE(test::waitUntil([&] { return sent->findChild<QWidget*>(QStringLiteral("bubbleImagePicture")); }));
    EXPECT_FALSE(sent->findChild<QWidget*>(QStringLiteral("bubbleSendingOverlay")));
    EXPECT_EQ(StatusTick(sent->findChild<QLabel*>(QStringLiteral("bubbleTicks"))->property("tick").toInt()),
              StatusTick::Single);

    // Missing on the server, or not a picture at all: the photo chip.
    for (const QString& path : {QStringLiteral("absent"), QStringLiteral("pas-une-image")}) {
        // The status stays Sent, so what changes the drawing here is the media address alone.
        picture.mediaUrl = server.url(path).toString();
        MessageBubble* broken = bubble(picture);
        // Until the chip exists labelText returns its absence marker, which is not "Photo", so the
        // wait simply goes on.
        ASSERT_TRUE(test::waitUntil([&] { return labelText(broken, QStringLiteral("bubbleMediaChipLabel")) == u"Photo"; }))
            << path.toStdString();
        // The loading placeholder must go when the load fails, otherwise it would stay beside the
        // chip.
        EXPECT_FALSE(broken->findChild<QWidget*>(QStringLiteral("bubbleImageLoading")));
    }
}

TEST_F(MessageBubbleTest, QuotesNameTheirAuthorAndLeadToTheQuotedMessage)
{
    int taps = 0;
    // In order: message, quoted text, whether the quote is one's own, its author, the tap
    // callback, highlighted. bubble() takes a copy, so the same inputs are edited and reused for
    // the next bubble.
    BubbleInputs reply{bubbleMessage(MessageType::Text, MessageDirection::Incoming, MessageStatus::Sent,
                                     QStringLiteral("Oui")),
                       QStringLiteral("Vous livrez samedi ?"),
                       true,
                       QStringLiteral("Kofi"),
                       [&] { ++taps; },
                       false};
    MessageBubble* mine = bubble(reply);
    // An author name is given as well, but quoteIsMine takes precedence and shows "Vous".
    EXPECT_EQ(labelText(mine, QStringLiteral("bubbleQuoteAuthor")), QStringLiteral("Vous"));
    EXPECT_EQ(labelText(mine, QStringLiteral("bubbleQuoteText")), QStringLiteral("Vous livrez samedi ?"));
    QTest::mouseClick(mine->findChild<QFrame*>(QStringLiteral("bubbleQuote")), Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    reply.quoteIsMine = false;
    reply.onQuoteTap = {}; // the quoted message is not loaded
    MessageBubble* theirs = bubble(reply);
    EXPECT_EQ(labelText(theirs, QStringLiteral("bubbleQuoteAuthor")), QStringLiteral("Kofi"));
    QTest::mouseClick(theirs->findChild<QFrame*>(QStringLiteral("bubbleQuote")), Qt::LeftButton);
    // Still 1: a tap on a quote without callback is accepted and does nothing.
    EXPECT_EQ(taps, 1);

    // The quoted text decides whether there is a quote block; the author name is still set and
    // does not bring one up alone.
    reply.quotedText.reset();
    EXPECT_FALSE(bubble(reply)->findChild<QFrame*>(QStringLiteral("bubbleQuote")));
}

TEST_F(MessageBubbleTest, SystemMessagesAreAPillAlone)
{
    // The two messages differ in their text alone, so it is the text that turns the alert look on
    // for the missed call.
    for (const auto& [text, alert] :
         {std::pair{QStringLiteral("Appel manqué"), true}, std::pair{QStringLiteral("Conversation attribuée"), false}}) {
        // Everything a normal bubble would draw is supplied: a read outgoing status for ticks, a
        // reaction, a quote and the highlight flag. The pill has to ignore them all.
        models::Message system = bubbleMessage(MessageType::System, MessageDirection::Outgoing, MessageStatus::Read, text);
        system.reaction = QStringLiteral("👍");
        MessageBubble* pill = bubble(BubbleInputs{system, QStringLiteral("cité"), true, {}, {}, true});
        // A system message has no bubble frame, so frame() is null here and code that uses it must
        // allow for that.
        EXPECT_FALSE(pill->frame());
        auto* frame = pill->findChild<QFrame*>(QStringLiteral("bubbleSystemPill"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->property("alert").toBool(), alert);
        EXPECT_EQ(labelText(pill, QStringLiteral("bubbleSystemText")), text);
        EXPECT_EQ(labelText(pill, QStringLiteral("bubbleSystemTime")), QStringLiteral("09:05"));
        for (const char* none : {"bubbleTicks", "bubbleQuote", "bubbleReaction"})
            EXPECT_FALSE(pill->findChild<QWidget*>(QLatin1String(none))) << none;
        EXPECT_EQ(pill->wash().alpha(), 0);
    }
}

TEST_F(MessageBubbleTest, WidthFollowsTheWindowAndReactionsHangInsideTheOwnSide)
{
    // 80 repeats of four characters make a text long enough to wrap, so the frame has reason to
    // fill the width it is allowed.
    models::Message message = bubbleMessage(MessageType::Text, MessageDirection::Incoming, MessageStatus::Sent,
                                            QStringLiteral("mot ").repeated(80));
    message.reaction = QStringLiteral("❤️");
    MessageBubble* incoming = bubble(message);
    message.direction = MessageDirection::Outgoing;
    MessageBubble* outgoing = bubble(message);

    for (const auto& [windowWidth, widest] : {std::pair{600, 480}, std::pair{700, 540}, std::pair{1000, 540}}) {
        host.resize(windowWidth, 600);
        // The resize reaches the bubbles through layout events; without draining them the old
        // limit would be read.
        test::drainEvents();
        EXPECT_EQ(incoming->frame()->maximumWidth(), widest) << windowWidth;
        EXPECT_EQ(outgoing->frame()->maximumWidth(), widest) << windowWidth;
    }

    // Measured after the last resize, at a window width of 1000.
    const QRect inFrame = incoming->frame()->geometry();
    const QRect inBadge = incoming->findChild<QLabel*>(QStringLiteral("bubbleReaction"))->geometry();
    EXPECT_EQ(inFrame.left(), 8);
    EXPECT_EQ(inBadge.left() - inFrame.left(), 8);
    // The two checks together say that the badge straddles the lower edge: it ends below the frame
    // but starts above the frame's bottom.
    EXPECT_GT(inBadge.bottom(), inFrame.bottom()) << "hangs over the lower edge";
    EXPECT_LT(inBadge.top(), inFrame.bottom());

    const QRect outFrame = outgoing->frame()->geometry();
    const QRect outBadge = outgoing->findChild<QLabel*>(QStringLiteral("bubbleReaction"))->geometry();
    // QRect::right() is left + width - 1, the last column inside the rectangle, so the row's last
    // column is width() - 1. Without the - 1 an 8 pixel margin would read as 9.
    EXPECT_EQ(outgoing->width() - 1 - outFrame.right(), 8);
    EXPECT_EQ(outFrame.right() - outBadge.right(), 8);
}

TEST_F(MessageBubbleTest, TheHighlightFadesTheRowInAndOut)
{
    MessageBubble* b =
        bubble(bubbleMessage(MessageType::Text, MessageDirection::Incoming, MessageStatus::Sent, QStringLiteral("x")));
    EXPECT_EQ(b->wash().alpha(), 0);
    b->setHighlighted(true);
    ASSERT_TRUE(b->highlightAnimation());
    EXPECT_EQ(b->highlightAnimation()->duration(), 300);
    // Jumps to the end of the animation by hand, so that the test neither sleeps nor depends on
    // the machine's speed.
    b->highlightAnimation()->setCurrentTime(300);
    EXPECT_EQ(b->wash().rgba(), theme::brandRed(0.16).rgba());
    b->setHighlighted(false);
    // Halfway through the 300 ms fade the wash must still be visible; its exact value is left
    // open, so the easing curve may change.
    b->highlightAnimation()->setCurrentTime(150);
    EXPECT_GT(b->wash().alpha(), 0) << "fades out";
    b->highlightAnimation()->setCurrentTime(300);
    EXPECT_EQ(b->wash().alpha(), 0);

    // Built highlighted: fades in.
    MessageBubble* hit = bubble(BubbleInputs{
        bubbleMessage(MessageType::Text, MessageDirection::Incoming, MessageStatus::Sent, QStringLiteral("y")), {},
        false, {}, {}, true});
    EXPECT_TRUE(hit->highlighted());
    // The animation already exists although setHighlighted was not called: building the bubble
    // with the flag set starts the fade.
    hit->highlightAnimation()->setCurrentTime(300);
    EXPECT_EQ(hit->wash().rgba(), theme::brandRed(0.16).rgba());
}

TEST_F(MessageBubbleTest, DocumentsOpenInTheAppViewerWithTheSystemOrByTheirAddress)
{
    struct Shown {
        QString path, title, type;
    };
    QList<Shown> viewed;
    // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
    // closure must outlive the call; the service holds it until TearDown. The strings are taken by
    // value and therefore belong to the frame.
    services::setPdfViewer([&](QObject*, QString path, QString title, QString type) -> QCoro::Task<void> {
        viewed.append({path, title, type});
        co_return;
    });
    QList<QUrl> outside;
    // What the opener answers: true means the system took the file. Set to false further down to
    // reach the fallback.
    bool outsideWorks = true;
    conversation::MediaViewers::current().external = [&](const QUrl& url) {
        outside << url;
        return outsideWorks;
    };

    // The second tap while the first is still opening does nothing.
    DocumentTile* facture = tile(QStringLiteral("Facture"), QStringLiteral("facture"), QStringLiteral("application/pdf"));
    // A QCoro task starts running at once, up to its first suspension, so the tile is already busy
    // when the next line looks. The task is kept in a variable to let the second open() run in
    // between.
    QCoro::Task<void> first = facture->open();
    EXPECT_TRUE(facture->busy());
    test::await(facture->open());
    test::await(std::move(first));
    EXPECT_FALSE(facture->busy());
    ASSERT_EQ(viewed.size(), 1);
    // The name has no extension, so ".pdf" is added for the viewer. The next case, "devis.PDF",
    // already has one and keeps its own spelling.
    EXPECT_EQ(viewed[0].title, QStringLiteral("Facture.pdf"));
    EXPECT_EQ(viewed[0].type, QStringLiteral("application/pdf"));
    // The refused second tap must not cause a second request either.
    EXPECT_EQ(server.count("facture"), 1);

    test::await(tile(QStringLiteral("devis.PDF"), QStringLiteral("devis"))->open());
    ASSERT_EQ(viewed.size(), 2);
    EXPECT_EQ(viewed[1].title, QStringLiteral("devis.PDF"));
    EXPECT_TRUE(outside.isEmpty());

    test::await(tile(QStringLiteral("tableau.xlsx"), QStringLiteral("tableau"))->open());
    // Not a PDF, so the opener gets the downloaded copy in the cache as a local file and not the
    // server's address.
    EXPECT_EQ(outside, QList<QUrl>{QUrl::fromLocalFile(cache.pathFor(server.url(QStringLiteral("tableau"))))});

    // The system cannot open the file: its address goes outside instead.
    outsideWorks = false;
    outside.clear();
    test::await(tile(QStringLiteral("tableau.xlsx"), QStringLiteral("tableau"))->open());
    // First the local file, which the opener refuses, then the address. value(1) is used because a
    // failed EXPECT does not stop the test, and value() copes with a list that is too short.
    EXPECT_EQ(outside.size(), 2);
    EXPECT_EQ(outside.value(1), server.url(QStringLiteral("tableau")));

    // Not downloadable: the address goes outside; a second failure is quiet.
    outside.clear();
    // The name says PDF, but the download fails, so the viewer is not reached and the count stays
    // at 2. outsideWorks is still false, which makes this the double failure.
    DocumentTile* missing = tile(QStringLiteral("x.pdf"), QStringLiteral("absent"));
    test::await(missing->open());
    EXPECT_EQ(outside, QList<QUrl>{server.url(QStringLiteral("absent"))});
    EXPECT_FALSE(missing->busy());
    EXPECT_EQ(viewed.size(), 2);
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(MessageBubbleTest, DocumentsAreSavedUnderASafeName)
{
    BubbleSaveDialog dialog;
    files::setSaveDialog(&dialog);
    // The path the dialog will return as the user's choice. All cases save to this same file, each
    // replacing the one before.
    dialog.answer = dir.filePath(QStringLiteral("enregistre.pdf"));

    // Blank ends are trimmed. Slash and backslash both split the name:
    // "../../rapports\bilan<tab>2024.pdf" leaves the part after the backslash, then loses the tab
    // and becomes "bilan2024.pdf". A blank name falls back to the last part of the address, with
    // %20 decoded to a space, and to "document" when that part has no extension.
    const struct {
        QString name;
        QString path;
        QString suggested;
    } cases[] = {
        {QStringLiteral(" Devis mars.pdf "), QStringLiteral("d1"), QStringLiteral("Devis mars.pdf")},
        // The sender's name keeps only its last part and no control characters.
        {QStringLiteral("../../rapports\\bilan\t2024.pdf"), QStringLiteral("d2"), QStringLiteral("bilan2024.pdf")},
        {QStringLiteral("   "), QStringLiteral("docs/contrat%20final.pdf"), QStringLiteral("contrat final.pdf")},
        {QStringLiteral("   "), QStringLiteral("flux"), QStringLiteral("document")},
    };
    for (const auto& c : cases) {
        // The dialog collects suggestions, so the list is emptied to show that each save asks
        // exactly once.
        dialog.suggested.clear();
        test::await(tile(c.name, c.path)->enregistrer());
        EXPECT_EQ(dialog.suggested, QStringList{c.suggested}) << c.path.toStdString();
        EXPECT_TRUE(snack().startsWith(QStringLiteral("Document enregistré"))) << snack().toStdString();
    }
    // Reads the chosen path, so it has to come before the answer is reset below. The size shows
    // that the whole content was written, not just an empty file created.
    QFile saved(*dialog.answer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.size(), 20000);

    // Cancelled: nothing more is said.
    dialog.answer.reset();
    DocumentTile* cancelled = tile(QStringLiteral("a.pdf"), QStringLiteral("d3"));
    test::await(cancelled->enregistrer());
    // The message shown before the dialog is still the last one: it replaced the earlier success
    // and nothing replaced it in turn.
    EXPECT_EQ(snack(), QStringLiteral("Préparation du fichier…"));
    EXPECT_FALSE(cancelled->busy());

    dialog.suggested.clear();
    test::await(tile(QStringLiteral("a.pdf"), QStringLiteral("absent"))->enregistrer());
    EXPECT_EQ(snack(), QStringLiteral("Enregistrement impossible : fichier introuvable."));
    // The file is fetched before the dialog is shown, so a failed download does not ask for a
    // place to save.
    EXPECT_TRUE(dialog.suggested.isEmpty());
}

TEST(MessageBubbleUploadTest, TheCrossCancelsTheSendThroughTheController)
{
    QTemporaryDir dir;
    prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
    // Locals are destroyed in reverse order: the world first, then this guard, then the folder
    // that holds the preferences file.
    const auto restorePrefs = qScopeGuard([] { prefs::Preferences::useFile({}); });
    test::SendingWorld world; // ends, with its clean-up, before the preferences go back
    const QString local = dir.filePath(QStringLiteral("clip.mp4"));
    {
        // The enclosing scope closes the file, so its bytes are on disk before the send looks at
        // it.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("video");
    }
    // The last part, m9, has to be the id given to the message and to the pending entry below,
    // since cancelling must find all three.
    const QString kept = QStringLiteral("tenants/t1/conversations/%1/messages/m9").arg(test::SendingWorld::kConversation);
    test::await(world.cloud.documents()->doc(kept).set(
        {{"type", "video"}, {"direction", "outgoing"}, {"status", "queued"}, {"localPath", local}}));
    // Makes the later emptiness check meaningful: the document was there before the click.
    ASSERT_EQ(world.cloudMessages().size(), 1);
    // This device's send, on its way.
    data::noterMediaEnAttente(test::SendingWorld::kConversation, QStringLiteral("m9"), local, QStringLiteral("video/mp4"));

    models::Message video = bubbleMessage(MessageType::Video, MessageDirection::Outgoing, MessageStatus::Queued);
    video.id = QStringLiteral("m9");
    video.conversationId = test::SendingWorld::kConversation;
    video.localPath = local;
    conversation::MediaCache cache{dir.filePath(QStringLiteral("cache"))};
    // Declared after the world and the cache so that it is destroyed before them. There is no
    // transfers object here; the cancel goes through the chat controller.
    MessageBubble bubble(BubbleInputs{video, {}, false, {}, {}, false}, {world.chat.get(), nullptr, &cache});
    bubble.show();
    auto* upload = bubble.findChild<ui::EnvoiEnCours*>();
    ASSERT_TRUE(upload);
    upload->controle()->click();

    // The cancel finishes later, and the removal of the local file is the signal waited for. The
    // cloud document and the pending entry are checked next without waiting, so they must be gone
    // by then.
    ASSERT_TRUE(test::waitUntil([&] { return !QFile::exists(local); }));
    EXPECT_TRUE(world.cloudMessages().isEmpty());
    EXPECT_TRUE(data::lireMediasEnAttente().isEmpty());
}

namespace {

// The send-again of a media that did not go, from its bubble, on the real
// repositories: the same message document goes up again.
class BubbleSendAgainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefs::Preferences::useFile(dir.filePath(QStringLiteral("prefs.ini")));
        auto* column = new QVBoxLayout(&window);
        // The stretch comes first and takes the spare height, which keeps the bubble at the bottom
        // of the window at its natural size.
        column->addStretch(1);
    }
    void TearDown() override
    {
        // Uploads still use the world and the files in dir, which are destroyed right after
        // TearDown, so they are given time to end before the preferences are switched back.
        test::waitUntil([this] { return world.firestore->uploads().size() == 0; });
        test::drainEvents();
        prefs::Preferences::useFile({});
    }

    QString localFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Filler bytes and not a real image: what matters here is that the file exists and can be
        // sent. It is closed when the function returns.
        file.write(QByteArray(2048, 'x'));
        return path;
    }

    // The message as the cloud holds it and as the bubble is handed it.
    models::Message seeded(const QString& id, MessageStatus status, const QString& local)
    {
        const QString path = QStringLiteral("tenants/t1/conversations/%1/messages/%2").arg(test::SendingWorld::kConversation, id);
        // Any status other than Failed is written as "queued", so calls should pass Failed or
        // Queued for the cloud and the returned message to agree.
        const QString statusText = status == MessageStatus::Failed ? QStringLiteral("failed") : QStringLiteral("queued");
        test::await(world.cloud.documents()->doc(path).set({{"type", "image"},
                                                           {"direction", "outgoing"},
                                                           {"status", statusText},
                                                           {"mimeType", "image/png"},
                                                           {"localPath", local}}));
        models::Message m = bubbleMessage(MessageType::Image, MessageDirection::Outgoing, status);
        m.id = id;
        m.conversationId = test::SendingWorld::kConversation;
        m.mimeType = QStringLiteral("image/png");
        // With an empty path the message keeps localPath unset, which is how a test describes a
        // file this device does not have.
        if (!local.isEmpty())
            m.localPath = local;
        return m;
    }

    QVariantMap cloudMessage(const QString& id)
    {
        const QString path = QStringLiteral("tenants/t1/conversations/%1/messages/%2").arg(test::SendingWorld::kConversation, id);
        return test::await(world.cloud.documents()->doc(path).get()).data;
    }

    bool uploaded(const QString& id)
    {
        const QVariantMap m = cloudMessage(id);
        // Both parts are needed: "pending" says the upload is over and the message waits to be
        // sent, the address says the media really has a place on the server.
        return m.value("status") == "pending" && !m.value("mediaUrl").toString().isEmpty();
    }

    // The window is declared last and so destroyed first, along with bubbles that point into the
    // world and the cache. The cache folder lies inside dir, which goes last.
    QTemporaryDir dir;
    test::SendingWorld world;
    conversation::MediaCache cache{dir.filePath(QStringLiteral("cache"))};
    QWidget window;
};

} // namespace

TEST_F(BubbleSendAgainTest, AFailedUploadIsSentAgainFromItsBubble)
{
    const models::Message failed = seeded(QStringLiteral("m1"), MessageStatus::Failed, localFile(QStringLiteral("a.png")));
    // Owned by the window once built with it as parent. It gets the world's own transfers object,
    // the one TearDown waits on.
    auto* shown = new MessageBubble(BubbleInputs{failed, {}, false, {}, {}, false},
                                    {world.chat.get(), &world.firestore->uploads(), &cache}, &window);
    window.layout()->addWidget(shown);
    window.show();
    test::shootWidget(&window, QStringLiteral("bubble_upload_failed"));
    EXPECT_EQ(labelText(shown, QStringLiteral("bubbleMediaChipLabel")), QStringLiteral("Photo"));
    EXPECT_EQ(labelText(shown, QStringLiteral("bubbleEchecTexte")), QStringLiteral("Échec de l'envoi"));
    auto* again = shown->findChild<QToolButton*>(QStringLiteral("bubbleRenvoyer"));
    ASSERT_TRUE(again);
    again->click();
    // Checked straight after the click, with no wait: the button locks itself at once, so a second
    // tap cannot start a second send.
    EXPECT_FALSE(again->isEnabled()) << "sent again once";
    ASSERT_TRUE(test::waitUntil([&] { return uploaded(QStringLiteral("m1")); }));
    // Sending again updates the document seeded above instead of adding one beside it.
    EXPECT_EQ(world.cloudMessages().size(), 1) << "the same message, not a copy";
    // The confirmation may come after the cloud document has changed, so it gets its own wait.
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&window); }));
    EXPECT_EQ(ui::SnackBar::current(&window)->message(), QStringLiteral("Message renvoyé."));

    // Nothing on this device to send again with: no promise of it.
    const models::Message lost = seeded(QStringLiteral("m2"), MessageStatus::Failed, {});
    MessageBubble bare(BubbleInputs{lost, {}, false, {}, {}, false}, {world.chat.get(), nullptr, &cache});
    EXPECT_FALSE(bare.findChild<QToolButton*>(QStringLiteral("bubbleRenvoyer")));
    EXPECT_EQ(StatusTick(bare.findChild<QLabel*>(QStringLiteral("bubbleTicks"))->property("tick").toInt()),
              StatusTick::Failed);
}

TEST_F(BubbleSendAgainTest, AnInterruptedUploadIsSentAgainFromItsBubble)
{
    // Queued in the cloud but without a pending entry on this device, which is what makes the
    // upload interrupted rather than running.
    const models::Message stuck = seeded(QStringLiteral("m3"), MessageStatus::Queued, localFile(QStringLiteral("b.png")));
    auto* shown = new MessageBubble(BubbleInputs{stuck, {}, false, {}, {}, false},
                                    {world.chat.get(), &world.firestore->uploads(), &cache}, &window);
    window.layout()->addWidget(shown);
    window.show();
    test::shootWidget(&window, QStringLiteral("bubble_upload_interrupted"));
    auto* upload = shown->findChild<ui::EnvoiEnCours*>();
    ASSERT_TRUE(upload);
    // The notice takes the place where a running upload shows its size.
    EXPECT_EQ(upload->texteTaille(), QStringLiteral("Envoi interrompu"));
    // An ASSERT because the same control cancels a running upload: clicking it in that state would
    // remove the message instead of sending it.
    ASSERT_EQ(upload->controle()->toolTip(), QStringLiteral("Renvoyer"));
    upload->controle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return uploaded(QStringLiteral("m3")); }));
    // The second send must leave no pending entry behind once it has gone through.
    EXPECT_TRUE(data::lireMediasEnAttente().isEmpty());
}
