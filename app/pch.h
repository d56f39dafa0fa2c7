// Precompiled for the screens, the library and the tests: the logic's
// headers and the widgets'.
#pragma once

#include "pch_logic.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
