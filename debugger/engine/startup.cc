/*
 * Fills the session from the command line, storing nothing until the macro has been both found and
 * read, so an error return leaves the session as it was.
 */
#include "debugger/engine/startup.h"

#include "debugger/engine/macro_file.h"

std::optional<std::string> prepareSession(int argc, const char* const* argv,
                                          DebugSession& session) {
    if (argc < 2 || std::string(argv[1]) == "?")
        return std::string("Enter rexx program name and parameters to start.\n");
    std::string name = argv[1];
    auto path = locateMacro(name);
    if (!path) return "Unable to find rexx macro '" + name + "'.";
    auto text = readMacro(*path);
    if (!text) return "Error reading rexx macro '" + name + "'.";
    session.macroPath = *path;
    session.macroText = std::move(*text);
    // No arguments at all stays distinct from one empty argument, which is stored as an empty
    // string.
    session.arguments.reset();
    if (argc > 2) {
        std::string args = argv[2];
        // Words are joined by one blank: the arguments a and "b c" become "a b c", and the
        // boundaries between them are lost.
        for (int i = 3; i < argc; ++i) args += std::string(" ") + argv[i];
        session.arguments = args;
    }
    session.stepFlag = 1;
    session.currentLine = 0;
    session.previousLine = session.lastStoppedLine = 0;
    return std::nullopt;
}
