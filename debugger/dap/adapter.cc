/*
 * Runs a REXX macro under a debug client: requests come in through receive and dispatch, and
 * answers and events leave through send. A session moves from initialize through launch to
 * configurationDone, and phase_ refuses these steps out of order. From then on the engine reports
 * stops, lines, output and errors, which become events, while one thread waits for the
 * interpreter's end and another looks for reads of standard input. These sides share their state
 * under lock_ and wake each other through changed_. Some handlers call send with lock_ held, so
 * send must not take that lock.
 */
#include "debugger/dap/adapter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "debugger/dap/call_stack.h"
#include "debugger/engine/at_pause.h"
#include "debugger/engine/engine.h"
#include "debugger/engine/macro_file.h"
#include "debugger/engine/syntax_check.h"

namespace {

using namespace std::chrono_literals;

constexpr long long kThreadId = 1;
constexpr size_t kMaxVariables = 100000;
constexpr size_t kListedValueLimit = 4096;        // in the variables view
constexpr size_t kEvaluatedValueLimit = 1 << 20;  // an evaluated one
// The adapter's own lines in the captured output: a trace line, and the mark
// written behind the output to know when all before it has been sent.
constexpr char kMark[] = "\x01\x02vell ";
// Begins with kMark, as kDrainMark does, so output finds either one with a single search and then
// tells them apart by the longer prefix.
constexpr char kTraceMark[] = "\x01\x02vell trace ";
constexpr char kDrainMark[] = "\x01\x02vell drained ";

// Returns how many bytes went out. An interrupted write is tried again and other failures end the
// loop, so callers detect failure by comparing the result with the text's size.
size_t writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares device and inode, so two spellings of a path or a link to the file still match. If
// either path cannot be examined the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Without this test, text of blanks only would reach substr with npos as its start, which
    // throws.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string upper(std::string s) {
    // Changes ASCII letters only, whatever the locale.
    for (char& c : s) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// A variable's name: a symbol that does not begin with a digit or a period.
bool isVariableName(const std::string& s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9') || s[0] == '.') return false;
    // Periods are allowed after the first character, so "list.1" passes while "1list", ".x" and "a
    // + b" do not.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '!' || c == '?' || c == '@' || c == '#' || c == '$';
    });
}

// A clause of one word that the console runs rather than shows.
bool isInstructionWord(const std::string& s) {
    // Each of these would also pass as a variable name, so evaluate asks here before it looks a
    // word up. The entries are upper case because the word is raised before the search.
    static const std::set<std::string> words = {"EXIT",    "NOP", "RETURN", "LEAVE",
                                                "ITERATE", "SAY", "PULL",   "TRACE"};
    return words.count(upper(s)) != 0;
}

// Turns "args" into the macro's single argument string. A string is taken as it stands and a list
// is joined by blanks, so ["a", "b c"] gives "a b c" and the borders between elements are lost.
std::string joined(const Json& args) {
    if (args.is_string()) return args.get<std::string>();
    if (!args.is_array()) throw BadArgument{"\"args\" must be a list of strings."};
    std::string out;
    for (const Json& a : args) {
        if (!a.is_string()) throw BadArgument{"\"args\" must be a list of strings."};
        if (!out.empty()) out += ' ';
        out += a.get<std::string>();
    }
    return out;
}

}  // namespace

Adapter::Adapter(DebugSession& session, Transport& client, MacroInput& input, ULONG captured)
    : session_(session), client_(client), input_(input), captured_(captured) {}

Adapter::~Adapter() {
    // Destroying a std::thread that is still joinable ends the process, so both watches are joined
    // first. This blocks for as long as the interpreter runs.
    joinWatches();
}

// Only the input watch is told to end; the interpreter's watch returns when the interpreter has
// ended. The lock is released before joining because both watches take it. The joinable checks
// allow a second call, and a call before the threads exist.
void Adapter::joinWatches() {
    {
        std::lock_guard<std::mutex> g(lock_);
        inputWatchEnds_ = true;
        changed_.notify_all();
    }
    if (inputWatch_.joinable()) inputWatch_.join();
    if (interpreterWatch_.joinable()) interpreterWatch_.join();
}

// --- messages from the client --------------------------------------------------

void Adapter::receive(std::string_view body) {
    Incoming in = decodeMessage(body);
    if (in.kind == Incoming::Ignored) return;
    if (in.kind == Incoming::Bad) {
        // With a sequence number the client gets an error response to its request. Without one
        // there is nothing to answer, so the trouble is shown as console output.
        if (in.seq)
            send(errorResponse(*in.seq, in.request.command, "Bad request: " + in.error));
        else
            send(outputEvent("console", "vell: a message was ignored: " + in.error + "\n"));
        return;
    }
    // Handlers throw BadArgument for unusable arguments, and it becomes their error response here.
    // A handler must therefore read its arguments before it replies, or one request would be
    // answered twice.
    try {
        dispatch(in.request);
    } catch (const BadArgument& e) {
        fail(in.request, "Bad request: " + e.message);
    } catch (const std::exception& e) {
        fail(in.request, std::string("The request failed: ") + e.what());
    }
}

