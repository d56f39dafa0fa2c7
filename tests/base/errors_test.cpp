#include "base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using zerya::errorText;

TEST(ErrorText, StandardForeignAndMissingFailures)
{
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("délai dépassé"))), QStringLiteral("délai dépassé"));
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("erreur inconnue"));
    EXPECT_EQ(errorText(std::exception_ptr()), QStringLiteral("erreur inconnue"));
}
