// Creation of a folder path with all its missing parents. Paths may use '\' or '/'; the
// process's current folder is never changed.
#pragma once

// 1 when the path exists afterwards, else 0.
int CreateDirectoryTree(char* path);
// 0 when the path exists afterwards, non-zero on failure.
int ForceDirectoryTree(char* path);
// The same as ForceDirectoryTree, under the name the launcher and the import tool use.
int CreateFolderPath(char* path);
