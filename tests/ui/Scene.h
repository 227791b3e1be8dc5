// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "QueueScene.h"

#include <QByteArray>

// The queue scene of a window test. Its log paths are explicit, the same on every platform; the
// per-user state folder, where the window's default paths lie, is the scene's own too
// (XDG_STATE_HOME in this process's environment), so that no test touches the user's real one.
class Scene : public QueueScene {
public:
    Scene();

    QString logPath() const { return path("twinfeed.log"); }
    QString logCopyPath() const { return path("twinfeed_old.log"); }

    // The log at logPath(); empty when there is none.
    QByteArray log() const;
};
