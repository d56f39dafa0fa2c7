#pragma once

// The template being composed as a client will see it in WhatsApp: one
// incoming bubble on the chat background with its media or text header,
// body, footer lines and buttons. It shows what it is given and works out
// nothing about the template.

#include "templates/models/template_components.h"

#include <QByteArray>
#include <QFrame>
#include <QPixmap>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace zerya::ui {

class TemplatePreview : public QFrame {
    Q_OBJECT
public:
    explicit TemplatePreview(QWidget* parent = nullptr);

    // Draws the bubble again; the sample is drawn for an image header only,
    // once decoded off the UI thread (a sample given again is not decoded
    // again).
    void setContent(const models::ApercuModele& content, const QByteArray& sample);

private:
    void draw();
    QCoro::Task<void> decodeSample();
    QWidget* header(const models::ApercuModele& content, const QByteArray& sample, bool dark);
    QWidget* buttonsBlock(const models::ApercuModele& content, bool dark);

    QWidget* m_bubble = nullptr;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_bubbleRow = nullptr;
    // What was last given, drawn again on a change of look.
    std::optional<models::ApercuModele> m_content;
    QByteArray m_sample;
    // The sample's header band, cut from it once; null until then, or when
    // the sample is no picture.
    QPixmap m_sampleBand;
    bool m_sampleDecoding = false;
    bool m_sampleDecoded = false;
    quint64 m_sampleGeneration = 0;
};

} // namespace zerya::ui