void Adapter::dropped(const std::string& why) {
    send(outputEvent("console", "vell: " + why + ".\n"));
}

void Adapter::dispatch(const Request& r) {
    static const std::map<std::string, void (Adapter::*)(const Request&)> handlers = {
        {"initialize", &Adapter::initialize},
        {"launch", &Adapter::launch},
        {"setBreakpoints", &Adapter::setBreakpoints},
        {"breakpointLocations", &Adapter::breakpointLocations},
        {"setExceptionBreakpoints", &Adapter::nothingToSet},
        {"configurationDone", &Adapter::configurationDone},
        {"threads", &Adapter::threads},
        {"stackTrace", &Adapter::stackTrace},
        {"scopes", &Adapter::scopes},
        {"variables", &Adapter::variables},
        {"evaluate", &Adapter::evaluate},
        {"pause", &Adapter::pause},
        {"stepOut", &Adapter::stepOut},
        {"terminate", &Adapter::terminate},
        {"disconnect", &Adapter::disconnect},
    };
    // These three share resume, which takes a second argument and so does not fit the table's
    // member pointer type.
    if (r.command == "continue") return resume(r, Asked::Go);
    if (r.command == "next" || r.command == "stepIn") return resume(r, Asked::Step);
    auto it = handlers.find(r.command);
    if (it == handlers.end()) return fail(r, "The request \"" + r.command + "\" is not supported.");
    (this->*it->second)(r);
}

void Adapter::fail(const Request& r, const std::string& message) {
    send(errorResponse(r.seq, r.command, message));
}

void Adapter::reply(const Request& r, Json body) {
    send(successResponse(r, std::move(body)));
}

Json Adapter::outputEvent(const std::string& category, const std::string& text) {
    return event("output", {{"category", category}, {"output", text}});
}

Json Adapter::sourceOfMacro() const {
    return {{"name", baseName(session_.macroPath)}, {"path", session_.macroPath}};
}

void Adapter::initialize(const Request& r) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (phase_ != Phase::New) return fail(r, "The adapter is already initialised.");
        phase_ = Phase::Initialized;
        linesStartAt1_ = boolArgument(r.arguments, "linesStartAt1", true);
        columnsStartAt1_ = boolArgument(r.arguments, "columnsStartAt1", true);
        clientTakesInvalidated_ = boolArgument(r.arguments, "supportsInvalidatedEvent", false);
    }
    // The features promised here must match the handlers: delayed stack loading relies on
    // startFrame, levels and totalFrames in stackTrace, and configurationDone is what starts the
    // macro.
    reply(r, {{"supportsConfigurationDoneRequest", true},
              {"supportsEvaluateForHovers", true},
              {"supportsTerminateRequest", true},
              {"supportsBreakpointLocationsRequest", true},
              {"supportsDelayedStackTraceLoading", true},
              {"supportsConditionalBreakpoints", false},
              {"supportsHitConditionalBreakpoints", false},
              {"supportsFunctionBreakpoints", false},
              {"supportsSetVariable", false},
              {"supportsRestartRequest", false},
              {"supportsStepBack", false},
              {"supportTerminateDebuggee", false},
              {"exceptionBreakpointFilters", Json::array()}});
}

// Locates, reads and checks the macro, then fills the session for the interpreter. A refusal on
// the way leaves the phase at Initialized, so the client can send launch again.
void Adapter::launch(const Request& r) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (phase_ != Phase::Initialized)
            return fail(r, phase_ == Phase::New ? "Send initialize before launch."
                                                : "The macro is already launched.");
    }
    const Json& a = r.arguments;
    std::optional<std::string> program = stringArgument(a, "program");
    std::optional<std::string> cwd = stringArgument(a, "cwd");
    std::string arguments = a.contains("args") && !a["args"].is_null() ? joined(a["args"]) : "";
    bool stopOnEntry = boolArgument(a, "stopOnEntry", false);
    bool noDebug = boolArgument(a, "noDebug", false);
    bool trace = boolArgument(a, "trace", false);
    if (!program || trimmed(*program).empty())
        return fail(r, "The launch configuration names no macro: set \"program\".");
    // Comes before the search for the macro, so that search already runs in the new folder.
    if (cwd && !cwd->empty() && ::chdir(cwd->c_str()) != 0)
        return fail(r,
                    "Unable to change to the folder '" + *cwd + "': " + std::strerror(errno) + ".");
    auto path = locateMacro(*program);
    if (!path) return fail(r, "Unable to find rexx macro '" + *program + "'.");
    auto text = readMacro(*path);
    if (!text) return fail(r, "Error reading rexx macro '" + *program + "'.");
    if (auto error = checkSyntax(*path, *text)) return fail(r, error->message);

    session_.macroPath = *path;
    session_.macroText = *text;
    // An empty argument string is left unset, so the session tells "no argument" from a given one.
    session_.arguments.reset();
    if (!arguments.empty()) session_.arguments = arguments;
    session_.stepFlag = stopOnEntry && !noDebug ? 1 : 0;
    // Trace lines are captured only when the launch asks for them; the other three streams always
    // are.
    session_.captureMask = STREAM_SAY | STREAM_STDOUT | STREAM_STDERR | (trace ? STREAM_TRACE : 0);
    {
        std::lock_guard<std::mutex> g(lock_);
        // Built from the same text the session holds, so its line numbers are those of the text
        // that was checked.
        map_ = std::make_unique<SourceMap>(*text);
        stopOnEntry_ = stopOnEntry && !noDebug;
        noDebug_ = noDebug;
        phase_ = Phase::Launched;
    }
    reply(r);
    // Tells the client to send its breakpoints. It must follow the Launched phase, because
    // placeBreakpoints needs the map and the macro's path and refuses everything earlier.
    send(event("initialized"));
}

