#pragma once

#include "QueueScene.h"

#include <QByteArray>

// The queue scene of a window test, with the state folder that the default log goes to put into
// this process's environment (XDG_STATE_HOME), where the window and a started program find it.
class Scene : public QueueScene {
public:
    Scene();

    // The default log as a relay of this scene writes it; empty when there is none.
    QByteArray log() const;
};
