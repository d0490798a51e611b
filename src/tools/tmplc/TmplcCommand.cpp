/*
 * Drives the template compiler's command line. ParseTmplcCommandLine turns the arguments into a
 * TmplcCommandLine; RunTmplc answers help and version first, then takes the command from the first
 * operand and hands the line to RunCompile or RunDump. Those check the operand count and the
 * output option before Compile or Dump touch any file. Compile reads the source and compiles it
 * fully in memory, and writes through AtomicFile only after that, so a source error leaves OUTPUT
 * as it was. Each failure path writes its message to err and returns TMPLC_EXIT_FAILED.
 */
#include "tools/tmplc/TmplcCommand.h"

#include "Version.h"
#include "tools/common/CommandLine.h"
#include "tools/tmplc/AtomicFile.h"
#include "tools/tmplc/ByteEscape.h"
#include "tools/tmplc/FileBytes.h"
#include "tools/tmplc/RecordDumper.h"
#include "tools/tmplc/SourcePosition.h"
#include "tools/tmplc/TemplateCompiler.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvdsc::tmplc {

namespace {

constexpr const char* PROGRAM = "orvdsc-tmplc";

constexpr const char* HELP_TEXT =
    "Usage: orvdsc-tmplc compile SOURCE -o OUTPUT\n"
    "       orvdsc-tmplc dump FILE\n"
    "       orvdsc-tmplc --help | --version\n"
    "\n"
    "Compiles a template source into the compiled template record format, or lists a\n"
    "compiled template record by record.\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE -o OUTPUT  compile SOURCE; OUTPUT is replaced only when it succeeds\n"
    "  dump FILE                 print each record of FILE: offset, leading bytes, kind,\n"
    "                            length, tag name, arguments and text\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT       the file to write (compile)\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n"
    "\n"
    "Options may stand before or after the command and its file; a value follows its\n"
    "option as the next argument or behind '='; '--' ends the options, so that\n"
    "'dump -- -file' lists a file whose name starts with '-'.\n"
    "\n"
    "Source syntax: literal text, {{tag args}}, {{#if tag args}}...{{#else}}...{{/if}},\n"
    "{{#loop tag args}}...{{/loop}}, {{! comment }}, {{\"quoted\\n text\"}}; a tag ending\n"
    "in ~}} drops the one line feed behind it. See docs/template-syntax.md.\n"
    "\n"
    "Exit status: 0 on success; 2 on bad usage, an error in the source, or a file that\n"
    "cannot be read, written or decoded.\n";

// Ids that the option table hands back to the sink in ParseTmplcCommandLine; the sink switches on
// them.
enum TmplcOption { OUTPUT, HELP, VERSION };

// Each entry gives the id, the long name, the short letter and a flag that is true only for
// output, the one option that takes a value.
constexpr OptionSpec TMPLC_OPTIONS[] = {
    {OUTPUT, "output", 'o', true},
    {HELP, "help", 'h', false},
    {VERSION, "version", 'V', false},
};

// The command line taken apart: the options, and the command with its files in `operands`.
struct TmplcCommandLine {
    std::string output;
    // Kept apart from output so that a second -o is refused even when the first value was empty,
    // and so that RunDump can refuse -o whatever its value.
    bool haveOutput = false;
    bool help = false;
    bool version = false;
    // Operand 0 is the command name and the files follow it, so "compile SOURCE" gives two
    // operands.
    std::vector<std::string> operands;
};

// Always returns TMPLC_EXIT_FAILED, so callers return its result directly; the second line points
// the user at --help.
int UsageError(std::ostream& err, const std::string& message) {
    err << PROGRAM << ": error: " << message << "\n"
        << "Try '" << PROGRAM << " --help' for more information.\n";
    return TMPLC_EXIT_FAILED;
}

// Turns a byte offset into the source into the "FILE:LINE:COLUMN" prefix that every source
// diagnostic starts with.
std::string Where(const std::string& file, std::string_view source, size_t offset) {
    SourcePosition position = LocateOffset(source, offset);
    return file + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
}

int Compile(const std::string& sourcePath, const std::string& outputPath, std::ostream& err) {
    std::string source;
    std::string why;
    if (!ReadFileBytes(sourcePath, source, why)) {
        err << sourcePath << ": error: cannot read the source: " << why << "\n";
        return TMPLC_EXIT_FAILED;
    }
    std::vector<uint8_t> compiled;
    CompileError error;
    // A compile error carries the offset of the fault and, when hasNote is set, a note with its
    // own offset; both are located in the same source text.
    if (!CompileTemplate(source, compiled, error)) {
        err << Where(sourcePath, source, error.offset) << ": error: " << error.message << "\n";
        if (error.hasNote) {
            err << Where(sourcePath, source, error.noteOffset) << ": note: " << error.note << "\n";
        }
        return TMPLC_EXIT_FAILED;
    }
    // Open, Write and Commit run in this order and stop at the first failure, each filling why;
    // the short-circuit keeps Write and Commit from running on a file that failed to open.
    AtomicFile file;
    if (!file.Open(outputPath, why) || !file.Write(compiled, why) || !file.Commit(why)) {
        err << outputPath << ": error: cannot write the output: " << why << "\n";
        return TMPLC_EXIT_FAILED;
    }
    return TMPLC_EXIT_OK;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    std::string why;
    if (!ReadFileBytes(path, bytes, why)) {
        err << path << ": error: cannot read the file: " << why << "\n";
        return TMPLC_EXIT_FAILED;
    }
    std::string listing;
    DumpError error;
    bool ok = DumpTemplate(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        listing, error);
    // The listing is printed even when decoding stopped, so the records before the bad one stay
    // visible; out is flushed before err is written so that the listing comes before the message
    // when both go to one terminal.
    out << listing;
    if (!ok) {
        char offset[32];
        // Hex with at least three digits: an offset of 26 prints as 0x01A.
        std::snprintf(offset, sizeof offset, "0x%03zX", error.offset);
        out.flush();
        err << path << ": error: malformed template at offset " << offset << ": " << error.message
            << "\n";
        return TMPLC_EXIT_FAILED;
    }
    return TMPLC_EXIT_OK;
}

int RunCompile(const TmplcCommandLine& line, std::ostream& err) {
    // Checked before -o, so a missing source is reported first.
    if (line.operands.size() < 2) {
        return UsageError(err, "'compile' needs a source file");
    }
    if (line.operands.size() > 2) {
        return UsageError(err, "'compile' takes one source file");
    }
    // An empty value, as from "--output=", counts as no output file.
    if (!line.haveOutput || line.output.empty()) {
        return UsageError(err, "'compile' needs an output file: -o OUTPUT");
    }
    return Compile(line.operands[1], line.output, err);
}

int RunDump(const TmplcCommandLine& line, std::ostream& out, std::ostream& err) {
    // Exactly two operands: the word "dump" and the file.
    if (line.operands.size() != 2) {
        return UsageError(err, "'dump' takes exactly one compiled template file");
    }
    if (line.haveOutput) {
        return UsageError(err, "'dump' writes no file: -o is for 'compile'");
    }
    return Dump(line.operands[1], out, err);
}

bool ParseTmplcCommandLine(std::span<const std::string_view> args, TmplcCommandLine& line,
                           std::string& error) {
    // Called once per option found; returning false with why set makes ParseCommandLine reject the
    // whole line, so a second -o is refused instead of replacing the first.
    auto sink = [&line](int id, const char* value, std::string& why) {
        switch (id) {
        case OUTPUT:
            if (line.haveOutput) {
                why = "more than one output file";
                return false;
            }
            line.output = value;
            line.haveOutput = true;
            return true;
        case HELP:
            line.help = true;
            return true;
        case VERSION:
            line.version = true;
            return true;
        default:
            return false;
        }
    };
    // Copied into owned strings, the form that ParseCommandLine takes.
    std::vector<std::string> arguments(args.begin(), args.end());
    return ParseCommandLine(arguments, TMPLC_OPTIONS, sink, line.operands, error);
}

} // namespace

int RunTmplc(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    TmplcCommandLine line;
    std::string error;
    if (!ParseTmplcCommandLine(args, line, error)) {
        return UsageError(err, error);
    }
    // Help comes before version, and both come before any command, so "compile --help" prints the
    // help without checking operands or -o.
    if (line.help) {
        out << HELP_TEXT;
        return TMPLC_EXIT_OK;
    }
    if (line.version) {
        out << PROGRAM << " " << ORVDSC_VERSION << "\n";
        return TMPLC_EXIT_OK;
    }
    // Options alone, such as "-o x", reach this check.
    if (line.operands.empty()) {
        return UsageError(err, "no command given; use 'compile' or 'dump'");
    }
    const std::string& command = line.operands[0];
    if (command == "compile") {
        return RunCompile(line, err);
    }
    if (command == "dump") {
        return RunDump(line, out, err);
    }
    // The unknown word goes through QuoteForMessage before it is put into the message.
    return UsageError(err,
                      "unknown command " + QuoteForMessage(command) + "; use 'compile' or 'dump'");
}

} // namespace orvdsc::tmplc