// The list replaces all earlier breakpoints, so an empty one clears them.
void Adapter::setBreakpoints(const Request& r) {
    const Json& source = objectArgument(r.arguments, "source");
    std::optional<std::string> path = stringArgument(source, "path");
    const Json& wanted = arrayArgument(r.arguments, "breakpoints");
    std::vector<long long> lines;
    for (const Json& b : wanted) {
        std::optional<long long> line = integerArgument(b, "line");
        if (!line) throw BadArgument{"a breakpoint has no \"line\"."};
        lines.push_back(*line);
    }
    // Clients may give plain line numbers in "lines" instead; they count only when "breakpoints"
    // is empty.
    if (wanted.empty())
        for (const Json& l : arrayArgument(r.arguments, "lines")) {
            if (!l.is_number_integer()) throw BadArgument{"\"lines\" must be whole numbers."};
            lines.push_back(l.get<long long>());
        }

    send(successResponse(r, {{"breakpoints", placeBreakpoints(path, lines)}}));
}

// Answers for each wanted line, in the order given, and brings the engine's breakpoints into line
// with the list. When the whole request is refused, the breakpoints already set stay untouched.
Json Adapter::placeBreakpoints(const std::optional<std::string>& path,
                               const std::vector<long long>& lines) {
    std::lock_guard<std::mutex> g(lock_);
    std::string refused;
    if (phase_ < Phase::Launched)
        refused = "The macro is not launched yet.";
    else if (!path || !sameFile(*path, session_.macroPath))
        refused = "Only the macro being debugged can have breakpoints.";
    Json out = Json::array();
    if (!refused.empty()) {
        for (long long line : lines)
            out.push_back({{"verified", false}, {"line", line}, {"message", refused}});
        return out;
    }
    // Each line moves to the next line on which a clause begins.
    std::map<LONG, std::vector<long long>> ids;
    for (long long line : lines) {
        // The upper bound keeps the number within LONG. A result of 0 means that no clause was
        // found.
        LONG at = line > 0 && line < 100000000 ? map_->clauseLineFrom(fromClient(line)) : 0;
        if (at == 0) {
            out.push_back({{"verified", false},
                           {"line", line},
                           {"message", "No clause begins on this line or after it."}});
            continue;
        }
        long long id = nextBreakpointId_++;
        ids[at].push_back(id);
        out.push_back(
            {{"id", id}, {"verified", true}, {"line", toClient(at)}, {"source", sourceOfMacro()}});
    }
    // The lines are collected first and removed afterwards, so the list is not changed while it is
    // being walked.
    std::vector<LONG> old;
    session_.breakpoints->walk([&](BreakpointEntry& b) { old.push_back(b.line); });
    for (LONG l : old)
        if (!ids.count(l)) session_.breakpoints->remove({l, 0});
    // With noDebug the client still sees its lines placed, but the engine receives none, so the
    // macro does not stop at them.
    if (!noDebug_)
        for (auto& [l, unused] : ids) session_.breakpoints->insert({l, 0});
    // Kept for paused, which looks up the ids to report by the line of the stop.
    breakpointIds_ = std::move(ids);
    return out;
}

// Lists the lines of a range on which a clause begins. Before launch, or for another file, the
// list is empty rather than an error.
void Adapter::breakpointLocations(const Request& r) {
    std::optional<long long> line = integerArgument(r.arguments, "line");
    std::optional<long long> endLine = integerArgument(r.arguments, "endLine");
    const Json& source = objectArgument(r.arguments, "source");
    std::optional<std::string> path = stringArgument(source, "path");
    if (!line) throw BadArgument{"\"line\" is missing."};
    Json out = Json::array();
    {
        std::lock_guard<std::mutex> g(lock_);
        if (map_ && path && sameFile(*path, session_.macroPath)) {
            LONG from = std::max<LONG>(1, fromClient(std::clamp<long long>(*line, -1, 100000000)));
            // Without "endLine" only the one line is looked at.
            LONG to = endLine ? fromClient(std::clamp<long long>(*endLine, -1, 100000000)) : from;
            for (LONG l = from; l <= to && l <= map_->lineCount(); ++l)
                if (map_->clauseLineFrom(l) == l) out.push_back({{"line", toClient(l)}});
        }
    }
    send(successResponse(r, {{"breakpoints", out}}));
}

