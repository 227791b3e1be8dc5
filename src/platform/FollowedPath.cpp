// SPDX-License-Identifier: Apache-2.0
#include "platform/FollowedPath.h"

#ifndef _WIN32
#include "platform/UserName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <vector>
#endif

namespace platform {

namespace fs = std::filesystem;

#ifdef _WIN32

FollowedPath followLinks(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = path.empty() ? path : fs::absolute(path, error);
    return {error ? path : absolute.lexically_normal(), {}};
}

#else

namespace {

// As many links as Linux follows in one lookup.
constexpr int kMaxLinks = 40;

// The link's text; empty when it cannot be read.
std::string linkText(const fs::path& link)
{
    std::vector<char> text(256);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
        if (length < 0)
            return {};
        if (std::size_t(length) < text.size())
            return std::string(text.data(), std::size_t(length));
        text.resize(text.size() * 2);
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rule of fs.protected_symlinks: whether the link may be followed out of its folder.
bool mayFollow(const struct stat& link, const struct stat& folder)
{
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    return link.st_uid == ::geteuid() || (folder.st_mode & kShared) != kShared ||
           link.st_uid == folder.st_uid;
}

} // namespace

FollowedPath followLinks(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = path.empty() ? path : fs::absolute(path, error);
    if (absolute.empty() || error)
        return {path, {}}; // no name, or no current folder: the open says why
    const fs::path relative = absolute.relative_path();
    std::deque<fs::path> rest(relative.begin(), relative.end());
    // Always a folder's path without links, so that ".." and a relative link's text go from it.
    fs::path followed = absolute.root_path();
    int links = 0;
    while (!rest.empty()) {
        const fs::path name = rest.front();
        rest.pop_front();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            followed = followed.parent_path();
            continue;
        }
        const fs::path next = followed / name;
        struct stat link = {};
        if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            followed = next; // a file, a folder, or missing: the rest goes on from it as written
            continue;
        }
        if (++links > kMaxLinks)
            return {{}, "too many links in " + path.string()};
        struct stat folder = {};
        if (::stat(followed.c_str(), &folder) == 0 && !mayFollow(link, folder))
            return {{},
                    "the link " + next.string() + " belongs to " + userName(link.st_uid) + ", in " +
                        followed.string() + ", which everyone may write to, has the " +
                        "sticky bit and belongs to " + userName(folder.st_uid) + ": not followed"};
        const fs::path text = linkText(next);
        const fs::path named = text.is_absolute() ? text : followed / text;
        struct stat reached = {};
        struct stat atNamed = {};
        if (text.empty() ||
            (::stat(next.c_str(), &reached) == 0 &&
             (::stat(named.c_str(), &atNamed) != 0 || !sameFile(reached, atNamed)))) {
            followed = next; // followed by the system alone
            continue;
        }
        if (text.is_absolute())
            followed = text.root_path();
        const fs::path textRelative = text.relative_path();
        rest.insert(rest.begin(), textRelative.begin(), textRelative.end());
    }
    return {followed, {}};
}

#endif

} // namespace platform
