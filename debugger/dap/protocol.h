// Messages of the Debug Adapter Protocol: decoding a request from a message
// body, and building responses and events.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::json;

struct Request {
    long long seq = 0;
    std::string command;
    Json arguments = Json::object();
};

/// One message body from the client.
struct Incoming {
    enum Kind {
        IsRequest,  ///< request holds it
        Ignored,    ///< a response or an event: nothing to answer
        Bad,        ///< error says why; seq is set when the message had one
    };
    Kind kind = Bad;
    Request request;
    std::optional<long long> seq;
    std::string error;
};

Incoming decodeMessage(std::string_view body);

/// A response: success with body, or failure with message (shown to the user).
Json successResponse(const Request& request, Json body = Json::object());
Json errorResponse(long long requestSeq, const std::string& command, const std::string& message);
Json event(const std::string& name, Json body = Json::object());

/// The text to send: JSON with bytes that are no UTF-8 replaced.
std::string serialise(const Json& message);

// Arguments as the protocol types them; a missing one gives the default, one
// of another type throws BadArgument.
struct BadArgument {
    std::string message;
};
std::optional<std::string> stringArgument(const Json& args, const char* name);
std::optional<long long> integerArgument(const Json& args, const char* name);
bool boolArgument(const Json& args, const char* name, bool otherwise);
/// An object argument (an empty one when missing).
const Json& objectArgument(const Json& args, const char* name);
/// An array argument (an empty one when missing).
const Json& arrayArgument(const Json& args, const char* name);