void Adapter::nothingToSet(const Request& r) {
    // initialize offers no exception filters, so there is never one to confirm.
    reply(r, {{"breakpoints", Json::array()}});
}

void Adapter::configurationDone(const Request& r) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (phase_ != Phase::Launched)
            return fail(r, phase_ < Phase::Launched ? "Launch the macro first."
                                                    : "The macro has already started.");
        // Set before the threads start: watchInput leaves its loop at once in any phase other than
        // Started.
        phase_ = Phase::Started;
        status_ = SessionStatus::Running;
        session_.status = SessionStatus::Running;
    }
    // Sent before the interpreter starts, so the response comes ahead of a first stop.
    reply(r);
    // Must come before both watches, since one joins the interpreter and the other reads its
    // thread id.
    startInterpreter(session_);
    interpreterWatch_ = std::thread(&Adapter::watchInterpreter, this);
    inputWatch_ = std::thread(&Adapter::watchInput, this);
}

void Adapter::threads(const Request& r) {
    reply(r, {{"threads", Json::array({{{"id", kThreadId}, {"name", "REXX macro"}}})}});
}

// While a clause from the console is pending the macro counts as running, even if status_ still
// says Paused. Requests for frames and variables are then refused until the next stop.
bool Adapter::isPaused() {
    std::lock_guard<std::mutex> g(lock_);
    return status_ == SessionStatus::Paused && !clauseRequest_;
}

void Adapter::stackTrace(const Request& r) {
    long long start = std::max(0ll, integerArgument(r.arguments, "startFrame").value_or(0));
    // Zero levels means no limit. With five frames, startFrame 2 and levels 1 give only the frame
    // with id 3, while totalFrames stays 5.
    long long levels = std::max(0ll, integerArgument(r.arguments, "levels").value_or(0));
    if (!isPaused()) return fail(r, "The macro is not paused.");
    std::vector<NestLevel> nesting;
    // lock_ is not held here and is taken again for line_ and map_ below, because the engine's
    // reports need it too.
    atPause(session_, [&] { nesting = nestingLevels(session_); });
    std::vector<CallFrame> frames;
    {
        std::lock_guard<std::mutex> g(lock_);
        frames = callFrames(nesting, line_, *map_);
    }
    Json out = Json::array();
    // A start beyond the last frame is cut to the frame count, which gives an empty list.
    for (size_t i = size_t(std::min<long long>(start, frames.size())); i < frames.size(); ++i) {
        if (levels && static_cast<long long>(out.size()) >= levels) break;
        const CallFrame& f = frames[i];
        Json frame = {{"id", static_cast<long long>(i + 1)},
                      {"name", f.routine.empty() ? baseName(session_.macroPath) : f.routine},
                      {"line", f.line > 0 ? toClient(f.line) : 0},
                      {"column", columnsStartAt1_ ? 1 : 0}};
        if (f.line > 0) frame["source"] = sourceOfMacro();
        out.push_back(std::move(frame));
    }
    reply(r, {{"stackFrames", out}, {"totalFrames", frames.size()}});
}

void Adapter::scopes(const Request& r) {
    std::optional<long long> frame = integerArgument(r.arguments, "frameId");
    if (!frame) throw BadArgument{"\"frameId\" is missing."};
    if (!isPaused()) return fail(r, "The macro is not paused.");
    Json out = Json::array();
    // The variable pool reaches the variables of the routine the macro is in only.
    if (*frame == 1)
        out.push_back({{"name", "Locals"},
                       {"presentationHint", "locals"},
                       {"variablesReference", VariableTree::kTop},
                       {"expensive", false}});
    reply(r, {{"scopes", out}});
}

// Reads the variables once for each stop and keeps them in tree_. The pointer is good only until
// resume, evaluate, paused or a new stop's listing resets the tree. It is null when the macro is
// not at a pause.
const VariableTree* Adapter::variableTree() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (tree_) return &*tree_;
    }
    std::vector<PoolVariable> list;
    if (!atPause(session_, [&] { list = listVariables(kMaxVariables, kListedValueLimit); }))
        return nullptr;
    std::lock_guard<std::mutex> g(lock_);
    tree_.emplace(std::move(list));
    return &*tree_;
}

