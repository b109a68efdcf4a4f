// A child process for the multi-process tests. Commands:
//   hold-mutex NAME         take the named mutex, print "held", then wait to be killed
//   map NAME SIZE VALUE     open or create the mapping, print its first byte, set it to VALUE,
//                           print "mapped", then hold it until standard input closes
//   args FILE ARG...        write each argument on its own line to FILE
//   exit CODE               end with CODE
//   descriptors FILE        write what standard input, output and error are open on, one a line,
//                           to FILE
//   atoms NAME...           add a global atom for each name and print its number
//   register NAME...        print the registered message number of each name
//   own PREFIX NAME...      enter a record with the prefix that the process owns the names, add
//                           a global atom for each, print "owned", then wait to be killed
//   receive NAME MODE       open a top-level window that answers the registered message NAME,
//                           print "ready", then pump messages until killed. MODE take: print
//                           "got " and the name of the atom in wParam, delete it, answer 1;
//                           deny: answer BROADCAST_QUERY_DENY; hang: never answer; deferred:
//                           take, listening only once standard input closes (then it prints
//                           "listening")
#include "win32/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

UINT receivedMessage = 0;
const char* receiveMode = "";

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != receivedMessage || !receivedMessage)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (!strcmp(receiveMode, "deny"))
        return BROADCAST_QUERY_DENY;
    if (!strcmp(receiveMode, "hang")) {
        for (;;)
            pause();
    }
    char name[256] = {};
    GlobalGetAtomName(static_cast<ATOM>(wParam), name, sizeof name);
    std::printf("got %s\n", name);
    std::fflush(stdout);
    GlobalDeleteAtom(static_cast<ATOM>(wParam));
    return 1;
}

int Receive(const char* name, const char* mode)
{
    receivedMessage = RegisterWindowMessage(name);
    receiveMode = mode;
    if (!strcmp(mode, "deferred")) {
        vivlet::DeferListening();
        std::thread([] {
            char line[64];
            while (fgets(line, sizeof line, stdin)) {
            }
            vivlet::ListenForBroadcasts();
            std::printf("listening\n");
            std::fflush(stdout);
        }).detach();
    }
    WNDCLASS wc {};
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "KernelHelperReceiver";
    if (!receivedMessage || !RegisterClass(&wc)
        || !CreateWindowEx(0, wc.lpszClassName, "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return 0;
}

} // namespace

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
    if (argc >= 3 && (!strcmp(argv[1], "atoms") || !strcmp(argv[1], "register"))) {
        for (int i = 2; i < argc; ++i)
            std::printf("%u\n", argv[1][0] == 'a' ? GlobalAddAtom(argv[i]) : RegisterWindowMessage(argv[i]));
        return 0;
    }
    if (argc >= 4 && !strcmp(argv[1], "own")) {
        const vivlet::GlobalAtomOwner owner(argv[2], std::vector<std::string>(argv + 3, argv + argc));
        for (int i = 3; i < argc; ++i)
            if (!owner.Atom() || !GlobalAddAtom(argv[i]))
                return 2;
        std::printf("owned\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (argc >= 4 && !strcmp(argv[1], "receive"))
        return Receive(argv[2], argv[3]);
    if (argc >= 3 && !strcmp(argv[1], "descriptors")) {
        FILE* out = std::fopen(argv[2], "w");
        if (!out)
            return 2;
        for (int fd = 0; fd <= 2; ++fd) {
            char link[64], target[256] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t length = readlink(link, target, sizeof target - 1);
            std::fprintf(out, "%s\n", length > 0 ? target : "closed");
        }
        std::fclose(out);
        return 0;
    }
    if (argc >= 3 && !strcmp(argv[1], "exit"))
        return std::atoi(argv[2]);
    return 3;
}
