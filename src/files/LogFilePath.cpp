// SPDX-License-Identifier: Apache-2.0
#include "files/LogFilePath.h"

#include "platform/FileOwner.h"
#include "platform/FollowedPath.h"

#include <QFileInfo>

namespace files {

// Settles which file a log path really means, in two steps that each end with a problem text
// instead of a file.
LogFilePath LogFilePath::of(const QString& path)
{
    const platform::FollowedPath followed =
        platform::followLinks(QFileInfo(path).filesystemFilePath());
    if (!followed.refusal.empty())
        return {{}, QString::fromLocal8Bit(followed.refusal)};
    // Asks about the followed file, not path, since a link's owner says nothing about its
    // target's.
    if (const std::string owner = platform::otherUsersFile(followed.file); !owner.empty())
        return {{}, QString::fromLocal8Bit(owner)};
    return {QFileInfo(followed.file).filePath(), {}};
}

} // namespace files
