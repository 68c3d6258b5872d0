// Callback texts: the small call grammar, the callback stack behind gcbo and
// gcbf, and the catch for errors that escape a callback the user started.
#include "platform/error.hpp"
#include "platform/graphics/detail.hpp"
#include "platform/program.hpp"
#include "platform/progress.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include <cctype>
#include <iostream>
#include <utility>

namespace platform::graphics {

namespace {

// Reads a callback text from left to right. It holds a view, so the text must outlive the cursor.
// The token readers skip leading blanks first, and a reader that finds no token of its kind leaves
// the position at the next character, so parseArg can try one reader after another.
class Cursor {
public:
    explicit Cursor(std::string_view t) : t_(t) {}
    void blanks() {
        while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
    }
    bool done() const { return i_ >= t_.size(); }
    // The '\0' at the end lets callers compare the next character without testing done() first.
    char peek() const { return done() ? '\0' : t_[i_]; }
    bool eat(char c) {
        blanks();
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    std::string ident() {
        blanks();
        const std::size_t b = i_;
        if (done() || !std::isalpha(static_cast<unsigned char>(peek()))) return {};
        while (!done() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) ++i_;
        return std::string(t_.substr(b, i_ - b));
    }
    std::optional<std::string> quoted() {
        blanks();
        if (peek() != '\'') return std::nullopt;
        ++i_;
        std::string out;
        while (!done()) {
            const char c = t_[i_++];
            if (c == '\'') {
                // A quote followed by another stands for one quote in the text; a quote followed
                // by anything else closes it. So 'it''s' gives it's.
                if (peek() == '\'') {
                    out.push_back('\'');
                    ++i_;
                    continue;
                }
                return out;
            }
            out.push_back(c);
        }
        return std::nullopt; // unterminated
    }
    // Scans ahead with j and moves i_ only once a digit has been seen, so a lone "-" or "." is not
    // consumed.
    std::optional<double> number() {
        blanks();
        const std::size_t b = i_;
        std::size_t j = i_;
        if (j < t_.size() && (t_[j] == '+' || t_[j] == '-')) ++j;
        bool digits = false;
        while (j < t_.size() && std::isdigit(static_cast<unsigned char>(t_[j]))) ++j, digits = true;
        if (j < t_.size() && t_[j] == '.') {
            ++j;
            while (j < t_.size() && std::isdigit(static_cast<unsigned char>(t_[j]))) ++j, digits = true;
        }
        if (!digits) return std::nullopt;
        // The exponent counts only when a digit follows it: "1e-3" is taken whole, while "2e"
        // gives 2 and leaves the "e", which parseCallback then refuses.
        if (j < t_.size() && (t_[j] == 'e' || t_[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < t_.size() && (t_[k] == '+' || t_[k] == '-')) ++k;
            if (k < t_.size() && std::isdigit(static_cast<unsigned char>(t_[k]))) {
                while (k < t_.size() && std::isdigit(static_cast<unsigned char>(t_[k]))) ++k;
                j = k;
            }
        }
        const std::string_view s = t_.substr(b, j - b);
        i_ = j;
        // The program's one number reader, not strtod, which follows
        // LC_NUMERIC: under a comma locale it reads "0.5" as 0.
        return decimalNumber(s);
    }

private:
    std::string_view t_;
    std::size_t i_ = 0;
};

// Tries the forms in turn: quoted text, [], number, then name. A name outside the fixed set gives
// nullopt, which fails the whole callback text.
std::optional<CallbackArg> parseArg(Cursor& c) {
    c.blanks();
    if (auto q = c.quoted()) return CallbackArg{CallbackArg::Kind::Literal, Value(*q)};
    if (c.peek() == '[') {
        c.eat('[');
        if (!c.eat(']')) return std::nullopt;
        return CallbackArg{CallbackArg::Kind::Literal, Value()};
    }
    if (auto n = c.number()) return CallbackArg{CallbackArg::Kind::Literal, Value(*n)};
    const std::string id = c.ident();
    if (id == "gcbo") return CallbackArg{CallbackArg::Kind::Gcbo, Value()};
    if (id == "gcbf") return CallbackArg{CallbackArg::Kind::Gcbf, Value()};
    if (id == "guidata") {
        if (!c.eat('(')) return std::nullopt;
        const std::string inner = c.ident();
        if (!c.eat(')')) return std::nullopt;
        if (inner == "gcbo") return CallbackArg{CallbackArg::Kind::GuidataGcbo, Value()};
        if (inner == "gcbf") return CallbackArg{CallbackArg::Kind::GuidataGcbf, Value()};
    }
    return std::nullopt;
}

// The inverse of Cursor::quoted: it doubles each inner quote, so that it's becomes 'it''s' and
// parses back to the same text.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out + "'";
}

// Keeps gcbo right for the callback's duration, however it ends.
class CallbackFrame {
public:
    explicit CallbackFrame(Handle h) { detail::state().callbacks.push_back(h); }
    // The pop comes first, so the observer sees the stack without this callback. An exception
    // leaving a destructor ends the program, which is why the observer must not throw.
    ~CallbackFrame() {
        auto& s = detail::state();
        s.callbacks.pop_back();
        if (s.returnObserver) s.returnObserver();
    }
    // A copy would pop the stack a second time.
    CallbackFrame(const CallbackFrame&) = delete;
    CallbackFrame& operator=(const CallbackFrame&) = delete;
};

} // namespace

// A blank text gives an empty function name, which is a valid callback that does nothing; nullopt
// is kept for malformed text.
std::optional<ParsedCallback> parseCallback(std::string_view text) {
    Cursor c(text);
    c.blanks();
    ParsedCallback out;
    if (c.done()) return out;
    out.function = c.ident();
    if (out.function.empty()) return std::nullopt;
    if (c.eat('(')) {
        // The empty list "()" is handled apart because parseArg needs an argument to read. For the
        // same reason "f(1,)" is refused: after the comma it meets ")".
        if (!c.eat(')')) {
            for (;;) {
                auto a = parseArg(c);
                if (!a) return std::nullopt;
                out.args.push_back(std::move(*a));
                if (c.eat(')')) break;
                if (!c.eat(',')) return std::nullopt;
            }
        }
    }
    c.eat(';');
    c.blanks();
    // Anything left after the one optional semicolon makes the text invalid, so "f; g" is refused
    // rather than run in part.
    if (!c.done()) return std::nullopt;
    return out;
}

std::string windowCallbackText(const std::string& module, const std::string& local, const std::vector<Value>& extra) {
    std::string t = module + "(" + quote(local) + ",gcbo,[],guidata(gcbo)";
    for (const Value& v : extra) {
        // Text is tested before emptiness, so an empty text is written as '' and not as [].
        if (v.isChar()) t += ',' + quote(v.str());
        else if (v.isEmpty()) t += ",[]";
        else if (v.isDouble() && v.numel() == 1) {
            // 17 significant digits are enough to tell any two doubles apart.
            t += ',' + num2str(v.scalar(), 17);
        } else {
            TOVRA_RAISE("A layout callback argument must be a text or a number.");
        }
    }
    return t + ")";
}

namespace detail {

// Returns true when the name was a built-in, which tells runCallbackText not to look in the
// function table. It relies on the callback frame being in place, since gcbf() depends on the
// running callback.
bool runBuiltin(const std::string& name, const std::vector<Value>& /*args*/) {
    if (name == "closereq") {
        // The figure whose close request runs, never whichever is current.
        const Value f = gcbf();
        if (!f.isEmpty()) deleteObject(f.scalar());
        return true;
    }
    return false;
}

} // namespace detail

void runCallbackText(Handle h, const Value& text) {
    if (text.isEmpty()) return;
    if (!text.isChar()) TOVRA_RAISE("A callback must be a text.");
    const std::string t = text.str();
    // Parsing comes before the frame is pushed, so a malformed or blank text leaves the callback
    // stack alone and the return observer is not told.
    auto parsed = parseCallback(t);
    if (!parsed) TOVRA_RAISE("Callback text not understood: " + t);
    if (parsed->function.empty()) return;
    // Lives until the function returns or throws, so gcbo also holds while the arguments are
    // built.
    CallbackFrame frame(h);
    std::vector<Value> args;
    // Looked up once, before the call, and used for both gcbf and guidata; without a figure those
    // arguments become the empty value.
    const auto fig = figureOf(h);
    for (const auto& a : parsed->args) {
        switch (a.kind) {
        case CallbackArg::Kind::Literal: args.push_back(a.literal); break;
        case CallbackArg::Kind::Gcbo: args.emplace_back(h); break;
        case CallbackArg::Kind::Gcbf: args.push_back(fig ? Value(*fig) : Value()); break;
        // Both forms give the same result, because guidata is kept with the figure and h and its
        // figure share it.
        case CallbackArg::Kind::GuidataGcbo:
        case CallbackArg::Kind::GuidataGcbf: args.push_back(fig && isHandle(*fig) ? guidata(*fig) : Value()); break;
        }
    }
    // Built-ins come first, so a program function of the same name would not be reached from a
    // callback text.
    if (detail::runBuiltin(parsed->function, args)) return;
    functions().call(parsed->function, 0, args);
}

void runCallback(Handle h, std::string_view property) { runCallbackText(h, get(h, property)); }

// By the time a catch block runs, the callback's frame has been unwound, so the error handler sees
// the stack without it. An exception not derived from std::exception passes through, unless it is
// ComputationAbandoned.
bool dispatchCallback(Handle h, std::string_view property) {
    try {
        runCallback(h, property);
        return true;
    } catch (const ComputationAbandoned&) {
        // The program is ending: the callback stops where it is, with what
        // it changed put back by its own tidying, and nobody is told.
        return false;
    } catch (const std::exception& e) {
        auto& handler = detail::state().errorHandler;
        if (handler) {
            // An error thrown by the handler itself is printed here, so that it does not escape to
            // the front end.
            try {
                handler(e, h, std::string(property));
            } catch (const std::exception& inner) {
                printExceptionReport(std::cerr, inner);
            }
        } else {
            printExceptionReport(std::cerr, e);
        }
        return false;
    }
}

// Passing an empty function brings back the default printing in dispatchCallback.
CallbackErrorHandler setCallbackErrorHandler(CallbackErrorHandler handler) {
    auto previous = std::move(detail::state().errorHandler);
    detail::state().errorHandler = std::move(handler);
    return previous;
}

// This is the live stack, not a copy: it changes as callbacks start and end.
const std::vector<Handle>& callbackStack() { return detail::state().callbacks; }

CallbackReturnObserver setCallbackReturnObserver(CallbackReturnObserver observer) {
    return std::exchange(detail::state().returnObserver, std::move(observer));
}

} // namespace platform::graphics
