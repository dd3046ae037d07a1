// paxelconv's command line:
//   paxelconv IN OUT [--format "SHORT NAME"] [--properties]   convert
//   paxelconv --format "SHORT NAME" --properties              edit the stored properties
//   paxelconv IN --print PRINTER [--to-file FILE]             print
//   paxelconv --list                                          list the formats
//   paxelconv --help | --version
#pragma once

#include <string>
#include <vector>

struct ConvertRequest {
    enum Action { CONVERT, PROPERTIES, PRINT, LIST, HELP, VERSION } action = CONVERT;
    std::string input;
    std::string output;
    std::string format;   ///< a format's short name; empty: by OUT's extension
    bool dialog = false;  ///< show the saving format's properties dialog first
    std::string printer;  ///< PRINT: a defined printer's name
    std::string toFile;   ///< PRINT: the output file instead of the printer's queue
};

/// Parses the arguments (without the program's name); false with a message
/// in *error for a command line that asks for nothing sensible.
bool ParseConvertRequest(const std::vector<std::string>& args, ConvertRequest* request,
                         std::string* error);

/// The extension of a file name: what follows the last period of its last
/// component (after the last "/" or "\"), empty when there is none.
std::string ExtensionOf(const std::string& name);
