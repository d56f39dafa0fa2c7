#pragma once

// "Visez le code": the page that reads the clock-in station's QR code. With a
// camera it reads the camera's picture; without one (most desktops) it reads
// a picture file of the station's screen ("Choisir une image"). The first
// clock-in payload seen closes the page with it.

#include "common/models/code_pointage.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QLabel;
class QPushButton;
class QToolButton;

namespace zerya::media {
class CameraFeed;
}

namespace zerya::ui {

class ScanPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCadre = 240; // the aiming frame's side

    using Fin = std::function<void(std::optional<models::ChargeQrLue>)>;

    // onFin is called once: with the payload read, or none when the user
    // goes back. The camera, if any, starts at once.
    explicit ScanPage(Fin onFin, QWidget* parent = nullptr);
    ~ScanPage() override;

    // A report of codes read: the first clock-in payload closes the page; a
    // code seen before in this page is left out, a foreign one changes the
    // line of help for good.
    void signaler(const QStringList& textes);
    // Reads the picture's codes off the UI thread, then reports them.
    QCoro::Task<void> lireImage(QImage image);
    // Asks for a picture file, then reads it.
    void choisirImage();
    // Back without a payload.
    void revenir();

    QString consigne() const;
    bool cameraActive() const { return m_camera != nullptr; }
    bool termine() const { return m_termine; }
    QToolButton* lampe() const { return m_lampe; }
    QPushButton* boutonImage() const { return m_image; }

    static QString texteConsigne();
    static QString texteMauvaisCode();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void demarrerCamera();
    void arreterCamera();
    void finir(std::optional<models::ChargeQrLue> lue);
    QCoro::Task<void> lireFichier(QString chemin);
    QCoro::Task<void> lire(QImage image, bool camera);

    Fin m_onFin;
    bool m_termine = false;
    bool m_mauvais = false;
    bool m_enLecture = false; // a camera frame is being decoded
    QSet<QString> m_vus;
    QImage m_vue; // the camera's picture behind the frame, or the picture read inside it
    bool m_vueCamera = false;
    QWidget* m_barre = nullptr;
    QLabel* m_consigne = nullptr;
    QToolButton* m_lampe = nullptr;
    QPushButton* m_image = nullptr;
    QPointer<QFileDialog> m_dialogue;
    std::unique_ptr<media::CameraFeed> m_camera;
};

} // namespace zerya::ui
