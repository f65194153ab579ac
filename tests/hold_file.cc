// Windows only: holds a file open as another program would, until its standard input ends or,
// given a time, for that many milliseconds: hold_file FILE [SHARE [MS]]. SHARE is what the hold
// shares, of "r" (reading), "w" (writing) and "d" (deletion), "-" for nothing (the default).
// Says "held" on standard output once it holds the file.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2 || argc > 4) return 2;
    DWORD share = 0;
    for (const wchar_t* c = argc > 2 ? argv[2] : L"-"; *c; ++c) {
        if (*c == L'r') share |= FILE_SHARE_READ;
        if (*c == L'w') share |= FILE_SHARE_WRITE;
        if (*c == L'd') share |= FILE_SHARE_DELETE;
    }
    HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    if (argc == 4) {
        Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
    } else {
        while (std::getchar() != EOF) {
        }
    }
    CloseHandle(h);
    return 0;
}
