/*
 * Test helpers for Windows: a temporary directory under a generated name, and a child process run
 * with its standard handles on NUL and two output files. RunProcess builds one command line by
 * quoting each argument with Quoted, and opens inheritable handles with OpenInherited. It returns
 * the child's exit code, or -1 when the child cannot start.
 */
#include "tmplc/TmplcTestSupport.h"

#include <stdexcept>
#include <windows.h>

namespace orvdsc::test {

namespace {

// One argument quoted as the C runtime splits a command line: backslashes count only before a
// quote, where each one is doubled and the quote escaped.
std::wstring Quoted(const std::string& arg) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Example: a\"b becomes "a\\\"b": the one backslash is doubled and a third escapes the
            // quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        // Each byte becomes the wide character of the same value.
        quoted += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

HANDLE OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
    // The handle is marked inheritable so that CreateProcessW, called with inheritance on, passes
    // it to the child as a standard handle.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::filesystem::path MakeTempDirectory() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / ("tmplc-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
        // create_directory returns false when the name already exists, and the next attempt number
        // gives a new name; after 100 tries the function throws.
        if (std::filesystem::create_directory(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("no temporary directory could be made");
}

int RunProcess(const std::vector<std::string>& args, const std::string& outPath,
               const std::string& errPath) {
    std::wstring commandLine;
    for (const std::string& arg : args) {
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(arg);
    }
    HANDLE input = OpenInherited("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE output = OpenInherited(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE error = OpenInherited(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process);
    // The parent closes its own copies whether or not the child started, since a started child
    // holds its inherited ones. A path that failed to open gives INVALID_HANDLE_VALUE, which is
    // skipped.
    for (HANDLE handle : {input, output, error}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    if (!started) {
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    BOOL known = GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return known ? static_cast<int>(exitCode) : -1;
}

} // namespace orvdsc::test
