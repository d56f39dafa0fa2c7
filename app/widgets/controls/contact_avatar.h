#pragma once

// A contact's round picture: the photo, else the initials on a colour that
// depends on them alone, else a person symbol on grey.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace zerya::ui {

class ContactAvatar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Photo, Initials, Person };

    ContactAvatar(const QString& initials, const std::optional<QString>& avatarUrl, qreal radius,
                  QWidget* parent = nullptr);

    Kind kind() const;
    QString initials() const { return m_initials; }
    qreal radius() const { return m_radius; }
    // Photo kind only: whether the picture has arrived.
    bool photoLoaded() const { return !m_photo.isNull(); }

    // The six colours of initials, and the one for these initials: the sum
    // of their UTF-16 code units modulo 6.
    static const QList<QColor>& palette();
    static QColor colorFor(const QString& initials);
    // At least one Unicode letter (category L).
    static bool hasLetter(const QString& initials);

    static constexpr int kPhotoMaxWidth = 256;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initials;
    QString m_url;
    qreal m_radius;
    QImage m_photo;
    bool m_photoFailed = false;
};

} // namespace zerya::ui
