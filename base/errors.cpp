/*
 * Turns failures into French text. A caught exception goes through errorText or failureText, which
 * rethrow the stored pointer because its type can only be found by catching it; failureText falls
 * back on errorText for whatever is not a UserFacingError. File failures go through the two
 * fileErrorText overloads, one reading Qt's error enum, the other a std::error_code. No state is
 * kept between calls.
 */
#include "base/errors.h"

#include <QFileDevice>

namespace zerya {

// m_what is built from m_message, not from the parameter, which has been moved from by then. This
// relies on m_message being declared first in the class.
UserFacingError::UserFacingError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

QString errorText(const std::exception_ptr& error)
{
    const QString unknown = QStringLiteral("erreur inconnue");
    // Rethrowing a null exception_ptr is undefined behaviour, so this test must come first.
    if (!error)
        return unknown;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? unknown : text;
    } catch (...) {
        // Thrown types outside std::exception end here, OwnerGone for instance.
        return unknown;
    }
}

QString failureText(const std::exception_ptr& error)
{
    try {
        // A null error throws nothing and falls through to the last line, giving "Échec : erreur
        // inconnue".
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("Échec : ") + errorText(error);
}

QString fileErrorText(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        return QStringLiteral("aucune erreur");
    case QFileDevice::ReadError:
        return QStringLiteral("la lecture du fichier a échoué");
    case QFileDevice::WriteError:
        return QStringLiteral("l'écriture du fichier a échoué (disque plein ou protégé ?)");
    case QFileDevice::ResourceError:
        return QStringLiteral("les ressources du système manquent (disque plein ?)");
    case QFileDevice::OpenError:
        return QStringLiteral("le fichier ne peut pas être ouvert (absent ou accès refusé)");
    case QFileDevice::PermissionsError:
        return QStringLiteral("l'accès au fichier est refusé");
    case QFileDevice::RemoveError:
        return QStringLiteral("le fichier ne peut pas être supprimé");
    case QFileDevice::RenameError:
        return QStringLiteral("le fichier ne peut pas être renommé");
    case QFileDevice::CopyError:
        return QStringLiteral("le fichier ne peut pas être copié");
    case QFileDevice::ResizeError:
        return QStringLiteral("la taille du fichier ne peut pas être changée");
    case QFileDevice::PositionError:
        return QStringLiteral("le fichier ne peut pas être parcouru");
    case QFileDevice::AbortError:
        return QStringLiteral("l'opération sur le fichier a été interrompue");
    case QFileDevice::TimeOutError:
        return QStringLiteral("le fichier n'a pas répondu à temps");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
        // These two say nothing more precise, so they share the general text below.
        break;
    }
    return QStringLiteral("erreur du système de fichiers");
}

QString fileErrorText(const std::error_code& error)
{
    // Maps a platform's own code to its portable condition, so that one list of std::errc values
    // serves: ENOSPC on Linux compares equal to no_space_on_device. A code with no portable
    // counterpart matches none of the tests and gets the last text.
    const std::error_condition condition = error.default_error_condition();
    if (condition == std::errc::no_space_on_device)
        return QStringLiteral("le disque est plein");
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted ||
        condition == std::errc::read_only_file_system)
        return QStringLiteral("l'accès au fichier est refusé");
    if (condition == std::errc::no_such_file_or_directory || condition == std::errc::not_a_directory)
        return QStringLiteral("le fichier ou son dossier est introuvable");
    if (condition == std::errc::is_a_directory || condition == std::errc::directory_not_empty)
        return QStringLiteral("un dossier occupe cet emplacement");
    if (condition == std::errc::file_exists)
        return QStringLiteral("un fichier occupe déjà cet emplacement");
    if (condition == std::errc::cross_device_link)
        return QStringLiteral("le fichier ne peut pas changer de disque");
    if (condition == std::errc::io_error)
        return QStringLiteral("la lecture ou l'écriture du disque a échoué");
    return QStringLiteral("erreur du système de fichiers");
}

} // namespace zerya
