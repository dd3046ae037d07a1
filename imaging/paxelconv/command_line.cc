/*
 * Turns an argument list into a ConvertRequest in two stages: one loop sorts the arguments into
 * options and file names, then checks on what was gathered pick the action. --help and --version
 * end the parse as soon as the loop meets them, so they win over mistakes further along the line.
 * ExtensionOf works on the text of a name alone, without looking at the disk.
 */
#include "imaging/paxelconv/command_line.h"

bool ParseConvertRequest(const std::vector<std::string>& args, ConvertRequest* request,
                         std::string* error) {
    *request = ConvertRequest{};
    std::vector<std::string> files;
    bool list = false, formatGiven = false, print = false;
    // An option's value: the next argument, or what follows "=".
    auto value = [&](std::size_t& i, const std::string& name, std::string* to) {
        const std::string& a = args[i];
        // The caller has already matched either the bare name or the name plus "=", so the value
        // starts one past name.size(): "--print=Office" gives "Office". In the bare form i moves
        // on through the reference, which keeps the loop from reading the value as a file name.
        if (a == name) {
            if (i + 1 == args.size()) return false;
            *to = args[++i];
        } else {
            *to = a.substr(name.size() + 1);
        }
        // An empty value counts as missing, so "--print=" fails like a "--print" at the end of the
        // line.
        return !to->empty();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            request->action = ConvertRequest::HELP;
            return true;
        }
        if (a == "--version") {
            request->action = ConvertRequest::VERSION;
            return true;
        }
        if (a == "--list") {
            list = true;
        } else if (a == "--properties") {
            request->dialog = true;
        } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
            if (a == "--format" && i + 1 == args.size()) {
                *error = "--format needs the short name of a format (see --list)";
                return false;
            }
            request->format = a == "--format" ? args[++i] : a.substr(9);
            formatGiven = true;
        } else if (a == "--print" || a.rfind("--print=", 0) == 0) {
            if (!value(i, "--print", &request->printer)) {
                *error = "--print needs the name of a defined printer";
                return false;
            }
            print = true;
        } else if (a == "--to-file" || a.rfind("--to-file=", 0) == 0) {
            if (!value(i, "--to-file", &request->toFile)) {
                *error = "--to-file needs the name of the file to print into";
                return false;
            }
        } else if (a == "--") {
            // Everything behind "--" is a file name, even with a dash in front: "-- -a b" gives
            // the files "-a" and "b".
            files.insert(files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else {
            // A lone "-" lands here too, as an ordinary file name.
            files.push_back(a);
        }
    }
    if (list) {
        if (!files.empty() || formatGiven || request->dialog) {
            *error = "--list takes no files";
            return false;
        }
        request->action = ConvertRequest::LIST;
        return true;
    }
    if (print || !request->toFile.empty()) {
        if (!print) {
            *error = "--to-file goes with --print";
            return false;
        }
        if (files.size() != 1 || formatGiven || request->dialog) {
            *error = "--print takes one input file and no format";
            return false;
        }
        request->action = ConvertRequest::PRINT;
        request->input = files[0];
        return true;
    }
    // Without files, --properties edits a named format; with files it falls through and stays a
    // flag on the conversion.
    if (request->dialog && files.empty() && formatGiven && !request->format.empty()) {
        request->action = ConvertRequest::PROPERTIES;
        return true;
    }
    if (files.size() != 2) {
        *error = files.size() < 2 ? "an input and an output file are needed"
                                  : "only one input and one output file";
        return false;
    }
    // "--format=" passes the loop with an empty name. It has to stop here, because an empty format
    // in the request means that the output's extension decides.
    if (formatGiven && request->format.empty()) {
        *error = "--format needs the short name of a format (see --list)";
        return false;
    }
    request->input = files[0];
    request->output = files[1];
    return true;
}

std::string ExtensionOf(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\:");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    const std::size_t dot = last.find_last_of('.');
    // A period at position 0 belongs to the name, so ".profile" has no extension; "NAME.Bmp" gives
    // "Bmp" with its case kept.
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}
