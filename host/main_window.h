#pragma once

#include <QMainWindow>

namespace zerya::host {

// The program's one window. Closing it quits the program. Its size and
// position are kept in the device preferences and given back at the next
// start.
class MainWindow final : public QMainWindow {
public:
    static constexpr QSize kInitialSize{1280, 800};
    // The device preference that holds the window's frame.
    static constexpr char kGeometryKey[] = "fenetre/geometrie";

    explicit MainWindow(QWidget* parent = nullptr);

    void saveFrame() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool restoreFrame();
};

} // namespace zerya::host
