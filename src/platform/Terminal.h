// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace platform {

// Whether standard output goes to a terminal (a console on Windows), where bytes that are not
// text must never go raw: they could be taken for the terminal's control sequences.
bool standardOutputIsTerminal();

} // namespace platform
