/*
 * Runs a cleaner over UTF-8 samples and compares the result with text a Latin-1 PDF font can show.
 * Signs with a plain equivalent are replaced, Latin-1 letters stay, and the rest is dropped
 * without a placeholder.
 */
#include "common/documents/texte_pdf.h"

#include <gtest/gtest.h>

using zerya::documents::nettoyerPourPdf;

namespace {

TEST(TextePdf, MapsTypographicSignsKeepsLatin1AndDropsTheRest)
{
    // The output can be longer than the input, since one sign may become several: the ellipsis
    // gives three dots, the euro sign three letters. Spaces around a dropped word both stay, hence
    // the two spaces in "5  .".
    const struct {
        const char* texte;
        const char* attendu;
    } cases[] = {
        {"", ""},
        // Latin-1 up to U+00FF stays; U+0100 is the first one dropped.
        {"Cong\u00E9s \u00E0 l'\u00E9t\u00E9, \u00E7a \u00F4te \u00AB tout \u00BB \u00FF\u0100",
         "Cong\u00E9s \u00E0 l'\u00E9t\u00E9, \u00E7a \u00F4te \u00AB tout \u00BB \u00FF"},
        {"c\u0153ur", "coeur"},
        {"\u0152uvres \u2014 S\u0152UR", "OEuvres - SOEUR"},
        {"Article 3 \u2014 Retards", "Article 3 - Retards"},
        {"1\u20132 \u2012 3 \u2212 4", "1-2 - 3 - 4"},
        {"\u2022 Retard \u2192 Bl\u00E2me", "- Retard -> Bl\u00E2me"},
        {"\u2190 retour", "<- retour"},
        {"Suite\u2026", "Suite..."},
        {"\u2018a\u2019 \u201Ab\u2032", "'a' 'b'"},
        {"\u201Ca\u201D \u201Eb\u2033", "\"a\" \"b\""},
        {"15\u00A0000\u202F\u20AC\u2009!", "15 000 EUR !"},
        {"15 \u20AC", "15 EUR"},
        {"\u2713 \u2714 \u2717", "v v x"},
        {"5\u2030 \u03B1\u03B2 \u0416\u0443\u043A.", "5  ."},
        {"\xF0\x9F\x98\x80\xF0\x9F\x8E\x89", ""},
        // A pair is one code point: dropped whole, its neighbours kept.
        {"a\xF0\x9F\x98\x80\u2014\xF0\x9D\x90\x80" "b", "a-b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(documents::nettoyerPourPdf(QString::fromUtf8(c.texte)), QString::fromUtf8(c.attendu)) << c.texte;
}

} // namespace
