// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace engine {

enum class Field;

// The text that a field holds until the settings or the operator change it: the same in the
// window, the headless panel and the engine's load without settings.
QString defaultText(Field field);

// The clear timer's interval: armed at it when the window opens and by every Start.
inline constexpr int kClearInterval = 60000;

} // namespace engine
