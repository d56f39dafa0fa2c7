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

AutoMessageContent withMedia(AutoMessageContent content, AutoMediaType type, const QString& fileName = {})
{
    content.mediaType = type;
    content.mediaUrl = "https://files.example/m";
    if (!fileName.isNull())
        content.fileName = fileName;
    return content;
}

AutoMessageContent simple(const QString& text)
{
    AutoMessageContent content;
    content.text = text;
    return content;
}

AutoMessageContent buttons(const QString& text, const QStringList& titles)
{
    AutoMessageContent content = simple(text);
    content.kind = AutoMessageKind::Buttons;
    content.buttons = titles;
    return content;
}

AutoMessageContent list(const QString& text, const QString& label, const QStringList& items)
{
    AutoMessageContent content = simple(text);
    content.kind = AutoMessageKind::List;
    content.listButtonLabel = label;
    content.listItems = items;
    return content;
}

PreviewBubble chip(const QString& label)
{
    return {.mediaChip = label};
}

class MessagePreviewPlanTest : public ::testing::Test {
protected:
    MessagePreviewPlanTest() { clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime).toUTC()); }
    VirtualClock clock;
    ScopedClock scoped{clock};
};

TEST_F(MessagePreviewPlanTest, BubblesFollowTheContent)
{
    const struct {
        const char* name;
        AutoMessageContent content;
        QList<PreviewBubble> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"text with image", withMedia(simple("Voici"), AutoMediaType::Image), {{.mediaChip = "📷 Photo", .text = "Voici"}}},
        {"blank text with video", withMedia(simple("  "), AutoMediaType::Video), {chip("🎬 Vidéo")}},
        {"text with audio", withMedia(simple("Écoutez"), AutoMediaType::Audio),
         {{.text = "Écoutez"}, chip("🎤 Message vocal")}},
        {"audio alone", withMedia(simple(""), AutoMediaType::Audio), {chip("🎤 Message vocal")}},
        {"media type without a file", simple("Salut").copyWith({.mediaType = AutoMediaType::Image}), {{.text = "Salut"}}},
        {"named document", withMedia(simple("Tarifs"), AutoMediaType::Document, "  tarifs.pdf "),
         {{.mediaChip = "📄 tarifs.pdf", .text = "Tarifs"}}},
        {"unnamed document", withMedia(simple(""), AutoMediaType::Document, " "), {chip("📄 Document")}},
        {"buttons with audio", withMedia(buttons("Choisissez", {"Oui", " ", "Non"}), AutoMediaType::Audio),
         {chip("🎤 Message vocal"), {.text = "Choisissez", .buttons = {"Oui", "Non"}}}},
        {"buttons with image", withMedia(buttons("Choisissez", {"Oui"}), AutoMediaType::Image),
         {{.mediaChip = "📷 Photo", .text = "Choisissez", .buttons = {"Oui"}}}},
        {"list with image", withMedia(list("Nos offres", "Voir", {"A", "", "B"}), AutoMediaType::Image),
         {chip("📷 Photo"), {.text = "Nos offres", .list = PreviewList{"Voir", "A · B"}}}},
        {"list without label", list("Nos offres", "  ", {"A"}), {{.text = "Nos offres", .list = PreviewList{"Choisir", "A"}}}},
        {"buttons with blank titles", buttons("Merci", {" ", ""}), {{.text = "Merci"}}},
        {"list without text", list("", "Voir", {"A"}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::planMessagePreview(c.content, "M. Obi", "Brevlo", false).bubbles, c.expected) << c.name;
}

TEST_F(MessagePreviewPlanTest, NoteWhenAnInteractiveMessageWouldLeavePlain)
{
    const struct {
        AutoMessageContent content;
        QString note;
    } cases[] = {
        {buttons("Merci", {" ", ""}), "Ajoutez au moins une option remplie, sinon les boutons ne sera pas envoyé."},
        {list("Merci", "Voir", {}), "Ajoutez au moins une option remplie, sinon le menu ne sera pas envoyé."},
        {list("", "Voir", {"A"}),
         "WhatsApp exige un message au-dessus des options : sans texte, vos options ne seront pas envoyés."},
        {buttons("  ", {"Oui"}),
         "WhatsApp exige un message au-dessus des options : sans texte, vos boutons ne seront pas envoyés."},
        // the text renders to nothing, yet the written text decides the wording
        {buttons("{client}", {"Oui"}), "Ajoutez au moins une option remplie, sinon les boutons ne sera pas envoyé."},
        {buttons("Merci", {"Oui"}), ""},
        {simple("Merci"), ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(models::planMessagePreview(c.content, "", "", false).degradedNote, c.note) << c.content.text.toStdString();
}

TEST_F(MessagePreviewPlanTest, SampleValuesDifferBetweenTextAndOptions)
{
    const AutoMessageContent content = buttons("{salutation} {client}, {agent} de {entreprise}",
                                               {"Parler à {agent}", "{entreprise} {client}"});
    const auto unknown = models::planMessagePreview(content, "  ", "", false).bubbles;
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_EQ(unknown[0].text, "Bonjour, Mme Mabéla de votre entreprise");
    EXPECT_EQ(unknown[0].buttons, QStringList({"Parler à", ""}));

    const auto known = models::planMessagePreview(content, " M. Obi ", " Brevlo ", true).bubbles;
    ASSERT_EQ(known.size(), 1);
    EXPECT_EQ(known[0].text, "Bonjour Luano, M. Obi de Brevlo");
    EXPECT_EQ(known[0].buttons, QStringList({"Parler à M. Obi", "Brevlo Luano"}));

    clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(18, 30), Qt::LocalTime).toUTC());
    EXPECT_EQ(models::planMessagePreview(simple("{salutation} !"), "", "", false).bubbles[0].text, "Bonsoir !");
}

} // namespace