void Adapter::variables(const Request& r) {
    std::optional<long long> reference = integerArgument(r.arguments, "variablesReference");
    long long start = std::max(0ll, integerArgument(r.arguments, "start").value_or(0));
    // Zero means no limit, as for the levels of stackTrace.
    long long count = std::max(0ll, integerArgument(r.arguments, "count").value_or(0));
    if (!reference) throw BadArgument{"\"variablesReference\" is missing."};
    if (!isPaused()) return fail(r, "The macro is not paused.");
    const VariableTree* tree = variableTree();
    const std::vector<VariableTree::Entry>* entries = tree ? tree->children(*reference) : nullptr;
    if (!entries) return fail(r, "No variables are known by that reference.");
    Json out = Json::array();
    for (size_t i = size_t(std::min<long long>(start, entries->size())); i < entries->size(); ++i) {
        if (count && static_cast<long long>(out.size()) >= count) break;
        const VariableTree::Entry& e = (*entries)[i];
        Json v = {{"name", e.name},
                  {"value", e.value},
                  {"evaluateName", e.fullName},
                  {"variablesReference", e.reference}};
        // Entries with a reference can be opened by a further request, and this tells the client
        // how many children to expect.
        if (e.reference) v["namedVariables"] = e.children;
        out.push_back(std::move(v));
    }
    reply(r, {{"variables", out}});
}

// Gives one line of input three meanings: an answer to a waiting PULL, a line for the running
// macro's standard input, or, at a pause, a variable or clause. The case is chosen under the lock
// and acted on after it is released.
void Adapter::evaluate(const Request& r) {
    std::optional<std::string> expression = stringArgument(r.arguments, "expression");
    std::string context = stringArgument(r.arguments, "context").value_or("repl");
    if (!expression) throw BadArgument{"\"expression\" is missing."};
    std::string text = trimmed(*expression);
    bool console = context == "repl";
    const Json none = {{"result", ""}, {"variablesReference", 0}};
    enum { Answer, NotRunning, Running, Paused } state;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The line is taken untrimmed, because its blanks belong to the answer. Only line ends at
        // the back are removed, so "  yes \n" becomes "  yes ".
        if (console && readPending_) {  // the answer to the macro's PULL
            std::string line = *expression;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            readAnswer_ = line;
            // Wakes readLine, which waits for readAnswer_ on the thread that called it.
            changed_.notify_all();
            state = Answer;
        } else if (phase_ != Phase::Started || status_ == SessionStatus::Ended) {
            state = NotRunning;
        } else {
            state = status_ != SessionStatus::Paused || clauseRequest_ ? Running : Paused;
        }
    }
    if (state == Answer) return reply(r, none);
    if (state == NotRunning) return fail(r, "The macro is not running.");
    if (state == Running) {
        if (!console) return fail(r, "The macro is running: values are shown where it pauses.");
        // A line for the macro's standard input (LINEIN, its programs).
        if (!input_.write(*expression))
            return fail(r, "The macro's standard input takes no more lines.");
        return reply(r, none);
    }
    // Tested only at a pause, so an empty line can still be sent to a macro that reads.
    if (text.empty()) return fail(r, "Type a variable's name, or a clause to run.");
    // In the console, "exit" runs as a clause, while in a hover it is looked up as a variable.
    if (isVariableName(text) && !(console && isInstructionWord(text))) {
        FetchedVariable f;
        if (!atPause(session_, [&] { f = fetchVariable(text, kEvaluatedValueLimit); }))
            return fail(r, "The macro is not paused.");
        if (f.status == FetchedVariable::InvalidName)
            return fail(r, "'" + text + "' is not a valid variable name.");
        if (f.status == FetchedVariable::Unavailable)
            return fail(r, "The macro's variables cannot be read here.");
        if (f.status == FetchedVariable::NotSet && context == "hover")
            return fail(r, "'" + text + "' is not set.");  // a word of the text, not a variable
        // Three dots show that the value was longer than kEvaluatedValueLimit.
        Json body = {{"result", f.cut ? f.value + "..." : f.value}, {"variablesReference", 0}};
        if (f.status == FetchedVariable::NotSet) body["type"] = "not set";
        return reply(r, body);
    }
    if (!console)
        return fail(r,
                    "Only a variable's name can be shown here; in the debug console, "
                    "\"say EXPRESSION\" shows an expression.");
    // A clause run at the pause, as typed in interactive trace; the macro then
    // stops again at the same place, and that stop answers the request. The
    // interpreter ends the macro on a syntax error there: a clause is checked first.
    if (auto error = checkSyntax("debug console", text)) return fail(r, error->message);
    {
        std::lock_guard<std::mutex> g(lock_);
        // Must be stored before the clause is started: the stop that follows can come at once, and
        // paused answers whatever request it finds here. If the clause ends the macro, ended
        // answers it.
        clauseRequest_ = r;
        // The clause may change variables, so the values already read no longer hold.
        tree_.reset();
    }
    if (!commandRunClause(session_, text)) {
        {
            // No stop will follow, so the request is taken back. Left in place, it would keep
            // isPaused false and be answered a second time later.
            std::lock_guard<std::mutex> g(lock_);
            clauseRequest_.reset();
        }
        fail(r,
             "A clause can run only where the macro pauses after a clause; its own TRACE "
             "has turned those pauses off here.");
    }
}

