#pragma once

// The help of a screen: a button for its top bar and the sheet it opens,
// which lays out a help subject (models/sujet_aide.h) in one scrolling
// column. The lessons screen puts it in its bar.

#include "agent/models/sujet_aide.h"

#include <QToolButton>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

// Opens the sheet of the learning subject over the context's window;
// completes when it closes.
QCoro::Task<void> afficherLAide(QWidget* context);

// The sheet's content for a subject (its header included).
QWidget* feuilleAide(const models::SujetAide& sujet, QWidget* parent = nullptr);

class BoutonAide : public QToolButton {
    Q_OBJECT
public:
    explicit BoutonAide(models::SujetAide sujet, QWidget* parent = nullptr);

    const models::SujetAide& sujet() const { return m_sujet; }

private:
    models::SujetAide m_sujet;
};

} // namespace zerya::ui
