// libzerya_media.so: the camera's pictures on Qt Multimedia.

#include "platform/media/media_qt.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace zerya::media::qt {

namespace {

QCameraDevice backCameraOrDefault()
{
    // The first back camera in the list wins. A webcam that reports no position is only used as
    // the default input.
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice& c : cameras)
        if (c.position() == QCameraDevice::BackFace)
            return c;
    return QMediaDevices::defaultVideoInput();
}

class QtCameraFeed final : public CameraFeed {
public:
    QtCameraFeed(std::function<bool()> wanted, std::function<void(const QImage&)> take)
        : m_camera(backCameraOrDefault())
    {
        m_session.setCamera(&m_camera);
        m_session.setVideoOutput(&m_sink);
        // The sink is also the connection's context, so a frame emitted on another thread is
        // queued to the thread that built the feed. toImage() is costly, hence wanted() is asked
        // first, for each valid frame.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink,
                         [wanted = std::move(wanted), take = std::move(take)](const QVideoFrame& frame) {
                             if (frame.isValid() && wanted())
                                 take(frame.toImage());
                         });
        m_camera.start();
    }

    ~QtCameraFeed() override
    {
        // Disconnecting comes first, so that stopping the camera cannot hand over a last picture.
        m_sink.disconnect();
        m_camera.stop();
        m_session.setCamera(nullptr);
        m_session.setVideoOutput(nullptr);
    }

    void toggleTorch() override
    {
        if (!m_camera.isActive() || !m_camera.isTorchModeSupported(QCamera::TorchOn))
            return;
        // Any mode other than TorchOn, TorchAuto included, switches the torch on.
        m_camera.setTorchMode(m_camera.torchMode() == QCamera::TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
    }

private:
    QCamera m_camera;
    QVideoSink m_sink;
    // Declared last and so destroyed first, while the camera and sink it refers to still exist.
    QMediaCaptureSession m_session;
};

} // namespace

std::unique_ptr<CameraFeed> startCameraFeed(std::function<bool()> wanted, std::function<void(const QImage&)> take)
{
    // Checked before building, so that the feed is never made on a null device.
    if (QMediaDevices::videoInputs().isEmpty())
        return nullptr;
    return std::make_unique<QtCameraFeed>(std::move(wanted), std::move(take));
}

} // namespace zerya::media::qt
