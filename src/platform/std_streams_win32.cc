// A closed standard stream is put on NUL in the direction it is never used, as on POSIX. The
// console keeps its text mode, whose line end is CR LF, and is read and written as UTF-16 text,
// since its code page (850, 437, ...) is not the names' UTF-8; the words of the command line
// come from the system in UTF-16, so that a name outside the code page arrives whole. cmd and
// PowerShell hand a pattern such as *.log over as it was typed: it is expanded here, as a POSIX
// shell would have done.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/std_streams.h"
#include "platform/win32_support.h"

namespace linkstat {
namespace {

bool fill_if_closed(std::FILE* stream, const char* mode) {
    if (_get_osfhandle(_fileno(stream)) != -1) return true;
    return std::freopen("NUL", mode, stream) != nullptr;
}

std::string utf8_of(const wchar_t* wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.pop_back();
    return text;
}

// A word of the command line, and whether its last part holds a '*' or '?' outside quotes.
struct typed_word {
    std::wstring text;
    bool pattern = false;
};

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// The program's name: to its closing quote or the first blank, backslashes as they stand.
typed_word program_word(const wchar_t*& p) {
    typed_word word;
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p)
            word.text += *p;
        if (*p) ++p;
    } else {
        for (; *p && !is_blank(*p); ++p)
            word.text += *p;
    }
    return word;
}

// One word as the C runtime reads it: 2n backslashes and a quote are n backslashes and a quote
// that opens or closes, 2n+1 are n and a quote kept, "" inside quotes is one quote kept.
typed_word next_word(const wchar_t*& p) {
    typed_word word;
    bool quoted = false;
    for (; *p && (quoted || !is_blank(*p)); ++p) {
        std::size_t slashes = 0;
        while (p[slashes] == L'\\')
            ++slashes;
        if (p[slashes] == L'"') {
            word.text.append(slashes / 2, L'\\');
            p += slashes;
            if (slashes % 2 == 1 || (quoted && p[1] == L'"')) {
                word.text += L'"';
                if (slashes % 2 == 0) ++p;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if (slashes > 0) {
            word.text.append(slashes, L'\\');
            p += slashes - 1;
            word.pattern = false;  // a pattern is only its last part
            continue;
        }
        if (*p == L'/' || *p == L':') word.pattern = false;
        if (!quoted && (*p == L'*' || *p == L'?')) word.pattern = true;
        word.text += *p;
    }
    return word;
}

std::vector<typed_word> split_command_line(const wchar_t* p) {
    std::vector<typed_word> words{program_word(p)};
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (!*p) return words;
        words.push_back(next_word(p));
    }
}

bool same_letter(wchar_t a, wchar_t b) {
    return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

// Whether `name` matches `pattern` ('*' any run, '?' any one), letter case aside as Windows
// names go. The search itself also matches the short 8.3 names, which no one typed.
bool matches(const wchar_t* pattern, const wchar_t* name) {
    const wchar_t* after_star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name) {
        if (*pattern == L'*') {
            after_star = ++pattern;
            resume = name;
        } else if (*pattern && (*pattern == L'?' || same_letter(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (after_star) {
            pattern = after_star;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == L'*')
        ++pattern;
    return !*pattern;
}

// The regular files in its folder that the last part of `pattern` matches, each after the
// folder as typed, in the byte order of their UTF-8 names; the pattern itself when none does,
// which then cannot be opened.
void add_matches(const std::wstring& pattern, std::vector<std::string>& words) {
    std::string typed = utf8_of(pattern.c_str());
    std::string folder = typed.substr(0, directory_length(typed));
    std::wstring own = pattern.substr(pattern.find_last_of(L"\\/:") + 1);
    std::vector<std::string> found;
    std::wstring searched;
    WIN32_FIND_DATAW entry;
    HANDLE search = win32::wide_name(typed.c_str(), searched)
                        ? FindFirstFileExW(searched.c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0)
                        : INVALID_HANDLE_VALUE;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                matches(own.c_str(), entry.cFileName))
                found.push_back(folder + utf8_of(entry.cFileName));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (found.empty()) found.push_back(typed);
    std::sort(found.begin(), found.end());  // char_traits<char> compares bytes as unsigned
    words.insert(words.end(), found.begin(), found.end());
}

HANDLE console_of(std::FILE* stream) {
    return win32::console_of(win32::handle_of(_fileno(stream)));
}

bool is_high_surrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// What the console gave last, as UTF-8, and how much of it is taken.
char typed_bytes[4 * 256];
std::size_t typed_used = 0;
std::size_t typed_taken = 0;

// Reads the console's next piece of a line into typed_bytes; false at its end (Ctrl-Z).
bool read_console(HANDLE console) {
    wchar_t wide[256];
    DWORD got = 0;
    if (!ReadConsoleW(console, wide, 255, &got, nullptr) || got == 0) return false;
    DWORD more = 0;
    if (is_high_surrogate(wide[got - 1]) && ReadConsoleW(console, wide + got, 1, &more, nullptr))
        got += more;
    if (wide[0] == 0x1A) return false;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(got), typed_bytes,
                                sizeof typed_bytes, nullptr, nullptr);
    if (n <= 0) return false;
    typed_used = static_cast<std::size_t>(n);
    typed_taken = 0;
    return true;
}

}  // namespace

int next_typed_byte(std::FILE* in) {
    HANDLE console = console_of(in);
    if (!console) return std::getc(in);
    if (typed_taken == typed_used && !read_console(console)) return EOF;
    return static_cast<unsigned char>(typed_bytes[typed_taken++]);
}

bool write_text(std::FILE* to, std::string_view text) {
    HANDLE console = console_of(to);
    if (!console) return std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && win32::write_console(console, text);
}

bool guard_standard_streams() {
    return fill_if_closed(stdin, "w") && fill_if_closed(stdout, "r") && fill_if_closed(stderr, "r");
}

char** arguments_in_utf8(int& argc, char** argv, takes_next_word takes_argument) {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    std::vector<typed_word> typed = split_command_line(GetCommandLineW());
    // The C runtime split the same line: a different count would shift every word.
    if (typed.size() != static_cast<std::size_t>(argc)) return argv;
    bool options_end = false;
    bool argument_next = false;
    for (const typed_word& word : typed) {
        std::string text = utf8_of(word.text.c_str());
        bool argument = argument_next;
        bool option = !argument && !options_end && text.size() > 1 && text[0] == '-';
        bool log = &word != &typed.front() && !option && !argument;
        argument_next = option && takes_argument(text.c_str());
        options_end = options_end || (option && text == "--");
        if (word.pattern && log)
            add_matches(word.text, words);
        else
            words.push_back(std::move(text));
    }
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(words.size());
    return pointers.data();
}

void use_binary_mode(std::FILE* stream) {
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace linkstat
