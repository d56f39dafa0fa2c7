/*
 * Checks the French texts made from failures: the bare text of an exception, the sentence shown to
 * the person, and the wording for file errors. Whatever carries no usable text must end in a fixed
 * fallback, never in an empty message.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

using zerya::errorText;
using zerya::failureText;
using zerya::UserFacingError;

namespace {

// An exception with an empty text, to reach the fallback through the standard exception path.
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
    // An int can be thrown but has no what(), so there is no text to take from it.
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("erreur inconnue"));
    // Rethrowing a null exception_ptr is undefined behaviour, so this case must be told apart
    // before any rethrow.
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
    // The introduction is put before the fallback too, so the result is never "Échec : " followed
    // by nothing.
    EXPECT_EQ(failureText(std::make_exception_ptr(QuietError())), QStringLiteral("Échec : erreur inconnue"));
    EXPECT_EQ(failureText(std::make_exception_ptr(42)), QStringLiteral("Échec : erreur inconnue"));
}

// Qt and the system describe file failures in English; the person reads French.
TEST(FileErrorText, FileFailuresInFrench)
{
    QFile missing(QStringLiteral("/nonexistent-folder/absent.txt"));
    // The open has to fail first: it is what leaves an error on the QFile for fileErrorText to
    // describe.
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(zerya::fileErrorText(missing), QStringLiteral("le fichier ne peut pas être ouvert (absent ou accès refusé)"));

    // Different codes may share a sentence, as the two refusals of access do. The last row has no
    // sentence of its own and gets the general one.
    const struct {
        std::errc code;
        const char* text;
    } cases[] = {
        {std::errc::no_space_on_device, "le disque est plein"},
        {std::errc::permission_denied, "l'accès au fichier est refusé"},
        {std::errc::read_only_file_system, "l'accès au fichier est refusé"},
        {std::errc::no_such_file_or_directory, "le fichier ou son dossier est introuvable"},
        {std::errc::is_a_directory, "un dossier occupe cet emplacement"},
        {std::errc::too_many_links, "erreur du système de fichiers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zerya::fileErrorText(std::make_error_code(c.code)), QString::fromUtf8(c.text)) << c.text;
}
