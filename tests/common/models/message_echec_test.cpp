/*
 * Checks the text shown for a failure, made either from a raw string or from a caught exception. A
 * string loses its leading code or its exception prefix, and an exception pointer is worded
 * according to its type.
 */
#include "common/models/message_echec.h"

#include "common/cloud/callable_client.h"
#include "platform/cloud/cloud_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zerya::models::messageEchec;

TEST(MessageEchec, CutsAfterTheCodeOrDropsTheExceptionPrefix)
{
    // The cut falls after the first "] " that is not at the very start, so later brackets stay.
    // Only without such a cut is "Exception: " removed, and then just its first occurrence.
    const struct {
        const char* texte;
        const char* attendu;
    } cas[] = {
        {"", ""},
        {"Réseau indisponible.", "Réseau indisponible."},
        {"[cloud_firestore/permission-denied] Accès refusé", "Accès refusé"},
        {"Échec : [a] b ] c", "b ] c"},
        // At the very start the pair is not a code's end.
        {"] début", "] début"},
        {"x] ", ""},
        {"Exception: Nom requis", "Nom requis"},
        {"Erreur Exception: un Exception: deux", "Erreur un Exception: deux"},
        {"[code] Exception: garde", "Exception: garde"},
        {"sans]espace", "sans]espace"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(messageEchec(QString::fromUtf8(c.texte)), QString::fromUtf8(c.attendu)) << c.texte;
}

TEST(MessageEchec, WordsACaughtFailure)
{
    using zerya::data::CallableException;
    // The two exceptions that carry a code give their message alone; a standard exception gets the
    // "Échec : " prefix.
    EXPECT_EQ(messageEchec(std::make_exception_ptr(CallableException(QStringLiteral("Adresse déjà utilisée."),
                                                                     QStringLiteral("already-exists")))),
              QStringLiteral("Adresse déjà utilisée."));
    EXPECT_EQ(messageEchec(std::make_exception_ptr(zerya::cloud::FirestoreException(
                  QStringLiteral("not-found"), QStringLiteral("Document absent")))),
              QStringLiteral("Document absent"));
    EXPECT_EQ(messageEchec(std::make_exception_ptr(std::runtime_error("disque plein"))),
              QStringLiteral("Échec : disque plein"));
}
