#pragma once

// The dialog that names a product category, new or renamed: the categories
// screen and the item form ask through it. Enter confirms.

#include "common/models/product_category.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace zerya::ui {

// The trimmed name confirmed; none when cancelled, closed or left empty.
QCoro::Task<std::optional<QString>> askCategoryName(QWidget* from, std::optional<models::ProductCategory> existing);

// Said when a name typed for a new category is an existing one's.
QString categoryReusedText(const models::ProductCategory& category);

} // namespace zerya::ui
