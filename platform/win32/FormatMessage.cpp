/*
 * Builds a message from the caller's own pattern or a built-in table of error texts, then delivers
 * it in the caller's buffer or a newly allocated block. FormatMessageA picks the pattern, asks
 * HighestInsert how many arguments it refers to, and collects that many into a vector before any
 * text is produced. Expand then walks the pattern once, copying text, resolving escapes and
 * handing each numbered insert to Insert, which leans on snprintf. The result is complete in a
 * string before its size is compared with the buffer, so a failure leaves the caller's buffer
 * untouched.
 */
#include "win32/FormatMessage.h"

#include "win32/GlobalMemory.h"
#include "win32/LastError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

struct SystemText {
    DWORD code;
    const char* text;
};

// Searched from start to end, so the order is free. The texts carry no line end, because
// FormatMessageA appends CR LF. They go through Expand like any other pattern, so a percent sign
// in a new text would be read as an escape or insert.
const SystemText systemTexts[] = {
    { ERROR_SUCCESS, "The operation completed successfully." },
    { ERROR_INVALID_FUNCTION, "Incorrect function." },
    { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
    { ERROR_PATH_NOT_FOUND, "The system cannot find the path specified." },
    { ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file." },
    { ERROR_ACCESS_DENIED, "Access is denied." },
    { ERROR_INVALID_HANDLE, "The handle is invalid." },
    { ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command." },
    { ERROR_INVALID_DATA, "The data is invalid." },
    { ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation." },
    { ERROR_NO_MORE_FILES, "There are no more files." },
    { ERROR_WRITE_FAULT, "The system cannot write to the specified device." },
    { ERROR_READ_FAULT, "The system cannot read from the specified device." },
    { ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process." },
    { ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has locked a portion of the file." },
    { ERROR_HANDLE_EOF, "Reached the end of the file." },
    { ERROR_NOT_SUPPORTED, "The request is not supported." },
    { ERROR_BAD_NETPATH, "The network path was not found." },
    { ERROR_FILE_EXISTS, "The file exists." },
    { ERROR_DISK_FULL, "There is not enough space on the disk." },
    { ERROR_INVALID_PARAMETER, "The parameter is incorrect." },
    { ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small." },
    { ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect." },
    { ERROR_MOD_NOT_FOUND, "The specified module could not be found." },
    { ERROR_PROC_NOT_FOUND, "The specified procedure could not be found." },
    { ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file." },
    { ERROR_DIR_NOT_EMPTY, "The directory is not empty." },
    { ERROR_NOT_LOCKED, "The segment is already unlocked." },
    { ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists." },
    { ERROR_MORE_DATA, "More data is available." },
    { ERROR_NO_MORE_ITEMS, "No more data is available." },
    { ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller." },
    { ERROR_BADKEY, "The configuration registry key is invalid." },
    { ERROR_CANTOPEN, "The configuration registry key could not be opened." },
    { ERROR_CANTREAD, "The configuration registry key could not be read." },
    { ERROR_CANTWRITE, "The configuration registry key could not be written." },
    { ERROR_REGISTRY_CORRUPT, "The registry is corrupted." },
    { ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion." },
    { ERROR_MAPPED_ALIGNMENT, "The base address or the file offset specified does not have the proper alignment." },
    { ERROR_TIMEOUT, "This operation returned because the timeout period expired." },
};

// One insert's text: the argument formatted by its printf format ("s" when none is given).
std::string Insert(const std::string& format, DWORD_PTR argument)
{
    // Rebuilds a specification that fits the widened argument: "08lX" keeps "08", loses the "l"
    // and becomes "%08llX", so 255 prints as 000000FF.
    std::string spec = "%";
    char conversion = format.empty() ? 's' : format.back();
    // Flags, width and precision stay; length modifiers go, since every argument is
    // pointer-sized here.
    for (char c : format.substr(0, format.empty() ? 0 : format.size() - 1)) {
        if (std::strchr("-+ #0123456789.", c))
            spec += c;
    }
    // snprintf cuts a longer insert to 511 characters plus the terminator.
    char text[512];
    if (std::strchr("diuxXoc", conversion)) {
        spec += conversion == 'c' ? "c" : std::string("ll") + conversion;
        // Integers are first cut to 32 bits, then widened to match "ll". A slot holding 0xFFFFFFFF
        // therefore prints as -1 with d, and a sign-extended -1 prints as ffffffff with x, not as
        // sixteen digits.
        if (conversion == 'c')
            std::snprintf(text, sizeof text, spec.c_str(), static_cast<int>(argument));
        else if (conversion == 'd' || conversion == 'i')
            std::snprintf(text, sizeof text, spec.c_str(), static_cast<long long>(static_cast<int32_t>(argument)));
        else
            std::snprintf(text, sizeof text, spec.c_str(), static_cast<unsigned long long>(static_cast<uint32_t>(argument)));
        return text;
    }
    // Any other conversion treats the argument as a pointer to a narrow, terminated string.
    const char* string = reinterpret_cast<const char*>(argument);
    spec += 's';
    std::snprintf(text, sizeof text, spec.c_str(), string ? string : "(null)");
    return text;
}

// False when an insert names an argument that is not there.
bool Expand(const char* pattern, bool withInserts, const std::vector<DWORD_PTR>& arguments, std::string& out)
{
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Steps onto the character after the percent sign. A percent sign that ends the pattern is
        // dropped, and the check must come before the loop's own increment, which would otherwise
        // pass the terminator.
        char next = *++p;
        if (next == 0)
            break;
        // "%0" ends the message at once, so whatever follows it in the pattern is left out.
        if (next == '0')
            return true;
        if (next < '1' || next > '9') {
            // Other escapes give the character itself, so "%%" becomes one percent sign and "%!"
            // an exclamation mark.
            out += next == 'n' ? "\r\n" : next == 'r' ? "\r" : next == 't' ? "\t" : std::string(1, next);
            continue;
        }
        size_t index = static_cast<size_t>(next - '0');
        // Takes at most two digits: "%12" is insert 12, and "%123" is insert 12 followed by a
        // literal 3.
        if (p[1] >= '0' && p[1] <= '9')
            index = index * 10 + static_cast<size_t>(*++p - '0');
        std::string format;
        if (p[1] == '!') {
            // The format runs to the next exclamation mark; without one the whole message fails.
            // Leaving p on the closing mark lets the loop's increment move past it.
            const char* end = std::strchr(p + 2, '!');
            if (!end)
                return false;
            format.assign(p + 2, end);
            p = end;
        }
        // Ignored inserts are written back as they stood, "%1!d!" included, so the output can
        // serve as a pattern later. Escapes such as "%n" have still been resolved.
        if (!withInserts) {
            out += '%' + std::to_string(index) + (format.empty() ? "" : '!' + format + '!');
            continue;
        }
        if (index > arguments.size())
            return false;
        out += Insert(format, arguments[index - 1]);
    }
    return true;
}

// The largest insert number, not the number of inserts: "%2 of %1" gives 2, and so does "%2"
// alone, since argument 1 must be passed over to reach argument 2.
size_t HighestInsert(const char* pattern)
{
    size_t highest = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
            size_t index = static_cast<size_t>(p[1] - '0');
            if (p[2] >= '0' && p[2] <= '9')
                index = index * 10 + static_cast<size_t>(p[2] - '0');
            highest = std::max(highest, index);
            ++p;
        } else if (*p == '%' && p[1]) {
            // Skips the escaped character, so the 1 in "%%1" is not taken for an insert.
            ++p;
        }
    }
    return highest;
}

} // namespace

// FORMAT_MESSAGE_FROM_STRING wins when both source flags are set. The returned length excludes the
// terminator, so an empty message also returns 0.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list* arguments)
{
    std::string pattern;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        if (!source) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        pattern = static_cast<const char*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        for (const SystemText& entry : systemTexts) {
            if (entry.code == messageId)
                pattern = std::string(entry.text) + "\r\n";
        }
        // Every table match ends in CR LF, so an empty pattern can only mean that the code was not
        // found.
        if (pattern.empty()) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool withInserts = !(flags & FORMAT_MESSAGE_IGNORE_INSERTS);
    std::vector<DWORD_PTR> values;
    if (withInserts) {
        size_t count = HighestInsert(pattern.c_str());
        if (count > 0 && !arguments) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            const DWORD_PTR* array = reinterpret_cast<const DWORD_PTR*>(arguments);
            values.assign(array, array + count);
        } else if (count > 0) {
            // Reading from a copy leaves the caller's va_list where it was. Arguments can only be
            // taken in order, which is why all of them up to the highest insert are read here.
            va_list copy;
            va_copy(copy, *arguments);
            for (size_t i = 0; i < count; ++i)
                values.push_back(va_arg(copy, DWORD_PTR));
            va_end(copy);
        }
    }
    std::string out;
    if (!Expand(pattern.c_str(), withInserts, values, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Here size is a minimum allocation: a 10-character message with size 64 gets 64 bytes,
        // and with size 0 it gets 11. The caller owns the block.
        auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, std::max<size_t>(out.size() + 1, size)));
        if (!block || !buffer)
            return 0;
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return static_cast<DWORD>(out.size());
    }
    // The text is never truncated: 10 characters need a size of at least 11.
    if (!buffer || out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}
