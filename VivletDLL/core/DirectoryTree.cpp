#include "core/DirectoryTree.h"

#include "win32/FileSystem.h"

#include <string>

namespace {

bool Exists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Creates, from the start of the path, each missing level: the parents and the path itself.
// This also covers the levels a walk from the current folder would create, without changing it.
void CreateLevels(const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i) {
        if (!IsSeparator(path[i]) || i == 0 || IsSeparator(path[i - 1]))
            continue;
        std::string prefix = path.substr(0, i);
        if (!Exists(prefix))
            CreateDirectoryA(prefix.c_str(), nullptr);
    }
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
