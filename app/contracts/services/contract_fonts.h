#pragma once

// The nine font families a contract may use. Roboto, Open Sans and Lato come
// from the system's font packages and are loaded from their files; the
// others have no package and fall back to Roboto. Nothing is downloaded.

#include <QString>
#include <QStringList>

namespace zerya::services {

inline const QString kContractBaseFamily = QStringLiteral("Roboto");

// In the order the editor offers them.
const QStringList& contractFontNames();

// Loads the packaged faces once (a missing file is skipped). UI thread,
// before any contract is laid out.
void loadContractFonts();

// The family that draws `name`: the name itself when its faces are loaded,
// Roboto otherwise.
QString contractFontFamily(const QString& name);
// Whether a family's faces are loaded.
bool contractFontAvailable(const QString& family);

} // namespace zerya::services
