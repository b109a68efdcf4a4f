// A child process for the multi-process tests. Commands:
//   hold-mutex NAME         take the named mutex, print "held", then wait to be killed
//   map NAME SIZE VALUE     open or create the mapping, print its first byte, set it to VALUE,
//                           print "mapped", then hold it until standard input closes
//   args FILE ARG...        write each argument on its own line to FILE
//   exit CODE               end with CODE
#include "win32/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc >= 3 && !strcmp(argv[1], "hold-mutex")) {
        HANDLE mutex = CreateMutex(nullptr, FALSE, argv[2]);
        if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (argc >= 5 && !strcmp(argv[1], "map")) {
        HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
            static_cast<DWORD>(std::atoi(argv[3])), argv[2]);
        auto* bytes = mapping ? static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
        if (!bytes)
            return 2;
        std::printf("%d\n", bytes[0]);
        bytes[0] = static_cast<unsigned char>(std::atoi(argv[4]));
        std::printf("mapped\n");
        std::fflush(stdout);
        char line[16];
        while (fgets(line, sizeof line, stdin)) {
        }
        UnmapViewOfFile(bytes);
        CloseHandle(mapping);
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "args")) {
        FILE* out = std::fopen(argv[2], "w");
        if (!out)
            return 2;
        for (int i = 3; i < argc; ++i)
            std::fprintf(out, "%s\n", argv[i]);
        std::fclose(out);
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "exit"))
        return std::atoi(argv[2]);
    return 3;
}
