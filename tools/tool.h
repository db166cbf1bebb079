// The command-line tool `vostrel`: what its units share.
//
// The tool is the library's front door for people and scripts: it converts
// coordinates from files or standard input (convert), lists the loaded
// relations (relations) and the coordinate systems (systems), and explains
// what the relation and model loaders dropped from a configuration (check).
// It links the library's objects statically and attaches them over the
// configuration the library itself would read, or over --registry FILE.
//
// Texts: the library's texts are Windows-1250; the tool reads UTF-8 input and
// writes the terminal's encoding (the LC_CTYPE locale's codeset; UTF-8 when
// the locale names none beyond ASCII). Numbers are read and written in the C
// locale's form (a decimal point), whatever the user's locale.
#ifndef VOSTREL_TOOLS_TOOL_H
#define VOSTREL_TOOLS_TOOL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/systems.h"

struct RegStore;
struct Relation;
namespace CLI {
class App;
}

// Exit statuses of every subcommand.
enum : int {
    kExitOk = 0,
    kExitFailed = 1,      // some points failed, or check found something dropped
    kExitUsage = 2,       // bad arguments, or a file that cannot be read
    kExitWriteError = 2,  // standard output cannot be written
};

// --- Standard output --------------------------------------------------------
// Every write to standard output goes through these. Each returns false when
// this write or an earlier one failed; the subcommand then stops. Nothing is
// written after the first failure.
bool WriteOut(const char* data, size_t length);
bool WriteOut(const std::string& text);
bool PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool FlushOut(void);
// True once a write has failed.
bool OutputFailed(void);
// Opens /dev/null over a closed standard input, output or error (read-only
// for output and error, so that every write to them fails), so that no file
// the tool opens takes their place, and routes std::cout through the checked
// writes. Call first in main.
void InitOutput(void);
// Flushes and closes standard output. False, after writing
// "vostrel: write error: <reason>" to standard error, when any write failed.
bool FinishOutput(void);

// --- Coordinate systems -----------------------------------------------------
// The names the tool takes (words and EPSG codes) are in tools/systems.h.
// The word of a CoordSystem, "?" for none; the value kind in which its values
// travel, and a kind's name for messages.
const char* ToolSystemWord(uint16_t code);
uint16_t ToolSystemKind(uint16_t code);
const char* ToolKindName(uint16_t kind);
// The relation name of a code ("Sevrinka_Krovak") into a buffer.
void FormatRelationName(uint32_t recountTyp, char* buffer, size_t size);
// One step as written in configuration ("Special,FiLambda_Krovak",
// "Helmert,CZ_WGS84_SJTSK"), in Windows-1250, into a buffer.
void FormatStep(uint32_t step, char* buffer, size_t size);
// True when some loaded relation belongs to the context (ignoring case): a
// context whose every relation was dropped is none.
bool HasContext(const char* context);
// The first step of the chain that gives a grid reference, which holds whole
// metres ("step 1, Special,NatGrid_OrdSurv", Windows-1250) into a buffer;
// false when none does.
bool DescribeTextStep(const Relation* relation, char* buffer, size_t size);

// --- Configuration ----------------------------------------------------------
// The file the library reads: the option when given, else VOSTREL_REGISTRY,
// else the build's default (VOSTREL_DEFAULT_REGISTRY).
std::string ResolveRegistryPath(const std::string& option);
// True when the file can be read as the configuration (a regular file
// within the store's size limit).
bool IsReadableFile(const std::string& path);
// Parses the file (a missing file gives an empty store, as in the library),
// makes it the store and attaches the library, as a process load does.
RegStore* AttachLibrary(const std::string& path);
// Detaches the library and frees the store.
void DetachLibrary(RegStore* store);

// --- Text encoding ----------------------------------------------------------
// Chooses the output encoding from the LC_CTYPE locale; call once after
// setlocale(LC_CTYPE, "").
void InitTerminalEncoding(void);
void CloseTerminalEncoding(void);
// Appends Windows-1250 text converted to the terminal's encoding. Allocates
// only when *out has to grow.
void AppendTerminalText(std::string* out, const char* ansi, size_t length);
void AppendTerminalText(std::string* out, const char* ansi);
// The same as a new string, for messages.
std::string TerminalText(const char* ansi);
// Appends UTF-8 text (valid, as the input's own characters) converted to the
// terminal's encoding; characters it lacks become '?'.
void AppendTerminalUtf8(std::string* out, const char* utf8, size_t length);
// Converts UTF-8 to Windows-1250 into *out (cleared first; characters the code
// page lacks become '?'). False, *out incomplete, when the input is not valid
// UTF-8 (overlong forms, surrogates and stray bytes included).
bool Utf8ToAnsi(const char* utf8, size_t length, std::string* out);

// --- Subcommands ------------------------------------------------------------
struct ConvertOptions {
    std::string context;
    std::string from;
    std::string to;
    std::vector<std::string> files;  // none: standard input; "-" too
    bool labelled = false;
    bool decimal = false;
    char delimiter = 0;                 // 0: white space (or tab and ';')
    uint32_t columnX = 1, columnY = 2;  // the coordinate fields, from 1
    std::string columnNames[2];         // or their names in each input's header (then `header` is set)
    bool header = false;                // echo each file's first line
    bool flush = false;                 // answer each line at once
    int precision = -1;                 // decimals; -1: the defaults
    int gridDigits = 10;                // digits of a written grid reference
    int gridPrecision = 0;              // decimals of grid values; 0: whole units (the library's)
    bool append = false;                // the results after the line's fields, which stay as they are
};
// The options as the command line's checks leave them (decimals and digits
// within their ranges).
int RunConvert(const ConvertOptions& options, const std::string& registryPath);
// convert-file (tools/convert_file.cpp): a vector data set through GDAL.
struct ConvertFileOptions {
    CLI::App* command = nullptr;  // the subcommand, once added
    std::string context, from, to, input, output;
    std::string where;        // an attribute filter, empty: every feature
    std::string format;       // GDAL driver of the output; empty: by the extension
    bool keepFailed = false;  // write failed features as they were
    bool overwrite = false;   // replace an existing output
    bool ignoreSrs = false;   // convert a layer whose spatial reference is not FROM's
    std::vector<std::string> openOptions, datasetOptions, layerOptions;  // NAME=VALUE for GDAL
};
void AddConvertFileCommand(CLI::App& app, ConvertFileOptions* options);
int RunConvertFile(const ConvertFileOptions& options, const std::string& registryPath);
int RunRelations(const std::string* context, const std::string& registryPath);
// relations --proj / --projjson (tools/pipeline.h): the names are empty or
// both given.
struct PipelineOptions {
    const std::string* context = nullptr;  // only this context
    std::string from, to;                  // only the relation between these names, as their axes write them
    bool json = false;                     // PROJJSON instead of the pipeline string
};
int RunPipelines(const PipelineOptions& options, const std::string& registryPath);
int RunSystems(void);
int RunCheck(const std::string& path);

#endif  // VOSTREL_TOOLS_TOOL_H