void Adapter::resume(const Request& r, Asked how) {
    {
        std::lock_guard<std::mutex> g(lock_);
        // A macro that is not paused is already going on, so the request succeeds without a
        // command to the engine.
        if (status_ != SessionStatus::Paused || clauseRequest_) {
            send(successResponse(r, {{"allThreadsContinued", true}}));
            return;
        }
        asked_ = how;
        // Set here rather than on the engine's report, so that requests arriving in between are
        // already refused as not paused.
        status_ = SessionStatus::Running;
        tree_.reset();
    }
    // The response leaves before the macro can stop again.
    reply(r, {{"allThreadsContinued", true}});
    if (how == Asked::Go)
        commandGo(session_);
    else
        commandStep(session_);
}

void Adapter::pause(const Request& r) {
    bool running;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (phase_ != Phase::Started || status_ == SessionStatus::Ended)
            return fail(r, "The macro is not running.");
        running = status_ != SessionStatus::Paused;
        // Recorded only for a running macro. On a paused one it would stay behind and give the
        // next stop the wrong reason.
        if (running) asked_ = Asked::Pause;
    }
    reply(r);
    if (!running) return;
    // The break is asked for before the read is released, so it is already waiting when the macro
    // goes on.
    commandBreak(session_);
    cancelRead();  // a PULL or LINEIN under way returns an empty line, so the pause can come
}

void Adapter::stepOut(const Request& r) {
    fail(r, "Step out is not available: the macro steps clause by clause (Step Over).");
}

void Adapter::terminate(const Request& r) {
    reply(r);
    stopMacro();
    bool started;
    {
        std::lock_guard<std::mutex> g(lock_);
        started = phase_ >= Phase::Started;
    }
    // Before configurationDone there is no interpreter watch to send this event. Afterwards
    // watchInterpreter sends it, so the client gets it once.
    if (!started) send(event("terminated"));
}

void Adapter::disconnect(const Request& r) {
    stopMacro();
    // Gives the last output and the exit events up to three seconds to leave ahead of the
    // response.
    waitEnded(3s);
    reply(r);
    std::lock_guard<std::mutex> g(lock_);
    // Set after the reply, so disconnected() turns true only when the response has been handed to
    // send.
    disconnected_ = true;
}

// --- ending ----------------------------------------------------------------------

void Adapter::stopMacro() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // Set before cancelRead, so a PULL that begins just afterwards returns at once instead of
        // waiting.
        stopping_ = true;
    }
    requestStop(session_);
    cancelRead();
    input_.close();
}

// Ends either kind of read. A PULL waits in readLine and is woken by the flag; a LINEIN waits in a
// real read of standard input and needs an empty line written to it.
void Adapter::cancelRead() {
    std::lock_guard<std::mutex> g(lock_);
    if (readPending_) {
        readCancelled_ = true;
        changed_.notify_all();
    } else if (MacroInput::waitsForInput(session_.interpreterThreadId)) {
        input_.write("");
    }
}

void Adapter::end() {
    stopMacro();
}

bool Adapter::disconnected() {
    std::lock_guard<std::mutex> g(lock_);
    return disconnected_;
}

bool Adapter::waitEnded(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(lock_);
    // Nothing runs before Started, so there is nothing to wait for. The comparison relies on the
    // order of the Phase values.
    if (phase_ < Phase::Started) return true;
    return changed_.wait_for(g, limit, [this] { return interpreterEnded_; });
}

bool Adapter::finish(std::chrono::milliseconds limit) {
    // Joining now would block without a limit, so the caller learns of the timeout instead.
    if (!waitEnded(limit)) return false;  // its watch still waits for it
    joinWatches();
    return true;
}

// The end of the interpreter: the macro's result, then the end of the session.
void Adapter::watchInterpreter() {
    // Blocks until the interpreter's thread is done; the result is read only after that.
    joinInterpreter(session_);
    MacroResult result = lastResult(session_);
    {
        std::lock_guard<std::mutex> g(lock_);
        status_ = SessionStatus::Ended;
        session_.status = SessionStatus::Ended;
        // Also ends the loop of watchInput, which runs only in the Started phase.
        phase_ = Phase::Ended;
    }
    // Brings the macro's last lines out ahead of the exit events.
    drainOutput();
    // A negative status takes the place of the macro's return code.
    long long code = result.status < 0 ? result.status : result.returnCode;
    // A result made only of digits, signs and blanks is not repeated as text: "12" shows nothing
    // here, while "done" is shown.
    if (result.status == 0 && result.value && !result.value->empty() &&
        result.value->find_first_not_of("0123456789-+ ") != std::string::npos)
        send(outputEvent("console", "The macro returned \"" + *result.value + "\".\n"));
    send(event("exited", {{"exitCode", code}}));
    send(event("terminated"));
    std::lock_guard<std::mutex> g(lock_);
    // Comes last, so that waitEnded returns only after the events above have been sent.
    interpreterEnded_ = true;
    changed_.notify_all();
}

