/*
 * Checks what a write target offers from its four fields: the channels it can be reached on, the
 * label it is shown under, and an unchanged trip through a map.
 */
#include "common/models/write_target.h"

#include <gtest/gtest.h>

using zerya::models::WriteTarget;

TEST(WriteTarget, DerivedValues)
{
    struct Case {
        WriteTarget target;
        bool whatsapp;
        bool email;
        const char* label;
    };
    // Blank fields count as missing. The label is the trimmed name, then the e-mail, then + and
    // the phone, so an address without @ is passed over and a target with none of them shows just
    // +.
    const Case cases[] = {
        {{u" Awa "_qs, u"243810000001"_qs, u"awa@x.cd"_qs, {}}, true, true, "Awa"},
        {{u"  "_qs, u"243810000001"_qs, u" awa@x.cd "_qs, {}}, true, true, "awa@x.cd"},
        {{{}, u" 243810000001 "_qs, u"pas-une-adresse"_qs, {}}, true, false, "+243810000001"},
        {{{}, u"   "_qs, u"  "_qs, u"c1"_qs}, false, false, "+"},
        {{u"Awa"_qs, {}, u"a@b"_qs, {}}, false, true, "Awa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.target.hasWhatsapp(), c.whatsapp);
        EXPECT_EQ(c.target.hasEmail(), c.email);
        EXPECT_EQ(c.target.canWrite(), c.whatsapp || c.email);
        EXPECT_EQ(c.target.label(), QString::fromUtf8(c.label));
    }
}

TEST(WriteTarget, TravelsAsMap)
{
    const WriteTarget t{u"Awa"_qs, u"243810000001"_qs, u"awa@x.cd"_qs, u"c1"_qs};
    const WriteTarget back = WriteTarget::fromMap(t.toMap());
    EXPECT_EQ(back.name, t.name);
    EXPECT_EQ(back.phone, t.phone);
    EXPECT_EQ(back.email, t.email);
    EXPECT_EQ(back.conversationId, t.conversationId);
}
