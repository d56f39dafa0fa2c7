#pragma once

// The search box of list screens and the one matching rule they filter
// with: no regard to case, to common French and Western European accents,
// nor to spaces at both ends.

#include "common/theme/zerya_theme.h"

#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QToolButton;

namespace zerya::ui {
class ProgressRing;
}

namespace zerya::ui {

class ZeryaSearchField : public QWidget {
    Q_OBJECT
public:
    // The insets most screens pass.
    static QMargins standardInsets() { return QMargins(theme::space::m, theme::space::s, theme::space::m,
                                                       theme::space::s); }

    ZeryaSearchField(std::function<void(const QString&)> onChanged, const QString& hint, QMargins insets = {},
                     const QString& initialValue = {}, QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* lineEdit() const { return m_ctrl; }
    // Empties the box without reporting a change (the caller already reset
    // what the box drives).
    void clearQuietly();
    // What sits after the text, when the owner knows better than the box:
    // a small progress ring while busy, else the clear cross when
    // `clearable`, else nothing.
    void setTrailing(bool busy, bool clearable);

    // Lower case, accents folded (à→a, ç→c, œ→o, æ→a…), trimmed; inner
    // spaces stay as they are.
    static QString normalise(const QString& text);
    // An empty query matches everything; otherwise one of the texts must
    // contain it, both normalised.
    static bool correspond(const QString& query, const QStringList& texts);

private:
    void onEdited(const QString& text);
    void restyle();

    std::function<void(const QString&)> m_onChanged;
    QLineEdit* m_ctrl;
    QToolButton* m_clear;
    ProgressRing* m_busy;
    QAction* m_search;
};

} // namespace zerya::ui
