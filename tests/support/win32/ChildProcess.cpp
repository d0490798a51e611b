#include "support/ChildProcess.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

namespace orvdsc::test {

namespace {

// One output of the child: the test's end of a named pipe opened for overlapped reads, so that
// a wait covers the pipes and the process handle at once (anonymous pipes cannot be waited on).
struct Stream {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    bool pending = false; // a read is under way and its completion will signal the event
    char buffer[4096];
};

} // namespace

struct ChildProcess::Platform {
    HANDLE process = nullptr; // null once the exit status is taken
    unsigned long id = 0;
    bool terminated = false; // ended by the test: its exit code is not the program's own
    Stream output;
    Stream errorOutput;
};

namespace {

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// One argument as the C runtime splits a command line: quoted when empty or when it holds
// blanks or quotes; inside the quotes backslashes count only before a quote (or the closing
// one), where each is doubled and the quote itself escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLine(const std::vector<std::string>& argv) {
    // The program's name is read up to its closing quote, without escapes (it holds none).
    std::wstring line = L"\"" + Widen(argv[0]) + L"\"";
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += L" " + QuotedArgument(Widen(argv[i]));
    }
    return line;
}

// The test's environment with the changes applied, as a block for CreateProcessW. Names are
// compared without regard to case, as Windows does.
std::wstring EnvironmentBlock(const ProcessOptions& options) {
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        std::wstring variable = entry;
        // Entries such as "=C:=C:\dir" start with '=': their name runs to the second one.
        std::wstring name = variable.substr(0, variable.find(L'=', 1));
        bool changed = false;
        for (const auto& change : options.environment) {
            changed = changed || _wcsicmp(Widen(change.first).c_str(), name.c_str()) == 0;
        }
        if (!changed) {
            block += variable + L'\0';
        }
    }
    FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : options.environment) {
        if (value) {
            block += Widen(name) + L"=" + Widen(*value) + L'\0';
        }
    }
    return block + L'\0';
}

// Makes the pipe of one output; `childEnd` is the inheritable end the child writes to.
bool MakePipe(Stream& stream, HANDLE& childEnd) {
    static std::atomic<unsigned> made{0};
    std::wstring name = L"\\\\.\\pipe\\orvdsc-test-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(made++);
    stream.pipe = CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
    stream.overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stream.pipe == INVALID_HANDLE_VALUE || stream.overlapped.hEvent == nullptr) {
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    childEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return childEnd != INVALID_HANDLE_VALUE;
}

void Close(Stream& stream) {
    if (stream.pipe != INVALID_HANDLE_VALUE) {
        if (stream.pending) {
            // The system writes into the buffer until the read is cancelled and finished.
            CancelIo(stream.pipe);
            DWORD ignored = 0;
            GetOverlappedResult(stream.pipe, &stream.overlapped, &ignored, TRUE);
            stream.pending = false;
        }
        CloseHandle(stream.pipe);
        stream.pipe = INVALID_HANDLE_VALUE;
    }
}

