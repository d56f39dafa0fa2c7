#include "base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zerya::errorText;
using zerya::failureText;
using zerya::UserFacingError;

namespace {

class QuietError : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

} // namespace

TEST(ErrorText, StandardForeignAndMissingFailures)
{
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("délai dépassé"))), QStringLiteral("délai dépassé"));
    EXPECT_EQ(errorText(std::make_exception_ptr(UserFacingError(QStringLiteral("Réseau indisponible.")))),
              QStringLiteral("Réseau indisponible."));
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("erreur inconnue"));
    EXPECT_EQ(errorText(std::exception_ptr()), QStringLiteral("erreur inconnue"));
    // A failure that says nothing still says something.
    EXPECT_EQ(errorText(std::make_exception_ptr(QuietError())), QStringLiteral("erreur inconnue"));
}

// A failure written for the user speaks alone; any other is introduced.
TEST(FailureText, OwnWordsAloneOthersAfterEchec)
{
    EXPECT_EQ(failureText(std::make_exception_ptr(UserFacingError(QStringLiteral("Modèle en pause.")))),
              QStringLiteral("Modèle en pause."));
    EXPECT_EQ(failureText(std::make_exception_ptr(std::runtime_error("disque plein"))),
              QStringLiteral("Échec : disque plein"));
    EXPECT_EQ(failureText(std::make_exception_ptr(QuietError())), QStringLiteral("Échec : erreur inconnue"));
    EXPECT_EQ(failureText(std::make_exception_ptr(42)), QStringLiteral("Échec : erreur inconnue"));
}
