#include "core/DirectoryTree.h"

#include "win32/FileSystem.h"

#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Creates each missing level below the deepest one that exists: the parents and the path
// itself. This also covers the levels a walk from the current folder would create, without
// changing it. A level above one that exists is never made: where a folder's name holds a '\',
// the path's own levels are not the folder's (the home "/srv/CORP\jdoe" is no folder "jdoe" in
// "/srv/CORP"), and a folder of that name would be one made elsewhere.
void CreateLevels(const std::string& path)
{
    std::vector<std::string> levels;
    for (size_t i = 0; i < path.size(); ++i)
        if (IsSeparator(path[i]) && i > 0 && !IsSeparator(path[i - 1]))
            levels.push_back(path.substr(0, i));
    size_t missing = levels.size();
    while (missing > 0 && !Exists(levels[missing - 1]))
        --missing;
    for (; missing < levels.size(); ++missing)
        CreateDirectoryA(levels[missing].c_str(), nullptr);
}

} // namespace

int CreateDirectoryTree(char* path)
{
    return ForceDirectoryTree(path) == 0 ? 1 : 0;
}

int ForceDirectoryTree(char* path)
{
    if (!path || !*path)
        return 1;
    std::string p = path;
    if (!Exists(p))
        CreateLevels(p + '\\');
    return Exists(p) ? 0 : 1;
}

int CreateFolderPath(char* path)
{
    return ForceDirectoryTree(path);
}
