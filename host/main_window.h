#pragma once

#include <QMainWindow>

namespace zerya::host {

// The program's one window. Closing it quits the program.
class MainWindow final : public QMainWindow {
public:
    static constexpr QSize kInitialSize{1280, 800};

    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace zerya::host