// LINEIN (or PARSE LINEIN, CHARIN) waiting for the user: the macro's thread is
// seen in a read of standard input; the user is asked once for each wait.
void Adapter::watchInput() {
    // Stays true for as long as one wait lasts, so the prompt is not repeated at every look; it
    // falls back once the macro is seen not waiting.
    bool asked = false;
    std::unique_lock<std::mutex> g(lock_);
    while (!inputWatchEnds_ && phase_ == Phase::Started) {
        bool look = status_ == SessionStatus::Running && !readPending_ && !stopping_;
        TID tid = session_.interpreterThreadId;
        g.unlock();
        bool waits = look && MacroInput::waitsForInput(tid);
        g.lock();
        // The look was made without the lock, so asked_ is read only now that the lock is held
        // again. A pause requested meanwhile is then noticed.
        if (waits && asked_ == Asked::Pause) {
            input_.write("");  // a pause is asked for: the read returns so that it can come
            waits = false;
        }
        g.unlock();
        if (waits && !asked)
            send(outputEvent("console",
                             "The macro reads its standard input (LINEIN): type a line in the "
                             "debug console.\n"));
        asked = waits;
        g.lock();
        // Looks again after 100 ms; joinWatches cuts the wait short.
        changed_.wait_for(g, 100ms, [this] { return inputWatchEnds_; });
    }
}

// --- the engine's reports --------------------------------------------------------

void Adapter::paused(LONG line) {
    // Must run without lock_: it takes the lock itself and waits for drained, which needs it too.
    drainOutput();  // what the macro wrote before the stop comes before it
    Json message;
    {
        std::lock_guard<std::mutex> g(lock_);
        lineJustShown_ = false;
        status_ = SessionStatus::Paused;
        session_.status = SessionStatus::Paused;
        line_ = line;
        tree_.reset();
        if (clauseRequest_) {  // the stop after a clause the console ran
            message = successResponse(*clauseRequest_, {{"result", ""}, {"variablesReference", 0}});
            clauseRequest_.reset();
        } else {
            auto hit = breakpointIds_.find(line);
            // The order decides between reasons that hold together. A step that lands on a
            // breakpoint is reported as "step", and a first stop with stopOnEntry as "entry" even
            // on a breakpoint line.
            const char* reason = firstStop_ && stopOnEntry_    ? "entry"
                                 : asked_ == Asked::Pause      ? "pause"
                                 : asked_ == Asked::Step       ? "step"
                                 : hit != breakpointIds_.end() ? "breakpoint"
                                 : firstStop_                  ? "step"
                                                               : "pause";
            Json body = {{"reason", reason}, {"threadId", kThreadId}, {"allThreadsStopped", true}};
            // Only with this reason is hit sure to point at an entry.
            if (std::string(reason) == "breakpoint") body["hitBreakpointIds"] = hit->second;
            message = event("stopped", std::move(body));
        }
        firstStop_ = false;
        // The wish is used up by this stop; otherwise the next breakpoint would be reported as a
        // step or a pause.
        asked_ = Asked::Nothing;
    }
    // A response here means that a console clause has run and may have changed variables, so a
    // client that supports it is told to fetch them again.
    bool refresh = message["type"] == "response";
    send(std::move(message));
    if (refresh && clientTakesInvalidated_)
        send(
            event("invalidated", {{"areas", Json::array({"variables"})}, {"threadId", kThreadId}}));
}

void Adapter::running(LONG) {
    std::lock_guard<std::mutex> g(lock_);
    // An error reported later must not be tied to a line shown before the macro went on.
    lineJustShown_ = false;
    status_ = SessionStatus::Running;
    session_.status = SessionStatus::Running;
}

void Adapter::showLine(LONG line) {
    std::lock_guard<std::mutex> g(lock_);
    line_ = line;
    // Lets error name this line if it is the next thing reported.
    lineJustShown_ = true;
}

void Adapter::ended(LONG) {
    std::optional<Request> clause;
    {
        std::lock_guard<std::mutex> g(lock_);
        status_ = SessionStatus::Ended;
        session_.status = SessionStatus::Ended;
        // A clause such as EXIT ends the macro without another stop, so its request is answered
        // here. Taking it out under the lock ensures it is answered once.
        clause = std::exchange(clauseRequest_, std::nullopt);
    }
    if (clause) reply(*clause, {{"result", ""}, {"variablesReference", 0}});
}

