// vostrel: the command-line tool. Parses the command line (CLI11) and runs
// one subcommand; see tool.h for the units and docs/vostrel.1 for the manual.
//
// Exit status: 0 success; 1 some points failed (convert), something was
// dropped (check), or nothing to list (relations); 2 usage errors, files
// that cannot be read and output that cannot be written (a full disk, a
// closed pipe: "vostrel: write error: <reason>").
#include <locale.h>
#include <stdio.h>

#include <CLI/CLI.hpp>

#include "core/numbers.h"
#include "tools/tool.h"

namespace {

// The input forms, each with the words that read it (the systems table).
std::string ConvertInputForms(void)
{
    auto words = [](ToolRead read, size_t width) {
        std::string list = ToolWordsReading(read);
        if (list.size() < width) list.append(width - list.size(), ' ');
        return "  " + list + " ";
    };
    return "Input, one point a line (UTF-8), in fields:\n" + words(kReadNumbers, 0) +
           "  two numbers (decimals rounded):   -10414 -1739\n" + words(kReadAngles, 16) +
           "latitude and longitude: decimal degrees, degrees and decimal minutes,\n"
           "                   degrees minutes seconds, marks optional, a sign or N S E W before or after:\n"
           "                   50.0875 14.4214   51.4778 0.0015W   50 5 15;14 25 17   50\u00b05'15\"N "
           "14\u00b025'17\"E\n" +
           words(kReadDecimal, 16) + "decimal degrees only:                       50.0875 14.4214\n" +
           words(kReadGridReference, 16) + "a grid reference of 2 to 10 digits:         TQ 388 773   NN1666771283\n";
}

const char kConvertFooter[] =
    "Without -d, fields are split at white space (at tabs and ';' when the line holds one);\n"
    "fields other than the coordinates pass through in their places.\n"
    "Output: one line for every line read. A line that fails gives '*' for each coordinate\n"
    "(\"* *\") and its line number and reason on standard error; blank lines and lines beginning\n"
    "with # are echoed. Exit status 0: every point converted; 1: some failed; 2: usage,\n"
    "configuration (no such context or relation) or write errors.\n"
    "UTM33 is the system WGS84 (UTM zone 33) with the northing positive; EPSG:N names are read and\n"
    "written in EPSG's axis order and signs.\n"
    "Examples:  echo '50.0875 14.4214' | vostrel convert --context CZ FiLambda Krovak\n"
    "           vostrel convert --context GB -d , --columns 2,3 --header FiLambda OrdSurv in.csv";

const char kRegistryFooter[] = "\nOption of vostrel itself, before or after the subcommand:\n"
                               "  --registry FILE    configuration file to read (default: $VOSTREL_REGISTRY, else\n"
                               "                     " VOSTREL_DEFAULT_REGISTRY ")";

const char kCheckFooter[] = "Reports, with the line of the file, every relation the loader drops (and why), every\n"
                            "model value that does not parse or cannot be read, keys whose names are too long, and\n"
                            "lines that do not parse; warns of relations whose chains do not fit together.\n"
                            "Exit status 0 when nothing was dropped, 1 otherwise, 2 when the file cannot be read.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The refusal of the option value whose check failed while the command line
// was parsed: the tool writes it as its own message ("vostrel convert: ..."),
// with exit status 2, rather than in CLI11's words.
std::string g_optionRefusal;

// A CLI11 validator over `refusal`, which gives "" for a value it takes and
// otherwise the message that refuses it.
CLI::Validator ToolCheck(std::string (*refusal)(const std::string& value))
{
    return CLI::Validator(
        [refusal](std::string& value) {
            g_optionRefusal = refusal(value);
            return g_optionRefusal;
        },
        "");
}

// The value as a whole integer in *n; false for any other text (which the
// option's own conversion then refuses, as CLI11 words it).
bool ReadWholeNumber(const std::string& value, int32_t* n)
{
    const char* end = value.c_str() + value.size();
    return !value.empty() && ScanInteger(value.c_str(), end, n) == end;
}

std::string PrecisionRefusal(const std::string& value)
{
    int32_t n = 0;
    return ReadWholeNumber(value, &n) && (n < 0 || n > 9) ? "--precision takes 0 to 9 decimals" : "";
}

std::string GridPrecisionRefusal(const std::string& value)
{
    int32_t n = 0;
    return ReadWholeNumber(value, &n) && (n < 0 || n > 6) ? "--grid-precision takes 0 to 6 decimals" : "";
}

std::string GridDigitsRefusal(const std::string& value)
{
    int32_t n = 0;
    return ReadWholeNumber(value, &n) && (n < 2 || n > 10 || n % 2 != 0) ? "--grid-digits takes 2, 4, 6, 8 or 10" : "";
}

// -d takes one character other than '"' and a line end, or "tab" ("\t").
std::string DelimiterRefusal(const std::string& value)
{
    if (value == "tab" || value == "\\t" ||
        (value.size() == 1 && value[0] != '"' && value[0] != '\n' && value[0] != '\0'))
        return "";
    return "--delimiter takes one character (or tab), not \"" + value + "\"";
}

// --columns takes two different field numbers from 1 ("2,3"), or two
// different names of the header's fields ("lat,lon").
std::string ColumnsRefusal(const std::string& columns)
{
    if (!columns.empty() && !IsDigit(columns[0])) {
        const size_t comma = columns.find(',');
        if (comma == std::string::npos || comma == 0 || comma + 1 == columns.size() ||
            columns.find(',', comma + 1) != std::string::npos || columns.substr(0, comma) == columns.substr(comma + 1))
            return "--columns takes two different field numbers (2,3) or names of the header's fields (lat,lon), not "
                   "\"" +
                   columns + "\"";
        return "";
    }
    int32_t x = 0, y = 0;
    const char* end = columns.c_str() + columns.size();
    const char* comma = !columns.empty() ? ScanInteger(columns.c_str(), end, &x) : nullptr;
    const char* last = comma != nullptr && *comma == ',' && IsDigit(comma[1]) ? ScanInteger(comma + 1, end, &y)
                                                                              : nullptr;
    if (last != end || x < 1 || y < 1 || x == y || x > 100000 || y > 100000)
        return "--columns takes two different field numbers from 1, as 2,3, not \"" + columns + "\"";
    return "";
}

// Sets the layout of -d and --columns (values their checks took).
void SetConvertLayout(const std::string& delimiter, const std::string& columns, ConvertOptions* options)
{
    if (!delimiter.empty()) options->delimiter = delimiter.size() == 1 ? delimiter[0] : '\t';
    if (!columns.empty() && !IsDigit(columns[0])) {
        // Names of the header's fields: "lat,lon".
        const size_t comma = columns.find(',');
        options->columnNames[0] = columns.substr(0, comma);
        options->columnNames[1] = columns.substr(comma + 1);
        options->header = true;
    } else if (!columns.empty()) {
        int32_t x = 0, y = 0;
        const char* end = columns.c_str() + columns.size();
        ScanInteger(ScanInteger(columns.c_str(), end, &x) + 1, end, &y);
        options->columnX = (uint32_t)x;
        options->columnY = (uint32_t)y;
    }
}

// convert, its options and their checks.
struct ConvertCommand {
    CLI::App* command = nullptr;
    ConvertOptions options;
    std::string delimiter, columns;  // as given; SetConvertLayout reads them into the options
};

void AddConvertCommand(CLI::App& app, ConvertCommand* convert)
{
    CLI::App* convertCommand = convert->command =
        app.add_subcommand("convert", "Convert points read from files or standard input");
    convertCommand->add_option("--context", convert->options.context, "Context of the relation (CZ, SK, GB, ...)")
        ->required()
        ->type_name("CTX");
    convertCommand->add_option("FROM", convert->options.from, "Source system")->required();
    convertCommand->add_option("TO", convert->options.to, "Target system")->required();
    convertCommand->add_option("FILE", convert->options.files, "Input files (none or -: standard input)");
    CLI::Option* labelled = convertCommand->add_flag("--labelled", convert->options.labelled,
                                                     "Write the library's labelled formats (X = ..., sš. ...)");
    CLI::Option* decimal = convertCommand->add_flag("--decimal", convert->options.decimal,
                                                    "Write latitude and longitude in decimal degrees");
    labelled->excludes(decimal);
    convertCommand
        ->add_option("-d,--delimiter", convert->delimiter, "Split fields at C (',' with CSV quoting, ';', tab)")
        ->type_name("C")
        ->check(ToolCheck(DelimiterRefusal));
    convertCommand
        ->add_option("--columns", convert->columns,
                     "Fields of the two coordinates, from 1 (default 1,2), or their names in the header (lat,lon)")
        ->type_name("X,Y")
        ->check(ToolCheck(ColumnsRefusal));
    convertCommand->add_flag("--header", convert->options.header, "Echo the first line of each input unchanged");
    convertCommand->add_flag("--append", convert->options.append,
                             "Write the results after the line's fields (which stay) rather than in their place");
    convertCommand->add_flag("--flush", convert->options.flush, "Answer each line as soon as it is read");
    convertCommand
        ->add_option("--precision", convert->options.precision,
                     "Decimals of decimal degrees (default 7) and of the seconds (0 to 9)")
        ->type_name("N")
        ->check(ToolCheck(PrecisionRefusal));
    convertCommand
        ->add_option("--grid-digits", convert->options.gridDigits,
                     "Digits of the grid references written (2, 4, 6, 8, 10; default 10)")
        ->type_name("N")
        ->check(ToolCheck(GridDigitsRefusal));
    convertCommand
        ->add_option("--grid-precision", convert->options.gridPrecision,
                     "Decimals of grid values (0 to 6; default 0, whole units): read and written unrounded")
        ->type_name("N")
        ->check(ToolCheck(GridPrecisionRefusal));
    convertCommand->footer(std::string("Systems: ") + ToolSystemWordList() + " (any letter case), or EPSG:N for " +
                           ToolEpsgList() + " (vostrel systems).\n" + ConvertInputForms() + kConvertFooter +
                           kRegistryFooter);
}

}  // namespace

