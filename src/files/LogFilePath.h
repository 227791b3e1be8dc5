// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace files {

// The file that a log or log copy path names, as the relay may write, replace or delete it: the
// path's links followed only where Linux's protected-symlinks rule would follow them (a link that
// another user planted in /tmp is not), and the file there, when there is one, not another user's.
struct LogFilePath {
    // The file itself: the path, absolute, without links. Empty when it may not be used.
    QString file;
    // Why the path may not be used, in the system's words; empty when it may.
    QString problem;

    static LogFilePath of(const QString& path);
};

} // namespace files