// SAY and trace lines go the way of the macro's programs' standard output, so
// that all keep their order; that stream's lines become output events. A trace
// line goes marked, to be told apart.
void Adapter::output(ULONG stream, std::string text) {
    // Written to the captured standard output, the line comes back to this method as STREAM_STDOUT
    // and is sent then. If the write falls short, the line is sent directly below.
    if ((stream == STREAM_SAY || stream == STREAM_TRACE) && (captured_ & STREAM_STDOUT)) {
        std::string line = (stream == STREAM_TRACE ? kTraceMark : "") + text + "\n";
        if (writeAll(STDOUT_FILENO, line) == line.size()) return;
    }
    if (stream == STREAM_STDOUT || stream == STREAM_STDERR) {
        // A mark of the adapter's own ends a line: a partial line of a
        // program may stand in front of it.
        size_t at = text.find(kMark);
        // If a program wrote "abc" without a line end and a trace line "x" followed, both arrive
        // as one line. "abc" goes out as program output with no line end added, and "x" goes to
        // the console.
        if (at != std::string::npos) {
            std::string mark = text.substr(at);
            text.resize(at);
            const char* category = stream == STREAM_STDERR ? "stderr" : "stdout";
            if (!text.empty()) send(outputEvent(category, text));
            if (mark.rfind(kTraceMark, 0) == 0)
                send(outputEvent("console", mark.substr(std::strlen(kTraceMark)) + "\n"));
            else if (mark.rfind(kDrainMark, 0) == 0)
                drained(stream, mark.substr(std::strlen(kDrainMark)));
            return;
        }
    }
    const char* category = stream == STREAM_STDERR  ? "stderr"
                           : stream == STREAM_TRACE ? "console"
                                                    : "stdout";
    // The text arrives without its line end, so one is added back.
    send(outputEvent(category, text + "\n"));
}

// A mark written behind the output comes back once all before it has been read
// and sent. It ends a line, so a partial line before it is sent as it stands.
void Adapter::drainOutput() {
    ULONG streams = captured_ & (STREAM_STDOUT | STREAM_STDERR);
    if (!streams) return;
    std::unique_lock<std::mutex> g(lock_);
    // Each drain has its own number, so a late mark from an earlier one does not end this wait:
    // drain 3 goes on waiting when mark 2 arrives.
    unsigned long n = ++drains_;
    std::string mark = std::string(kDrainMark) + std::to_string(n) + "\n";
    // Released while writing, because the marks come back through drained, which takes the lock.
    g.unlock();
    // A stream that did not take its whole mark is not waited for.
    if (streams & STREAM_STDOUT && writeAll(STDOUT_FILENO, mark) != mark.size())
        streams &= ~STREAM_STDOUT;
    if (streams & STREAM_STDERR && writeAll(STDERR_FILENO, mark) != mark.size())
        streams &= ~STREAM_STDERR;
    g.lock();
    // After one second the caller goes on regardless, so a mark that does not come back delays a
    // stop but cannot hold it up for good.
    changed_.wait_for(g, 1s, [&] {
        return (!(streams & STREAM_STDOUT) || drainedOut_ >= n) &&
               (!(streams & STREAM_STDERR) || drainedErr_ >= n);
    });
}

void Adapter::drained(ULONG stream, const std::string& number) {
    // The number is read out of the output stream, so anything but digits is ignored. Eighteen
    // digits fit in a 64-bit unsigned long, so std::stoul does not throw.
    if (number.empty() || number.size() > 18 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return;
    std::lock_guard<std::mutex> g(lock_);
    (stream == STREAM_STDOUT ? drainedOut_ : drainedErr_) = std::stoul(number);
    changed_.notify_all();
}

// A REXX error comes right after the line it happened on is shown.
void Adapter::error(std::string text) {
    LONG line;
    {
        std::lock_guard<std::mutex> g(lock_);
        line = std::exchange(lineJustShown_, false) ? line_ : 0;
    }
    Json body = {{"category", "stderr"}, {"output", text + "\n"}};
    if (line > 0) {
        body["output"] = "Line " + std::to_string(line) + ": " + text + "\n";
        body["source"] = sourceOfMacro();
        body["line"] = toClient(line);
    }
    send(event("output", std::move(body)));
}

// Blocks the caller until the client types a line in the debug console, or until a pause or stop
// cancels the read, which gives an empty line.
std::string Adapter::readLine(ULONG maxLength) {
    std::unique_lock<std::mutex> g(lock_);
    if (stopping_ || asked_ == Asked::Pause) return "";  // the pause is to come first
    // Set before the prompt is sent, so that evaluate takes even an immediate reply as the answer.
    // What an earlier read left behind is cleared in the same step.
    readPending_ = true;
    readCancelled_ = false;
    readAnswer_.reset();
    g.unlock();
    send(outputEvent("console", "The macro pulls a line: type it in the debug console.\n"));
    g.lock();
    // The condition is tested before sleeping, so an answer or cancellation that came while the
    // lock was released is not missed.
    changed_.wait(g, [this] { return readAnswer_ || readCancelled_ || stopping_; });
    readPending_ = false;
    std::string line = readAnswer_.value_or("");
    readAnswer_.reset();
    // A longer answer is cut to the caller's limit, and the rest is dropped.
    if (line.size() > maxLength) line.resize(maxLength);
    return line;
}
