/*
 * Checks how a message is turned into preview bubbles, and the note shown when its options could
 * not be sent. The helpers build contents of each kind, and planMessagePreview receives them with
 * an agent name, a company name and a flag for a known client. Greetings depend on the hour, so
 * the fixture installs a virtual clock set to nine in the morning. The tables then cover media
 * placement, blank options and the filling of variables.
 */
#include "automations/models/message_preview.h"

#include "base/clock.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AutoMediaType;
using models::AutoMessageContent;
using models::AutoMessageKind;
using models::PreviewBubble;
using models::PreviewList;

namespace {

// The URL is what makes the media count; a type alone gives no chip. A null file name leaves the
// field at its default, whereas " " is stored and tests the blank case.
AutoMessageContent contentWithMedia(AutoMessageContent content, AutoMediaType type, const QString& fileName = {})
{
    content.mediaType = type;
    content.mediaUrl = "https://files.example/m";
    if (!fileName.isNull())
        content.fileName = fileName;
    return content;
}

AutoMessageContent simpleContent(const QString& text)
{
    AutoMessageContent content;
    content.text = text;
    return content;
}

AutoMessageContent buttonsContent(const QString& text, const QStringList& titles)
{
    AutoMessageContent content = simpleContent(text);
    content.kind = AutoMessageKind::Buttons;
    content.buttons = titles;
    return content;
}

AutoMessageContent listContent(const QString& text, const QString& label, const QStringList& items)
{
    AutoMessageContent content = simpleContent(text);
    content.kind = AutoMessageKind::List;
    content.listButtonLabel = label;
    content.listItems = items;
    return content;
}

PreviewBubble bubbleOfChip(const QString& label)
{
    return {.mediaChip = label};
}

class MessagePreviewPlanTest : public ::testing::Test {
protected:
    // The time is built as local and then converted, so the greeting is the same in whatever time
    // zone the test runs.
    MessagePreviewPlanTest() { clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime).toUTC()); }
    VirtualClock clock;
    // Declared after the clock it refers to, so it is destroyed first and the clock outlives its
    // use.
    ScopedClock scoped{clock};
};

