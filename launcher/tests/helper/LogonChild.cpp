// A program the start tests run: it reads what its standard input carries when that is a pipe,
// writes its length and FNV-1a hash as "length N hash H" to "child.txt" of VIVLET_HOME, then
// stays until a file "release" appears there, or the home goes (at most a minute).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int main()
{
    const char* home = std::getenv("VIVLET_HOME");
    if (!home)
        return 2;
    std::string input;
    struct stat info;
    if (fstat(0, &info) == 0 && S_ISFIFO(info.st_mode)) {
        char chunk[256];
        ssize_t n;
        while ((n = read(0, chunk, sizeof chunk)) > 0)
            input.append(chunk, static_cast<size_t>(n));
    }
    uint32_t hash = 2166136261u;
    for (unsigned char c : input) {
        hash ^= c;
        hash *= 16777619u;
    }
    std::string base = home;
    if (std::FILE* out = std::fopen((base + "/child.txt").c_str(), "w")) {
        std::fprintf(out, "length %zu hash %08x\n", input.size(), hash);
        std::fclose(out);
    }
    for (int i = 0; i < 600 && stat((base + "/release").c_str(), &info) != 0 && stat(home, &info) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
