// The debug adapter: the engine's second front end. Requests from the client
// become the engine's commands; the engine's reports become responses and
// events. Requests arrive on one thread (receive); the engine reports on the
// interpreter and pipe-reader threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "debugger/dap/macro_input.h"
#include "debugger/dap/protocol.h"
#include "debugger/dap/source_map.h"
#include "debugger/dap/transport.h"
#include "debugger/dap/variable_tree.h"
#include "debugger/engine/session.h"

class Adapter : public SessionEvents {
  public:
    /// captured tells which of STREAM_STDOUT and STREAM_STDERR the session
    /// captures from standard output and error. With standard output captured,
    /// the macro's SAY lines are written there rather than sent.
    Adapter(DebugSession& session, Transport& client, MacroInput& input, ULONG captured);
    ~Adapter() override;

    /// One message body from the client.
    void receive(std::string_view body);
    /// A message the framing dropped, and why.
    void dropped(const std::string& why);
    /// The client is gone, or a signal came: the macro is asked to stop and
    /// any read of it answered empty.
    void end();
    /// The client has disconnected: the adapter is done.
    bool disconnected();
    /// Waits at most limit for the interpreter to end; whether it has.
    bool waitEnded(std::chrono::milliseconds limit);
    /// At the end of the process: waits at most limit for the interpreter to
    /// end and then for the adapter's own threads; whether the interpreter ended.
    bool finish(std::chrono::milliseconds limit);

    void paused(LONG line) override;
    void running(LONG line) override;
    void showLine(LONG line) override;
    void ended(LONG line) override;
    void watchesFetched() override {}
    void output(ULONG stream, std::string text) override;
    void error(std::string text) override;
    std::string readLine(ULONG maxLength) override;

  private:
    enum class Phase { New, Initialized, Launched, Started, Ended };
    enum class Asked { Nothing, Go, Step, Pause };

    void dispatch(const Request& r);
    void fail(const Request& r, const std::string& message);
    void reply(const Request& r, Json body = Json::object());
    void send(Json message) { client_.send(std::move(message)); }

    void initialize(const Request& r);
    void launch(const Request& r);
    void setBreakpoints(const Request& r);
    /// The breakpoints of one source, as the engine now holds them.
    Json placeBreakpoints(const std::optional<std::string>& path,
                          const std::vector<long long>& lines);
    void breakpointLocations(const Request& r);
    void configurationDone(const Request& r);
    void threads(const Request& r);
    void stackTrace(const Request& r);
    void scopes(const Request& r);
    void variables(const Request& r);
    void evaluate(const Request& r);
    void resume(const Request& r, Asked how);
    void pause(const Request& r);
    void terminate(const Request& r);
    void disconnect(const Request& r);
    void stepOut(const Request& r);
    void nothingToSet(const Request& r);

    /// Asks the macro to stop for good and answers any read empty.
    void stopMacro();
    void cancelRead();
    /// Waits until what the macro and its programs wrote to standard output and
    /// error so far has been sent.
    void drainOutput();
    /// A drain's mark numbered number came back on stream.
    void drained(ULONG stream, const std::string& number);
    void watchInterpreter();
    void joinWatches();
    void watchInput();
    bool isPaused();
    /// The variables of this stop, fetched at the first need.
    const VariableTree* variableTree();
    Json outputEvent(const std::string& category, const std::string& text);
    LONG toClient(LONG line) const { return linesStartAt1_ ? line : line - 1; }
    LONG fromClient(long long line) const { return LONG(linesStartAt1_ ? line : line + 1); }
    Json sourceOfMacro() const;

    DebugSession& session_;
    Transport& client_;
    MacroInput& input_;
    const ULONG captured_;

    std::mutex lock_;
    std::condition_variable changed_;
    Phase phase_ = Phase::New;
    SessionStatus status_ = SessionStatus::Starting;
    Asked asked_ = Asked::Nothing;
    bool stopOnEntry_ = false;
    bool noDebug_ = false;
    bool firstStop_ = true;
    bool linesStartAt1_ = true;
    bool columnsStartAt1_ = true;
    bool clientTakesInvalidated_ = false;
    bool disconnected_ = false;
    bool interpreterEnded_ = false;
    bool stopping_ = false;
    LONG line_ = 0;                         ///< of the stop, or the last line shown
    bool lineJustShown_ = false;            ///< the last report was that line's
    std::optional<Request> clauseRequest_;  ///< an evaluate whose clause runs
    bool readPending_ = false;
    bool readCancelled_ = false;
    std::optional<std::string> readAnswer_;
    std::unique_ptr<SourceMap> map_;
    std::optional<VariableTree> tree_;                      ///< of this stop
    std::map<LONG, std::vector<long long>> breakpointIds_;  ///< by engine line
    long long nextBreakpointId_ = 1;
    std::thread interpreterWatch_, inputWatch_;
    bool inputWatchEnds_ = false;
    unsigned long drains_ = 0;                       ///< marks written
    unsigned long drainedOut_ = 0, drainedErr_ = 0;  ///< marks come back
};
