/*
 * Runs the system's save dialog, starting in the downloads folder with the suggested name and a
 * filter derived from its extension. Callers reach it through one accessor, which prefers an
 * installed replacement.
 */
#include "platform/files/save_dialog.h"

#include "platform/paths/standard_paths.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

namespace zerya::files {

namespace {

// "Fichiers PDF (*.pdf)" for "facture.pdf", then every file.
QString filterFor(const QString& suggestedName)
{
    const QString all = QStringLiteral("Tous les fichiers (*)");
    // Only the last dot counts: "a.tar.gz" gives "gz", while "notes." gives an empty extension and
    // so the general filter.
    const qsizetype dot = suggestedName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : suggestedName.mid(dot + 1);
    if (ext.isEmpty() || ext.size() > 8)
        return all;
    // Only ASCII letters and digits pass, which keeps characters with a meaning in the filter
    // syntax, such as ")" or ";", out of it.
    for (QChar c : ext) {
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return all;
    }
    return QStringLiteral("Fichiers %1 (*.%2);;%3").arg(ext.toUpper(), ext, all);
}

class SystemSaveDialog final : public SaveDialog {
public:
    std::optional<QString> askSavePath(const QString& suggestedName) override
    {
        const QString start = QDir(paths::downloadsFolder()).filePath(suggestedName);
        const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                            QStringLiteral("Enregistrer sous"), start,
                                                            filterFor(suggestedName));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
};

SaveDialog*& installedDialog()
{
    static SaveDialog* dialog = nullptr;
    return dialog;
}

} // namespace

SaveDialog& saveDialog()
{
    static SystemSaveDialog system;
    return installedDialog() ? *installedDialog() : system;
}

// The dialog is not owned: it must stay alive until another or null is set.
void setSaveDialog(SaveDialog* dialog)
{
    installedDialog() = dialog;
}

} // namespace zerya::files
