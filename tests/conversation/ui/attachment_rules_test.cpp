/*
 * Pins down the rules applied before an attachment is sent: size and format verdicts with their
 * French texts, how long a refusal stays on screen, and the MIME type found from a name or a path.
 * The functions are called directly on sizes and strings, so the paths need not exist. Limits are
 * counted in binary units, which matters for the cases placed exactly on a boundary.
 */
#include "conversation/ui/attachment_rules.h"

#include <gtest/gtest.h>

using namespace zerya;
namespace att = ui::attachments;

namespace {

constexpr qint64 kRuleMiB = 1'048'576;

enum class Kind { Image, Video, Document };

struct VerdictCase {
    const char* label;
    Kind kind;
    QString path;
    qint64 size;
    bool accepted;
    bool proposesDocument;
    QString messageContains;
};

// Images and videos are judged on size and extension, a document on its size alone. The final
// return covers a value outside the enum.
services::VerdictTaille verdictOf(const VerdictCase& c)
{
    switch (c.kind) {
    case Kind::Image:
        return att::verdictImage(c.size, c.path);
    case Kind::Video:
        return att::verdictVideo(c.size, c.path);
    case Kind::Document:
        return att::verdictDocument(c.size);
    }
    return {};
}

} // namespace

TEST(AttachmentRulesTest, VerdictsBeforeUpload)
{
    const QString other = QStringLiteral("Vous pouvez l'envoyer en DOCUMENT");
    // A size equal to the limit passes and one byte more does not: 5 × 1,048,576 = 5,242,880 is
    // accepted for a JPEG, 5,242,881 refused. A file that is merely too big may be proposed as a
    // document; one whose format is refused is not, even when small, like the 600,000-byte WebP. A
    // document over its own limit has nothing left to be proposed as.
    const QList<VerdictCase> cases{
        {"jpeg at the limit", Kind::Image, "/photos/a.jpg", 5 * kRuleMiB, true, false, {}},
        {"jpeg one byte over", Kind::Image, "/photos/a.JPEG", 5 * kRuleMiB + 1, false, true, other},
        {"png small", Kind::Image, "/photos/b.png", 1000, true, false, {}},
        {"webp 600000", Kind::Image, "/photos/s.webp", 600'000, false, false,
         "Le WebP n'est accepté que pour les autocollants"},
        {"gif", Kind::Image, "/photos/anim.gif", 1000, false, false, "Seuls le JPG et le PNG passent"},
        {"heic", Kind::Image, "/photos/IMG_0001.HEIC", 1000, false, false, "Type de fichier inconnu"},
        {"mp4 at the limit", Kind::Video, "/v/clip.mp4", 16 * kRuleMiB, true, false, {}},
        {"mp4 20 MB", Kind::Video, "/v/clip.mp4", 20'000'000, false, true, "WhatsApp n'accepte que 16 Mo"},
        {"3gp 20 MB", Kind::Video, "/v/clip.3gp", 20'000'000, false, true, "WhatsApp n'accepte que 16 Mo"},
        {"m4v small", Kind::Video, "/v/clip.m4v", 1000, true, false, {}},
        {"mov small", Kind::Video, "/v/clip.MOV", 1000, false, false, "Format vidéo refusé par WhatsApp"},
        {"pdf 90 MB", Kind::Document, "/d/devis.pdf", 90'000'000, true, false, {}},
        {"document at the limit", Kind::Document, "/d/x.zip", 100 * kRuleMiB, true, false, {}},
        {"document 120 MB", Kind::Document, "/d/archive.zip", 120'000'000, false, false,
         "Mo, quel que soit le type."},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.label);
        const services::VerdictTaille v = verdictOf(c);
        EXPECT_EQ(v.accepte, c.accepted) << v.message.toStdString();
        EXPECT_EQ(v.proposerDocument, c.proposesDocument);
        // The expected text and duration are compared for refusals only.
        if (!c.accepted) {
            EXPECT_TRUE(v.message.contains(c.messageContains)) << v.message.toStdString();
            // A refusal that offers another way to send stays 8000 ms, the others 5000 ms.
            EXPECT_EQ(att::refusalDurationMs(v), c.proposesDocument ? 8000 : 5000);
        }
    }
    // 120,000,000 / 1,048,576 = 114.44, written with one decimal and a comma.
    EXPECT_EQ(att::verdictDocument(120'000'000).message,
              QStringLiteral("Ce fichier fait 114,4 Mo. WhatsApp n'accepte que 100 Mo, quel que soit le type."));
}

TEST(AttachmentRulesTest, TheTwoExtensionTables)
{
    // Only the part after the last dot counts, in any letter case: "a.b.docx" is a docx. A
    // missing, empty or unlisted extension gives the generic binary type, so this function always
    // has an answer for these names.
    const QList<std::pair<QString, QString>> sent{
        {"contrat", "application/octet-stream"},
        {"Devis.PDF", "application/pdf"},
        {"a.b.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"t.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"t.xls", "application/vnd.ms-excel"},
        {"lettre.doc", "application/msword"},
        {"anim.gif", "image/gif"},
        {"photo.heic", "application/octet-stream"},
        {"note.m4a", "audio/mp4"},
        {"note.wav", "application/octet-stream"},
        {"fin.", "application/octet-stream"},
    };
    for (const auto& [name, type] : sent)
        EXPECT_EQ(att::mimeForName(name), type) << name.toStdString();

    // This table answers nothing for what it does not list, and the two disagree on purpose of
    // use: "wav" is audio/wav here but generic above, while "pdf" is known only above. A dot in a
    // folder name, as in "dossier.v2/photo", must not be taken for an extension.
    const QList<std::pair<QString, std::optional<QString>>> byPath{
        {"/v/clip.MOV", "video/quicktime"},
        {"/v/clip.3gpp", "video/3gpp"},
        {"/v/clip.m4v", "video/mp4"},
        {"/a/voix.opus", "audio/ogg"},
        {"/a/voix.aac", "audio/mp4"},
        {"/a/voix.wav", "audio/wav"},
        {"/d/devis.pdf", std::nullopt},
        {"/home/u/dossier.v2/photo", std::nullopt},
        {"photo", std::nullopt},
    };
    for (const auto& [path, type] : byPath)
        EXPECT_EQ(att::mimeDepuisChemin(path), type) << path.toStdString();
}
