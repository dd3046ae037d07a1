/*
 * Turns a message body into an Incoming and builds the JSON that goes back. decodeMessage reports
 * a malformed message in Incoming::error, whereas the argument getters throw BadArgument for a
 * value of the wrong type. The getters share member, which makes a missing name, a null value and
 * an args that is no object look the same. Text that is not UTF-8 may be put into a message, since
 * serialise deals with it at the end.
 */
#include "debugger/dap/protocol.h"

namespace {

// Static, because objectArgument returns a reference to it that must outlive the call.
const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json& emptyArray() {
    static const Json empty = Json::array();
    return empty;
}

const Json* member(const Json& args, const char* name) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void wrongType(const char* name, const char* type) {
    throw BadArgument{std::string("\"") + name + "\" must be " + type + "."};
}

}  // namespace

Incoming decodeMessage(std::string_view body) {
    Incoming in;
    // The false turns off exceptions: a parse failure gives a discarded value instead. in.kind
    // starts as Bad, so an early return that only sets error reports a bad message.
    Json j = Json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded()) {
        in.error = "The message is not JSON.";
        return in;
    }
    if (!j.is_object()) {
        in.error = "The message is not a JSON object.";
        return in;
    }
    auto seq = j.find("seq");
    // Read before the other checks so that a bad message can still be answered by its number. A
    // quoted "12" is no integer and leaves in.seq empty.
    if (seq != j.end() && seq->is_number_integer()) in.seq = seq->get<long long>();
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        in.error = "The message has no \"type\".";
        return in;
    }
    if (*type == "response" || *type == "event") {
        in.kind = Incoming::Ignored;
        return in;
    }
    if (*type != "request") {
        in.error = "The message's type \"" + type->get<std::string>() + "\" is not known.";
        return in;
    }
    if (!in.seq) {
        in.error = "The request has no \"seq\" number.";
        return in;
    }
    auto command = j.find("command");
    if (command == j.end() || !command->is_string() ||
        command->get_ref<const std::string&>().empty()) {
        in.error = "The request names no \"command\".";
        return in;
    }
    auto args = j.find("arguments");
    if (args != j.end() && !args->is_null() && !args->is_object()) {
        in.error = "The request's \"arguments\" are not an object.";
        // The kind stays Bad, but the command is kept so that an error response can name it.
        in.request.command = command->get<std::string>();
        return in;
    }
    in.kind = Incoming::IsRequest;
    in.request.seq = *in.seq;
    in.request.command = command->get<std::string>();
    // Missing or null arguments leave the default empty object in place.
    if (args != j.end() && args->is_object()) in.request.arguments = std::move(*args);
    return in;
}

Json successResponse(const Request& request, Json body) {
    return {{"type", "response"},
            {"request_seq", request.seq},
            {"success", true},
            {"command", request.command},
            {"body", std::move(body)}};
}

Json errorResponse(long long requestSeq, const std::string& command, const std::string& message) {
    return {{"type", "response"},
            {"request_seq", requestSeq},
            {"success", false},
            {"command", command},
            {"message", message},
            {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}};
}

Json event(const std::string& name, Json body) {
    return {{"type", "event"}, {"event", name}, {"body", std::move(body)}};
}

std::string serialise(const Json& message) {
    // By default dump throws on invalid UTF-8; replace puts U+FFFD there instead. The indent of -1
    // keeps the text on one line.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> stringArgument(const Json& args, const char* name) {
    const Json* v = member(args, name);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(name, "a string");
    return v->get<std::string>();
}

std::optional<long long> integerArgument(const Json& args, const char* name) {
    const Json* v = member(args, name);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) wrongType(name, "a whole number");
    return v->get<long long>();
}

bool boolArgument(const Json& args, const char* name, bool otherwise) {
    const Json* v = member(args, name);
    if (!v) return otherwise;
    if (!v->is_boolean()) wrongType(name, "true or false");
    return v->get<bool>();
}

// The result refers into args or to the static empty object, so args must outlive it.
const Json& objectArgument(const Json& args, const char* name) {
    const Json* v = member(args, name);
    if (!v) return emptyObject();
    if (!v->is_object()) wrongType(name, "an object");
    return *v;
}

const Json& arrayArgument(const Json& args, const char* name) {
    const Json* v = member(args, name);
    if (!v) return emptyArray();
    if (!v->is_array()) wrongType(name, "a list");
    return *v;
}