TEST_F(MessagePreviewPlanTest, BubblesFollowTheContent)
{
    // In a simple message an image, video or document shares the bubble of the text, while audio
    // gets its own bubble after it. With buttons, audio comes first in its own bubble and an image
    // stays with the text; with a list, the image is split off too. Blank options are dropped, so
    // {"A", "", "B"} shows "A · B", and a blank list label becomes "Choisir". An interactive
    // message whose titles are all blank falls back to its plain text, and a list without text
    // shows nothing.
    const struct {
        const char* name;
        AutoMessageContent content;
        QList<PreviewBubble> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"text with image", contentWithMedia(simpleContent("Voici"), AutoMediaType::Image), {{.mediaChip = "📷 Photo", .text = "Voici"}}},
        {"blank text with video", contentWithMedia(simpleContent("  "), AutoMediaType::Video), {bubbleOfChip("🎬 Vidéo")}},
        {"text with audio", contentWithMedia(simpleContent("Écoutez"), AutoMediaType::Audio),
         {{.text = "Écoutez"}, bubbleOfChip("🎤 Message vocal")}},
        {"audio alone", contentWithMedia(simpleContent(""), AutoMediaType::Audio), {bubbleOfChip("🎤 Message vocal")}},
        {"media type without a file", simpleContent("Salut").copyWith({.mediaType = AutoMediaType::Image}), {{.text = "Salut"}}},
        {"named document", contentWithMedia(simpleContent("Tarifs"), AutoMediaType::Document, "  tarifs.pdf "),
         {{.mediaChip = "📄 tarifs.pdf", .text = "Tarifs"}}},
        {"unnamed document", contentWithMedia(simpleContent(""), AutoMediaType::Document, " "), {bubbleOfChip("📄 Document")}},
        {"buttons with audio", contentWithMedia(buttonsContent("Choisissez", {"Oui", " ", "Non"}), AutoMediaType::Audio),
         {bubbleOfChip("🎤 Message vocal"), {.text = "Choisissez", .buttons = {"Oui", "Non"}}}},
        {"buttons with image", contentWithMedia(buttonsContent("Choisissez", {"Oui"}), AutoMediaType::Image),
         {{.mediaChip = "📷 Photo", .text = "Choisissez", .buttons = {"Oui"}}}},
        {"list with image", contentWithMedia(listContent("Nos offres", "Voir", {"A", "", "B"}), AutoMediaType::Image),
         {bubbleOfChip("📷 Photo"), {.text = "Nos offres", .list = PreviewList{"Voir", "A · B"}}}},
        {"list without label", listContent("Nos offres", "  ", {"A"}), {{.text = "Nos offres", .list = PreviewList{"Choisir", "A"}}}},
        {"buttons with blank titles", buttonsContent("Merci", {" ", ""}), {{.text = "Merci"}}},
        {"list without text", listContent("", "Voir", {"A"}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::planMessagePreview(c.content, "M. Obi", "Brevlo", false).bubbles, c.expected) << c.name;
}

TEST_F(MessagePreviewPlanTest, NoteWhenAnInteractiveMessageWouldLeavePlain)
{
    // Two things can hold options back: none is filled, or there is no text above them. Each has
    // its wording, which also changes between buttons and list. A complete message, a simple one
    // and an empty one give no note.
    const struct {
        AutoMessageContent content;
        QString note;
    } cases[] = {
        {buttonsContent("Merci", {" ", ""}), "Ajoutez au moins une option remplie, sinon les boutons ne sera pas envoyé."},
        {listContent("Merci", "Voir", {}), "Ajoutez au moins une option remplie, sinon le menu ne sera pas envoyé."},
        {listContent("", "Voir", {"A"}),
         "WhatsApp exige un message au-dessus des options : sans texte, vos options ne seront pas envoyés."},
        {buttonsContent("  ", {"Oui"}),
         "WhatsApp exige un message au-dessus des options : sans texte, vos boutons ne seront pas envoyés."},
        // the text renders to nothing, yet the written text decides the wording
        {buttonsContent("{client}", {"Oui"}), "Ajoutez au moins une option remplie, sinon les boutons ne sera pas envoyé."},
        {buttonsContent("Merci", {"Oui"}), ""},
        {simpleContent("Merci"), ""},
        {{}, ""},
    };
    // Agent and company are empty and no client is known, so "{client}" renders to nothing, which
    // is what its row needs.
    for (const auto& c : cases)
        EXPECT_EQ(models::planMessagePreview(c.content, "", "", false).degradedNote, c.note) << c.content.text.toStdString();
}

TEST_F(MessagePreviewPlanTest, SampleValuesDifferBetweenTextAndOptions)
{
    const AutoMessageContent content = buttonsContent("{salutation} {client}, {agent} de {entreprise}",
                                               {"Parler à {agent}", "{entreprise} {client}"});
    // Blank names are replaced by sample values in the text but not in the options. There "Parler
    // à {agent}" shrinks to "Parler à", and the second title becomes empty yet keeps its place,
    // because blank titles are judged as written, before the variables are filled.
    const auto unknown = models::planMessagePreview(content, "  ", "", false).bubbles;
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0].text, "Bonjour, Mme Mabéla de votre entreprise");
    EXPECT_EQ(unknown[0].buttons, QStringList({"Parler à", ""}));

    // The spaces around both names are gone from the result, in the text and in the buttons alike.
    const auto known = models::planMessagePreview(content, " M. Obi ", " Brevlo ", true).bubbles;
    ASSERT_EQ(known.size(), 1);
    EXPECT_EQ(known[0].text, "Bonjour Luano, M. Obi de Brevlo");
    EXPECT_EQ(known[0].buttons, QStringList({"Parler à M. Obi", "Brevlo Luano"}));

    // Moves the clock within the same test: the greeting is worked out at each call, so 18:30 now
    // gives the evening one.
    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(18, 30), Qt::LocalTime).toUTC());
    EXPECT_EQ(models::planMessagePreview(simpleContent("{salutation} !"), "", "", false).bubbles[0].text, "Bonsoir !");
}

} // namespace
