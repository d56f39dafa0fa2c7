#pragma once

class QApplication;

namespace zerya::host {

// Qt's own dialogs (print, files, buttons) in French; false when Qt's French
// catalogue is missing.
bool installFrenchTranslations(QApplication& app);

// The whole program: application object, window, print channel, library.
int runHost(int argc, char** argv);

} // namespace zerya::host