// Starts a read unless one is under way; the stream closes when the child's end is closed.
void StartRead(Stream& stream) {
    if (stream.pipe == INVALID_HANDLE_VALUE || stream.pending) {
        return;
    }
    ResetEvent(stream.overlapped.hEvent);
    // A read that completes at once signals the event too, so both cases are pending here.
    if (ReadFile(stream.pipe, stream.buffer, sizeof stream.buffer, nullptr, &stream.overlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        stream.pending = true;
    } else {
        Close(stream);
    }
}

// Appends what a completed read brought to `text`; nothing while it is still under way.
void FinishRead(Stream& stream, std::string& text) {
    if (!stream.pending || WaitForSingleObject(stream.overlapped.hEvent, 0) != WAIT_OBJECT_0) {
        return;
    }
    DWORD got = 0;
    BOOL done = GetOverlappedResult(stream.pipe, &stream.overlapped, &got, FALSE);
    stream.pending = false;
    if (done) {
        text.append(stream.buffer, got);
    } else {
        Close(stream);
    }
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
    : platform(std::make_unique<Platform>()) {
    if (argv.empty()) {
        return;
    }
    HANDLE outEnd = INVALID_HANDLE_VALUE;
    HANDLE errEnd = INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (MakePipe(platform->output, outEnd) && MakePipe(platform->errorOutput, errEnd) &&
        input != INVALID_HANDLE_VALUE) {
        std::wstring commandLine = CommandLine(argv);
        std::wstring environment;
        DWORD flags = 0;
        if (!options.environment.empty()) {
            environment = EnvironmentBlock(options);
            flags |= CREATE_UNICODE_ENVIRONMENT;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = outEnd;
        startup.hStdError = errEnd;
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags,
                           environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                           &info)) {
            CloseHandle(info.hThread);
            platform->process = info.hProcess;
            platform->id = info.dwProcessId;
        } else {
            errors = "cannot start " + argv[0] + ": error " + std::to_string(GetLastError()) + "\n";
        }
    }
    // The child holds its own copies; with ours closed, a pipe ends when the child's end closes.
    for (HANDLE handle : {input, outEnd, errEnd}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    if (platform->process == nullptr) {
        Close(platform->output);
        Close(platform->errorOutput);
    }
}

ChildProcess::~ChildProcess() {
    Kill();
    for (Stream* stream : {&platform->output, &platform->errorOutput}) {
        Close(*stream);
        if (stream->overlapped.hEvent != nullptr) {
            CloseHandle(stream->overlapped.hEvent);
        }
    }
}

bool ChildProcess::Started() const {
    return platform->id != 0;
}

unsigned long ChildProcess::Id() const {
    return platform->id;
}

bool ChildProcess::OutputOpen() const {
    return platform->output.pipe != INVALID_HANDLE_VALUE;
}

bool ChildProcess::ErrorsOpen() const {
    return platform->errorOutput.pipe != INVALID_HANDLE_VALUE;
}

bool ChildProcess::Reap() {
    if (exitStatus) {
        return true;
    }
    if (platform->process == nullptr) {
        exitStatus = -1;
        return true;
    }
    if (WaitForSingleObject(platform->process, 0) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    bool known = GetExitCodeProcess(platform->process, &code) != 0;
    exitStatus = known && !platform->terminated ? static_cast<int>(code) : -1;
    CloseHandle(platform->process);
    platform->process = nullptr;
    return true;
}

void ChildProcess::Pump(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return;
    }
    StartRead(platform->output);
    StartRead(platform->errorOutput);
    HANDLE events[3];
    DWORD count = 0;
    for (Stream* stream : {&platform->output, &platform->errorOutput}) {
        if (stream->pending) {
            events[count++] = stream->overlapped.hEvent;
        }
    }
    if (!exitStatus && platform->process != nullptr) {
        events[count++] = platform->process;
    }
    if (count == 0 || WaitForMultipleObjects(count, events, FALSE,
                                             static_cast<DWORD>(left.count())) == WAIT_TIMEOUT) {
        return;
    }
    FinishRead(platform->output, pendingOutput);
    FinishRead(platform->errorOutput, errors);
    Reap();
}

void ChildProcess::Drain() {
    for (;;) {
        std::size_t before = pendingOutput.size() + errors.size();
        bool open = OutputOpen() || ErrorsOpen();
        StartRead(platform->output);
        StartRead(platform->errorOutput);
        FinishRead(platform->output, pendingOutput);
        FinishRead(platform->errorOutput, errors);
        if (pendingOutput.size() + errors.size() == before &&
            open == (OutputOpen() || ErrorsOpen())) {
            return;
        }
    }
}

void ChildProcess::Terminate() {
    if (!exitStatus && platform->process != nullptr &&
        TerminateProcess(platform->process, 1) != 0) {
        platform->terminated = true;
    }
}

void ChildProcess::Kill() {
    if (exitStatus || platform->process == nullptr) {
        return;
    }
    Terminate();
    WaitForSingleObject(platform->process, INFINITE);
    Reap();
}

std::string ToolPath(const char* name) {
    wchar_t self[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return Narrow(folder) + name + ".exe";
}

} // namespace orvdsc::test