int main(int argc, char** argv)
{
    InitOutput();
    // Only the character type follows the user's locale: numbers are read and
    // written with a decimal point whatever the locale says.
    setlocale(LC_CTYPE, "");
    InitTerminalEncoding();

    CLI::App app{"Converts coordinates along the relations of the vostrel configuration, lists them,\n"
                 "and explains what the library drops from a configuration.",
                 "vostrel"};
    app.require_subcommand(1, 1);
    app.fallthrough();
    app.set_version_flag("--version", "vostrel " VOSTREL_VERSION);
    app.get_formatter()->column_width(28);
    std::string registry;
    app.add_option("--registry", registry,
                   "Configuration file to read (default: $VOSTREL_REGISTRY, else " VOSTREL_DEFAULT_REGISTRY ")")
        ->type_name("FILE");
    app.footer("Run 'vostrel SUBCOMMAND --help' for the options of a subcommand.");

    ConvertCommand convert;
    AddConvertCommand(app, &convert);

    ConvertFileOptions convertFile;
    AddConvertFileCommand(app, &convertFile);
    convertFile.command->footer(convertFile.command->get_footer() + kRegistryFooter);

    std::string context;
    CLI::App* relationsCommand =
        app.add_subcommand("relations", "List the contexts, their relations and each relation's chain of steps");
    CLI::Option* contextOption =
        relationsCommand->add_option("--context", context, "Only this context")->type_name("CTX");
    PipelineOptions pipelines;
    bool proj = false;
    CLI::Option* projOption = relationsCommand->add_flag("--proj", proj, "Write each relation as a PROJ pipeline");
    CLI::Option* jsonOption = relationsCommand->add_flag("--projjson", pipelines.json,
                                                         "Write each relation as PROJJSON");
    projOption->excludes(jsonOption);
    CLI::Option* fromOption = relationsCommand->add_option("FROM", pipelines.from,
                                                           "With --proj: only relations from this system");
    relationsCommand->add_option("TO", pipelines.to, "With --proj: only relations to this system")->needs(fromOption);
    fromOption->needs("TO");

    relationsCommand->footer(kRegistryFooter);
    app.add_subcommand("systems", "List the coordinate systems with their names and input forms")
        ->footer(kRegistryFooter);

    std::string checkFile;
    CLI::App* checkCommand =
        app.add_subcommand("check", "Report what the library drops from a configuration, with the file's lines");
    checkCommand->add_option("FILE", checkFile, "Configuration file (default: the one the library reads)");
    checkCommand->footer(std::string(kCheckFooter) + kRegistryFooter);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = kExitUsage;
        if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr && !g_optionRefusal.empty())
            fprintf(stderr, "vostrel convert: %s\n", g_optionRefusal.c_str());
        else
            code = app.exit(error);
        CloseTerminalEncoding();
        if (!FinishOutput()) return kExitWriteError;
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (convert.command->parsed()) SetConvertLayout(convert.delimiter, convert.columns, &convert.options);
    int status = kExitUsage;
    std::string path = ResolveRegistryPath(registry);
    if (convert.command->parsed())
        status = RunConvert(convert.options, path);
    else if (convertFile.command->parsed())
        status = RunConvertFile(convertFile, path);
    else if (relationsCommand->parsed() && (*projOption || *jsonOption)) {
        pipelines.context = *contextOption ? &context : nullptr;
        status = RunPipelines(pipelines, path);
    } else if (relationsCommand->parsed() && !pipelines.from.empty()) {
        fprintf(stderr, "vostrel relations: FROM and TO go with --proj or --projjson\n");
        status = kExitUsage;
    } else if (relationsCommand->parsed())
        status = RunRelations(*contextOption ? &context : nullptr, path);
    else if (app.got_subcommand("systems"))
        status = RunSystems();
    else if (checkCommand->parsed())
        status = RunCheck(checkFile.empty() ? path : checkFile);
    CloseTerminalEncoding();
    if (!FinishOutput()) status = kExitWriteError;
    return status;
}
