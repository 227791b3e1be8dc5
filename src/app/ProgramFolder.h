#pragma once

#include <QString>

namespace app {

// The folder of the running program's executable, found without an application object.
QString programFolder();

} // namespace app
