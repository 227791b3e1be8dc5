// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace engine {
enum class Field;
enum class Display;
enum class HeaderField;
enum class Command;
enum class Timer;
} // namespace engine

namespace ui {

// The window's control for each of the engine's roles, by its objectName: "txtQueue", "Label5",
// "listLog3", "Check1", "Timer1", ...
const char* controlName(engine::Field field);
const char* controlName(engine::Display display);
const char* controlName(engine::HeaderField field);
const char* controlName(engine::Command command);
const char* controlName(engine::Timer timer);

} // namespace ui
