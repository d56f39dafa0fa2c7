/*
 * Checks how a stored mail document becomes an EmailMessage, and what is then derived from it: the
 * name to show, the hours left before a spam purge, and the label, icon and file name of
 * attachments. fromDoc accepts missing keys and fills in defaults, but refuses many present values
 * of another type with a UserFacingError. The folder drives much of the rest, since it sets the
 * incoming and spam flags on which the shown name and the purge countdown depend. Message tests
 * run under a virtual clock, because a missing date takes the current time.
 */
#include "mail/models/email_message.h"

#include "base/clock.h"
#include "base/errors.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::EmailAttachment;
using models::EmailMessage;

namespace {

const QDateTime kMailNow(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);

// Installs the virtual clock as the current one for each test. The member exists before the
// constructor body runs and is destroyed after the destructor body, so the current clock does not
// point to a dead object.
class EmailMessageTest : public ::testing::Test {
protected:
    VirtualClock clock{kMailNow};
    EmailMessageTest() { Clock::setCurrent(&clock); }
    ~EmailMessageTest() override { Clock::setCurrent(nullptr); }
};

TEST_F(EmailMessageTest, AnEmptyDocumentReadsAsAllDefaults)
{
    const EmailMessage m = EmailMessage::fromDoc(QStringLiteral("e1"), {});
    EXPECT_EQ(m.id, QStringLiteral("e1"));
    EXPECT_TRUE(m.isIncoming);
    EXPECT_FALSE(m.isSpam);
    EXPECT_FALSE(m.spamAt.has_value());
    EXPECT_EQ(m.from, QString());
    EXPECT_EQ(m.subject, QString());
    // A document without a date is dated by the current clock, which is why the fixture has to
    // replace it.
    EXPECT_EQ(m.date, kMailNow);
    EXPECT_FALSE(m.read);
    EXPECT_EQ(m.attachments, 0);
    EXPECT_TRUE(m.attachmentsList.isEmpty());
    // The conversation and reply links are optional and stay without a value, whereas missing text
    // fields such as byUid become empty strings.
    EXPECT_FALSE(m.conversationId.has_value());
    EXPECT_FALSE(m.inReplyToId.has_value());
    EXPECT_EQ(m.byUid, QString());
}

TEST_F(EmailMessageTest, TheFolderSaysIncomingAndSpam)
{
    struct Case {
        QVariant folder;
        bool incoming;
        bool spam;
    };
    // An invalid QVariant stands for a document without the folder key. Missing, "in" and "spam"
    // count as incoming; the other names tried do not, and that includes "archive", which is not a
    // draft or a sent mail.
    const Case cases[] = {
        {QVariant(), true, false},
        {QStringLiteral("in"), true, false},
        {QStringLiteral("spam"), true, true},
        {QStringLiteral("out"), false, false},
        {QStringLiteral("draft"), false, false},
        {QStringLiteral("archive"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toString().toStdString());
        QVariantMap doc;
        // The key is left out rather than stored as null, so this row tests absence itself.
        if (c.folder.isValid())
            doc.insert(QStringLiteral("folder"), c.folder);
        const EmailMessage m = EmailMessage::fromDoc(QStringLiteral("e"), doc);
        EXPECT_EQ(m.isIncoming, c.incoming);
        EXPECT_EQ(m.isSpam, c.spam);
    }
}

TEST_F(EmailMessageTest, StoredValuesAreReadWithTheirTypes)
{
    const QDateTime date(QDate(2026, 3, 9), QTime(8, 30), Qt::UTC);
    // Fractions are cut, not rounded: 2.9 gives 2 and 12.7 gives 12. The list entry that is not a
    // map is dropped, so one attachment is left. An empty conversationId reads as no value, and a
    // stored null reads as the default instead of failing as a wrong type.
    const QVariantMap doc{
        {QStringLiteral("folder"), QStringLiteral("draft")},
        {QStringLiteral("from"), QStringLiteral("a@b.cd")},
        {QStringLiteral("date"), date},
        {QStringLiteral("read"), true},
        {QStringLiteral("attachments"), 2.9},
        {QStringLiteral("attachmentsList"),
         QVariantList{QStringLiteral("pas une pièce"),
                      QVariantMap{{QStringLiteral("url"), QStringLiteral("https://x/y")}, {QStringLiteral("size"), 12.7}}}},
        {QStringLiteral("conversationId"), QString()},
        {QStringLiteral("inReplyToId"), QStringLiteral("m7")},
        {QStringLiteral("byUid"), QStringLiteral("u1")},
        {QStringLiteral("contactName"), QVariant()}, // null as stored for "none"
    };
    const EmailMessage m = EmailMessage::fromDoc(QStringLiteral("e"), doc);
    EXPECT_EQ(m.from, QStringLiteral("a@b.cd"));
    EXPECT_EQ(m.date, date);
    EXPECT_TRUE(m.read);
    EXPECT_EQ(m.attachments, 2);
    // Stops the test here if the list is empty, since at(0) below needs an element.
    ASSERT_EQ(m.attachmentsList.size(), 1);
    EXPECT_EQ(m.attachmentsList.at(0).name, QStringLiteral("piece-jointe"));
    EXPECT_EQ(m.attachmentsList.at(0).size, 12);
    EXPECT_FALSE(m.conversationId.has_value());
    EXPECT_EQ(m.inReplyToId, QStringLiteral("m7"));
    EXPECT_EQ(m.byUid, QStringLiteral("u1"));
    EXPECT_EQ(m.contactName, QString());

    // A count without its list, and a list that is no list.
    const EmailMessage counted = EmailMessage::fromDoc(
        QStringLiteral("e"), {{QStringLiteral("attachments"), 2}, {QStringLiteral("attachmentsList"), QStringLiteral("x")}});
    // The count is read from its own key, not from the list, so the two may disagree. A list of
    // the wrong type is taken as empty rather than refused, unlike the fields of the next test.
    EXPECT_EQ(counted.attachments, 2);
    EXPECT_TRUE(counted.attachmentsList.isEmpty());
}

TEST_F(EmailMessageTest, APresentKeyOfAnotherTypeIsRefused)
{
    // Values are not converted even when they look convertible: "2" is no number, "true" no
    // boolean, an ISO text no date, and a long integer no spamAt. One key per document keeps each
    // failure tied to one field.
    const std::pair<const char*, QVariant> cases[] = {
        {"subject", 12},
        {"folder", true},
        {"read", QStringLiteral("true")},
        {"attachments", QStringLiteral("2")},
        {"date", QStringLiteral("2026-03-09")},
        {"spamAt", 1760000000000LL},
        {"conversationId", 5},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        const QVariantMap doc{{QString::fromLatin1(key), value}};
        EXPECT_THROW(EmailMessage::fromDoc(QStringLiteral("e"), doc), UserFacingError);
    }
}

TEST_F(EmailMessageTest, DisplayName)
{
    struct Case {
        const char* folder;
        const char* contactName;
        const char* fromName;
        const char* from;
        const char* to;
        const char* expected;
    };
    // A contact name wins in either direction. Without one, incoming mail, spam included, falls
    // back to the sender's name and then address. Outgoing mail skips the sender, so "Jean" is
    // passed over and the recipient's address is shown.
    const Case cases[] = {
        {"in", "Amani", "Jean", "j@x.cd", "moi@x.cd", "Amani"},
        {"in", "", "Jean", "j@x.cd", "moi@x.cd", "Jean"},
        {"in", "", "", "j@x.cd", "moi@x.cd", "j@x.cd"},
        {"spam", "", "", "mailer@x.cd", "moi@x.cd", "mailer@x.cd"},
        {"out", "", "Jean", "j@x.cd", "client@x.cd", "client@x.cd"},
        {"out", "Amani", "", "", "client@x.cd", "Amani"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const QVariantMap doc{{QStringLiteral("folder"), QString::fromLatin1(c.folder)},
                              {QStringLiteral("contactName"), QString::fromLatin1(c.contactName)},
                              {QStringLiteral("fromName"), QString::fromLatin1(c.fromName)},
                              {QStringLiteral("from"), QString::fromLatin1(c.from)},
                              {QStringLiteral("to"), QString::fromLatin1(c.to)}};
        EXPECT_EQ(EmailMessage::fromDoc(QStringLiteral("e"), doc).displayName(), QString::fromLatin1(c.expected));
    }
}

TEST_F(EmailMessageTest, HoursBeforeThePurge)
{
    struct Case {
        const char* what;
        const char* folder;
        std::optional<qint64> filedMinutesAgo;
        std::optional<int> expected;
    };
    // The countdown starts at 24 hours. After 90 minutes 22.5 hours remain, given as 23. Three
    // days would give -48, held at 0, but nothing caps the top: a filing date two hours ahead
    // gives 26. Without spamAt, or outside the spam folder, there is no value at all, which is
    // different from 0.
    const Case cases[] = {
        {"90 minutes ago", "spam", 90, 23},
        {"just filed", "spam", 0, 24},
        {"24 hours ago", "spam", 24 * 60, 0},
        {"three days ago", "spam", 3 * 24 * 60, 0},
        {"in two hours", "spam", -120, 26},
        {"no spamAt", "spam", std::nullopt, std::nullopt},
        {"not spam", "in", 90, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap doc{{QStringLiteral("folder"), QString::fromLatin1(c.folder)}};
        // Minutes ago become negative seconds: 90 gives -5400, and -120 gives +7200, a date in the
        // future.
        if (c.filedMinutesAgo)
            doc.insert(QStringLiteral("spamAt"), kMailNow.addSecs(-*c.filedMinutesAgo * 60));
        EXPECT_EQ(EmailMessage::fromDoc(QStringLiteral("e"), doc).heuresAvantPurge(kMailNow), c.expected);
    }
}

TEST(EmailAttachmentTest, FromMapDefaultsAndBackToTheMap)
{
    const EmailAttachment none = EmailAttachment::fromMap({});
    EXPECT_EQ(none.name, QStringLiteral("piece-jointe"));
    EXPECT_EQ(none.url, QString());
    EXPECT_EQ(none.contentType, QString());
    EXPECT_EQ(none.size, 0);

    // The map holds the four fields of an attachment, so toMap() can be compared with it whole; a
    // key lost or added on the way back would show.
    const QVariantMap stored{{QStringLiteral("name"), QStringLiteral("devis.pdf")},
                             {QStringLiteral("url"), QStringLiteral("https://x/devis.pdf")},
                             {QStringLiteral("contentType"), QStringLiteral("application/pdf")},
                             {QStringLiteral("size"), qint64(2048)}};
    const EmailAttachment read = EmailAttachment::fromMap(stored);
    EXPECT_EQ(read.name, QStringLiteral("devis.pdf"));
    EXPECT_EQ(read.toMap(), stored);
}

TEST(EmailAttachmentTest, SizeLabel)
{
    // Zero and negative sizes give no label. Below 1048576 bytes the size is in whole Ko, rounded
    // to the nearest: 511 gives 0, 512 gives 1, 1536 gives 2. The unit is chosen on raw bytes
    // before rounding, so 1048575 reads "1024 Ko" and not "1,0 Mo". Mo values have one decimal
    // after a comma.
    const std::pair<qint64, const char*> cases[] = {
        {-5, ""},           {0, ""},
        {1, "0 Ko"},        {500, "0 Ko"},
        {511, "0 Ko"},      {512, "1 Ko"},
        {1536, "2 Ko"},     {1048575, "1024 Ko"},
        {1048576, "1,0 Mo"}, {1572864, "1,5 Mo"},
        {20971520, "20,0 Mo"},
    };
    for (const auto& [size, label] : cases) {
        SCOPED_TRACE(size);
        EmailAttachment a;
        a.size = size;
        EXPECT_EQ(a.sizeLabel(), QString::fromLatin1(label));
    }
}

TEST(EmailAttachmentTest, CleanAttachmentName)
{
    // Each listed character becomes one underscore, so the length is kept. Spaces and accented
    // letters stay as they are.
    EXPECT_EQ(models::cleanAttachmentName(QStringLiteral("a/b\\c?d%e*f:g|h\"i<j>k#l.pdf")),
              QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l.pdf"));
    EXPECT_EQ(models::cleanAttachmentName(QStringLiteral("devis été 2026.pdf")), QStringLiteral("devis été 2026.pdf"));
    // Dots are kept and slashes replaced, so a path turns into a single file name with no folder
    // part.
    EXPECT_EQ(models::cleanAttachmentName(QStringLiteral("../../etc/passwd")), QStringLiteral(".._.._etc_passwd"));
}

TEST(EmailAttachmentTest, IconFor)
{
    struct Case {
        const char* contentType;
        const char* name;
        const char* icon;
    };
    // A known content type wins over the name: "image/png" called scan.pdf gets the image icon.
    // Otherwise the extension decides, in any case, as with DEVIS.PDF. A .png name does not help
    // "IMAGE/PNG", so that row ends on the generic icon.
    const Case cases[] = {
        {"image/png", "scan.pdf", "image"},
        {"IMAGE/PNG", "photo.png", "insert_drive_file"}, // the type is compared as given
        {"application/pdf", "devis", "picture_as_pdf"},
        {"application/octet-stream", "DEVIS.PDF", "picture_as_pdf"},
        {"audio/mpeg", "note.mp3", "music_note"},
        {"video/mp4", "clip.mp4", "videocam"},
        {"application/octet-stream", "stock.XLSX", "table_chart"},
        {"", "vieux.xls", "table_chart"},
        {"text/csv", "export.csv", "table_chart"},
        {"", "lettre.doc", "description"},
        {"", "lettre.DOCX", "description"},
        {"application/zip", "archive.zip", "insert_drive_file"},
        {"", "", "insert_drive_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(models::iconFor(QString::fromLatin1(c.contentType), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.icon));
    }
}

} // namespace
