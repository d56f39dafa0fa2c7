#pragma once

// The small pieces of "Écrire une annonce": its cards, notes and fields.

#include <QColor>
#include <QString>
#include <QStringView>

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace zerya::ui {

// A multi-line field at least minLines high that grows with its text
// (maxLines 0: without limit).
QPlainTextEdit* adGrowingEdit(const QString& name, int minLines, int maxLines, QWidget* parent);
// In the theme's primary colour.
QLabel* adIcon(QStringView name, int size, QWidget* parent);
QFrame* adCard(const QString& name, QWidget* parent);
QString adTitleStyle();
// Colours of their own, the same in both themes.
QString adColouredStyle(const QColor& colour);
// The grey notes under a field, in the grey of the theme of the moment.
QLabel* adNote(QLabel* label);
// Shows the picture of the URL in the label, at most width wide; failed()
// runs instead when it cannot be had.
void adShowPicture(QLabel* label, const QString& url, int width, std::function<void()> failed);

} // namespace zerya::ui
