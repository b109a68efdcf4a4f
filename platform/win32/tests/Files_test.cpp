#include "win32/Mmio.h"
#include "win32/PathMapping.h"
#include "win32/Profile.h"
#include "win32/Windows.h"

#include "ForkedProcesses.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder tree made "on Windows": mixed-case names under a drive folder.
class Files : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = std::string(std::getenv("VIVLET_HOME")) + "/drive";
        mkdir(root_.c_str(), 0700);
        mkdir((root_ + "/Data").c_str(), 0700);
        mkdir((root_ + "/Data/Sounds").c_str(), 0700);
        std::ofstream(root_ + "/Data/Sounds/Click.WAV") << "RIFF";
        setenv("VIVLET_DRIVE_Q", root_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VIVLET_DRIVE_Q");
    }
    std::string root_;
};

std::string ReadAll(HANDLE file)
{
    char buffer[64];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    return std::string(buffer, got);
}

} // namespace

TEST_F(Files, WindowsPathsFindFilesInAnyLetterCase)
{
    const char* spellings[] = { "Q:\\Data\\Sounds\\Click.WAV", "q:\\DATA\\sounds\\click.wav", "Q:/data/SOUNDS/CLICK.wav" };
    for (const char* path : spellings) {
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(ReadAll(file), "RIFF");
        CloseHandle(file);
        EXPECT_EQ(GetFileAttributes(path), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE)) << path;
        EXPECT_EQ(_access(path, 4), 0) << path;
    }
    EXPECT_EQ(GetFileAttributes("q:\\data"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A new file goes into the existing folder, under the name as given.
    HANDLE made = CreateFile("Q:\\DATA\\New.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    struct stat info;
    EXPECT_EQ(stat((root_ + "/Data/New.txt").c_str(), &info), 0);
}

TEST_F(Files, RefusesPathsWithoutAPlace)
{
    struct Case {
        const char* path;
        DWORD error;
    } cases[] = {
        { "Z:\\Data\\x.txt", ERROR_PATH_NOT_FOUND },
        { "\\\\server\\share\\x.txt", ERROR_BAD_NETPATH },
        { "", ERROR_INVALID_NAME },
        { "Q:\\Data\\Missing.txt", ERROR_FILE_NOT_FOUND },
        { "Q:\\Missing\\x.txt", ERROR_PATH_NOT_FOUND },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateFile(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(_access("Q:\\Data\\Missing.txt", 0), -1);
}

// A pipe named as a file (a bitmap, say) is refused at once, read or written, not waited on. In
// a child that an alarm ends, should any of them wait for the pipe's other end.
TEST_F(Files, APipeOrAFolderIsNoFile)
{
    ASSERT_EQ(mkfifo((root_ + "/Data/Pipe.bmp").c_str(), 0600), 0);
    EXPECT_TRUE(RunInChildren(1, [](int) {
        alarm(10);
        const DWORD denied = ERROR_ACCESS_DENIED;
        for (DWORD access : { DWORD(GENERIC_READ), DWORD(GENERIC_WRITE) })
            for (DWORD disposition : { DWORD(OPEN_EXISTING), DWORD(OPEN_ALWAYS), DWORD(CREATE_ALWAYS) })
                if (CreateFile("Q:\\Data\\Pipe.bmp", access, 0, nullptr, disposition, 0, nullptr) != INVALID_HANDLE_VALUE
                    || GetLastError() != denied)
                    return 1;
        if (CreateFile("Q:\\Data\\Sounds", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE)
            return 2;
        // Wave files and copies open it the same way.
        if (mmioOpen(const_cast<char*>("Q:\\Data\\Pipe.bmp"), nullptr, MMIO_READ) != nullptr)
            return 3;
        if (CopyFile("Q:\\Data\\Pipe.bmp", "Q:\\Data\\Copy.bmp", FALSE) || GetLastError() != denied)
            return 4;
        return GetFileAttributes("Q:\\Data\\Copy.bmp") == INVALID_FILE_ATTRIBUTES ? 0 : 5;
    }));
}

// A pipe that took the place of a copy's target or of a profile (or of the lock or the temporary
// file of a profile's write) is refused at once too: the copy fails and leaves it, a profile read
// gives the default and a write changes nothing. In a child that an alarm ends, should any of
// them wait for the pipe's other end.
TEST_F(Files, APipeIsNoCopyTargetNorProfile)
{
    for (const char* name : {"Pipe.ini", "Locked.ini.lock", "Written.ini.tmp"})
        ASSERT_EQ(mkfifo((root_ + "/Data/" + name).c_str(), 0600), 0) << name;
    EXPECT_TRUE(RunInChildren(1, [](int) {
        alarm(10);
        if (CopyFile("Q:\\Data\\Sounds\\Click.WAV", "Q:\\Data\\Pipe.ini", FALSE)
            || GetLastError() != static_cast<DWORD>(ERROR_ACCESS_DENIED))
            return 1;
        char value[16];
        if (GetPrivateProfileStringA("Alpha", "Name", "none", value, sizeof value, "Q:\\Data\\Pipe.ini") != 4
            || std::string(value) != "none")
            return 2;
        if (WritePrivateProfileStringA("Alpha", "Name", "x", "Q:\\Data\\Pipe.ini"))
            return 3;
        // A pipe in place of a profile's lock or of the temporary file its write goes through.
        if (WritePrivateProfileStringA("Alpha", "Name", "x", "Q:\\Data\\Locked.ini")
            || WritePrivateProfileStringA("Alpha", "Name", "x", "Q:\\Data\\Written.ini"))
            return 4;
        return 0;
    }));
    for (const char* name : {"Pipe.ini", "Locked.ini.lock", "Written.ini.tmp"}) {
        struct stat info;
        ASSERT_EQ(stat((root_ + "/Data/" + name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Data/Written.ini"));
}

// Deleting or replacing a file takes only a regular file: a pipe, a folder, a socket or a device
// under the name is not the caller's, is refused and stays. Said in words by NoRegularFileAt,
// which takes a symbolic link for what it points to, as the openers do.
TEST_F(Files, OnlyARegularFileIsDeletedOrReplaced)
{
    const std::string data = root_ + "/Data/", file = data + "Sounds/Click.WAV";
    ASSERT_EQ(mkfifo((data + "Pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((data + "Folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((data + "Pipe").c_str(), (data + "ToPipe").c_str()), 0);
    struct Case {
        const char* native;
        const char* engine;
        const char* holds;
    } const cases[] = {
        {"Pipe", "Q:\\Data\\Pipe", "a named pipe"},
        {"Folder", "Q:\\Data\\Folder", "a folder"},
        {"ToPipe", "Q:\\Data\\ToPipe", "a named pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native);
        const std::string path = data + c.native;
        ASSERT_STREQ(NoRegularFileAt(path.c_str()), c.holds);
        EXPECT_FALSE(DeleteFile(c.engine));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        errno = 0;
        EXPECT_EQ(RenameOverRegularFile(file.c_str(), path.c_str()), -1);
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(RenameOverRegularFile(path.c_str(), (data + "Elsewhere").c_str()), -1);
        EXPECT_STREQ(NoRegularFileAt(path.c_str()), c.holds) << "it stays";
    }
    EXPECT_STREQ(NoRegularFileAt("/dev/null"), "a device");
    EXPECT_EQ(NoRegularFileAt(file.c_str()), nullptr);
    EXPECT_EQ(NoRegularFileAt((data + "Missing").c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(file));

    // A regular file goes, or takes another's place, as unlink(2) and rename(2) do.
    std::ofstream(data + "Old") << "old";
    ASSERT_EQ(RenameOverRegularFile(file.c_str(), (data + "Old").c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(data + "Old"), 4u);
    EXPECT_TRUE(DeleteFile("Q:\\Data\\Old"));
    EXPECT_EQ(RemoveRegularFile((data + "Old").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

// A database engine's opener takes a folder too (to sync it) but never a pipe, and never waits
// on one (in a child that an alarm ends).
TEST_F(Files, AFileOrFolderOpenerRefusesAPipeAtOnce)
{
    ASSERT_EQ(mkfifo((root_ + "/Data/Pipe").c_str(), 0600), 0);
    const std::string root = root_;
    EXPECT_TRUE(RunInChildren(1, [&](int) {
        alarm(10);
        int folder = OpenRegularFileOrFolder((root + "/Data").c_str(), O_RDONLY);
        if (folder < 0)
            return 1;
        close(folder);
        for (int flags : {O_RDONLY, O_RDWR, O_WRONLY | O_CREAT})
            if (OpenRegularFileOrFolder((root + "/Data/Pipe").c_str(), flags) != -1 || errno != EACCES)
                return 2;
        return OpenRegularFile((root + "/Data").c_str(), O_RDONLY) == -1 ? 0 : 3;
    }));
}

TEST_F(Files, AccentedNamesRoundTripAsUtf8)
{
    const char* name = "Q:\\Data\\Caf\xE9 \x80.txt"; // Windows-1252 e-acute and euro sign
    HANDLE file = CreateFile(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct stat info;
    EXPECT_EQ(stat((root_ + "/Data/Caf\xC3\xA9 \xE2\x82\xAC.txt").c_str(), &info), 0);
    // Found again by its upper-case spelling, and listed under its Windows-1252 name.
    EXPECT_NE(GetFileAttributes("Q:\\Data\\CAF\xC9 \x80.TXT"), INVALID_FILE_ATTRIBUTES);
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile("Q:\\Data\\caf*.txt", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "Caf\xE9 \x80.txt");
    EXPECT_FALSE(FindNextFile(find, &found));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
}

TEST_F(Files, FindListsMatchesInNameOrder)
{
    std::ofstream(root_ + "/Data/b.qxi") << "";
    std::ofstream(root_ + "/Data/A.QXI") << "";
    std::ofstream(root_ + "/Data/c.qxd") << "";
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile("Q:\\data\\*.qxi", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::string names = found.cFileName;
    while (FindNextFile(find, &found))
        names += std::string(",") + found.cFileName;
    FindClose(find);
    EXPECT_EQ(names, "A.QXI,b.qxi");
    EXPECT_EQ(FindFirstFile("Q:\\data\\*.none", &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, ReadWriteSeekAndCopy)
{
    HANDLE file = CreateFile("Q:\\Data\\log.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file), "world");
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(GetFileSize(file, nullptr), 11u);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);

    HANDLE again = CreateFile("Q:\\Data\\log.txt", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);

    EXPECT_TRUE(CopyFile("Q:\\Data\\LOG.txt", "Q:\\Data\\copy.txt", TRUE));
    EXPECT_FALSE(CopyFile("Q:\\Data\\log.txt", "Q:\\Data\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_FALSE(MoveFile("Q:\\Data\\copy.txt", "Q:\\Data\\log.txt")) << "a move replaces nothing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(MoveFile("Q:\\Data\\copy.txt", "Q:\\Data\\moved.txt"));
    EXPECT_EQ(GetFileAttributes("Q:\\Data\\copy.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(MoveFile("Q:\\Data\\moved.txt", "Q:\\Data\\copy.txt"));
    EXPECT_TRUE(DeleteFile("Q:\\Data\\COPY.TXT"));
    EXPECT_FALSE(DeleteFile("Q:\\Data\\copy.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(CreateDirectory("Q:\\Data\\Imports", nullptr));
    EXPECT_FALSE(CreateDirectory("Q:\\data\\imports", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST_F(Files, ByteRangeLocksBelongToTheirHandle)
{
    HANDLE first = CreateFile("Q:\\Data\\lock", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE second = CreateFile("Q:\\Data\\lock", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(LockFile(first, 0, 0, 2, 0));
    EXPECT_FALSE(LockFile(second, 1, 0, 1, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFile(first, 0, 0, 1, 0));
    EXPECT_TRUE(LockFile(second, 2, 0, 1, 0));
    EXPECT_FALSE(UnlockFile(second, 0, 0, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(first, 0, 0, 2, 0));
    EXPECT_TRUE(LockFile(second, 0, 0, 2, 0));
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(Files, AccentedLettersOfWindows1252MatchInEitherCase)
{
    // On disk in UTF-8: "Übersicht", "Œuvre", "Ÿ.txt"; asked for in Windows-1252, other case.
    mkdir((root_ + "/\xC3\x9C" "bersicht").c_str(), 0700);
    mkdir((root_ + "/\xC5\x92uvre").c_str(), 0700);
    std::ofstream(root_ + "/\xC5\xB8.txt") << "y";
    const struct {
        const char* path;
        DWORD attributes;
    } cases[] = {
        {"Q:\\\xFC" "BERSICHT", FILE_ATTRIBUTE_DIRECTORY},
        {"Q:\\\x9C" "UVRE", FILE_ATTRIBUTE_DIRECTORY},
        {"Q:\\\xFF.TXT", FILE_ATTRIBUTE_ARCHIVE},
        {"Q:\\\xDC" "bersicht", FILE_ATTRIBUTE_DIRECTORY},
        {"Q:\\\xF7" "bersicht", INVALID_FILE_ATTRIBUTES}, // the division sign is no letter
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileAttributes(c.path), c.attributes) << c.path;
}

// Names outside Windows-1252 reach the engine as '?': such a path is never resolved to another
// entry whose name gives the same '?'s, and two entries that both match make no answer.
TEST_F(Files, NamesTheCodePageCannotHoldAreNeverTakenForOthers)
{
    const std::string photos = root_ + "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE"; // "Фото"
    const std::string films = root_ + "/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE";  // "Кино", as long
    for (const std::string& folder : {photos, films}) {
        mkdir(folder.c_str(), 0700);
        mkdir((folder + "/home").c_str(), 0700);
    }
    std::ofstream(photos + "/home/mine.txt") << "photos";
    std::string engine = EnginePath(photos + "/home");
    EXPECT_EQ(engine, root_ + "/" + std::string(4, '?') + "/home");
    std::string native;
    ASSERT_TRUE(MapPath((engine + "\\mine.txt").c_str(), native));
    EXPECT_EQ(native, photos + "/home/mine.txt") << "the native path it came from";
    ASSERT_TRUE(MapPath((engine + "\\New.txt").c_str(), native));
    EXPECT_EQ(native, photos + "/home/New.txt");
    mkdir((root_ + "/\xD0\x9C\xD0\xB8\xD1\x80").c_str(), 0700); // "Мир", never given out
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(MapPath("Q:\\?" "??\\x.txt", native)) << "a path this process never gave out names nothing";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(CreateDirectoryA("Q:\\???", nullptr), FALSE);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/???")) << "no folder of '?'s is made";

    // A listing of many such names notes none of them, and the paths given out stay mapped
    // however many others are.
    for (int i = 0; i < 70; ++i)
        mkdir((films + "/\xD0\x9A" + std::to_string(i)).c_str(), 0700);
    WIN32_FIND_DATAA found;
    HANDLE listing = FindFirstFileA((EnginePath(films) + "\\*").c_str(), &found);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    int listed = 1;
    while (FindNextFileA(listing, &found))
        ++listed;
    FindClose(listing);
    EXPECT_GE(listed, 70);
    for (int i = 0; i < 70; ++i)
        EnginePath(films + "/\xD0\x9A" + std::to_string(i) + "/x");
    ASSERT_TRUE(MapPath((engine + "\\mine.txt").c_str(), native));
    EXPECT_EQ(native, photos + "/home/mine.txt") << "no number of other paths drops one given out";

    // The home is mapped back by every process of it, whether or not it gave the home out: a path
    // whose '?'s lie in the home's own name may be stored for the others, no other such path may.
    const std::string ownHome = std::getenv("VIVLET_HOME");
    setenv("VIVLET_HOME", (films + "/home").c_str(), 1);
    const std::string inHome = root_ + "/" + std::string(4, '?') + "/home/Data/Main.ini";
    ASSERT_TRUE(MapPath(inHome.c_str(), native));
    EXPECT_EQ(native, films + "/home/Data/Main.ini") << "the home, though the same form was given out for another";
    EXPECT_TRUE(MapsAlikeEverywhere(inHome.c_str()));
    EXPECT_FALSE(MapsAlikeEverywhere((root_ + "/" + std::string(4, '?') + "/other/Main.ini").c_str()));
    EXPECT_FALSE(MapsAlikeEverywhere((root_ + "/" + std::string(4, '?') + "/home/?.ini").c_str())) << "a name in the home of its own";
    EXPECT_TRUE(MapsAlikeEverywhere("Q:\\Data\\Main.ini"));
    EXPECT_TRUE(MapsAlikeEverywhere("\\\\server\\Data\\"));
    setenv("VIVLET_HOME", ownHome.c_str(), 1);

    // So is the program's folder by every program of it (the launcher names the archive beside
    // it to the main program), though this process never gave it out.
    const std::string japan = root_ + "/\xE6\x97\xA5\xE6\x9C\xAC";
    mkdir(japan.c_str(), 0700);
    setenv("VIVLET_PROGRAM_DIR", (japan + "/app").c_str(), 1);
    const std::string archive = root_ + "/" + std::string(2, '?') + "/app/Data\\QXGal.car";
    ASSERT_TRUE(MapPath(archive.c_str(), native));
    EXPECT_EQ(native, japan + "/app/Data/QXGal.car");
    unsetenv("VIVLET_PROGRAM_DIR");
    EXPECT_FALSE(MapPath(archive.c_str(), native)) << "another program's folder";

    // A file given out brings its folder: the files beside it map back too. (A folder so noted
    // gives way to one of the same form given out, as the listing above shows: "????" was noted
    // for Фото's home before Кино was given out.)
    const std::string song = root_ + "/\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F"; // "Песня"
    mkdir(song.c_str(), 0700);
    const std::string project = EnginePath(song + "/project.car");
    const std::string beside = project.substr(0, project.rfind('/')) + "/sounds.kwv";
    ASSERT_TRUE(MapPath(beside.c_str(), native));
    EXPECT_EQ(native, song + "/sounds.kwv");

    mkdir((root_ + "/Data/sounds").c_str(), 0700);
    ASSERT_TRUE(MapPath("Q:\\Data\\SOUNDS", native));
    EXPECT_EQ(native, root_ + "/Data/SOUNDS") << "two entries match: neither is taken";
    ASSERT_TRUE(MapPath("Q:\\Data\\sounds", native));
    EXPECT_EQ(native, root_ + "/Data/sounds") << "the exact name is";
}

namespace {

// An engine path and the native path it must map to.
struct MappedPath {
    std::string engine, native;
};

template <size_t N>
void ExpectEachMapped(const MappedPath (&rows)[N])
{
    for (const MappedPath& row : rows) {
        std::string native;
        ASSERT_TRUE(MapPath(row.engine.c_str(), native)) << row.engine;
        EXPECT_EQ(native, row.native) << row.engine;
    }
}

} // namespace

// A home or a program folder whose name holds a '\' reaches the engine with it, where it reads as a
// separator: every engine path under that form names a file in the folder itself, never one in
// the folder the '/' form names, even where that exists.
TEST_F(Files, AHomeOrProgramFolderWithABackslashComesBackWhole)
{
    const std::string ownHome = std::getenv("VIVLET_HOME");
    const std::string home = root_ + "/my\\home", program = root_ + "/apps\\v2";
    for (const std::string& folder : {home, program, root_ + "/my/home", root_ + "/apps/v2"})
        std::filesystem::create_directories(folder);
    setenv("VIVLET_HOME", home.c_str(), 1);
    setenv("VIVLET_PROGRAM_DIR", program.c_str(), 1);
    const MappedPath rows[] = {
        {EnginePath(home) + "/Data/Main.ini", home + "/Data/Main.ini"},
        {EnginePath(home) + "\\Plaxen.ini", home + "/Plaxen.ini"},
        {EnginePath(home), home},
        {EnginePath(program) + "/Data\\QXGal.car", program + "/Data/QXGal.car"},
        {root_ + "/my/homeless/x", root_ + "/my/homeless/x"},
        {root_ + "/my/x", root_ + "/my/x"},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectEachMapped(rows));
    EXPECT_TRUE(CreateDirectoryA((EnginePath(home) + "/logs").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(home + "/logs"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/my/home/logs"));
    unsetenv("VIVLET_PROGRAM_DIR");
    setenv("VIVLET_HOME", ownHome.c_str(), 1);
    std::string native;
    ASSERT_TRUE(MapPath((EnginePath(home) + "/Data").c_str(), native));
    EXPECT_EQ(native, root_ + "/my/home/Data") << "another home's form is the path it names";
}

// The user's home with a '\' (a domain's home template) comes back whole as the home does, so a
// file in it opens by its engine path; and of the folders that come back, the most specific
// wins: a plain home under the '/' form of a program folder with a '\' keeps its own paths.
TEST_F(Files, TheUsersHomeComesBackWholeAndTheMostSpecificFolderWins)
{
    const std::string ownHome = std::getenv("VIVLET_HOME");
    const char* given = std::getenv("HOME");
    const std::string ownUserHome = given ? given : "";
    const std::string user = root_ + "/CORP\\jdoe", program = root_ + "/a\\b/app", home = root_ + "/a/b/app/home";
    for (const std::string& folder : {user + "/Pictures", program, home, root_ + "/CORP/jdoe/Pictures"})
        std::filesystem::create_directories(folder);
    setenv("HOME", user.c_str(), 1);
    setenv("VIVLET_HOME", home.c_str(), 1);
    setenv("VIVLET_PROGRAM_DIR", program.c_str(), 1);
    const MappedPath rows[] = {
        {EnginePath(user) + "\\Pictures\\photo.jpg", user + "/Pictures/photo.jpg"},
        {EnginePath(user + "/Pictures") + "/photo.jpg", user + "/Pictures/photo.jpg"},
        {EnginePath(home) + "/Data/Main.ini", home + "/Data/Main.ini"},
        {EnginePath(home) + "\\Plaxen.ini", home + "/Plaxen.ini"},
        {EnginePath(program) + "/Zelko.inf", program + "/Zelko.inf"},
        {EnginePath(program) + "/homeless", program + "/homeless"},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectEachMapped(rows));
    setenv("HOME", (user + "/").c_str(), 1);
    std::string native;
    ASSERT_TRUE(MapPath((EnginePath(user) + "/Pictures").c_str(), native));
    EXPECT_EQ(native, user + "/Pictures") << "a HOME spelled with a trailing '/'";
    unsetenv("VIVLET_PROGRAM_DIR");
    setenv("VIVLET_HOME", ownHome.c_str(), 1);
    if (given)
        setenv("HOME", ownUserHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// A folder that comes back whole comes back by every name a path may reach it by: its variable
// spelled with './', '//', a trailing '/.', '..' or through a linked parent, and a path given by
// that spelling tidied as a shell does or by the folder's real path (a shell's 'cd -P'). Each of
// the user's home, the home and the program folder, with a '\' in its name.
TEST_F(Files, EveryNameOfAFolderWithABackslashComesBackWhole)
{
    const std::string real = root_ + "/real/CORP\\jdoe";
    std::filesystem::create_directories(real + "/Pictures");
    std::filesystem::create_directories(root_ + "/real/x");
    std::filesystem::create_directory_symlink(root_ + "/real", root_ + "/lnk");
    std::ofstream(real + "/Pictures/photo.jpg") << "jpeg";
    // The variable's value under root_, and the name a shell gives the folder after 'cd' to it.
    const struct {
        const char *spelled, *shell;
    } spellings[] = {
        {"real/./CORP\\jdoe", "real/CORP\\jdoe"},
        {"real//CORP\\jdoe", "real/CORP\\jdoe"},
        {"real/CORP\\jdoe/.", "real/CORP\\jdoe"},
        {"real/CORP\\jdoe/", "real/CORP\\jdoe"},
        {"real/x/../CORP\\jdoe", "real/CORP\\jdoe"},
        {"lnk/CORP\\jdoe", "lnk/CORP\\jdoe"},
        {"lnk/x/../CORP\\jdoe", "lnk/CORP\\jdoe"},
    };
    for (const char* variable : {"HOME", "VIVLET_HOME", "VIVLET_PROGRAM_DIR"}) {
        const char* before = std::getenv(variable);
        const std::string own = before ? before : "";
        for (const auto& spelling : spellings) {
            setenv(variable, (root_ + "/" + spelling.spelled).c_str(), 1);
            for (const std::string& name : {root_ + "/" + spelling.shell, real}) {
                std::string native;
                const std::string engine = EnginePath(name) + "\\Pictures\\photo.jpg";
                ASSERT_TRUE(MapPath(engine.c_str(), native)) << variable << "=" << spelling.spelled << ": " << engine;
                EXPECT_TRUE(std::filesystem::is_regular_file(native))
                    << variable << "=" << spelling.spelled << ": " << engine << " -> " << native;
            }
        }
        before ? setenv(variable, own.c_str(), 1) : unsetenv(variable);
    }
}

// A name whose `..` comes after a link leads elsewhere than the folder: taking the `..` away as a
// shell does names another folder, which is not the folder's, so a plain folder of that name keeps
// its paths.
TEST_F(Files, ANameWhoseDotDotFollowsALinkNamesOnlyTheFolderItLeadsTo)
{
    std::filesystem::create_directories(root_ + "/deep/sub");
    std::filesystem::create_directories(root_ + "/deep/a\\b");
    std::filesystem::create_directory_symlink(root_ + "/deep/sub", root_ + "/hop");
    std::filesystem::create_directories(root_ + "/a/b");
    std::ofstream(root_ + "/a/b/x.jpg") << "jpeg";
    for (const char* variable : {"VIVLET_HOME", "VIVLET_PROGRAM_DIR"}) {
        const char* before = std::getenv(variable);
        const std::string own = before ? before : "";
        setenv(variable, (root_ + "/hop/../a\\b").c_str(), 1);
        std::string native;
        const std::string engine = EnginePath(root_ + "/a/b") + "\\x.jpg";
        ASSERT_TRUE(MapPath(engine.c_str(), native)) << variable << ": " << engine;
        EXPECT_EQ(native, root_ + "/a/b/x.jpg") << variable;
        before ? setenv(variable, own.c_str(), 1) : unsetenv(variable);
    }
}

// A plain folder whose path is the '/' form of the user's home with a '\' keeps its own paths:
// the nearest level of a path that exists in either folder decides, the home where it exists in
// both. The home and the program folder keep every path of their form, as their files are named
// there before they exist.
TEST_F(Files, APlainFolderBesideAUsersHomeWithABackslashKeepsItsPaths)
{
    const std::string ownHome = std::getenv("VIVLET_HOME");
    const char* given = std::getenv("HOME");
    const std::string ownUserHome = given ? given : "";
    const std::string user = root_ + "/a\\b", plain = root_ + "/a/b";
    for (const std::string& folder : {user + "/Pictures", user + "/Docs", plain + "/Pictures", plain + "/Other"})
        std::filesystem::create_directories(folder);
    for (const std::string& file : {plain + "/Pictures/photo2.jpg", user + "/Pictures/photo.jpg", plain + "/both.jpg",
             user + "/both.jpg"})
        std::ofstream(file) << "jpeg";
    // Where the path of the plain folder goes with HOME on the user's home: to the home (true),
    // or it stays.
    const struct {
        const char* rest;
        bool home;
    } rows[] = {
        {"/Pictures/photo2.jpg", false}, // a file of the plain folder alone
        {"/Pictures/photo.jpg", true},   // a file of the home alone
        {"/both.jpg", true},             // a file of both: the home's
        {"/Other/new.jpg", false},       // a new file in a folder of the plain folder alone
        {"/Docs/new.jpg", true},         // a new file in a folder of the home alone
        {"/Pictures/new.jpg", true},     // a new file in a folder of both
        {"/Nowhere/new.jpg", true},      // levels of neither, under the home
        {"", true},
    };
    for (const bool dataHome : {false, true}) {
        setenv(dataHome ? "VIVLET_HOME" : "HOME", user.c_str(), 1);
        for (const auto& row : rows) {
            std::string native;
            ASSERT_TRUE(MapPath((plain + row.rest).c_str(), native)) << row.rest;
            EXPECT_EQ(native, (dataHome || row.home ? user : plain) + row.rest)
                << (dataHome ? "VIVLET_HOME" : "HOME") << ": " << row.rest;
        }
        setenv("VIVLET_HOME", ownHome.c_str(), 1);
        if (given)
            setenv("HOME", ownUserHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
}

// A new home under folders that do not exist yet, one of them outside the code page: its engine
// form names those levels with '?'s, which no program can make, so the home itself is made with
// every level above it, and the folders in it follow. Other folders are still made one level at
// a time.
TEST_F(Files, ANewHomeIsMadeWithTheLevelsAboveIt)
{
    const std::string ownHome = std::getenv("VIVLET_HOME");
    const std::string home = root_ + "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE/a/b";
    setenv("VIVLET_HOME", home.c_str(), 1);
    const std::string engine = EnginePath(home);
    EXPECT_TRUE(CreateDirectoryA(engine.c_str(), nullptr));
    EXPECT_TRUE(CreateDirectoryA((engine + "\\logs").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(home + "/logs"));
    EXPECT_FALSE(CreateDirectoryA("Q:\\Missing\\Deeper", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    setenv("VIVLET_HOME", ownHome.c_str(), 1);
}

// A '?' is a character of a name here (a file saved from a web address): a name that holds one
// is found, in any letter case, listed and given out as it is, and a path under a folder whose
// name holds one takes new files. A name with a '?' that does not exist is never made.
TEST_F(Files, RealQuestionMarksInNamesAreFoundButNeverMade)
{
    std::ofstream(root_ + "/Data/photo.php?id=3.jpg") << "jpeg";
    const std::string folder = root_ + "/Q?";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/a.txt") << "a";
    std::string native;
    for (const char* path : {"Q:\\Data\\photo.php?id=3.jpg", "Q:\\DATA\\PHOTO.PHP?ID=3.JPG"}) {
        ASSERT_TRUE(MapPath(path, native)) << path;
        EXPECT_EQ(native, root_ + "/Data/photo.php?id=3.jpg");
        EXPECT_EQ(GetFileAttributes(path), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE)) << path;
        EXPECT_TRUE(MapsAlikeEverywhere(path)) << path;
    }
    const std::string engine = EnginePath(folder + "/a.txt");
    EXPECT_EQ(engine, folder + "/a.txt");
    HANDLE file = CreateFile(engine.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(file), "a");
    CloseHandle(file);
    EXPECT_TRUE(CreateDirectoryA("Q:\\Q?\\Sub", nullptr)) << "a new name without a '?' under it";
    HANDLE made = CreateFile("Q:\\q?\\Sub\\New.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Sub/New.txt"));

    for (const char* path : {"Q:\\Data\\What?.jpg", "Q:\\Q?\\Who?\\x.txt", "Q:\\Data?\\x.txt"}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(MapPath(path, native)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << path;
        EXPECT_FALSE(MapsAlikeEverywhere(path)) << path;
    }
    EXPECT_EQ(CreateFile("Q:\\Data\\What?.jpg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CreateDirectoryA("Q:\\Q?\\Who?", nullptr));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Data/What?.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Who?"));
}

TEST(CodePage, ConvertsAtTheBoundaries)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(AnsiToUtf8("\x80\x9F"), "\xE2\x82\xAC\xC5\xB8");
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD\xC3"), "??"); // no Windows-1252 form; cut sequence

    char text[] = "\xE9\xC4\x80";
    ASSERT_TRUE(CharToOem(text, text));
    EXPECT_STREQ(text, "\x82\x8E?");
    ASSERT_TRUE(OemToChar(text, text));
    EXPECT_STREQ(text, "\xE9\xC4?");
}

TEST(Paths, FoldersAreGivenAsTheGetFunctionsDo)
{
    std::string home = std::getenv("VIVLET_HOME");
    setenv("TMPDIR", home.c_str(), 1);
    char text[MAX_PATH];
    EXPECT_EQ(GetTempPath(MAX_PATH, text), home.size() + 1);
    EXPECT_EQ(std::string(text), home + "/");
    EXPECT_EQ(GetTempPath(4, text), home.size() + 2); // too small: the size needed, terminator included
    unsetenv("TMPDIR");

    char before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectory(home.c_str()));
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, text), 0u);
    EXPECT_EQ(std::string(text), home);
    EXPECT_FALSE(SetCurrentDirectory("Z:\\nowhere"));
    ASSERT_TRUE(SetCurrentDirectory(before));
}
